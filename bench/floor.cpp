// The least any reader of zip-packaged workbooks must do: read each file, inflate the parts that
// hold its cells with libdeflate, and count the cells. The speed benchmark measures Cellgrain
// against it. An xlsx package gives its sheet and shared-string parts, whose `<c ` and `<si>` tags
// are counted; an xlsb package the same parts as records, split and counted by type; an
// OpenDocument package its `content.xml`, whose `<table:table-cell` tags are counted (empty and
// repeated cells included, as a reader must look at each). An xls file (a compound file) gives its
// workbook stream, gathered from its sectors and split into BIFF8 records, whose cell records are
// counted.
//   floor FILE...   prints "cells N" and "strings N"
#include <libdeflate.h>

#include <algorithm>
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

bool endsWith(const std::string& name, const char* end) {
    const std::size_t n = std::strlen(end);
    return name.size() >= n && name.compare(name.size() - n, n, end) == 0;
}

bool wanted(const std::string& name) {
    return name == "xl/sharedStrings.xml" || name == "xl/sharedStrings.bin" ||
           name == "content.xml" ||
           (name.rfind("xl/worksheets/sheet", 0) == 0 &&
            (endsWith(name, ".xml") || endsWith(name, ".bin")));
}

// Splits a binary part into records (a type of one or two bytes, a size of one to four, seven bits
// each) and counts those of the types `counted` accepts.
template <typename Counted>
std::size_t countRecords(const std::vector<unsigned char>& part, std::size_t size,
                         Counted counted) {
    std::size_t count = 0, at = 0;
    while (at < size) {
        std::uint32_t type = part[at] & 0x7F;
        if (part[at++] & 0x80 && at < size) type |= std::uint32_t(part[at++] & 0x7F) << 7;
        std::size_t length = 0;
        for (int k = 0; k < 4 && at < size; ++k) {
            const unsigned char byte = part[at++];
            length |= std::size_t(byte & 0x7F) << (7 * k);
            if (!(byte & 0x80)) break;
        }
        if (counted(type)) ++count;
        at += length;
    }
    return count;
}

// Cell records that store a value (MS-XLSB): the full and short forms of every cell type but the
// blank ones, and rich-text cells.
bool storedCell(std::uint32_t type) {
    return (type >= 2 && type <= 11) || (type >= 13 && type <= 18) || type == 62;
}

// The cells (a MULRK record holds several) and shared strings of an xls file's workbook stream.
bool countCompound(const std::vector<unsigned char>& file, std::size_t& cells,
                   std::size_t& strings) {
    if (file.size() < 512) return false;
    const std::size_t sector = std::size_t(1) << le16(file, 0x1E);
    const auto offset = [&](std::uint32_t s) { return (std::size_t(s) + 1) * sector; };
    // The sector allocation table, from the sectors the header and the DIFAT chain list.
    std::vector<std::uint32_t> fatSectors;
    for (std::size_t i = 0; i < 109; ++i) fatSectors.push_back(le32(file, 0x4C + 4 * i));
    for (std::uint32_t d = le32(file, 0x44), n = le32(file, 0x48); n > 0 && d < 0xFFFFFFFA; --n) {
        if (offset(d) + sector > file.size()) return false;
        for (std::size_t i = 0; i + 1 < sector / 4; ++i)
            fatSectors.push_back(le32(file, offset(d) + 4 * i));
        d = le32(file, offset(d) + sector - 4);
    }
    std::vector<std::uint32_t> fat;
    for (std::uint32_t f : fatSectors) {
        if (f >= 0xFFFFFFFA || offset(f) + sector > file.size()) continue;
        for (std::size_t i = 0; i < sector / 4; ++i) fat.push_back(le32(file, offset(f) + 4 * i));
    }
    const auto chain = [&](std::uint32_t s, std::size_t size, std::vector<unsigned char>& out) {
        out.clear();
        while (s < fat.size() && out.size() < size && offset(s) + sector <= file.size()) {
            out.insert(out.end(), file.begin() + offset(s), file.begin() + offset(s) + sector);
            s = fat[s];
        }
        out.resize(std::min(out.size(), size));
    };
    std::vector<unsigned char> directory, stream;
    chain(le32(file, 0x30), file.size(), directory);
    for (std::size_t at = 0; at + 128 <= directory.size(); at += 128) {
        std::string name;
        for (std::size_t c = 0; c + 2 < le16(directory, at + 64) && c < 64; c += 2) {
            name += static_cast<char>(directory[at + c]);
        }
        if (name == "Workbook" || name == "Book") {
            chain(le32(directory, at + 116), le32(directory, at + 120), stream);
            break;
        }
    }
    if (stream.empty()) return false;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint32_t type = le16(stream, at), length = le16(stream, at + 2);
        at += 4;
        switch (type) {
            case 0x00FC:  // SST: its count of unique strings
                if (at + 8 <= stream.size()) strings += le32(stream, at + 4);
                break;
            case 0x00BD:  // MULRK: six bytes a cell after the row and first column
                if (length >= 6) cells += (length - 6) / 6;
                break;
            case 0x0006:  // FORMULA
            case 0x00D6:  // RSTRING
            case 0x00FD:  // LABELSST
            case 0x0203:  // NUMBER
            case 0x0204:  // LABEL
            case 0x0205:  // BOOLERR
            case 0x027E:  // RK
                ++cells;
                break;
            default:
                break;
        }
        at += length;
    }
    return true;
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
        if (le32(file, 0) == 0xE011CFD0) {
            if (!countCompound(file, cells, strings)) {
                std::fprintf(stderr, "floor: no workbook stream in %s\n", argv[i]);
                return 1;
            }
            continue;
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
            } else if (name == "xl/sharedStrings.bin") {
                strings += countRecords(part, size, [](std::uint32_t t) { return t == 19; });
            } else if (name == "content.xml") {
                cells += countOf(part, size, "<table:table-cell");
            } else if (endsWith(name, ".bin")) {
                cells += countRecords(part, size, storedCell);
            } else {
                cells += countOf(part, size, "<c ");
            }
        }
    }
    libdeflate_free_decompressor(inflater);
    std::printf("cells %zu\nstrings %zu\n", cells, strings);
    return 0;
}
