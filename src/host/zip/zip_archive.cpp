#include "host/zip/zip_archive.h"

#include <zip.h>

#include <memory>

#include "host/core/caps.h"
#include "host/core/host_error.h"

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

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

ZipArchive::ZipArchive(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw HostError(HostError::Kind::Damaged, "the zip container can't be read (" + text + ")");
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive_ == nullptr) {
        QString text = zipErrorText(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        throw HostError(HostError::Kind::Damaged, "the zip container is damaged (" + text + ")");
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
    if (archive_ != nullptr) zip_discard(archive_);
}

std::int64_t ZipArchive::locate(const std::string& name) const {
    std::string wanted = name;
    while (!wanted.empty() && wanted.front() == '/') wanted.erase(0, 1);
    zip_int64_t index = zip_name_locate(archive_, wanted.c_str(), ZIP_FL_ENC_RAW);
    if (index >= 0) return index;
    const std::string folded = normalizedName(wanted);
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (entry != nullptr && normalizedName(entry) == folded) return i;
    }
    return -1;
}

void ZipArchive::stream(const std::string& name, std::size_t cap,
                        const std::function<void(const char*, std::size_t)>& sink) const {
    const std::int64_t index = locate(name);
    if (index < 0) {
        throw HostError::damaged(
            QString("the part %1 is missing").arg(QString::fromStdString(name)));
    }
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
    // Uninitialised on purpose: every part read allocates one, and most parts are small.
    constexpr std::size_t kChunk = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::size_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.get(), kChunk);
        if (n < 0) {
            throw HostError::damaged(QString("the part %1 is damaged (%2)")
                                         .arg(QString::fromStdString(name),
                                              zipErrorText(zip_file_get_error(file.get()))));
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        checkCap(total, cap, [&] {
            return QString("the part %1 inflates beyond %2 MB")
                .arg(QString::fromStdString(name))
                .arg(cap >> 20);
        });
        sink(buffer.get(), static_cast<std::size_t>(n));
    }
}

std::string ZipArchive::read(const std::string& name, std::size_t cap) const {
    std::string out;
    stream(name, cap, [&out](const char* data, std::size_t size) { out.append(data, size); });
    return out;
}

}  // namespace cellgrain::host
