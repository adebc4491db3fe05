#pragma once

// Detached Ed25519 signatures over the exact bytes of an update description (libsodium). The
// signature file holds the 64-byte signature as 128 hexadecimal digits; public keys are 32
// bytes, written as 64 hexadecimal digits.

#include <QByteArray>
#include <QList>
#include <QString>

using UpdatePublicKey = QByteArray; // 32 bytes

// The keys this build trusts, from the build option VORBEL_UPDATE_PUBLIC_KEYS.
QList<UpdatePublicKey> compiledInUpdateKeys();

// Keys from hexadecimal text separated by blanks, commas or semicolons; false when one of them
// is not 64 hexadecimal digits.
bool parseUpdateKeys(const QByteArray& text, QList<UpdatePublicKey>* keys);

// The 64-byte signature from the signature file's text (surrounding blanks allowed), or an empty
// array when it is malformed.
QByteArray parseSignatureFile(const QByteArray& text);

// True when signature is a valid Ed25519 signature of data by one of keys.
bool verifyUpdateSignature(const QByteArray& data, const QByteArray& signature,
                           const QList<UpdatePublicKey>& keys);

// A new key pair: the 64-byte secret key (libsodium form, seed and public key) and the public
// key. For the release tool and the tests.
struct UpdateKeyPair {
    QByteArray secretKey;
    UpdatePublicKey publicKey;
};
UpdateKeyPair makeUpdateKeyPair();
// The signature file's text for data: 128 hexadecimal digits and a line feed.
QByteArray signUpdateDescription(const QByteArray& data, const QByteArray& secretKey);

// Makes libsodium ready; safe to call often. False when it cannot start.
bool sodiumReady();
