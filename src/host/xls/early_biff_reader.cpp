// Reader of Excel 2.x, 3.0 and 4.0 files (BIFF2, BIFF3, BIFF4). Before Excel 5 a file held one
// sheet, its record stream being the whole file; Excel 4.0 added the workbook (BIFF4W), whose
// globals hold each sheet's stream after a SHEETHDR record. Record layouts follow the
// OpenOffice.org document "Microsoft Excel File Format" (its BIFF2 to BIFF4 records), which the
// record comments below name.
#include <QHash>
#include <QStringDecoder>
#include <memory>
#include <optional>

#include "host/core/bytes.h"
#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/numfmt/number_format.h"
#include "host/xls/biff.h"
#include "host/xls/biff_sheet.h"
#include "host/xls/xls_reader.h"

namespace cellgrain::host {

namespace xls {

namespace {

// BOF record of each version, and the substream types its BOF announces.
constexpr std::uint16_t kBof2 = 0x0009, kBof3 = 0x0209, kBof4 = 0x0409;
constexpr std::uint16_t kSubWorksheet = 0x0010, kSubChart = 0x0020, kSubMacro = 0x0040,
                        kSubWorkbook = 0x0100;

// Records of every version.
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kFilePass = 0x002F;
// BIFF2 cells, whose 3 bytes of cell attributes carry the number format themselves.
constexpr std::uint16_t kInteger2 = 0x0002, kNumber2 = 0x0003, kLabel2 = 0x0004, kBoolErr2 = 0x0005,
                        kFormula2 = 0x0006, kString2 = 0x0007;
constexpr std::uint16_t kFormat23 = 0x001E;  // BIFF2 and BIFF3
// BIFF3 and BIFF4 cells, which refer to an XF record.
constexpr std::uint16_t kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207,
                        kRk = 0x027E, kRString = 0x00D6, kFormula3 = 0x0206, kFormula4 = 0x0406;
constexpr std::uint16_t kFormat4 = 0x041E;
constexpr std::uint16_t kXf3 = 0x0243, kXf4 = 0x0443;
// BIFF4W globals: the sheet names, and the header before each sheet's stream.
constexpr std::uint16_t kBoundSheet = 0x0085, kSheetHdr = 0x008F;

[[noreturn]] void damaged(const QString& what) { throw HostError::damaged(what); }

// The fewest bytes a cell record holds: its head (row, column and format: `head` bytes) and what
// its value needs; a label's string is checked as it is read.
constexpr std::size_t cellRecordSize(std::uint16_t type, std::size_t head) {
    switch (type) {
        case kInteger2:
        case kBoolErr2:
            return head + 2;
        case kNumber2:
        case kNumber:
        case kFormula2:
        case kFormula3:
        case kFormula4:
            return head + 8;
        case kRk:
            return head + 4;
        case kBoolErr:
            return head + 2;
        default:
            return head;
    }
}

// The built-in number formats of Excel 2 to 4, by their position in the format list, each with
// the id Excel 5 and later give the same format. Excel writes them as the first FORMAT records of
// every file; a writer that leaves them out still means them. The codes are compared with what a
// file writes at their position; those without one (the currency formats, written in the
// system's currency, and the fractions) render alike either way and are taken as written.
struct EarlyBuiltin {
    const char* code;
    int modernId;
};
constexpr EarlyBuiltin kBuiltins23[] = {{"General", 0}, {"0", 1},           {"0.00", 2},
                                        {"#,##0", 3},   {"#,##0.00", 4},    {nullptr, 5},
                                        {nullptr, 6},   {nullptr, 7},       {nullptr, 8},
                                        {"0%", 9},      {"0.00%", 10},      {"0.00E+00", 11},
                                        {"m/d/yy", 14}, {"d-mmm-yy", 15},   {"d-mmm", 16},
                                        {"mmm-yy", 17}, {"h:mm AM/PM", 18}, {"h:mm:ss AM/PM", 19},
                                        {"h:mm", 20},   {"h:mm:ss", 21},    {"m/d/yy h:mm", 22}};
constexpr EarlyBuiltin kBuiltins4[] = {
    {"General", 0},  {"0", 1},        {"0.00", 2},        {"#,##0", 3},
    {"#,##0.00", 4}, {nullptr, 5},    {nullptr, 6},       {nullptr, 7},
    {nullptr, 8},    {"0%", 9},       {"0.00%", 10},      {"0.00E+00", 11},
    {nullptr, 12},   {nullptr, 13},   {"m/d/yy", 14},     {"d-mmm-yy", 15},
    {"d-mmm", 16},   {"mmm-yy", 17},  {"h:mm AM/PM", 18}, {"h:mm:ss AM/PM", 19},
    {"h:mm", 20},    {"h:mm:ss", 21}, {"m/d/yy h:mm", 22}};

using Record = BiffRecord;

// What one sheet stream says about number formats: its FORMAT records in order (a damaged one
// kept as an empty slot), and the format of each BIFF3/BIFF4 XF record.
struct SheetFormats {
    std::vector<std::optional<QString>> codes;
    std::vector<std::uint8_t> xfFormat;
};

class EarlyBiffReader {
public:
    EarlyBiffReader(std::span<const std::uint8_t> bytes, int version)
        : bytes_(bytes), version_(version) {
        setCodePage(1252);
    }

    WorkbookData read() {
        // The format holds to no memory limit; the budget only counts what the workbook holds.
        data_.budget = std::make_shared<MemoryBudget>(MemoryBudget::kNoLimit);
        BiffRecords records(bytes_, 0, "file");
        Record bof;
        records.next(bof);
        const std::uint16_t type = le16(bof.data, 2);
        if (type == kSubWorkbook) {
            // Excel 3's workspace has this type too: a list of files to open, without cells.
            if (version_ < 4) {
                throw HostError(HostError::Kind::NotAWorkbook,
                                "it is an Excel workspace, which lists workbooks but holds no "
                                "cells");
            }
            readWorkbookGlobals(records);
        } else {
            SheetData sheet;
            sheet.name = QStringLiteral("Sheet1");
            // The file is the sheet's stream: one that stops at a record boundary before the EOF
            // has lost the records after the cut.
            if (!readSheet(records, type, sheet)) {
                damaged("the sheet is cut short before its EOF record");
            }
            data_.sheets.push_back(std::move(sheet));
            data_.sheetNamedAfterFile = true;
        }
        if (data_.formatCodes.empty()) data_.formatCodes.push_back(QStringLiteral("General"));
        return std::move(data_);
    }

private:
    // BIFF4W globals: BOUNDSHEET names the sheets (its only field: the name, as a byte string
    // with a 1-byte count); each SHEETHDR (the length of the sheet's stream, then its name) is
    // followed by that sheet's BOF to EOF. A named sheet whose stream is missing has no cells.
    void readWorkbookGlobals(BiffRecords& records) {
        std::vector<QString> names;
        std::size_t streams = 0;
        Record r;
        while (records.next(r)) {
            const auto d = r.data;
            switch (r.type) {
                case kEof:
                    for (std::size_t i = streams; i < names.size(); ++i) {
                        addSheet(names[i]);
                    }
                    return;
                case kBoundSheet:
                    checkCap(WorkbookCap::Sheets, names.size() + 1);
                    names.push_back(byteString8(d, 0, "a sheet name"));
                    break;
                case kSheetHdr: {
                    const QString name = byteString8(d, 4, "a sheet header");
                    Record sheetBof;
                    const std::size_t at = records.position();
                    if (!records.next(sheetBof) || !isBof(sheetBof.type) ||
                        sheetBof.data.size() < 4) {
                        damaged(QString("no sheet follows the sheet header at offset %1")
                                    .arg(at - 4 - d.size()));
                    }
                    SheetData& sheet = addSheet(
                        !name.isEmpty() || streams >= names.size() ? name : names[streams]);
                    ++streams;
                    readSheet(records, le16(sheetBof.data, 2), sheet);
                    break;
                }
                default:
                    // A sheet's stream without its header still is the next sheet's.
                    if (isBof(r.type) && d.size() >= 4) {
                        SheetData& sheet =
                            addSheet(streams < names.size() ? names[streams]
                                                            : QString("Sheet%1").arg(streams + 1));
                        ++streams;
                        readSheet(records, le16(d, 2), sheet);
                        break;
                    }
                    readSettings(r);
                    break;
            }
        }
        damaged("the workbook globals have no EOF record");
    }

    SheetData& addSheet(const QString& name) {
        checkCap(WorkbookCap::Sheets, data_.sheets.size() + 1);
        data_.sheets.emplace_back();
        data_.sheets.back().name = name;
        return data_.sheets.back();
    }

    static bool isBof(std::uint16_t type) {
        return type == kBof2 || type == kBof3 || type == kBof4 || type == 0x0809;
    }

    // Records that hold for the whole file wherever they stand.
    void readSettings(const Record& r) {
        const auto d = r.data;
        if (r.type == kFilePass) {
            throw HostError(HostError::Kind::Encrypted, "it is protected by a password");
        } else if (r.type == kDateMode && d.size() >= 2) {
            data_.date1904 = le16(d, 0) != 0;
        } else if (r.type == kCodePage && d.size() >= 2 && !codePageSeen_) {
            codePageSeen_ = true;
            setCodePage(le16(d, 0));
        }
    }

    // One sheet's records, from after its BOF to its EOF (or the end of the file); false when the
    // file ended first. Embedded substreams are skipped. Cells keep their format key in `style`
    // until the sheet's formats are all known.
    bool readSheet(BiffRecords& records, std::uint16_t substream, SheetData& sheet) {
        sheet.kind = substream == kSubChart   ? SheetKind::Chart
                     : substream == kSubMacro ? SheetKind::Macro
                                              : SheetKind::Worksheet;
        const bool cells = sheet.kind != SheetKind::Chart;
        SheetFormats formats;
        BiffSheetBuilder builder(data_, sheet, cellCount_);
        const bool ended = eachSubstreamRecord(
            records, isBof, [&](const Record& r) { readSheetRecord(r, cells, formats, builder); });
        resolveStyles(sheet, formats);
        normalizeCells(sheet.cells);
        return ended;
    }

    // A record of a sheet's own level.
    void readSheetRecord(const Record& r, bool cells, SheetFormats& formats,
                         BiffSheetBuilder& builder) {
        const auto d = r.data;
        readSettings(r);
        if (r.type == kFormat23 || r.type == kFormat4) {
            formats.codes.push_back(formatCode(r));
            return;
        }
        if (r.type == kXf3 || r.type == kXf4) {
            // XF, BIFF3 and BIFF4: the font, then the number format's index.
            formats.xfFormat.push_back(d.size() >= 2 ? d[1] : 0);
            return;
        }
        if (!cells) return;
        const bool biff2Cell = version_ == 2 && r.type >= kInteger2 && r.type <= kFormula2;
        const bool cell = biff2Cell || r.type == kNumber || r.type == kLabel ||
                          r.type == kBoolErr || r.type == kRk || r.type == kRString ||
                          r.type == kFormula3 || r.type == kFormula4;
        if (cell) builder.endFormulaTextWait();
        // Every cell starts with its row and column; BIFF2 then has 3 bytes of attributes whose
        // second byte holds the number format's index in its low 6 bits, BIFF3 and BIFF4 a
        // 2-byte XF index.
        const std::size_t head = biff2Cell ? 7 : 6;
        if (cell && d.size() < cellRecordSize(r.type, head)) cellCutShort(d);
        if (!cell) {
            if (builder.awaitsFormulaText() && (r.type == kString2 || r.type == kString)) {
                builder.formulaText(r.type == kString2 ? byteString8(d, 0, "a formula's text")
                                                       : byteString16(d, 0, "a formula's text"));
            }
            return;
        }
        const std::uint32_t row = le16(d, 0), col = le16(d, 2);
        const std::uint32_t key = biff2Cell ? (d[5] & 0x3Fu) : le16(d, 4);
        switch (r.type) {
            case kInteger2:  // INTEGER: an unsigned 16-bit value
                builder.number(row, col, key, le16(d, 7));
                break;
            case kNumber2:  // NUMBER: an IEEE 754 double
                builder.number(row, col, key, leDouble(d, 7));
                break;
            case kNumber:
                builder.number(row, col, key, leDouble(d, 6));
                break;
            case kRk:  // RK, BIFF3 on
                builder.number(row, col, key, rkNumber(le32(d, 6)));
                break;
            // A label longer than its record holds is read as far as the record goes, as other
            // readers show it.
            case kLabel2:  // LABEL: a byte string with a 1-byte count
                builder.text(row, col, key, QStringView(byteString8(d, 7, "a text cell", true)));
                break;
            case kLabel:  // LABEL and RSTRING: a byte string with a 2-byte count
            case kRString:
                builder.text(row, col, key, QStringView(byteString16(d, 6, "a text cell", true)));
                break;
            case kBoolErr2:  // BOOLERR: the value, then whether it is an error
                builder.boolOrError(row, col, key, d[8] != 0, d[7]);
                break;
            case kBoolErr:
                builder.boolOrError(row, col, key, d[7] != 0, d[6]);
                break;
            case kFormula2:  // FORMULA: the cached result, 8 bytes after the cell's head
            case kFormula3:
            case kFormula4: {
                const auto result = d.subspan(head, 8);
                if (result[6] != 0xFF || result[7] != 0xFF) {
                    builder.number(row, col, key, leDouble(result, 0));
                } else if (result[0] == 0) {  // text: a STRING record follows
                    builder.awaitFormulaText(row, col, key);
                } else if (result[0] == 1 || result[0] == 2) {
                    builder.boolOrError(row, col, key, result[0] == 2, result[2]);
                }
                // 3: the empty text, which leaves the cell empty.
                break;
            }
            default:
                break;
        }
    }

    // FORMAT: BIFF4 puts 2 unused bytes before the code; the code is a byte string with a 1-byte
    // count. A code cut short is a damaged format: empty.
    std::optional<QString> formatCode(const Record& r) const {
        const std::size_t at = r.type == kFormat4 ? 2 : 0;
        const auto d = r.data;
        if (d.size() <= at || d.size() - at - 1 < d[at]) return std::nullopt;
        return decode(d.subspan(at + 1, d[at]));
    }

    // Turns each cell's format key (BIFF2: a format index; BIFF3, BIFF4: an XF index) into the
    // index of its code in the workbook's format codes.
    void resolveStyles(SheetData& sheet, const SheetFormats& formats) {
        QHash<std::uint32_t, std::uint32_t> styleOfKey;
        for (CellRecord& cell : sheet.cells) {
            auto it = styleOfKey.constFind(cell.style);
            if (it == styleOfKey.constEnd()) {
                std::uint32_t format = cell.style;
                if (version_ > 2) {
                    format =
                        cell.style < formats.xfFormat.size() ? formats.xfFormat[cell.style] : 0;
                }
                it = styleOfKey.insert(cell.style, styleOf(formatCodeAt(formats, format)));
            }
            cell.style = it.value();
        }
    }

    // The code of the format at `index` of a sheet's format list. A FORMAT record that writes a
    // built-in format of its version is that built-in, as Excel 5 and later show it (the short
    // date follows the system's date order there); a position without a record is the
    // version's built-in; a damaged record, or a position beyond both, is General.
    QString formatCodeAt(const SheetFormats& formats, std::uint32_t index) const {
        const std::span<const EarlyBuiltin> builtins =
            version_ == 4 ? std::span<const EarlyBuiltin>(kBuiltins4)
                          : std::span<const EarlyBuiltin>(kBuiltins23);
        const EarlyBuiltin* builtin = index < builtins.size() ? &builtins[index] : nullptr;
        if (index < formats.codes.size()) {
            const std::optional<QString>& code = formats.codes[index];
            if (!code) return QStringLiteral("General");
            if (builtin == nullptr || builtin->code == nullptr ||
                code->compare(QLatin1StringView(builtin->code), Qt::CaseInsensitive) != 0) {
                return *code;
            }
        }
        if (builtin == nullptr) return QStringLiteral("General");
        return numfmt::builtinFormatCode(builtin->modernId);
    }

    std::uint32_t styleOf(const QString& code) {
        auto it = styleOfCode_.constFind(code);
        if (it == styleOfCode_.constEnd()) {
            it = styleOfCode_.insert(code, static_cast<std::uint32_t>(data_.formatCodes.size()));
            data_.formatCodes.push_back(code);
        }
        return it.value();
    }

    // Byte strings (characters in the code page) with a 1-byte or a 2-byte count at `at`. With
    // `asFarAsItGoes`, a count that runs past the record ends with it, as long as one
    // character is there.
    QString byteString8(std::span<const std::uint8_t> d, std::size_t at, const char* what,
                        bool asFarAsItGoes = false) {
        if (d.size() <= at) cutShort(what);
        return counted(d.subspan(at + 1), d[at], what, asFarAsItGoes);
    }
    QString byteString16(std::span<const std::uint8_t> d, std::size_t at, const char* what,
                         bool asFarAsItGoes = false) {
        if (d.size() < at + 2) cutShort(what);
        return counted(d.subspan(at + 2), le16(d, at), what, asFarAsItGoes);
    }
    QString counted(std::span<const std::uint8_t> chars, std::size_t count, const char* what,
                    bool asFarAsItGoes) {
        if (chars.size() < count && (!asFarAsItGoes || chars.empty())) cutShort(what);
        return decode(chars.first(std::min(count, chars.size())));
    }
    [[noreturn]] static void cutShort(const char* what) {
        damaged(QString("%1 is cut short").arg(QLatin1StringView(what)));
    }

    QString decode(std::span<const std::uint8_t> raw) const {
        return decoder_.decode(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    void setCodePage(std::uint16_t codePage) {
        constexpr auto flags = QStringConverter::Flag::Stateless;
        decoder_ = QStringDecoder(codePageName(codePage).constData(), flags);
        if (!decoder_.isValid()) decoder_ = QStringDecoder(QStringConverter::Latin1, flags);
    }

    std::span<const std::uint8_t> bytes_;
    int version_;
    WorkbookData data_;
    mutable QStringDecoder decoder_;
    bool codePageSeen_ = false;
    QHash<QString, std::uint32_t> styleOfCode_;
    std::size_t cellCount_ = 0;
};

}  // namespace

}  // namespace xls

namespace {

// The version of the records that follow a later version's BOF announcing a lone worksheet, as
// a few writers put it over an Excel 2 to 4 sheet: the first record only that version writes
// says it (a cell or XF of Excel 2, an XF, FORMULA or BOF of Excel 3 or 4). 0 when none does
// before the sheet's EOF: the records are Excel 5's or later, and such a stream is no file.
int versionOfRecordsAfter(std::span<const std::uint8_t> bytes) {
    using namespace xls;
    std::size_t stopDue = 0;
    for (std::size_t pos = 4 + le16(bytes, 2); bytes.size() - pos >= 4;) {
        strideStopPoint(pos, stopDue);
        const std::uint16_t type = le16(bytes, pos), length = le16(bytes, pos + 2);
        switch (type) {
            case kInteger2:
            case kNumber2:
            case kLabel2:
            case kBoolErr2:
            case kString2:
            case 0x0001:  // BLANK
            case 0x0043:  // XF
                return 2;
            case kXf3:
            case kFormula3:
            case kBof3:
                return 3;
            case kXf4:
            case kFormula4:
            case kBof4:
                return 4;
            case kEof:
                return 0;
            default:
                break;
        }
        if (bytes.size() - pos - 4 < length) return 0;
        pos += 4 + std::size_t(length);
    }
    return 0;
}

}  // namespace

int earlyBiffVersion(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return 0;
    const std::uint16_t type = le16(bytes, 0), length = le16(bytes, 2), substream = le16(bytes, 6);
    using namespace xls;
    if (type == kRecordBof && substream == kSubWorksheet && length >= 4 && length <= 20 &&
        bytes.size() >= 4u + length) {
        return versionOfRecordsAfter(bytes);
    }
    const int version = type == kBof2 ? 2 : type == kBof3 ? 3 : type == kBof4 ? 4 : 0;
    const bool knownSubstream = substream == kSubWorksheet || substream == kSubChart ||
                                substream == kSubMacro || substream == kSubWorkbook;
    return version != 0 && length >= 4 && length <= 20 && knownSubstream ? version : 0;
}

WorkbookData readEarlyBiff(std::span<const std::uint8_t> bytes) {
    const int version = earlyBiffVersion(bytes);
    if (version == 0) {
        throw HostError(HostError::Kind::NotAWorkbook,
                        "it does not start as an Excel 2, 3 or 4 file does");
    }
    return xls::EarlyBiffReader(bytes, version).read();
}

}  // namespace cellgrain::host
