#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/core/caps.h"
#include "host/core/part_buffer.h"

struct zip;

namespace cellgrain::host {

// Caps on inflated sizes: metadata parts are small; sheets and string tables may be large (a
// sheet of 6.5 million cells is some 300 MB of XML), and a whole package is held to a total so
// that many parts each just under their cap still end the work.
constexpr std::size_t kMaxMetaPart = 64u << 20;
constexpr std::size_t kMaxDataPart = 1024u << 20;
constexpr std::uint64_t kMaxInflatedPerPackage = 2048ull << 20;

// A part held whole (an encrypted part once decrypted). Its buffer (the thread's kept one when it
// is large enough) is left uninitialised past what the part holds, and counts against the
// workbook's memory budget for as long as it is held.
struct PartBytes {
    PartBuffer data;
    MemoryBudget::Hold held;
    std::size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// A read-only view of a zip package held in memory (libzip over a buffer the caller keeps alive).
// Names are looked up exactly first, then ignoring letter case and "\" versus "/", because some
// writers disagree with their own relationship targets.
//
// Opening refuses a container whose entries overlap or repeat a name, so no compressed body is
// inflated twice under two names. Reading holds every entry to the size its zip header declares,
// to the cap of its kind and to a total for the whole package, and reads each entry at most once:
// a package whose sheets or parts point many times at one entry is refused instead of multiplying
// the work. What entries inflate to counts against the workbook's memory budget as it is
// produced, whatever the compression method: a part read whole for as long as it is held, a part
// read in pieces piece by piece.
class ZipArchive {
public:
    // What becomes of the package's bytes once an entry is read. Each entry is read at most once,
    // so a caller that owns the bytes and reads them through this archive alone can let it give
    // the memory of an entry's compressed body back to the system as it is inflated: the
    // package then costs its metadata and what is not yet read, not its whole size, beside the
    // cells it holds. The bytes read are zeros after; they must not be read again.
    enum class SpentBytes { Kept, GivenBack };
    // With GivenBack: puts the bytes [from, to) of the package back where they stood, from
    // wherever they came (the file), so that an entry whose pages were given back can be read
    // again; throws a HostError when it can't. Without one, a read that may be read again keeps
    // its entry's body until it ends.
    using Refill = std::function<void(std::uint64_t from, std::uint64_t to)>;

    // `maxInflated` caps the bytes all entries inflate to together; `memoryLimit` is the
    // workbook's memory budget, which its readers share through budget().
    explicit ZipArchive(std::span<const std::uint8_t> bytes,
                        std::uint64_t maxInflated = kMaxInflatedPerPackage,
                        std::uint64_t memoryLimit = kMaxWorkbookMemory,
                        SpentBytes spent = SpentBytes::Kept,
                        Refill refill = {});  // throws HostError
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const std::string& name) const { return locate(name) >= 0; }

    // Reads a whole entry; fails when it inflates beyond `cap` bytes.
    std::string read(const std::string& name, std::size_t cap) const;

    // Inflates an entry chunk by chunk into `sink`, so a large sheet never sits in memory whole.
    // Fails when the entry inflates beyond `cap` bytes or beyond the size its header declares,
    // when the package's entries inflate beyond their total cap, when the entry was
    // read before, or when it is damaged.
    void stream(const std::string& name, std::size_t cap,
                const std::function<void(const char*, std::size_t)>& sink) const;

    // Inflates an entry piece by piece into `sink` as stream() does, but from the bytes in memory
    // with a faster inflater; it gives the body back as it reads only where it can refill it, so
    // that the entry can be read again. `sink` answers whether it wants more; once it says no, the
    // rest is still inflated, only to learn whether the entry is whole. When it was and the sink
    // took every piece, the sink is called once more with no bytes, the end, and answers whether
    // the reading took the entry. Answers whether the entry was whole: false for an entry that is
    // not deflated, is encrypted, runs past its declared size, is cut short or damaged, or whose
    // checksum does not match, and nothing is refused then. Unless the reading took the entry,
    // it counts as not read, and the caller may read it again with stream(), which fails as it
    // always did. With `room`, each piece the sink takes is inflated where room(size) says, `size`
    // bytes at most, and the sink is given it there.
    bool inflatePieces(const std::string& name, std::size_t cap,
                       const std::function<bool(const char*, std::size_t)>& sink,
                       const std::function<char*(std::size_t)>& room = {}) const;

    // Whether the bytes it gives back can be refilled (see Refill).
    bool refills() const { return bool(refill_); }

    // The memory budget of the workbook this package holds.
    const std::shared_ptr<MemoryBudget>& budget() const { return budget_; }

    // The inflated size the entry's header declares; 0 when there is no such entry.
    std::uint64_t declaredSize(const std::string& name) const;

private:
    // Checks that the entry may be read (present, not read before, its declared size within the
    // caps), marks it read and answers its index and declared size.
    std::pair<std::int64_t, std::uint64_t> beginRead(const std::string& name,
                                                     std::size_t cap) const;
    void readChunks(const std::string& name, std::int64_t index, std::uint64_t declared,
                    std::size_t cap,
                    const std::function<void(const char*, std::size_t)>& sink) const;
    std::int64_t locate(const std::string& name) const;
    // Charges `bytes` of the part to the budget while the answer is held.
    MemoryBudget::Hold holdOf(const QString& part, std::uint64_t bytes) const;
    void checkLayout(std::span<const std::uint8_t> bytes);
    // libzip's source over bytes_ when spent bytes are given back: it reads them as the buffer
    // source would, and gives back what it has read of the entry being read (see spent_).
    static std::int64_t readSource(void* state, void* data, std::uint64_t length, int command);
    // Gives back the whole pages of [from, to), which lie inside one entry's compressed body,
    // when they span 256 KB or more; answers where the pages given back end (`from` when none
    // were), the page boundary the next call goes on from, so that no page is passed over
    // between two calls.
    std::uint64_t giveBack(std::uint64_t from, std::uint64_t to) const;

    zip* archive_ = nullptr;
    // Each entry's name folded to lower case with "/" separators, mapped to its first index.
    std::unordered_map<std::string, std::int64_t> folded_;
    mutable std::vector<bool> read_;  // the entries read so far
    std::uint64_t maxInflated_;
    mutable std::uint64_t inflated_ = 0;  // bytes inflated so far, every entry together
    std::shared_ptr<MemoryBudget> budget_;
    std::span<const std::uint8_t> bytes_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bodies_;  // each entry's compressed bytes
    // The compressed body of the entry being read, whose pages the source gives back as it
    // reads past them, and how far it has; both 0 when none is.
    struct Spent {
        std::uint64_t from = 0, to = 0, givenUpTo = 0;
    };
    bool givesBack_ = false;
    Refill refill_;
    mutable Spent spent_;
    mutable std::uint64_t position_ = 0;  // the source's read position
};

}  // namespace cellgrain::host
