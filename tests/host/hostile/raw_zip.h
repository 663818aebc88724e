// Writes zip containers byte by byte, so tests can build what no zip library writes: headers that
// lie about sizes, entries that share one compressed body, names given twice.
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cellgrain::test {

struct RawEntry {
    std::string name;
    QByteArray body;  // as stored: deflated when `deflated`
    bool deflated = false;
    std::uint32_t crc = 0;
    std::uint64_t declared = 0;  // the inflated size both headers give
    int sharesBodyOf = -1;       // an earlier entry whose local header and body this one reuses
};

// The raw deflate stream of `data`.
inline QByteArray deflateRaw(const QByteArray& data) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

// An entry holding `data` deflated, with honest headers.
inline RawEntry deflatedEntry(const std::string& name, const QByteArray& data) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
    return {name, deflateRaw(data), true, crc, static_cast<std::uint64_t>(data.size())};
}

inline QByteArray rawZip(const std::vector<RawEntry>& entries) {
    QByteArray out;
    const auto u16 = [&out](std::uint32_t v) {
        out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    };
    const auto u32 = [&](std::uint64_t v) {
        u16(static_cast<std::uint32_t>(v & 0xFFFF));
        u16(static_cast<std::uint32_t>((v >> 16) & 0xFFFF));
    };
    std::vector<std::uint32_t> offsets;
    const auto header = [&](const RawEntry& e) {
        u16(20);  // version needed
        u16(0);   // flags
        u16(e.deflated ? 8 : 0);
        u16(0);     // time
        u16(0x21);  // date: 1980-01-01
        u32(e.crc);
        u32(static_cast<std::uint64_t>(e.body.size()));
        u32(e.declared);
        u16(static_cast<std::uint32_t>(e.name.size()));
        u16(0);  // extra field
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        if (e.sharesBodyOf >= 0) {
            offsets.push_back(offsets[static_cast<std::size_t>(e.sharesBodyOf)]);
            continue;
        }
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        u32(0x04034b50);
        header(e);
        out.append(e.name.data(), static_cast<qsizetype>(e.name.size()));
        out.append(e.body);
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        const RawEntry& body =
            e.sharesBodyOf >= 0 ? entries[static_cast<std::size_t>(e.sharesBodyOf)] : e;
        u32(0x02014b50);
        u16(20);  // version made by
        RawEntry described = body;
        described.name = e.name;
        header(described);
        u16(0);  // comment
        u16(0);  // disk
        u16(0);  // internal attributes
        u32(0);  // external attributes
        u32(offsets[i]);
        out.append(e.name.data(), static_cast<qsizetype>(e.name.size()));
    }
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directory;
    u32(0x06054b50);
    u16(0);
    u16(0);
    u16(static_cast<std::uint32_t>(entries.size()));
    u16(static_cast<std::uint32_t>(entries.size()));
    u32(directorySize);
    u32(directory);
    u16(0);
    return out;
}

}  // namespace cellgrain::test
