#include "host/zip/zip_archive.h"

#include <isa-l/igzip_lib.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "host/core/bytes.h"
#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/core/read_stop.h"

namespace cellgrain::host {

namespace {

QString zipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

std::string normalizedName(std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
}

// A limit as a message gives it: in MB when it is whole megabytes.
QString sizeText(std::uint64_t bytes) {
    if (bytes % (1u << 20) == 0) return QString("%1 MB").arg(bytes >> 20);
    return QString("%1 bytes").arg(bytes);
}

// Holds a part's size to its cap and the package's total to its own; a refusal names the part.
void withinCaps(const QString& part, std::uint64_t size, std::uint64_t cap, std::uint64_t package,
                std::uint64_t packageCap) {
    try {
        checkCap(size, cap, [&] {
            return QString("it inflates beyond %1, the limit for one part").arg(sizeText(cap));
        });
        checkCap(package, packageCap, [&] {
            return QString("the parts inflate beyond %1 together, the limit for one workbook")
                .arg(sizeText(packageCap));
        });
    } catch (HostError& error) {
        error.inPart(part);
        throw;
    }
}

HostError beyondDeclared(const QString& part, std::uint64_t declared) {
    return std::move(
        HostError::damaged(
            QString("it inflates beyond the %1 bytes its zip header declares").arg(declared))
            .inPart(part));
}

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Where one entry's bytes lie in the file: its local header, name, extra field and compressed body.
struct EntrySpan {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::int64_t index = 0;
};

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;

bool fits(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint64_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

// The central directory's offset and entry count, from the end-of-directory record nearest the
// end of the file (and its zip64 form when the counts overflow); nothing when there is none.
std::optional<std::pair<std::uint64_t, std::uint64_t>> centralDirectory(
    std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 22) return std::nullopt;
    const std::size_t lowest = bytes.size() > 22 + 0xFFFF ? bytes.size() - 22 - 0xFFFF : 0;
    for (std::size_t at = bytes.size() - 22 + 1; at-- > lowest;) {
        if (le32(bytes, at) != kEndOfDirectory) continue;
        std::uint64_t count = le16(bytes, at + 10);
        std::uint64_t offset = le32(bytes, at + 16);
        if ((count == 0xFFFF || offset == 0xFFFFFFFFu) && at >= 20 &&
            le32(bytes, at - 20) == kZip64Locator) {
            const std::uint64_t record = le64(bytes, at - 20 + 8);
            if (!fits(bytes, record, 56) || le32(bytes, record) != kZip64EndOfDirectory) {
                return std::nullopt;
            }
            count = le64(bytes, record + 32);
            offset = le64(bytes, record + 48);
        }
        return std::pair(offset, count);
    }
    return std::nullopt;
}

}  // namespace

std::int64_t ZipArchive::readSource(void* state, void* data, std::uint64_t length, int command) {
    const ZipArchive& zip = *static_cast<const ZipArchive*>(state);
    const std::uint64_t size = zip.bytes_.size();
    switch (command) {
        case ZIP_SOURCE_OPEN:
            zip.position_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const std::uint64_t n = std::min(length, size - std::min(zip.position_, size));
            if (n != 0) std::memcpy(data, zip.bytes_.data() + zip.position_, n);
            zip.position_ += n;
            // What libzip has read of the entry it inflates, it never reads again: a read goes
            // forward, and every entry is read once.
            // In steps of a megabyte at least: a call for each read of libzip's would cost more
            // than the pages are worth.
            constexpr std::uint64_t kStep = 1u << 20;
            Spent& spent = zip.spent_;
            const std::uint64_t readTo = std::min(zip.position_, spent.to);
            if (readTo > spent.givenUpTo &&
                (readTo >= spent.givenUpTo + kStep || readTo == spent.to)) {
                spent.givenUpTo = zip.giveBack(spent.givenUpTo, readTo);
            }
            return static_cast<std::int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t)) return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = size;
            st->valid = ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: {
            // Only a seek or a stat outside the bytes fails, which is libzip's own fault.
            if (length < 2 * sizeof(int)) return -1;
            const int codes[2] = {ZIP_ER_INVAL, 0};
            std::memcpy(data, codes, sizeof codes);
            return sizeof codes;
        }
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            zip_error_t error;
            zip_error_init(&error);
            const zip_int64_t to = zip_source_seek_compute_offset(
                zip.position_, size, data, static_cast<zip_uint64_t>(length), &error);
            zip_error_fini(&error);
            if (to < 0) return -1;
            zip.position_ = static_cast<std::uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<std::int64_t>(zip.position_);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                ZIP_SOURCE_SUPPORTS, -1);
        default:
            return -1;
    }
}

std::uint64_t ZipArchive::giveBack(std::uint64_t from, std::uint64_t to) const {
    // A short span is left for a later call to take with more: the call would cost more than its
    // pages are worth (and, with other threads running, stop them all to forget the pages).
    constexpr std::uint64_t kLeast = 256 * 1024;
    if (to < from + kLeast) return from;
    static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(bytes_.data());
    // Whole pages only: the bytes around the body, in the pages it shares, belong to others.
    const std::uint64_t first = (base + from + page - 1) / page * page;
    const std::uint64_t last = (base + to) / page * page;
    if (last <= first) return from;
    ::madvise(reinterpret_cast<void*>(first), static_cast<std::size_t>(last - first),
              MADV_DONTNEED);
    return last - base;
}

ZipArchive::ZipArchive(std::span<const std::uint8_t> bytes, std::uint64_t maxInflated,
                       std::uint64_t memoryLimit, SpentBytes spent, Refill refill)
    : maxInflated_(maxInflated),
      budget_(std::make_shared<MemoryBudget>(memoryLimit)),
      bytes_(bytes),
      givesBack_(spent == SpentBytes::GivenBack),
      refill_(givesBack_ ? std::move(refill) : Refill()) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        givesBack_
            ? zip_source_function_create(
                  [](void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
                      return static_cast<zip_int64_t>(
                          readSource(state, data, static_cast<std::uint64_t>(length), command));
                  },
                  this, &error)
            : zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw HostError(HostError::Kind::Damaged, "the zip container can't be read (" + text + ")");
    }
    {
        // Opening reads the central directory, whose every entry libzip turns from DOS time with
        // mktime: glibc then rereads the time zone into state of its own, under a lock of its own
        // that no thread checker sees. One open at a time, under a lock of ours, orders those
        // writes where the workers reading ahead can be seen to; an open costs a few
        // microseconds beside the inflating that follows, which runs unlocked.
        static std::mutex openingLock;
        const std::scoped_lock opening(openingLock);
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    }
    if (archive_ == nullptr) {
        QString text = zipErrorText(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        throw HostError(HostError::Kind::Damaged, "the zip container is damaged (" + text + ")");
    }
    zip_error_fini(&error);
    try {
        checkLayout(bytes);
    } catch (...) {
        zip_discard(archive_);
        throw;
    }
}

// Refuses entries that repeat a name or share bytes (many names for one compressed body multiply
// the work of reading it), and indexes the folded names once, so that every lookup costs the same
// however many entries the container lists.
void ZipArchive::checkLayout(std::span<const std::uint8_t> bytes) {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    read_.assign(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)), false);
    bodies_.assign(read_.size(), {0, 0});
    const auto directory = centralDirectory(bytes);
    if (!directory) throw HostError::damaged("the zip container has no central directory");
    std::vector<EntrySpan> spans;
    spans.reserve(read_.size());
    std::unordered_set<std::string> names;
    std::uint64_t at = directory->first;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
        const std::string name = raw != nullptr ? raw : "";
        if (!names.insert(name).second) {
            throw HostError::damaged(QString("the zip container holds two entries named %1")
                                         .arg(QString::fromStdString(name)));
        }
        folded_.emplace(normalizedName(name), i);

        // The central directory entry gives where the local header lies; its sizes and any zip64
        // fields are libzip's to read.
        if (!fits(bytes, at, 46) || le32(bytes, at) != kCentralHeader) {
            throw HostError::damaged("the zip container's central directory can't be read");
        }
        const std::uint64_t nameLength = le16(bytes, at + 28);
        const std::uint64_t extraLength = le16(bytes, at + 30);
        const std::uint64_t commentLength = le16(bytes, at + 32);
        std::uint64_t local = le32(bytes, at + 42);
        if (local == 0xFFFFFFFFu) {
            // The zip64 extra field holds, in order, those of the sizes and the offset that
            // overflowed; the offset comes after the sizes that did.
            std::uint64_t extra = at + 46 + nameLength;
            const std::uint64_t extraEnd = extra + extraLength;
            while (fits(bytes, extra, 4) && extra + 4 <= extraEnd) {
                const std::uint16_t id = le16(bytes, extra);
                const std::uint16_t size = le16(bytes, extra + 2);
                if (id == 0x0001) {
                    std::uint64_t field = extra + 4;
                    if (le32(bytes, at + 24) == 0xFFFFFFFFu) field += 8;
                    if (le32(bytes, at + 20) == 0xFFFFFFFFu) field += 8;
                    if (field + 8 <= extra + 4 + size && fits(bytes, field, 8)) {
                        local = le64(bytes, field);
                    }
                    break;
                }
                extra += 4 + std::uint64_t(size);
            }
        }
        at += 46 + nameLength + extraLength + commentLength;

        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & ZIP_STAT_COMP_SIZE) == 0 || !fits(bytes, local, 30) ||
            le32(bytes, local) != kLocalHeader) {
            throw HostError::damaged(QString("the zip entry %1 can't be found in the container")
                                         .arg(QString::fromStdString(name)));
        }
        const std::uint64_t body = local + 30 + le16(bytes, local + 26) + le16(bytes, local + 28);
        spans.push_back({local, body + st.comp_size, i});
        bodies_[static_cast<std::size_t>(i)] = {body, st.comp_size};
    }
    std::sort(spans.begin(), spans.end(), [](const EntrySpan& a, const EntrySpan& b) {
        return a.from != b.from ? a.from < b.from : a.index < b.index;
    });
    for (std::size_t k = 1; k < spans.size(); ++k) {
        if (spans[k].from < spans[k - 1].to) {
            const auto nameOf = [this](std::int64_t i) {
                return QString::fromUtf8(
                    zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
            };
            throw HostError::damaged(QString("the zip entries %1 and %2 share their bytes")
                                         .arg(nameOf(spans[k - 1].index), nameOf(spans[k].index)));
        }
    }
}

ZipArchive::~ZipArchive() {
    if (archive_ != nullptr) zip_discard(archive_);
}

std::int64_t ZipArchive::locate(const std::string& name) const {
    std::string wanted = name;
    while (!wanted.empty() && wanted.front() == '/') wanted.erase(0, 1);
    zip_int64_t index = zip_name_locate(archive_, wanted.c_str(), ZIP_FL_ENC_RAW);
    if (index >= 0) return index;
    const auto found = folded_.find(normalizedName(wanted));
    return found != folded_.end() ? found->second : -1;
}

std::pair<std::int64_t, std::uint64_t> ZipArchive::beginRead(const std::string& name,
                                                             std::size_t cap) const {
    const std::int64_t index = locate(name);
    if (index < 0) {
        throw HostError::damaged(
            QString("the part %1 is missing").arg(QString::fromStdString(name)));
    }
    const QString part = QString::fromStdString(name);
    if (read_[static_cast<std::size_t>(index)]) {
        throw HostError::damaged(
            QString("more than one sheet or part of the workbook points at this part"))
            .inPart(part);
    }
    read_[static_cast<std::size_t>(index)] = true;
    // What the header declares is checked before anything is inflated: an honest bomb costs
    // nothing, and a dishonest one is stopped where it passes its declared size.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0) {
        throw HostError::damaged(QString("the part %1 has no size in its zip header").arg(part));
    }
    const std::uint64_t declared = st.size;
    withinCaps(part, declared, cap, inflated_ + declared, maxInflated_);
    return {index, declared};
}

void ZipArchive::stream(const std::string& name, std::size_t cap,
                        const std::function<void(const char*, std::size_t)>& sink) const {
    const auto [index, declared] = beginRead(name, cap);
    readChunks(name, index, declared, cap, sink);
}

void ZipArchive::readChunks(const std::string& name, std::int64_t index, std::uint64_t declared,
                            std::size_t cap,
                            const std::function<void(const char*, std::size_t)>& sink) const {
    const QString part = QString::fromStdString(name);
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        zip_error_t* error = zip_get_error(archive_);
        const bool encrypted = zip_error_code_zip(error) == ZIP_ER_NOPASSWD ||
                               zip_error_code_zip(error) == ZIP_ER_WRONGPASSWD;
        if (encrypted) {
            throw HostError(HostError::Kind::Encrypted, "the zip entries are password protected");
        }
        throw HostError::damaged(QString("the part %1 can't be read (%2)")
                                     .arg(QString::fromStdString(name), zipErrorText(error)));
    }
    // The entry's compressed body is given back as libzip reads past it.
    struct SpentScope {
        const ZipArchive& zip;
        ~SpentScope() { zip.spent_ = {}; }
    } spentScope{*this};
    if (givesBack_) {
        const auto [body, compressed] = bodies_[static_cast<std::size_t>(index)];
        spent_ = {body, body + compressed, body};
    }
    // Uninitialised on purpose: every part read allocates one, and most parts are small.
    constexpr std::size_t kChunk = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::size_t total = 0;
    for (;;) {
        // A read asked to stop gives up between chunks, before inflating the next one.
        readStopPoint();
        const zip_int64_t n = zip_fread(file.get(), buffer.get(), kChunk);
        if (n < 0) {
            throw HostError::damaged(QString("the part %1 is damaged (%2)")
                                         .arg(QString::fromStdString(name),
                                              zipErrorText(zip_file_get_error(file.get()))));
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        inflated_ += static_cast<std::size_t>(n);
        if (total > declared) throw beyondDeclared(part, declared);
        withinCaps(part, total, cap, inflated_, maxInflated_);
        // The piece counts while the sink holds it; what the sink keeps of it, it counts itself.
        const MemoryBudget::Hold piece = holdOf(part, static_cast<std::uint64_t>(n));
        sink(buffer.get(), static_cast<std::size_t>(n));
    }
}

MemoryBudget::Hold ZipArchive::holdOf(const QString& part, std::uint64_t bytes) const {
    try {
        return MemoryBudget::Hold(*budget_, bytes);
    } catch (HostError& error) {
        error.inPart(part);
        throw;
    }
}

std::uint64_t ZipArchive::declaredSize(const std::string& name) const {
    const std::int64_t index = locate(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0) {
        return 0;
    }
    return st.size;
}

bool ZipArchive::inflatePieces(const std::string& name, std::size_t cap,
                               const std::function<bool(const char*, std::size_t)>& sink,
                               const std::function<char*(std::size_t)>& room) const {
    const auto [index, declared] = beginRead(name, cap);
    const auto entry = static_cast<std::size_t>(index);
    const std::uint64_t inflatedBefore = inflated_;
    // Named apart, not bound: a lambda below takes `body`, which some compilers (clang 14)
    // refuse for a structured binding.
    const std::uint64_t body = bodies_[entry].first;
    const std::uint64_t compressed = bodies_[entry].second;
    // Where the pages of the body given back so far end.
    std::uint64_t givenUpTo = body;
    // Left for stream(): as if this read had not been.
    const auto leave = [&] {
        read_[entry] = false;
        inflated_ = inflatedBefore;
        if (givenUpTo > body) refill_(body, givenUpTo);
        return false;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    const bool deflated = zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
                          (st.valid & ZIP_STAT_COMP_METHOD) != 0 &&
                          st.comp_method == ZIP_CM_DEFLATE &&
                          (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 &&
                          st.encryption_method == ZIP_EM_NONE && (st.valid & ZIP_STAT_CRC) != 0;
    if (!deflated || !fits(bytes_, body, compressed)) return leave();
    const bool givesBackAsRead = givesBack_ && refill_;

    const QString part = QString::fromStdString(name);
    // The inflater's state holds its window and tables: some 60 KB, kept off the stack.
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_GZIP_NO_HDR;  // a raw deflate stream, its CRC-32 worked out
    const std::uint8_t* in = bytes_.data() + body;
    std::uint64_t inLeft = compressed;
    constexpr std::size_t kPiece = 256 * 1024;
    // Where pieces inflate that the sink doesn't give room for.
    std::unique_ptr<char[]> own;
    std::uint64_t total = 0;
    bool wanted = true;
    for (;;) {
        // A read asked to stop gives up between pieces.
        readStopPoint();
        if (state->avail_in == 0 && inLeft > 0) {
            // A megabyte at a time, whose pages are given back once the inflater is past them.
            if (givesBackAsRead) {
                givenUpTo = giveBack(givenUpTo, static_cast<std::uint64_t>(in - bytes_.data()));
            }
            const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(inLeft, 1u << 20));
            state->next_in = const_cast<std::uint8_t*>(in);
            state->avail_in = n;
            in += n;
            inLeft -= n;
        }
        char* out = wanted && room ? room(kPiece) : nullptr;
        if (!out) {
            if (!own) own = std::make_unique_for_overwrite<char[]>(kPiece);
            out = own.get();
        }
        state->next_out = reinterpret_cast<std::uint8_t*>(out);
        state->avail_out = kPiece;
        const int result = isal_inflate(state.get());
        const std::size_t n = kPiece - state->avail_out;
        total += n;
        if (result < 0 || total > declared) return leave();
        if (n > 0) {
            inflated_ += n;
            withinCaps(part, total, cap, inflated_, maxInflated_);
            if (wanted) {
                // The piece counts while the sink holds it, as a piece of stream() does.
                const MemoryBudget::Hold piece = holdOf(part, n);
                wanted = sink(out, n);
            }
        }
        if (state->block_state == ISAL_BLOCK_FINISH) break;
        // Nothing more to take and nothing more given: the stream is cut short.
        if (n == 0 && state->avail_in == 0 && inLeft == 0) return leave();
    }
    if (state->crc != st.crc) return leave();
    if (!wanted || !sink(nullptr, 0)) {
        leave();
        return true;
    }
    // Read whole and well: its compressed body is never read again.
    if (givesBack_) giveBack(givenUpTo, body + compressed);
    return true;
}

std::string ZipArchive::read(const std::string& name, std::size_t cap) const {
    std::string out;
    stream(name, cap, [&out](const char* data, std::size_t size) { out.append(data, size); });
    return out;
}

}  // namespace cellgrain::host
