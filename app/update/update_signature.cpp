/*
 * Wraps libsodium's detached Ed25519 signatures: keys and signatures travel as hexadecimal text
 * and are parsed here into raw bytes, and a description is accepted when any one of the trusted
 * keys verifies it. sodiumReady() runs sodium_init once, and verifying, signing and making keys
 * each check it first.
 */
#include "app/update/update_signature.h"

#include "app/update/sha256.h"

#include "vorbel_update_keys.h"

#include <sodium.h>

bool sodiumReady() {
    // A function-local static, so sodium_init runs once even with several threads; a failed start
    // is remembered and not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Commas and semicolons become blanks and simplified() collapses runs of blanks, so "A,B; C"
// splits into three parts. On a malformed part it returns false before touching *keys; empty text
// yields no keys and true.
bool parseUpdateKeys(const QByteArray& text, QList<UpdatePublicKey>* keys) {
    QByteArray normal = text;
    normal.replace(',', ' ').replace(';', ' ');
    const QList<QByteArray> parts = normal.simplified().split(' ');
    QList<UpdatePublicKey> found;
    for (const QByteArray& part : parts) {
        if (part.isEmpty())
            continue;
        if (!isHex(part, crypto_sign_PUBLICKEYBYTES))
            return false;
        found.append(QByteArray::fromHex(part));
    }
    *keys = found;
    return true;
}

QList<UpdatePublicKey> compiledInUpdateKeys() {
    QList<UpdatePublicKey> keys;
    // The build refuses malformed keys, so this cannot fail.
    parseUpdateKeys(QByteArray(VORBEL_UPDATE_PUBLIC_KEYS), &keys);
    return keys;
}

// trimmed() drops the line feed that signUpdateDescription appends. A malformed file yields an
// empty array, which verifyUpdateSignature rejects by its size check.
QByteArray parseSignatureFile(const QByteArray& text) {
    const QByteArray hex = text.trimmed();
    if (!isHex(hex, crypto_sign_BYTES))
        return {};
    return QByteArray::fromHex(hex);
}

bool verifyUpdateSignature(const QByteArray& data, const QByteArray& signature,
                           const QList<UpdatePublicKey>& keys) {
    // A wrong-sized signature, including the empty one from a malformed file, fails before any key
    // is tried.
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES)
        return false;
    for (const UpdatePublicKey& key : keys) {
        // A key of the wrong size is skipped rather than failing the whole check, so the other
        // keys can still verify.
        if (key.size() != crypto_sign_PUBLICKEYBYTES)
            continue;
        if (crypto_sign_verify_detached(
                reinterpret_cast<const unsigned char*>(signature.constData()),
                reinterpret_cast<const unsigned char*>(data.constData()),
                static_cast<unsigned long long>(data.size()),
                reinterpret_cast<const unsigned char*>(key.constData())) == 0)
            return true;
    }
    return false;
}

UpdateKeyPair makeUpdateKeyPair() {
    UpdateKeyPair pair;
    // When libsodium cannot start, both keys come back empty.
    if (!sodiumReady())
        return pair;
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

QByteArray signUpdateDescription(const QByteArray& data, const QByteArray& secretKey) {
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    // Hex plus a line feed: the text parseSignatureFile reads back after trimming.
    return signature.toHex() + '\n';
}
