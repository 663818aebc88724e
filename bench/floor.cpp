// The least any reader of xlsx workbooks must do: read each file, inflate its sheet and shared
// string parts with libdeflate, and count the cells. The speed benchmark measures Cellgrain
// against it.
//   floor FILE...   prints "cells N" and "strings N"
#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::uint32_t le16(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

bool readWhole(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::fseek(file, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

std::size_t countOf(const std::vector<unsigned char>& text, std::size_t size, const char* what) {
    const std::size_t n = std::strlen(what);
    std::size_t count = 0;
    const unsigned char* at = text.data();
    const unsigned char* end = text.data() + size;
    while (const void* hit = memmem(at, static_cast<std::size_t>(end - at), what, n)) {
        ++count;
        at = static_cast<const unsigned char*>(hit) + n;
    }
    return count;
}

bool wanted(const std::string& name) {
    return name == "xl/sharedStrings.xml" ||
           (name.rfind("xl/worksheets/sheet", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".xml") == 0);
}

}  // namespace

int main(int argc, char** argv) {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::vector<unsigned char> file, part;
    std::size_t cells = 0, strings = 0;
    for (int i = 1; i < argc; ++i) {
        if (!readWhole(argv[i], file) || file.size() < 22) {
            std::fprintf(stderr, "floor: can't read %s\n", argv[i]);
            return 1;
        }
        std::size_t end = file.size() - 22;
        while (end > 0 && le32(file, end) != 0x06054b50) --end;
        std::size_t at = le32(file, end + 16);
        const std::uint32_t entries = le16(file, end + 10);
        for (std::uint32_t e = 0; e < entries && at + 46 <= file.size(); ++e) {
            const std::uint32_t method = le16(file, at + 10);
            const std::size_t packed = le32(file, at + 20), size = le32(file, at + 24);
            const std::size_t nameLength = le16(file, at + 28);
            const std::size_t local = le32(file, at + 42);
            const std::string name(reinterpret_cast<const char*>(&file[at + 46]), nameLength);
            at += 46 + nameLength + le16(file, at + 30) + le16(file, at + 32);
            if (!wanted(name)) continue;
            const std::size_t data = local + 30 + le16(file, local + 26) + le16(file, local + 28);
            part.resize(size);
            if (method == 0) {
                std::memcpy(part.data(), &file[data], size);
            } else if (libdeflate_deflate_decompress(inflater, &file[data], packed, part.data(),
                                                     size, nullptr) != LIBDEFLATE_SUCCESS) {
                std::fprintf(stderr, "floor: can't inflate %s in %s\n", name.c_str(), argv[i]);
                return 1;
            }
            if (name == "xl/sharedStrings.xml") {
                strings += countOf(part, size, "<si>");
            } else {
                cells += countOf(part, size, "<c ");
            }
        }
    }
    libdeflate_free_decompressor(inflater);
    std::printf("cells %zu\nstrings %zu\n", cells, strings);
    return 0;
}
