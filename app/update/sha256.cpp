/*
 * Wraps libsodium's incremental SHA-256 state: add feeds bytes, and result finishes the digest and
 * reinitialises the state so the same object can hash again. of and ofFile build on these, and
 * isHex checks the length and digits of hex text.
 */
#include "app/update/sha256.h"

#include <QFile>

Sha256::Sha256() {
    crypto_hash_sha256_init(&m_state);
}

void Sha256::add(const char* data, qint64 size) {
    crypto_hash_sha256_update(&m_state, reinterpret_cast<const unsigned char*>(data),
                              static_cast<unsigned long long>(size));
}

QByteArray Sha256::result() {
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&m_state, reinterpret_cast<unsigned char*>(digest.data()));
    crypto_hash_sha256_init(&m_state);
    return digest;
}

QByteArray Sha256::of(const QByteArray& data) {
    Sha256 hash;
    hash.add(data);
    return hash.result();
}

QByteArray Sha256::ofFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    // Reads 1 MiB at a time so large archives are hashed without loading them whole; a read error
    // returns empty rather than a digest of part of the file.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.add(buffer.constData(), n);
    }
    return hash.result();
}

bool isHex(const QByteArray& text, qsizetype bytes) {
    // For example, a bytes value of 32 needs exactly 64 digits; case is not checked, so mixed case
    // passes.
    if (text.size() != 2 * bytes)
        return false;
    for (const char c : text) {
        const bool digit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit)
            return false;
    }
    return true;
}
