#include "host/cfb/compound_file.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/core/bytes.h"
#include "host/core/host_error.h"
#include "host/core/read_stop.h"

namespace cellgrain::host::cfb {

namespace {

// Sector numbers with a meaning of their own (MS-CFB 2.1).
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
// MS-CFB 2.2: streams shorter than this live in the mini stream (the header's field MUST say
// 4096, so a different value is not trusted).
constexpr std::uint64_t kMiniStreamCutoff = 4096;
constexpr std::size_t kHeaderDifatEntries = 109;
// Sectors copied or FAT sectors listed between two stop points (readStopPoint): 128 KB of a
// stream in 512-byte sectors, 1 MB in 4096-byte ones.
constexpr std::size_t kSectorsPerStopPoint = 256;

enum EntryType : std::uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

[[noreturn]] void damaged(const QString& what) { throw HostError::damaged(what); }

}  // namespace

CompoundFile::CompoundFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    static const std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (bytes.size() < sizeof kSignature ||
        std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        throw HostError(HostError::Kind::NotAWorkbook, "it is not a compound file");
    }
    if (bytes.size() < kHeaderSize) damaged("the compound file header is truncated");
    const auto header = bytes.first(kHeaderSize);
    // MS-CFB 2.2 header: byte order mark, sector shift (9 for version 3, 12 for version 4),
    // mini sector shift 6.
    if (le16(header, 28) != 0xFFFE) damaged("the compound file header has a wrong byte order mark");
    sectorShift_ = le16(header, 30);
    if (sectorShift_ != 9 && sectorShift_ != 12) {
        damaged(QString("the compound file has an unsupported sector size (shift %1)")
                    .arg(sectorShift_));
    }
    if (le16(header, 32) != 6) damaged("the compound file has an unsupported mini sector size");
    const std::size_t sectorSize = std::size_t(1) << sectorShift_;
    // The header takes the whole first sector; sector n starts at (n + 1) * sectorSize.
    if (bytes.size() <= sectorSize) damaged("the compound file holds no sectors");
    sectorCount_ = static_cast<std::uint32_t>(
        std::min<std::size_t>((bytes.size() - 1) / sectorSize, kMaxRegularSector));
    loadFat(header);
    loadDirectory(le32(header, 48));
    miniFatStart_ = le32(header, 60);
}

std::span<const std::uint8_t> CompoundFile::sector(std::uint32_t id) const {
    if (id >= sectorCount_) return {};
    const std::size_t offset = (std::size_t(id) + 1) << sectorShift_;
    const std::size_t size = std::size_t(1) << sectorShift_;
    return bytes_.subspan(offset, std::min(size, bytes_.size() - offset));
}

void CompoundFile::loadFat(std::span<const std::uint8_t> header) {
    // MS-CFB 2.5: the header lists the first 109 FAT sectors; further ones are listed by a chain
    // of DIFAT sectors, each ending with the number of the next.
    const std::uint32_t fatSectors = le32(header, 44);
    if (fatSectors > sectorCount_) {
        damaged(QString("the compound file claims %1 FAT sectors but holds only %2 sectors")
                    .arg(fatSectors)
                    .arg(sectorCount_));
    }
    std::vector<std::uint32_t> fatIds;
    fatIds.reserve(fatSectors);
    for (std::size_t i = 0; i < kHeaderDifatEntries && fatIds.size() < fatSectors; ++i) {
        fatIds.push_back(le32(header, 76 + 4 * i));
    }
    const std::size_t perSector = (std::size_t(1) << sectorShift_) / 4;
    std::uint32_t difat = le32(header, 68);
    std::vector<bool> seen(sectorCount_);
    while (fatIds.size() < fatSectors) {
        if (difat >= sectorCount_) damaged("the DIFAT chain ends before listing every FAT sector");
        if (seen[difat]) damaged("the DIFAT chain loops");
        seen[difat] = true;
        const auto s = sector(difat);
        if (s.size() < perSector * 4) damaged("a DIFAT sector is truncated");
        for (std::size_t j = 0; j + 1 < perSector && fatIds.size() < fatSectors; ++j) {
            fatIds.push_back(le32(s, 4 * j));
        }
        difat = le32(s, 4 * (perSector - 1));
    }
    fat_.assign(fatIds.size() * perSector, kNoStream);
    for (std::size_t i = 0; i < fatIds.size(); ++i) {
        if (i % kSectorsPerStopPoint == 0) readStopPoint();
        // A FAT sector listed beyond the end of the file keeps its entries free, as does one
        // cut short by the end of the file for its missing entries: the streams the file holds
        // are mapped by the others, and a chain that reaches a free entry is refused.
        const auto s = sector(fatIds[i]);
        for (std::size_t j = 0; j < perSector && 4 * j + 4 <= s.size(); ++j) {
            fat_[i * perSector + j] = le32(s, 4 * j);
        }
    }
}

template <typename Piece>
std::uint64_t CompoundFile::walkChain(std::uint32_t start, std::uint64_t size, bool wholeChain,
                                      const char* what, const Piece& piece, bool loopEnds) const {
    const std::size_t sectorSize = std::size_t(1) << sectorShift_;
    if (!wholeChain && size > bytes_.size()) {
        damaged(QString("%1 claims %2 bytes, more than the file holds").arg(what).arg(size));
    }
    std::vector<bool> seen(sectorCount_);
    std::uint32_t id = start;
    std::uint64_t done = 0;
    for (std::size_t sectors = 0; wholeChain || done < size; ++sectors) {
        if (sectors % kSectorsPerStopPoint == 0) readStopPoint();
        // A chain that ends before the size its entry gives holds the stream as far as it
        // goes: the stream's reader refuses it when what it needs is missing.
        if (id == kEndOfChain) break;
        if (id >= sectorCount_) damaged(QString("%1 points outside the file").arg(what));
        if (seen[id]) {
            if (loopEnds) break;
            damaged(QString("%1 has a sector chain that loops").arg(what));
        }
        seen[id] = true;
        const auto s = sector(id);
        std::size_t take = s.size();
        if (!wholeChain) take = std::min<std::size_t>(take, static_cast<std::size_t>(size - done));
        piece(id, s.first(take));
        done += take;
        if (s.size() < sectorSize && done < size) {
            damaged(QString("%1 is cut off by the end of the file").arg(what));
        }
        if (id >= fat_.size()) damaged(QString("%1 uses a sector missing from the FAT").arg(what));
        id = fat_[id];
    }
    return done;
}

std::vector<std::uint8_t> CompoundFile::readChain(std::uint32_t start, std::uint64_t size,
                                                  bool wholeChain, const char* what,
                                                  bool loopEnds) const {
    std::vector<std::uint8_t> out;
    if (!wholeChain && size <= bytes_.size()) out.reserve(static_cast<std::size_t>(size));
    walkChain(
        start, size, wholeChain, what,
        [&out](std::uint32_t, std::span<const std::uint8_t> s) {
            out.insert(out.end(), s.begin(), s.end());
        },
        loopEnds);
    return out;
}

std::vector<std::uint8_t> CompoundFile::readMiniChain(std::uint32_t start, std::uint64_t size,
                                                      const char* what) const {
    if (!miniLoaded_) {
        // MS-CFB 2.6.2: the root entry's chain holds the mini stream; the mini FAT is a chain of
        // its own. Both are loaded only when a small stream is read.
        const Entry& root = entries_.front();
        miniStream_ = readChain(root.start, root.size, false, "the mini stream");
        const auto table = readChain(miniFatStart_, 0, true, "the mini FAT");
        miniFat_.resize(table.size() / 4);
        for (std::size_t i = 0; i < miniFat_.size(); ++i) miniFat_[i] = le32(table, 4 * i);
        miniLoaded_ = true;
    }
    const std::size_t miniSectors = (miniStream_.size() + kMiniSectorSize - 1) / kMiniSectorSize;
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size));
    std::vector<bool> seen(miniSectors);
    std::uint32_t id = start;
    while (out.size() < size) {
        // As a large stream's chain: a mini chain that ends early holds the stream that far.
        if (id == kEndOfChain) break;
        if (id >= miniSectors) damaged(QString("%1 points outside the mini stream").arg(what));
        if (seen[id]) damaged(QString("%1 has a mini sector chain that loops").arg(what));
        seen[id] = true;
        const std::size_t offset = std::size_t(id) * kMiniSectorSize;
        const std::size_t take =
            std::min<std::size_t>({kMiniSectorSize, miniStream_.size() - offset,
                                   static_cast<std::size_t>(size) - out.size()});
        out.insert(out.end(), miniStream_.begin() + static_cast<std::ptrdiff_t>(offset),
                   miniStream_.begin() + static_cast<std::ptrdiff_t>(offset + take));
        if (take < kMiniSectorSize && out.size() < size) {
            damaged(QString("%1 is cut off by the end of the mini stream").arg(what));
        }
        if (id >= miniFat_.size()) {
            damaged(QString("%1 uses a mini sector missing from the mini FAT").arg(what));
        }
        id = miniFat_[id];
    }
    return out;
}

void CompoundFile::loadDirectory(std::uint32_t firstSector) {
    // A directory chain that loops back holds the entries up to the loop: whole sectors hold
    // whole entries, and the loop is where it stops.
    const auto dir = readChain(firstSector, 0, true, "the directory", true);
    const std::size_t count = dir.size() / kDirEntrySize;
    if (count == 0) damaged("the compound file directory is empty");
    const std::span<const std::uint8_t> all(dir);
    entries_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // MS-CFB 2.6.1 directory entry: UTF-16 name (64 bytes) and its byte length including the
        // terminating null, type, siblings, child, start sector, stream size.
        const auto e = all.subspan(i * kDirEntrySize, kDirEntrySize);
        Entry& entry = entries_[i];
        const std::size_t nameChars = std::min<std::size_t>(le16(e, 64) / 2, 32);
        for (std::size_t c = 0; c < nameChars; ++c) {
            const char16_t ch = le16(e, 2 * c);
            if (ch == 0) break;
            entry.name.append(QChar(ch));
        }
        entry.type = e[66];
        entry.left = le32(e, 68);
        entry.right = le32(e, 72);
        entry.child = le32(e, 76);
        entry.start = le32(e, 116);
        // Version 3 files may leave garbage in the high half of the size.
        entry.size = sectorShift_ == 9 ? le32(e, 120) : le64(e, 120);
    }
    if (entries_.front().type != kRoot) damaged("the compound file directory has no root entry");

    // The root's children form a tree through their sibling links; walk it with a visited set so
    // that a link back into the tree can't loop, and ignore links to missing entries.
    std::vector<bool> seen(count);
    std::vector<std::uint32_t> stack{entries_.front().child};
    while (!stack.empty()) {
        const std::uint32_t id = stack.back();
        stack.pop_back();
        if (id >= count || id == 0 || seen[id]) continue;
        seen[id] = true;
        const Entry& entry = entries_[id];
        if (entry.type == kStorage || entry.type == kStream) rootChildren_.push_back(id);
        stack.push_back(entry.left);
        stack.push_back(entry.right);
    }
    std::sort(rootChildren_.begin(), rootChildren_.end());
}

const CompoundFile::Entry* CompoundFile::find(QStringView name, bool streamsOnly) const {
    for (std::uint32_t id : rootChildren_) {
        const Entry& entry = entries_[id];
        if (streamsOnly && entry.type != kStream) continue;
        if (QStringView(entry.name).compare(name, Qt::CaseInsensitive) == 0) return &entry;
    }
    return nullptr;
}

bool CompoundFile::hasStream(QStringView name) const { return find(name, true) != nullptr; }

std::vector<std::uint8_t> CompoundFile::readStream(QStringView name) const {
    const Entry* entry = find(name, true);
    if (!entry) damaged(QString("the compound file has no stream \"%1\"").arg(name));
    const QByteArray what = QString("the stream \"%1\"").arg(entry->name).toUtf8();
    if (entry->size < kMiniStreamCutoff) {
        return readMiniChain(entry->start, entry->size, what.constData());
    }
    return readChain(entry->start, entry->size, false, what.constData());
}

std::optional<std::span<const std::uint8_t>> CompoundFile::viewStream(QStringView name) const {
    const Entry* entry = find(name, true);
    if (!entry) damaged(QString("the compound file has no stream \"%1\"").arg(name));
    if (entry->size < kMiniStreamCutoff) return std::nullopt;
    const QByteArray what = QString("the stream \"%1\"").arg(entry->name).toUtf8();
    // The chain is walked with every check a copy makes; the stream is a view when each sector
    // follows the one before it in the file.
    bool inOrder = true;
    std::uint32_t previous = 0;
    std::size_t first = 0;
    bool any = false;
    const std::uint64_t size =
        walkChain(entry->start, entry->size, false, what.constData(),
                  [&](std::uint32_t id, std::span<const std::uint8_t> s) {
                      if (!any) first = static_cast<std::size_t>(s.data() - bytes_.data());
                      if (any && id != previous + 1) inOrder = false;
                      any = true;
                      previous = id;
                  });
    if (!inOrder) return std::nullopt;
    return bytes_.subspan(first, static_cast<std::size_t>(size));
}

}  // namespace cellgrain::host::cfb
