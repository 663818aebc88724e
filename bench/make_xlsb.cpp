// Writes binary-workbook (xlsb) copies of workbooks for the speed benchmark: each workbook is read
// with Cellgrain's own host and its cells written again as BIFF12 records, as Excel lays them out
// (shared strings, number formats, cell formats, RK numbers where they are exact), so that
// `cellgrain-cli all` gives the same rows over the copy as over the original.
//   make_xlsb FOLDER FILE...   writes FOLDER/<name>.xlsb for each FILE
#include <zip.h>

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/core/host_error.h"
#include "host/numfmt/number_format.h"
#include "host/open/workbook_file.h"

using namespace cellgrain::host;

namespace {

// Record types written here (MS-XLSB record enumeration).
enum RecordType : std::uint32_t {
    BrtRowHdr = 0,
    BrtCellRk = 2,
    BrtCellError = 3,
    BrtCellBool = 4,
    BrtCellReal = 5,
    BrtCellIsst = 7,
    BrtSSTItem = 19,
    BrtFmt = 44,
    BrtXF = 47,
    BrtBeginSheet = 129,
    BrtEndSheet = 130,
    BrtBeginBook = 131,
    BrtEndBook = 132,
    BrtBeginBundleShs = 143,
    BrtEndBundleShs = 144,
    BrtBeginSheetData = 145,
    BrtEndSheetData = 146,
    BrtWsDim = 148,
    BrtWbProp = 153,
    BrtBundleSh = 156,
    BrtBeginSst = 159,
    BrtEndSst = 160,
    BrtBeginStyleSheet = 278,
    BrtEndStyleSheet = 279,
    BrtBeginFmts = 615,
    BrtEndFmts = 616,
    BrtBeginCellXFs = 617,
    BrtEndCellXFs = 618,
};

// A part being written: records appended one after another.
class Records {
public:
    void u8(std::uint8_t v) { body_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        u32(static_cast<std::uint32_t>(bits));
        u32(static_cast<std::uint32_t>(bits >> 32));
    }
    // XLWideString: a character count, then UTF-16LE characters.
    void wide(const QString& s) {
        // QString::size counts UTF-16 code units, so a character outside the BMP counts as two,
        // matching the two u16 writes the loop makes for it.
        u32(static_cast<std::uint32_t>(s.size()));
        for (const QChar c : s) u16(c.unicode());
    }
    void zeros(std::size_t n) { body_.append(n, '\0'); }

    // Ends the record of `type` whose body was appended since the last one ended.
    void end(std::uint32_t type) {
        std::string header;
        // A type below 0x80 takes one byte; a larger one takes two: its low seven bits with the
        // high bit set, then the rest. For example, BrtBeginSheet (129) is written as 0x81 0x01.
        // Every type in RecordType is below 16,384, so two bytes always hold it.
        header += static_cast<char>((type & 0x7F) | (type >= 0x80 ? 0x80 : 0));
        if (type >= 0x80) header += static_cast<char>(type >> 7);
        // The size follows in seven-bit groups, lowest first, with the high bit set on every byte
        // but the last. For example, a 300-byte body gives 0xAC 0x02, and an empty body gives a
        // single 0x00.
        auto size = static_cast<std::uint32_t>(body_.size());
        do {
            header += static_cast<char>((size & 0x7F) | (size >= 0x80 ? 0x80 : 0));
            size >>= 7;
        } while (size != 0);
        part_ += header;
        part_ += body_;
        // Clearing here lets the next field calls start the next record's body, so every record,
        // even an empty marker, must be closed by end() before the next one begins.
        body_.clear();
    }
    // Hands over the bytes of all ended records; any body not yet ended is left out.
    std::string take() { return std::move(part_); }

private:
    std::string part_, body_;
};

// The RK form of `value` (MS-XLSB RkNumber) when it gives back exactly the same double.
bool rkOf(double value, std::uint32_t& rk) {
    // The integer must fit in the 30 signed bits left after the two flag bits. For example,
    // 536,870,912 (2^29) fails this check and falls through to the later cases.
    const auto fits = [](double v) {
        return v >= -(1 << 29) && v < (1 << 29) && v == std::trunc(v);
    };
    if (fits(value)) {
        // The integer form sets the 0x2 flag. For example, 5 becomes (5 << 2) | 2 = 22.
        rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(value)) << 2) | 0x2;
        return true;
    }
    // The 0x3 form stores the value times 100 and keeps it only if dividing back gives the same
    // double. For example, 1.25 gives 125 and rk = (125 << 2) | 3 = 503.
    const double hundred = std::round(value * 100);
    if (fits(hundred) && hundred / 100 == value) {
        rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(hundred)) << 2) | 0x3;
        return true;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // The last form keeps only the upper 32 bits of the double, so the lower 34 bits must be zero;
    // that also leaves both flag bits of the upper word clear. For example, 2^-20 (bits
    // 0x3EB0000000000000) gives rk 0x3EB00000.
    if ((bits & 0x3FFFFFFFFULL) == 0) {
        rk = static_cast<std::uint32_t>(bits >> 32);
        return true;
    }
    return false;
}

std::uint8_t biffError(std::uint8_t code) {
    static const std::uint8_t kBytes[] = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x2B};
    // The table is indexed by the host's error code. Any code past its eight entries is given the
    // same byte as index 6.
    return code < sizeof kBytes ? kBytes[code] : 0x2A;
}

// The number-format id of each cell format: the built-in id whose code is the same, else a custom
// id from 164 on, whose code goes into `custom`.
std::vector<std::uint16_t> formatIds(const std::vector<QString>& codes,
                                     std::vector<std::pair<std::uint16_t, QString>>& custom) {
    std::vector<std::uint16_t> ids;
    for (const QString& code : codes) {
        int id = -1;
        // Built-in ids are tried first, then the customs already assigned, so equal codes share
        // one id. For example, two identical new codes both get 164, and the next new code gets
        // 165.
        for (int b = 0; b <= 58 && id < 0; ++b) {
            if (numfmt::builtinFormatCode(b) == code) id = b;
        }
        for (std::size_t c = 0; c < custom.size() && id < 0; ++c) {
            if (custom[c].second == code) id = custom[c].first;
        }
        if (id < 0) {
            id = static_cast<int>(164 + custom.size());
            custom.emplace_back(static_cast<std::uint16_t>(id), code);
        }
        ids.push_back(static_cast<std::uint16_t>(id));
    }
    return ids;
}

std::string stylesPart(const WorkbookData& data) {
    std::vector<std::pair<std::uint16_t, QString>> custom;
    // One id per format code, in order, so each cell's style index selects the BrtXF at the same
    // position written below.
    const std::vector<std::uint16_t> ids = formatIds(data.formatCodes, custom);
    Records r;
    r.end(BrtBeginStyleSheet);
    // BrtBeginFmts carries the count of custom formats only; built-in ids need no BrtFmt record.
    r.u32(static_cast<std::uint32_t>(custom.size()));
    r.end(BrtBeginFmts);
    for (const auto& [id, code] : custom) {
        r.u16(id);
        r.wide(code);
        r.end(BrtFmt);
    }
    r.end(BrtEndFmts);
    r.u32(static_cast<std::uint32_t>(ids.size()));
    r.end(BrtBeginCellXFs);
    for (const std::uint16_t id : ids) {
        r.u16(0);   // ixfeParent: the Normal style
        r.u16(id);  // iFmt
        // The rest of the XF body is written as zeros.
        r.zeros(12);
        r.end(BrtXF);
    }
    r.end(BrtEndCellXFs);
    r.end(BrtEndStyleSheet);
    return r.take();
}

// Every string of the pool becomes a shared string of the same index.
std::string sharedStringsPart(const WorkbookData& data) {
    Records r;
    // The total and unique counts are both the pool size, since each pool string is written once
    // and cells refer to it by that same index.
    r.u32(static_cast<std::uint32_t>(data.strings.size()));
    r.u32(static_cast<std::uint32_t>(data.strings.size()));
    r.end(BrtBeginSst);
    for (std::size_t i = 0; i < data.strings.size(); ++i) {
        // A zero flags byte before the text.
        r.u8(0);
        r.wide(data.strings.at(i));
        r.end(BrtSSTItem);
    }
    r.end(BrtEndSst);
    return r.take();
}

std::string sheetPart(const SheetData& sheet) {
    Records r;
    r.end(BrtBeginSheet);
    // The dimension covers row 0 and column 0 through the largest row and column any cell uses. A
    // sheet with no cells gives 0 and 0.
    std::uint32_t lastRow = 0, lastCol = 0;
    for (const CellRecord& c : sheet.cells) {
        lastRow = std::max(lastRow, std::uint32_t(c.row));
        lastCol = std::max(lastCol, std::uint32_t(c.col));
    }
    r.u32(0);
    r.u32(lastRow);
    r.u32(0);
    r.u32(lastCol);
    r.end(BrtWsDim);
    r.end(BrtBeginSheetData);
    // Starting at -1 makes the first cell open a row header even when it is on row 0. After that,
    // a header is written whenever a cell's row differs from the previous cell's, so cells are
    // taken in their stored order.
    std::int64_t row = -1;
    for (const CellRecord& c : sheet.cells) {
        if (c.row != row) {
            row = c.row;
            r.u32(c.row);
            r.zeros(21);
            r.end(BrtRowHdr);
        }
        // Every cell record starts with its column and its style index, then the value particular
        // to its type.
        r.u32(c.col);
        r.u32(c.style);
        switch (c.type) {
            case CellRecord::Number: {
                std::uint32_t rk = 0;
                // Numbers take the four-byte RK record when rkOf reproduces them exactly,
                // otherwise the eight-byte real.
                if (rkOf(c.number, rk)) {
                    r.u32(rk);
                    r.end(BrtCellRk);
                } else {
                    r.f64(c.number);
                    r.end(BrtCellReal);
                }
                break;
            }
            case CellRecord::String:
                r.u32(c.string);
                r.end(BrtCellIsst);
                break;
            case CellRecord::Boolean:
                r.u8(c.boolean ? 1 : 0);
                r.end(BrtCellBool);
                break;
            case CellRecord::Error:
                r.u8(biffError(c.error));
                r.end(BrtCellError);
                break;
        }
    }
    r.end(BrtEndSheetData);
    r.end(BrtEndSheet);
    return r.take();
}

// Chooses the relationship type suffix from the sheet kind; any kind not named here is linked as a
// worksheet.
const char* relationshipType(SheetKind kind) {
    switch (kind) {
        case SheetKind::Chart:
            return "chartsheet";
        case SheetKind::Macro:
            return "xlMacrosheet";
        case SheetKind::Dialog:
            return "dialogsheet";
        default:
            return "worksheet";
    }
}

struct Part {
    std::string name, bytes;
};

std::vector<Part> xlsbParts(const WorkbookData& data) {
    const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<Part> parts;
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"bin\" "
        "ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>"
        "<Override PartName=\"/xl/styles.bin\" ContentType=\"application/vnd.ms-excel.styles\"/>"
        "<Override PartName=\"/xl/sharedStrings.bin\" "
        "ContentType=\"application/vnd.ms-excel.sharedStrings\"/>";
    // workbook.bin holds the 1904-date flag in BrtWbProp, then one BrtBundleSh per sheet in order,
    // each naming the relationship id that the rels part maps to its target.
    Records book;
    book.end(BrtBeginBook);
    book.u32(data.date1904 ? 1 : 0);
    book.u32(0);
    book.wide(QString());
    book.end(BrtWbProp);
    book.end(BrtBeginBundleShs);
    std::string bookRels = rels;
    for (std::size_t i = 0; i < data.sheets.size(); ++i) {
        const SheetData& sheet = data.sheets[i];
        // Sheet i takes rId(i+1) and sheet(i+1).bin, so styles and shared strings take
        // rId(count+1) and rId(count+2) below without clashing.
        const std::string id = "rId" + std::to_string(i + 1);
        const std::string target = "worksheets/sheet" + std::to_string(i + 1) + ".bin";
        book.u32(sheet.hidden ? 1 : 0);
        book.u32(static_cast<std::uint32_t>(i + 1));
        book.wide(QString::fromStdString(id));
        book.wide(sheet.name);
        book.end(BrtBundleSh);
        bookRels += "<Relationship Id=\"" + id + "\" Type=\"" + ns + relationshipType(sheet.kind) +
                    "\" Target=\"" + target + "\"/>";
        // Only worksheets and macro sheets get a sheet part and a content-type override; other
        // kinds appear only in workbook.bin and its rels.
        if (sheet.kind == SheetKind::Worksheet || sheet.kind == SheetKind::Macro) {
            parts.push_back({"xl/" + target, sheetPart(sheet)});
            types += "<Override PartName=\"/xl/" + target +
                     "\" ContentType=\"application/vnd.ms-excel.worksheet\"/>";
        }
    }
    book.end(BrtEndBundleShs);
    book.end(BrtEndBook);
    const std::size_t count = data.sheets.size();
    bookRels += "<Relationship Id=\"rId" + std::to_string(count + 1) + "\" Type=\"" + ns +
                "styles\" Target=\"styles.bin\"/><Relationship Id=\"rId" +
                std::to_string(count + 2) + "\" Type=\"" + ns +
                "sharedStrings\" Target=\"sharedStrings.bin\"/></Relationships>";
    parts.push_back({"xl/workbook.bin", book.take()});
    parts.push_back({"xl/_rels/workbook.bin.rels", bookRels});
    parts.push_back({"xl/styles.bin", stylesPart(data)});
    parts.push_back({"xl/sharedStrings.bin", sharedStringsPart(data)});
    parts.push_back({"_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + ns +
                                        "officeDocument\" Target=\"xl/workbook.bin\"/>"
                                        "</Relationships>"});
    parts.push_back({"[Content_Types].xml", types + "</Types>"});
    return parts;
}

bool writeZip(const std::string& path, const std::vector<Part>& parts) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const Part& part : parts) {
        // With freep 0, libzip reads the bytes in place, so the parts must stay alive until
        // zip_close, which runs before this function returns.
        zip_source_t* source = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        if (source == nullptr ||
            zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add did not take is still owned here. Discarding the archive
            // means that no partial file is written.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_xlsb FOLDER FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        // completeBaseName drops only the last suffix, so "a.b.xlsx" is written as
        // FOLDER/a.b.xlsb.
        const std::string out =
            std::string(argv[1]) + "/" + QFileInfo(path).completeBaseName().toStdString() + ".xlsb";
        try {
            // The first file that fails to write or read ends the run with status 1; copies
            // already written stay in place.
            if (!writeZip(out, xlsbParts(readWorkbookFile(path)))) {
                std::fprintf(stderr, "make_xlsb: can't write %s\n", out.c_str());
                return 1;
            }
        } catch (const HostError& error) {
            std::fprintf(stderr, "make_xlsb: %s: %s\n", argv[i], qPrintable(error.detail()));
            return 1;
        }
    }
    return 0;
}
