#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cellgrain::host::cfb {

// A compound file (OLE2, MS-CFB) read from memory: the header, the sector allocation tables and
// the directory are checked when it opens; streams are copied out, or viewed in place, on request.
// Every chain is checked for loops, bounds and length, so a hostile file costs at most a few copies
// of its size. Throws HostError (Damaged, or NotAWorkbook when the header is not a compound
// file's).
class CompoundFile {
public:
    explicit CompoundFile(std::span<const std::uint8_t> bytes);

    // True when a stream `name` lies directly below the root (names compare case-insensitively,
    // as "Workbook", "WORKBOOK" and "WorkBook" all occur).
    bool hasStream(QStringView name) const;

    // The whole content of the root-level stream `name`; throws Damaged when it is missing or
    // a sector its chain names is not there. A chain that ends before the size the directory
    // gives yields the stream as far as it goes.
    std::vector<std::uint8_t> readStream(QStringView name) const;

    // The root-level stream `name` as a view of the file's own bytes, without a copy, when its
    // sectors lie in the file one after another in order (as a large stream written at once
    // does); nothing when they don't, or when the stream lives in the mini stream. Throws as
    // readStream() does.
    std::optional<std::span<const std::uint8_t>> viewStream(QStringView name) const;

private:
    struct Entry {
        QString name;
        std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    std::span<const std::uint8_t> sector(std::uint32_t id) const;
    // Follows the chain from `start` with every check of bounds, loops and length, handing each
    // sector's share of the stream (all of it with `wholeChain`, else up to `size` bytes) to
    // `piece(sector, bytes)` in order; answers the bytes handed over, fewer than `size` when the
    // chain ends first. With `loopEnds`, a chain that comes back to a sector ends there.
    template <typename Piece>
    std::uint64_t walkChain(std::uint32_t start, std::uint64_t size, bool wholeChain,
                            const char* what, const Piece& piece, bool loopEnds = false) const;
    std::vector<std::uint8_t> readChain(std::uint32_t start, std::uint64_t size, bool wholeChain,
                                        const char* what, bool loopEnds = false) const;
    std::vector<std::uint8_t> readMiniChain(std::uint32_t start, std::uint64_t size,
                                            const char* what) const;
    void loadFat(std::span<const std::uint8_t> header);
    void loadDirectory(std::uint32_t firstSector);
    const Entry* find(QStringView name, bool streamsOnly) const;

    std::span<const std::uint8_t> bytes_;
    std::uint32_t sectorShift_ = 9;
    std::uint32_t sectorCount_ = 0;  // sectors present in the file, the last one maybe partial
    std::vector<std::uint32_t> fat_;
    std::uint32_t miniFatStart_ = 0;
    // Loaded on the first read of a small stream.
    mutable bool miniLoaded_ = false;
    mutable std::vector<std::uint32_t> miniFat_;
    mutable std::vector<std::uint8_t> miniStream_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> rootChildren_;  // indexes into entries_
};

}  // namespace cellgrain::host::cfb
