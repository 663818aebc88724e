#include "host/open/workbook_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "host/cfb/office_encryption.h"
#include "host/core/bytes.h"
#include "host/core/caps.h"
#include "host/core/file_name.h"
#include "host/core/host_error.h"
#include "host/core/password_search.h"
#include "host/core/read_stop.h"
#include "host/ods/ods_reader.h"
#include "host/open/other_formats.h"
#include "host/open/password_list.h"
#include "host/xls/biff.h"
#include "host/xls/xls_reader.h"
#include "host/xlsb/xlsb_reader.h"
#include "host/xlsx/xlsx_reader.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

Container sniffContainer(std::span<const std::uint8_t> bytes) {
    static const std::uint8_t kZip[] = {'P', 'K', 0x03, 0x04};
    static const std::uint8_t kEmptyZip[] = {'P', 'K', 0x05, 0x06};
    static const std::uint8_t kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    auto startsWith = [&](const std::uint8_t* magic, std::size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    if (startsWith(kZip, sizeof kZip) || startsWith(kEmptyZip, sizeof kEmptyZip)) {
        return Container::Zip;
    }
    if (startsWith(kCompound, sizeof kCompound)) return Container::Compound;
    return Container::Unknown;
}

namespace {

// A package kept in memory with the bytes it is read from, for the sheets read later.
struct HeldPackage {
    HeldPackage(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes,
                ZipArchive::Refill refill)
        : owner(std::move(owner)),
          zip(bytes, kMaxInflatedPerPackage, kMaxWorkbookMemory, ZipArchive::SpentBytes::GivenBack,
              std::move(refill)) {}
    std::shared_ptr<const void> owner;  // keeps `bytes` alive
    ZipArchive zip;
};

// A zip package: an OpenDocument spreadsheet, an xlsb or an Office Open XML workbook. With
// `owner`, which keeps `bytes` alive, the sheets of an xlsx or xlsb workbook may be left for
// later (SheetWanted::onDemand); the package is then kept in memory for as long as they are.
// `spent` says whether the bytes are the reading's own, which it gives back as it inflates them,
// and `refill` where it can read them again (see ZipArchive::Refill).
WorkbookData readPackage(std::span<const std::uint8_t> bytes, std::span<const QString> passwords,
                         const SheetWanted& wanted, ZipArchive::SpentBytes spent,
                         std::shared_ptr<const void> owner = {}, ZipArchive::Refill refill = {}) {
    std::shared_ptr<const ZipArchive> later;
    std::optional<ZipArchive> own;
    if (wanted.onDemand && owner) {
        const auto held =
            std::make_shared<const HeldPackage>(std::move(owner), bytes, std::move(refill));
        later = std::shared_ptr<const ZipArchive>(held, &held->zip);
    } else {
        own.emplace(bytes, kMaxInflatedPerPackage, kMaxWorkbookMemory, spent, std::move(refill));
    }
    const ZipArchive& zip = later ? *later : *own;
    const auto keptFor = [&](WorkbookData data) {
        if (std::any_of(data.sheets.begin(), data.sheets.end(),
                        [](const SheetData& sheet) { return bool(sheet.readLater); })) {
            data.heldForLater = bytes.size();
        }
        return data;
    };
    // An OpenDocument package names its type in the "mimetype" entry.
    if (zip.contains("mimetype") && zip.contains("content.xml")) {
        const std::string mime = zip.read("mimetype", 4096);
        if (mime.find("opendocument.spreadsheet") != std::string::npos) {
            return readOds(zip, passwords, nullptr, wanted);
        }
        throw HostError(HostError::Kind::NotAWorkbook,
                        "it is an OpenDocument file but not a spreadsheet");
    }
    if (zip.contains("xl/workbook.bin")) return keptFor(readXlsb(zip, wanted, later));
    if (zip.contains("_rels/.rels")) return keptFor(readXlsx(zip, wanted, later));
    if (zip.contains("Index/Document.iwa")) {
        throw HostError(HostError::Kind::Unsupported, "it is an Apple Numbers document");
    }
    throw HostError(HostError::Kind::NotAWorkbook, "it is a zip archive without workbook content");
}

// Reads a workbook from `bytes`; `release`, when given, frees them, and is called when an
// encrypted package has been decrypted, so that the package takes the place of the file's bytes
// in memory instead of joining them. Only the sheets `wanted` asks for have their cells read; an
// Excel 2 to 4 file, whose one sheet takes its name from the file only once it is read, is read
// whole. `owner`, when given, keeps `bytes` alive, for the sheets of a package read later, and
// `refill` reads them again from the file.
WorkbookData readBytes(std::span<const std::uint8_t> bytes, std::span<const QString> passwords,
                       const std::function<void()>& release, const SheetWanted& wanted,
                       std::shared_ptr<const void> owner = {}, ZipArchive::Refill refill = {}) {
    // One search for the password over every layer of the workbook, unless the caller began it.
    std::optional<PasswordSearch> search;
    if (PasswordSearch::current() == nullptr) search.emplace();
    switch (sniffContainer(bytes)) {
        case Container::Zip: {
            // Bytes with an owner are the file's, read for this reading alone.
            const auto spent =
                owner ? ZipArchive::SpentBytes::GivenBack : ZipArchive::SpentBytes::Kept;
            return readPackage(bytes, passwords, wanted, spent, std::move(owner),
                               std::move(refill));
        }
        case Container::Compound: {
            std::vector<std::uint8_t> package;
            {
                const cfb::CompoundFile file(bytes);
                // An encrypted Office Open XML workbook is a compound file holding its package
                // encrypted; the package, decrypted in memory, is read as any other.
                if (!file.hasStream(u"EncryptedPackage")) {
                    return readCompound(file, passwords, wanted);
                }
                package = cfb::decryptOfficePackage(file, passwords, release);
            }
            if (release) release();
            if (sniffContainer(package) != Container::Zip) {
                throw HostError::damaged("the decrypted package is not a zip package");
            }
            return readPackage(package, passwords, wanted, ZipArchive::SpentBytes::GivenBack);
        }
        case Container::Unknown:
            break;
    }
    if (bytes.empty()) throw HostError(HostError::Kind::NotAWorkbook, "the file is empty");
    // Excel 2.x to 4.0 wrote a file as a bare record stream, without a container.
    if (earlyBiffVersion(bytes) != 0) return readEarlyBiff(bytes);
    // So do a few writers of Excel 5 and later workbooks: the globals' BOF comes first.
    if (bytes.size() >= 8 && le16(bytes, 0) == xls::kRecordBof && le16(bytes, 6) == 0x0005) {
        return xls::readWorkbookStream(bytes, passwords, wanted);
    }
    if (auto refusal = otherFormatOf(bytes)) throw *refusal;
    throw HostError(HostError::Kind::NotAWorkbook,
                    "its content is neither an Excel, an Office Open XML nor an OpenDocument "
                    "workbook");
}

}  // namespace

WorkbookData readWorkbook(std::span<const std::uint8_t> bytes, std::span<const QString> passwords,
                          const SheetWanted& wanted) {
    return readBytes(bytes, passwords, {}, wanted);
}

namespace {

// Closes a descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

HostError unreadable(int error) {
    return HostError(HostError::Kind::Unreadable, QString::fromLocal8Bit(std::strerror(error)));
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads a regular file whole into memory. The file is read, not mapped: a mapped file that shrinks
// while it is parsed (rewritten on a share, a download replaced) faults with SIGBUS and takes the
// program down, where a read file is a snapshot that nothing outside can change. A file whose size
// or modification time differs after the read than before was changed while it was read, and what
// was read may mix two versions; it is refused in those words.
QByteArray readWhole(int fd, const struct stat& before) {
    // Files whose size says nothing (those of /proc) are read too; reading one byte past the cap
    // tells a file that exceeds it, and memory grows with what the file holds, not with the cap.
    constexpr qint64 kMaxFile = qint64(2048) << 20;
    constexpr qint64 kChunk = 1 << 20;
    // What one call reads at most, so that a read asked to stop gives up between calls.
    constexpr std::size_t kMaxPerCall = 4u << 20;
    const auto tooLarge = [] { return QStringLiteral("the file is larger than 2 GB"); };
    // A file whose size already says it is past the cap is refused before any of it is read.
    checkCap(static_cast<std::uint64_t>(std::max<qint64>(before.st_size, 0)), kMaxFile, tooLarge);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    QByteArray all;
    // One byte more than the size, so that the read which finds the end needs no growth.
    all.resize(static_cast<qsizetype>(std::min<qint64>(before.st_size, kMaxFile) + 1));
    qsizetype filled = 0;
    for (;;) {
        readStopPoint();
        if (filled == all.size()) {
            all.resize(filled + static_cast<qsizetype>(kChunk));
        }
        const ssize_t n =
            ::read(fd, all.data() + filled,
                   std::min(static_cast<std::size_t>(all.size() - filled), kMaxPerCall));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw unreadable(errno);
        }
        if (n == 0) break;
        filled += n;
        checkCap(static_cast<std::uint64_t>(filled), kMaxFile, tooLarge);
    }
    all.resize(filled);
    struct stat after {};
    if (::fstat(fd, &after) != 0) throw unreadable(errno);
    const bool sizeSays = before.st_size > 0;
    if (after.st_size != before.st_size || (sizeSays && filled != before.st_size) ||
        !sameTime(after.st_mtim, before.st_mtim)) {
        throw HostError(HostError::Kind::Unreadable,
                        QStringLiteral("the file changed while it was read"));
    }
    return all;
}

// Puts the bytes [from, to) of the file at `path`, which `status` told of when it was read, back
// into `into`, where the reading held them and gave them back; refuses a file that changed since.
ZipArchive::Refill refillFrom(const QString& path, const struct stat& status, std::uint8_t* into) {
    return [path, status, into](std::uint64_t from, std::uint64_t to) {
        const int fd = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) throw unreadable(errno);
        const FileDescriptor file(fd);
        struct stat now {};
        if (::fstat(fd, &now) != 0) throw unreadable(errno);
        const auto changed = [] {
            return HostError(HostError::Kind::Unreadable,
                             QStringLiteral("the file changed while it was read"));
        };
        if (now.st_ino != status.st_ino || now.st_dev != status.st_dev ||
            now.st_size != status.st_size || !sameTime(now.st_mtim, status.st_mtim)) {
            throw changed();
        }
        while (from < to) {
            const ssize_t n = ::pread(fd, into + from, static_cast<std::size_t>(to - from),
                                      static_cast<off_t>(from));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw unreadable(errno);
            }
            if (n == 0) throw changed();
            from += static_cast<std::uint64_t>(n);
        }
    };
}

}  // namespace

WorkbookData readWorkbookFile(const QString& path, std::span<const QString> passwords,
                              const SheetWanted& wanted) {
    // Opened by its bytes, so that a name that isn't valid UTF-8 opens too; without waiting, so
    // that a pipe can't hold the run.
    const int fd = ::open(fileNameToBytes(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw unreadable(errno).inFile(path);
    const FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw unreadable(errno).inFile(path);
    if (!S_ISREG(status.st_mode)) {
        throw HostError(HostError::Kind::Unreadable,
                        S_ISDIR(status.st_mode)
                            ? QStringLiteral("it is a folder, not a file")
                            : QStringLiteral("not a regular file (a pipe, socket or device)"))
            .inFile(path);
    }
    try {
        const auto bytes = std::make_shared<QByteArray>(readWhole(fd, status));
        WorkbookData data = readBytes(
            {reinterpret_cast<const std::uint8_t*>(bytes->constData()),
             static_cast<std::size_t>(bytes->size())},
            passwords, [&bytes] { *bytes = QByteArray(); }, wanted, bytes,
            refillFrom(path, status, reinterpret_cast<std::uint8_t*>(bytes->data())));
        // A format without sheet names: the classic host names the one sheet after the file.
        const QString base = QFileInfo(path).completeBaseName().left(31);
        if (data.sheetNamedAfterFile && data.sheets.size() == 1 && !base.isEmpty()) {
            data.sheets[0].name = base;
        }
        return data;
    } catch (HostError& error) {
        error.inFile(path);
        throw;
    }
}

WorkbookData readWorkbookFile(const QString& path, PasswordList& passwords,
                              const SheetWanted& wanted) {
    const std::vector<QString> tried = passwords.passwords();
    const PasswordSearch search;
    WorkbookData data = readWorkbookFile(path, tried, wanted);
    if (const auto found = search.found()) passwords.opened(tried[*found]);
    return data;
}

}  // namespace cellgrain::host
