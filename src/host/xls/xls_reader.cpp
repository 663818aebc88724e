#include "host/xls/xls_reader.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>

#include "host/cfb/compound_file.h"
#include "host/core/bytes.h"
#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/numfmt/number_format.h"
#include "host/xls/biff.h"
#include "host/xls/biff_sheet.h"

namespace cellgrain::host {

namespace xls {

namespace {

// Record types (MS-XLS 2.3).
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kMulBlank = 0x00BE;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWsBool = 0x0081;

// BOF substream types (MS-XLS 2.4.21).
constexpr std::uint16_t kBofGlobals = 0x0005;

[[noreturn]] void damaged(const QString& what) { throw HostError::damaged(what); }

// The fewest bytes a cell record holds: its row, column and cell format, then what its value needs
// (a LABEL's string is checked as it is read, a MULRK or MULBLANK needs one cell and its last
// column). Zero for records that are not cells.
constexpr std::size_t cellRecordSize(std::uint16_t type) {
    switch (type) {
        case kLabelSst:
        case kRk:
            return 10;
        case kLabel:
        case kRString:
            return 6;
        case kNumber:
        case kFormula:
            return 14;
        case kMulRk:
            return 12;
        case kBoolErr:
        case kMulBlank:
            return 8;
        default:
            return 0;
    }
}

using Record = BiffRecord;

// The records of a workbook stream.
BiffRecords recordsOf(std::span<const std::uint8_t> stream, std::size_t pos) {
    return BiffRecords(stream, pos, "workbook stream");
}

// Reads a record's data followed by the data of the CONTINUE records after it, as one sequence
// of bytes (MS-XLS 2.4.58). Inside a BIFF8 string's characters, each CONTINUE starts with a byte
// whose low bit gives the width of the remaining characters.
class ContinuedReader {
public:
    ContinuedReader(std::span<const std::uint8_t> stream, const Record& record, const char* what)
        : stream_(stream),
          current_(record.data),
          next_(record.offset + 4 + record.data.size()),
          what_(what) {}

    void skip(std::size_t count) {
        while (count > 0) {
            if (!ensure()) fail();
            const std::size_t n = std::min(count, current_.size() - pos_);
            pos_ += n;
            count -= n;
        }
    }
    std::uint8_t u8() {
        if (!ensure()) fail();
        return current_[pos_++];
    }
    std::uint16_t u16() {
        const std::uint8_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32() {
        const std::uint16_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    bool atEnd() { return !ensure(); }

    // Whether another item of at least `least` bytes follows. The rest of a record too short for
    // that is left behind: writers never split an item's head across records, and some leave a
    // stray width byte there, or an empty CONTINUE record holding only that byte.
    bool atItemOf(std::size_t least) {
        while (ensure()) {
            if (current_.size() - pos_ >= least) return true;
            pos_ = current_.size();
        }
        return false;
    }

    // BIFF8 characters: `count` of them, one byte (Latin-1) or two (UTF-16LE) each. Some
    // writers leave CONTINUE records inside the characters that hold none: nothing at all, only
    // the byte of their width, or that byte and half a character; the characters go on in the
    // next record. With `asFarAsTheyGo`, characters that run past the last record end there,
    // as long as there is one.
    QString chars(std::size_t count, bool wide, bool asFarAsTheyGo = false) {
        QString out;
        out.reserve(static_cast<qsizetype>(std::min(count, stream_.size())));
        while (count > 0) {
            const std::size_t width = wide ? 2 : 1;
            if (current_.size() - pos_ < width) {
                if (!nextSegment()) {
                    if (asFarAsTheyGo && !out.isEmpty()) break;
                    fail();
                }
                if (current_.empty()) continue;
                wide = current_[pos_++] & 1;
                continue;
            }
            const std::size_t n = std::min(count, (current_.size() - pos_) / width);
            const std::uint8_t* p = current_.data() + pos_;
            if (wide) {
                for (std::size_t k = 0; k < n; ++k) {
                    out.append(QChar(static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8))));
                }
            } else {
                out.append(
                    QLatin1StringView(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)));
            }
            pos_ += n * width;
            count -= n;
        }
        return out;
    }

    // BIFF5 characters: `count` bytes in the workbook's code page; with `asFarAsTheyGo`, as
    // many of them as there are, as long as there is one.
    QByteArray bytes(std::size_t count, bool asFarAsTheyGo = false) {
        QByteArray out;
        out.reserve(static_cast<qsizetype>(std::min(count, stream_.size())));
        while (count > 0) {
            if (!ensure()) {
                if (asFarAsTheyGo && !out.isEmpty()) break;
                fail();
            }
            const std::size_t n = std::min(count, current_.size() - pos_);
            out.append(reinterpret_cast<const char*>(current_.data() + pos_),
                       static_cast<qsizetype>(n));
            pos_ += n;
            count -= n;
        }
        return out;
    }

private:
    bool nextSegment() {
        // A shared string table runs over many CONTINUE records: one stop point each.
        readStopPoint();
        if (next_ > stream_.size() || stream_.size() - next_ < 4) return false;
        if (le16(stream_, next_) != kContinue) return false;
        const std::size_t length = le16(stream_, next_ + 2);
        if (stream_.size() - next_ - 4 < length) return false;
        current_ = stream_.subspan(next_ + 4, length);
        pos_ = 0;
        next_ += 4 + length;
        return true;
    }
    bool ensure() {
        while (pos_ == current_.size()) {
            if (!nextSegment()) return false;
        }
        return true;
    }
    [[noreturn]] void fail() const { damaged(QString("%1 is cut short").arg(what_)); }

    std::span<const std::uint8_t> stream_;
    std::span<const std::uint8_t> current_;
    std::size_t pos_ = 0;
    std::size_t next_;
    const char* what_;
};

}  // namespace

// The code pages a CODEPAGE record names by number (MS-XLS 2.4.52) that need more than the
// windows-125x rule below.
enum CodePage : std::uint16_t {
    kUsAscii = 367,
    kShiftJis = 932,
    kSimplifiedChinese = 936,
    kKorean = 949,
    kTraditionalChinese = 950,
    kUtf16 = 1200,  // BIFF8 strings say their own encoding
    kJohab = 1361,
    kMacRoman = 10000,
    kMacRomanBiff = 0x8000,
    kWindowsLatin1Biff = 0x8001,
};

QByteArray codePageName(std::uint16_t codePage) {
    switch (codePage) {
        case kShiftJis:
            return "Shift_JIS";
        case kSimplifiedChinese:
            return "GBK";
        case kKorean:
            return "windows-949";
        case kTraditionalChinese:
            return "Big5";
        case kJohab:
            return "Johab";
        case kMacRoman:
        case kMacRomanBiff:
            return "macintosh";
        case kUsAscii:
        case kUtf16:
        case kWindowsLatin1Biff:
            return "windows-1252";
        default:
            break;
    }
    if (codePage >= 1250 && codePage <= 1258) return "windows-" + QByteArray::number(codePage);
    if (codePage == 874) return "windows-874";
    if (codePage >= 437 && codePage <= 869) return "IBM" + QByteArray::number(codePage);
    return "windows-1252";
}

namespace {

struct SheetEntry {
    QString name;
    std::uint32_t position = 0;  // stream offset of the sheet's BOF
    std::uint8_t type = 0;       // BOUNDSHEET dt: 0 worksheet/dialog, 1 macro, 2 chart, 6 module
    bool hidden = false;
};

// Reads a workbook stream: the globals, then each sheet's substream. With SheetWanted::onDemand,
// a sheet's cells are left for when they are first asked for: the reader then keeps a copy of
// the stream, and reads each such sheet into the workbook's data as it would have at once.
class BiffReader : public std::enable_shared_from_this<BiffReader> {
public:
    BiffReader(std::span<const std::uint8_t> stream, const SheetWanted& wanted)
        : stream_(stream), wanted_(wanted) {}

    WorkbookData read() {
        // The format holds to no memory limit; the budget only counts what the workbook holds.
        data_.budget = std::make_shared<MemoryBudget>(MemoryBudget::kNoLimit);
        const std::size_t globalsEnd = readGlobals();
        buildFormatCodes();
        const std::vector<std::size_t> substreams = findSubstreams(globalsEnd);
        std::vector<bool> used(substreams.size());
        for (std::size_t i = 0; i < sheetEntries_.size(); ++i) {
            const SheetEntry& entry = sheetEntries_[i];
            if (entry.type == 6) continue;  // a BIFF5 VBA module: code, no cells
            SheetData sheet;
            sheet.name = entry.name;
            sheet.hidden = entry.hidden;
            sheet.kind = entry.type == 1   ? SheetKind::Macro
                         : entry.type == 2 ? SheetKind::Chart
                                           : SheetKind::Worksheet;
            sheet.cellsRead = wanted(wanted_, sheet.name);
            sheet.cellsKept = wanted_.cells;
            // The sheet's substream is where BOUNDSHEET says; writers that get the offset wrong
            // still write the substreams in sheet order.
            std::optional<std::size_t> found;
            const auto at = std::lower_bound(substreams.begin(), substreams.end(), entry.position);
            if (at != substreams.end() && *at == entry.position &&
                !used[static_cast<std::size_t>(at - substreams.begin())]) {
                found = static_cast<std::size_t>(at - substreams.begin());
            } else if (i < substreams.size() && !used[i]) {
                found = i;
            }
            if (found) {
                used[*found] = true;
                // A chart sheet's number and label records are its series' cached data, not cells.
                // A sheet not wanted: its substream is passed over unread.
                if (sheet.kind != SheetKind::Chart && sheet.cellsRead) {
                    if (wanted_.onDemand) {
                        leaveForLater(substreams[*found], sheet);
                    } else {
                        readSheet(substreams[*found], sheet);
                    }
                }
            }
            normalizeCells(sheet.cells);
            data_.sheets.push_back(std::move(sheet));
        }
        if (kept_) data_.heldForLater = kept_->size();
        return std::move(data_);
    }

private:
    QString decode8(const QByteArray& raw) { return decoder_.decode(raw); }

    // BIFF8 XLUnicodeString (2-byte count) or BIFF5 byte string (2-byte count); with
    // `asFarAsItGoes`, a string whose count runs past its records ends with them.
    QString readString(ContinuedReader& r, bool asFarAsItGoes = false) {
        const std::uint16_t count = r.u16();
        if (!biff8_) return decode8(r.bytes(count, asFarAsItGoes));
        const std::uint8_t flags = r.u8();
        return r.chars(count, flags & 1, asFarAsItGoes);
    }

    void setCodePage(std::uint16_t codePage) {
        // Stateless: a multi-byte sequence cut at the end of one string must not run into the
        // next one.
        constexpr auto flags = QStringConverter::Flag::Stateless;
        decoder_ = QStringDecoder(codePageName(codePage).constData(), flags);
        if (!decoder_.isValid()) decoder_ = QStringDecoder("windows-1252", flags);
        if (!decoder_.isValid()) decoder_ = QStringDecoder(QStringConverter::Latin1, flags);
    }

    std::size_t readGlobals() {
        BiffRecords records = recordsOf(stream_, 0);
        Record r;
        if (!records.next(r) || r.type != kRecordBof || r.data.size() < 4) {
            damaged("the workbook stream does not start with a BOF record");
        }
        // MS-XLS 2.4.21 BOF: version 0x0600 is BIFF8, 0x0500 BIFF5 (and BIFF7).
        const std::uint16_t version = le16(r.data, 0);
        biff8_ = version == 0x0600 || (version != 0x0500 && r.data.size() >= 16);
        if (le16(r.data, 2) != kBofGlobals) {
            damaged("the workbook stream does not start with the workbook globals");
        }
        setCodePage(1252);
        while (records.next(r)) {
            const auto d = r.data;
            switch (r.type) {
                case kRecordEof:
                    return r.offset + 4;
                case kRecordBoundSheet:
                    readBoundSheet(r);
                    break;
                case kSst:
                    readSst(r);
                    break;
                case kFormat: {
                    // MS-XLS 2.4.126 Format: ifmt, then the code (BIFF5: 1-byte count). A code
                    // cut short damages only the cells that use it: they show as General. A
                    // record too short to name its format damages none.
                    if (d.size() < 2) break;
                    ContinuedReader in(stream_, r, "a number format");
                    const std::uint16_t id = in.u16();
                    QString code;
                    try {
                        code = biff8_ ? readString(in) : decode8(in.bytes(in.u8()));
                    } catch (const HostError& error) {
                        if (error.kind() != HostError::Kind::Damaged) throw;
                        code = QStringLiteral("General");
                    }
                    formats_.insert(id, numfmt::storedFormatCode(std::move(code)));
                    break;
                }
                case kXf:
                    // MS-XLS 2.4.353 XF: ifnt, then ifmt, the number format of the cell format.
                    if (d.size() >= 4) xfFormats_.push_back(le16(d, 2));
                    break;
                case kDateMode:
                    if (d.size() >= 2) data_.date1904 = le16(d, 0) != 0;
                    break;
                case kCodePage:
                    // Only the first counts: opening a decoder is costly, and Excel writes one.
                    if (d.size() >= 2 && !codePageSeen_) setCodePage(le16(d, 0));
                    codePageSeen_ = true;
                    break;
                default:
                    break;
            }
        }
        damaged("the workbook globals have no EOF record");
    }

    void readBoundSheet(const Record& r) {
        // MS-XLS 2.4.28 BoundSheet8: lbPlyPos, hsState (visibility), dt (sheet type), name
        // (BIFF8 ShortXLUnicodeString, BIFF5 byte string, both with a 1-byte count).
        checkCap(WorkbookCap::Sheets, sheetEntries_.size() + 1);
        ContinuedReader in(stream_, r, "a sheet name");
        SheetEntry entry;
        entry.position = in.u32();
        entry.hidden = (in.u8() & 0x03) != 0;
        entry.type = in.u8();
        const std::uint8_t count = in.u8();
        if (biff8_) {
            const std::uint8_t flags = in.u8();
            entry.name = in.chars(count, flags & 1);
        } else {
            entry.name = decode8(in.bytes(count));
        }
        sheetEntries_.push_back(std::move(entry));
    }

    void readSst(const Record& r) {
        // MS-XLS 2.4.265 SST: cstTotal, cstUnique, then XLUnicodeRichExtendedString each (2.5.293):
        // count, flags (high byte, extended, rich), run count, extension size, characters,
        // runs, extension. cstUnique is unreliable, so strings are read until the data ends; a
        // table cut short after cstUnique strings is kept.
        ContinuedReader in(stream_, r, "the shared string table");
        in.skip(4);
        const std::uint32_t unique = in.u32();
        sst_.clear();
        sst_.reserve(std::min<std::size_t>(unique, stream_.size() / 3));
        try {
            // A string's head: its count and flags.
            constexpr std::size_t kHead = 3;
            while (in.atItemOf(kHead)) {
                const std::uint16_t count = in.u16();
                const std::uint8_t flags = in.u8();
                const std::size_t runs = (flags & 0x08) ? in.u16() : 0;
                const std::size_t extension = (flags & 0x04) ? in.u32() : 0;
                QString text = in.chars(count, flags & 0x01);
                in.skip(4 * runs);
                in.skip(extension);
                sst_.push_back(data_.addString(std::move(text)));
            }
        } catch (const HostError& error) {
            if (error.kind() != HostError::Kind::Damaged || sst_.size() < unique) throw;
        }
    }

    void buildFormatCodes() {
        // One code per XF: the FORMAT record's code, else Excel's built-in code, else General.
        QHash<int, QString> resolved;
        for (std::uint16_t id : xfFormats_) {
            auto it = resolved.find(id);
            if (it == resolved.end()) {
                QString code = formats_.value(id);
                if (code.isEmpty()) code = numfmt::builtinFormatCode(id);
                if (code.isEmpty()) code = QStringLiteral("General");
                it = resolved.insert(id, code);
            }
            data_.formatCodes.push_back(*it);
        }
        if (data_.formatCodes.empty()) data_.formatCodes.push_back(QStringLiteral("General"));
    }

    // Offsets of the BOF records that open each substream after the globals; nested substreams
    // (charts embedded in a worksheet) belong to their parent.
    std::vector<std::size_t> findSubstreams(std::size_t from) const {
        std::vector<std::size_t> starts;
        BiffRecords records = recordsOf(stream_, from);
        Record r;
        int depth = 0;
        while (records.next(r)) {
            if (r.type == kRecordBof) {
                if (depth == 0) starts.push_back(r.offset);
                ++depth;
            } else if (r.type == kRecordEof && depth > 0) {
                --depth;
            }
        }
        return starts;
    }

    // The number of cells a MULRK or MULBLANK record holds: its columns, colFirst to colLast (the
    // record's last two bytes), each `cellSize` bytes after rw and colFirst. A length that
    // disagrees with the columns would make cells up from the bytes after it, or leave some out.
    static std::size_t multipleCellCount(const Record& r, std::size_t cellSize) {
        const auto d = r.data;
        const std::uint32_t first = le16(d, 2), last = le16(d, d.size() - 2);
        const std::size_t count = last >= first ? std::size_t(last - first) + 1 : 0;
        if (count == 0 || d.size() != 4 + cellSize * count + 2) {
            throw HostError::damagedCell(QString("a %1 record's length disagrees with its columns")
                                             .arg(r.type == kMulRk ? "MULRK" : "MULBLANK"),
                                         le16(d, 0), first);
        }
        return count;
    }

    // Leaves the cells of the sheet whose substream starts at `offset` for later. What the sheet
    // is (a dialog sheet says so among its records) is known now, as the workbook lists it.
    void leaveForLater(std::size_t offset, SheetData& sheet) {
        if (!kept_) {
            kept_ =
                std::make_shared<const std::vector<std::uint8_t>>(stream_.begin(), stream_.end());
            stream_ = *kept_;
        }
        BiffRecords records = recordsOf(stream_, offset);
        BiffRecord bof;
        records.next(bof);
        eachSubstreamRecord(
            records, [](std::uint16_t type) { return type == kRecordBof; },
            [&sheet](const Record& r) {
                if (r.type == kWsBool && !r.data.empty() && (r.data[0] & 0x10) &&
                    sheet.kind == SheetKind::Worksheet) {
                    sheet.kind = SheetKind::Dialog;
                }
            });
        sheet.cellsRead = false;
        sheet.readLater = [self = shared_from_this(), offset](WorkbookData& into,
                                                              SheetData& cells) {
            // Into the workbook's data for this sheet only, whether its reading ends or fails.
            const std::unique_ptr<BiffReader, void (*)(BiffReader*)> reading(
                self.get(), [](BiffReader* reader) { reader->into_ = &reader->data_; });
            self->into_ = &into;
            self->readSheet(offset, cells);
            normalizeCells(cells.cells);
        };
    }

    void readSheet(std::size_t offset, SheetData& sheet) {
        BiffRecords records = recordsOf(stream_, offset);
        BiffRecord bof;
        records.next(bof);  // the substream's BOF, which `offset` was found at
        BiffSheetBuilder builder(*into_, sheet, cellCount_);
        const auto isBof = [](std::uint16_t type) { return type == kRecordBof; };
        if (!eachSubstreamRecord(records, isBof,
                                 [&](const Record& r) { readSheetRecord(r, sheet, builder); })) {
            damaged(QString("the sheet \"%1\" is cut short before its EOF record").arg(sheet.name));
        }
    }

    // A record of a sheet's own level (not of a chart embedded in it).
    void readSheetRecord(const Record& r, SheetData& sheet, BiffSheetBuilder& builder) {
        const auto d = r.data;
        // Every cell record starts with rw, col, ixfe (MS-XLS 2.5.14 Cell).
        const std::uint32_t row = d.size() >= 6 ? le16(d, 0) : 0;
        const std::uint32_t col = d.size() >= 6 ? le16(d, 2) : 0;
        const std::uint32_t xf = d.size() >= 6 ? styleOf(le16(d, 4)) : 0;
        if (d.size() < cellRecordSize(r.type)) cellCutShort(d);
        switch (r.type) {
            case kLabelSst:  // MS-XLS 2.4.149: isst indexes the SST
                builder.endFormulaTextWait();
                if (const std::uint32_t isst = le32(d, 6); isst >= sst_.size()) {
                    throw HostError::damagedCell(
                        HostError::sharedStringPastTable(isst, sst_.size()), row, col);
                } else {
                    builder.text(row, col, xf, sst_[isst]);
                }
                break;
            case kLabel:    // MS-XLS 2.4.148
            case kRString:  // MS-XLS 2.4.218: the string, then formatting runs
            {
                builder.endFormulaTextWait();
                // A string longer than its record holds is read as far as the record goes, as
                // other readers show it; one without a character is refused.
                ContinuedReader in(stream_, r, "a text cell");
                in.skip(6);
                builder.text(row, col, xf, QStringView(readString(in, true)));
                break;
            }
            case kNumber:  // MS-XLS 2.4.180
                builder.endFormulaTextWait();
                builder.number(row, col, xf, leDouble(d, 6));
                break;
            case kRk:  // MS-XLS 2.4.220
                builder.endFormulaTextWait();
                builder.number(row, col, xf, rkNumber(le32(d, 6)));
                break;
            case kMulRk: {  // MS-XLS 2.4.175: rw, colFirst, (ixfe, RK) each, colLast
                builder.endFormulaTextWait();
                const std::size_t count = multipleCellCount(r, 6);
                for (std::size_t k = 0; k < count; ++k) {
                    builder.number(row, col + static_cast<std::uint32_t>(k),
                                   styleOf(le16(d, 4 + 6 * k)), rkNumber(le32(d, 6 + 6 * k)));
                }
                break;
            }
            case kMulBlank:  // MS-XLS 2.4.174: rw, colFirst, ixfe each, colLast; no values
                multipleCellCount(r, 2);
                break;
            case kBoolErr:  // MS-XLS 2.4.24: value, then fError
                builder.endFormulaTextWait();
                builder.boolOrError(row, col, xf, d[7] != 0, d[6]);
                break;
            case kFormula:  // MS-XLS 2.4.127: the cached result (FormulaValue, 2.5.133)
                builder.endFormulaTextWait();
                if (d[12] != 0xFF || d[13] != 0xFF) {
                    builder.number(row, col, xf, leDouble(d, 6));
                } else if (d[6] == 0) {
                    builder.awaitFormulaText(row, col, xf);
                } else if (d[6] == 1 || d[6] == 2) {
                    builder.boolOrError(row, col, xf, d[6] == 2, d[8]);
                }
                // 3: the empty string, which leaves the cell empty.
                break;
            case kString:  // MS-XLS 2.4.268: a string formula's result
                if (builder.awaitsFormulaText()) {
                    ContinuedReader in(stream_, r, "a formula's text");
                    builder.formulaText(readString(in));
                }
                break;
            case kWsBool:  // MS-XLS 2.4.351: fDialog marks a dialog sheet
                if (d.size() >= 1 && (d[0] & 0x10) && sheet.kind == SheetKind::Worksheet) {
                    sheet.kind = SheetKind::Dialog;
                }
                break;
            default:
                break;
        }
    }

    // The cell format of XF index `xf`: the first for an index past the XF records.
    std::uint32_t styleOf(std::uint32_t xf) const {
        return xf < into_->formatCodes.size() ? xf : 0;
    }

    std::span<const std::uint8_t> stream_;
    const SheetWanted& wanted_;
    WorkbookData data_;
    // Where the sheets' cells and strings go: data_, or the data of the workbook a sheet left
    // for later is read into.
    WorkbookData* into_ = &data_;
    // The stream's copy the sheets left for later are read from.
    std::shared_ptr<const std::vector<std::uint8_t>> kept_;
    bool biff8_ = true;
    QStringDecoder decoder_;
    bool codePageSeen_ = false;
    std::vector<SheetEntry> sheetEntries_;
    std::vector<std::uint32_t> sst_;  // string pool index of each shared string
    QHash<int, QString> formats_;
    std::vector<std::uint16_t> xfFormats_;
    std::size_t cellCount_ = 0;
};

// The FILEPASS record of the globals, if any; it comes before any encrypted record.
std::optional<Record> findFilePass(std::span<const std::uint8_t> stream) {
    BiffRecords records = recordsOf(stream, 0);
    Record r;
    while (records.next(r)) {
        if (r.type == kRecordFilePass) return r;
        if (r.type == kRecordEof) break;
    }
    return std::nullopt;
}

}  // namespace

WorkbookData readWorkbookStream(std::span<const std::uint8_t> stream,
                                std::span<const QString> passwords, const SheetWanted& wanted) {
    if (const auto filePass = findFilePass(stream)) {
        std::vector<std::uint8_t> plain(stream.begin(), stream.end());
        // BIFF5 protects only with XOR obfuscation, whose FILEPASS has no encryption type.
        if (stream.size() >= 8 && le16(stream, 4) == 0x0500) {
            if (filePass->data.size() < 4) {
                throw HostError(HostError::Kind::Encrypted,
                                "its XOR obfuscation header is truncated");
            }
            deobfuscate(plain, le16(filePass->data, 0), le16(filePass->data, 2), passwords);
        } else {
            decryptWorkbookStream(plain, filePass->data, passwords);
        }
        return std::make_shared<BiffReader>(plain, wanted)->read();
    }
    return std::make_shared<BiffReader>(stream, wanted)->read();
}

[[noreturn]] void cellCutShort(std::span<const std::uint8_t> record) {
    constexpr const char* kWhat = "a cell record is cut short";
    if (record.size() >= 4) throw HostError::damagedCell(kWhat, le16(record, 0), le16(record, 2));
    throw HostError::damaged(kWhat);
}

}  // namespace xls

WorkbookData readCompound(std::span<const std::uint8_t> bytes) {
    return readCompound(cfb::CompoundFile(bytes));
}

WorkbookData readCompound(const cfb::CompoundFile& file, std::span<const QString> passwords,
                          const SheetWanted& wanted) {
    // An encrypted Office Open XML file is a compound file holding the encrypted package
    // (MS-OFFCRYPTO 2.3.4).
    if (file.hasStream(u"EncryptedPackage")) {
        throw HostError(HostError::Kind::Encrypted,
                        "it is an Office Open XML workbook protected by a password");
    }
    // Excel 97 and later write "Workbook" (BIFF8); Excel 5 and 95 write "Book" (BIFF5). A file
    // saved for both holds both, and the newer one is read.
    for (const char16_t* name : {u"Workbook", u"Book"}) {
        if (file.hasStream(QStringView(name))) {
            const std::vector<std::uint8_t> stream = file.readStream(QStringView(name));
            return xls::readWorkbookStream(stream, passwords, wanted);
        }
    }
    if (file.hasStream(u"WordDocument")) {
        throw HostError(HostError::Kind::NotAWorkbook, "it is a Word document");
    }
    if (file.hasStream(u"PowerPoint Document")) {
        throw HostError(HostError::Kind::NotAWorkbook, "it is a PowerPoint presentation");
    }
    // Quattro Pro for Windows 7 and later keeps its notebook in this stream.
    if (file.hasStream(u"NativeContent_MAIN")) {
        throw HostError(HostError::Kind::Unsupported, "it is a Quattro Pro spreadsheet");
    }
    throw HostError(HostError::Kind::NotAWorkbook,
                    "it is a compound document without a workbook stream");
}

}  // namespace cellgrain::host
