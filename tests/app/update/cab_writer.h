/*
 * Builds an uncompressed cabinet archive in memory from name and content pairs. The file entries
 * and data blocks are laid out first, because their sizes set the offsets that go into the fixed
 * 36-byte header and the single 8-byte folder entry placed before them. Every multi-byte field is
 * written little-endian, one byte at a time, by the two lambdas.
 */
#pragma once

// A minimal cabinet writer for the tests (libarchive reads CAB but cannot write it): one
// folder, stored without compression and without checksums, "\" as the path separator.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

inline QByteArray storedCabinet(const QList<QPair<QString, QByteArray>>& files) {
    const auto u16 = [](QByteArray& out, quint16 v) {
        out.append(char(v & 0xff)).append(char(v >> 8));
    };
    // A 32-bit value is written as its low half and then its high half, which gives four bytes in
    // little-endian order.
    const auto u32 = [&](QByteArray& out, quint32 v) {
        u16(out, quint16(v & 0xffff));
        u16(out, quint16(v >> 16));
    };
    QByteArray data;
    QByteArray entries;
    for (const auto& [name, bytes] : files) {
        u32(entries, quint32(bytes.size()));
        // The offset is the running size of the data written so far. For files of 5 and 3 bytes,
        // the offsets are 0 and 5 in the folder's uncompressed stream.
        u32(entries, quint32(data.size()));
        u16(entries, 0);      // folder
        u16(entries, 0x5821); // date 01/01/2024
        u16(entries, 0);      // time
        u16(entries, 0x20);   // archive attribute
        QString native = name;
        // The path is stored as a NUL-terminated Latin-1 string, with each '/' turned into '\'.
        entries.append(native.replace(u'/', u'\\').toLatin1()).append('\0');
        data.append(bytes);
    }
    QByteArray blocks;
    int count = 0;
    // The data is cut into blocks of at most 32768 bytes, so 40000 bytes give blocks of 32768 and
    // 7232. The count == 0 test makes the loop run once even when there is no data, so an empty
    // archive still gets one empty block.
    for (qsizetype at = 0; at < data.size() || count == 0; at += 32768) {
        const QByteArray chunk = data.mid(at, 32768);
        u32(blocks, 0); // no checksum
        // The stored and uncompressed sizes are equal because nothing is compressed.
        u16(blocks, quint16(chunk.size()));
        u16(blocks, quint16(chunk.size()));
        blocks.append(chunk);
        ++count;
    }
    const quint32 headerSize = 36, folderSize = 8;
    const quint32 filesAt = headerSize + folderSize;
    // The data blocks begin right after the header, the folder entry and all file entries.
    const quint32 dataAt = filesAt + quint32(entries.size());
    QByteArray cab = "MSCF";
    u32(cab, 0);
    // The total archive size.
    u32(cab, dataAt + quint32(blocks.size()));
    u32(cab, 0);
    u32(cab, filesAt);
    u32(cab, 0);
    cab.append(char(3)).append(char(1));
    u16(cab, 1);
    u16(cab, quint16(files.size()));
    u16(cab, 0);
    u16(cab, 0x1234);
    u16(cab, 0);
    // The folder entry gives the offset of its first data block and the number of blocks.
    u32(cab, dataAt);
    u16(cab, quint16(count));
    u16(cab, 0); // stored
    return cab + entries + blocks;
}
