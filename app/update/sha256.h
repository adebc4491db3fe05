#pragma once

// SHA-256 in one go or piece by piece (libsodium), and its lower-case hexadecimal form.

#include <QByteArray>
#include <QString>

#include <sodium.h>

class Sha256 {
public:
    Sha256();
    void add(const char* data, qint64 size);
    void add(const QByteArray& data) { add(data.constData(), data.size()); }
    // The 32-byte digest; the hasher starts afresh.
    QByteArray result();

    static QByteArray of(const QByteArray& data);
    // The digest of a whole file, or an empty array when it cannot be read.
    static QByteArray ofFile(const QString& path);

private:
    crypto_hash_sha256_state m_state{};
};

// True when text is exactly 2 * bytes lower- or upper-case hexadecimal digits.
bool isHex(const QByteArray& text, qsizetype bytes);
