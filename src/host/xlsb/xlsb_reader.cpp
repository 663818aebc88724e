// Reader of binary workbooks (MS-XLSB): a zip package whose workbook, styles, shared strings and
// sheets are streams of variable-length records instead of XML.
#include "host/xlsb/xlsb_reader.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

#include "host/core/bytes.h"
#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/numfmt/number_format.h"
#include "host/opc/package.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

namespace {

// Record types used here (MS-XLSB record enumeration).
enum RecordType : std::uint32_t {
    BrtRowHdr = 0,
    BrtEndSheet = 130,
    BrtCellBlank = 1,
    BrtCellRk = 2,
    BrtCellError = 3,
    BrtCellBool = 4,
    BrtCellReal = 5,
    BrtCellSt = 6,
    BrtCellIsst = 7,
    BrtFmlaString = 8,
    BrtFmlaNum = 9,
    BrtFmlaBool = 10,
    BrtFmlaError = 11,
    // Compact cell records some writers emit: the cell's column is left out and is the previous
    // cell's column plus one.
    BrtShortBlank = 12,
    BrtShortRk = 13,
    BrtShortError = 14,
    BrtShortBool = 15,
    BrtShortReal = 16,
    BrtShortSt = 17,
    BrtShortIsst = 18,
    BrtSSTItem = 19,
    BrtFmt = 44,
    BrtXF = 47,
    BrtCellRString = 62,
    BrtBeginSheetData = 145,
    BrtEndSheetData = 146,
    BrtWbProp = 153,
    BrtBundleSh = 156,
    BrtBeginCellXFs = 617,
    BrtEndCellXFs = 618,
};

const std::string kWorkbookPart = "xl/workbook.bin";

// Only the first bytes of a record are kept: every value read here sits at the start of its
// record (a formula's cached result precedes its formula), and the rest is skipped unread.
constexpr std::size_t kKeptRecordBytes = 4u << 20;

// Splits a part into records as its bytes arrive (MS-XLSB record framing: a record type of one or
// two bytes and a size of one to four bytes, seven bits each, the high bit saying another follows).
class RecordSplitter {
public:
    using Sink = std::function<void(std::uint32_t type, std::span<const std::uint8_t> body)>;

    explicit RecordSplitter(Sink sink) : sink_(std::move(sink)) {}

    void feed(const char* data, std::size_t size) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(data);
        const auto* end = p + size;
        while (p < end) {
            if (inHeader_) {
                header_[headerLength_++] = *p++;
                parseHeader();
                continue;
            }
            const std::size_t wanted = static_cast<std::size_t>(end - p) < remaining_
                                           ? static_cast<std::size_t>(end - p)
                                           : remaining_;
            if (body_.size() < kept_) {
                const std::size_t take = std::min(wanted, kept_ - body_.size());
                body_.insert(body_.end(), p, p + take);
            }
            p += wanted;
            remaining_ -= wanted;
            if (remaining_ == 0) deliver();
        }
    }

    // Fails when the part ends inside a record.
    void finish() const {
        if (!inHeader_ || headerLength_ != 0) {
            throw HostError::damaged("the part ends in the middle of a record");
        }
    }

private:
    void parseHeader() {
        std::size_t i = 0;
        std::uint32_t type = header_[i] & 0x7F;
        if (header_[i++] & 0x80) {
            if (headerLength_ <= i) return;
            if (header_[i] & 0x80)
                throw HostError::damaged("a record type is longer than two bytes");
            type |= std::uint32_t(header_[i++]) << 7;
        }
        std::uint32_t size = 0;
        for (int k = 0;; ++k) {
            if (headerLength_ <= i) return;
            const std::uint8_t byte = header_[i++];
            size |= std::uint32_t(byte & 0x7F) << (7 * k);
            if (!(byte & 0x80)) break;
            if (k == 3) throw HostError::damaged("a record size is longer than four bytes");
        }
        type_ = type;
        remaining_ = size;
        kept_ = std::min<std::size_t>(size, kKeptRecordBytes);
        body_.clear();
        headerLength_ = 0;
        inHeader_ = false;
        if (remaining_ == 0) deliver();
    }

    void deliver() {
        inHeader_ = true;
        sink_(type_, body_);
    }

    Sink sink_;
    std::uint8_t header_[6] = {};
    std::size_t headerLength_ = 0;
    bool inHeader_ = true;
    std::uint32_t type_ = 0;
    std::size_t remaining_ = 0;
    std::size_t kept_ = 0;
    std::vector<std::uint8_t> body_;
};

// Streams a zip part through `sink` record by record.
void readRecords(const ZipArchive& zip, const std::string& part, const RecordSplitter::Sink& sink) {
    try {
        RecordSplitter splitter(sink);
        zip.stream(part, kMaxDataPart,
                   [&](const char* data, std::size_t size) { splitter.feed(data, size); });
        splitter.finish();
    } catch (HostError& error) {
        error.inPart(QString::fromStdString(part));
        throw;
    }
}

// Little-endian fields of one record body, every read checked against its end.
class Fields {
public:
    Fields(std::span<const std::uint8_t> body, const char* record) : body_(body), record_(record) {}

    std::uint8_t u8() { return body_[take(1)]; }
    std::uint16_t u16() { return le16(body_, take(2)); }
    std::uint32_t u32() { return le32(body_, take(4)); }
    double xnum() { return leDouble(body_, take(8)); }
    // XLWideString (MS-XLSB 2.5.169): a character count, then UTF-16LE characters.
    QString wideString() { return characters(u32()); }
    // XLNullableWideString (MS-XLSB): as above, 0xFFFFFFFF meaning no string.
    QString nullableWideString() {
        const std::uint32_t count = u32();
        return count == 0xFFFFFFFFu ? QString() : characters(count);
    }

private:
    QString characters(std::uint32_t count) {
        if (count > (body_.size() - pos_) / 2) fail();
        const std::size_t at = take(std::size_t(count) * 2);
        QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
        for (std::uint32_t i = 0; i < count; ++i) {
            text[i] = QChar(static_cast<char16_t>(le16(body_, at + 2 * i)));
        }
        return text;
    }
    // The offset of the next `n` bytes, which must lie within the body.
    std::size_t take(std::size_t n) {
        if (n > body_.size() - pos_) fail();
        const std::size_t at = pos_;
        pos_ += n;
        return at;
    }
    [[noreturn]] void fail() const {
        throw HostError::damaged(QString("a %1 record is shorter than its fields").arg(record_));
    }

    std::span<const std::uint8_t> body_;
    std::size_t pos_ = 0;
    const char* record_;
};

struct SheetEntry {
    QString name;
    std::string relId;
    bool hidden = false;
};

class XlsbReader : public std::enable_shared_from_this<XlsbReader> {
public:
    // With `later` (`zip` itself, kept in memory), the sheets wanted are read when their cells
    // are first asked for, by this reader, which they keep.
    XlsbReader(const ZipArchive& zip, const SheetWanted& wanted,
               std::shared_ptr<const ZipArchive> later = {})
        : zip_(zip), wanted_(wanted), later_(std::move(later)) {}

    WorkbookData read() {
        data_.budget = zip_.budget();
        for (const Relationship& rel : readRelationships(zip_, kWorkbookPart)) {
            if (!rel.external) rels_.emplace(rel.id, rel);
        }
        readWorkbookPart();
        readStyles();
        readSharedStrings();
        for (const SheetEntry& entry : entries_) readSheet(entry);
        return std::move(data_);
    }

private:
    const Relationship* relationshipOfType(const char* kind) const {
        for (const auto& [id, rel] : rels_) {
            if (relationshipIs(rel, kind)) return &rel;
        }
        return nullptr;
    }

    // The part named by a relationship of `kind`, or the conventional name when the package has
    // none; empty when neither exists.
    std::string partOfType(const char* kind, const std::string& conventional) const {
        if (const Relationship* rel = relationshipOfType(kind)) {
            if (zip_.contains(rel->target)) return rel->target;
        }
        return zip_.contains(conventional) ? conventional : std::string();
    }

    void readWorkbookPart() {
        readRecords(zip_, kWorkbookPart,
                    [&](std::uint32_t type, std::span<const std::uint8_t> body) {
                        if (type == BrtWbProp) {
                            // MS-XLSB BrtWbProp: bit 0 of the flags is f1904.
                            Fields f(body, "BrtWbProp");
                            data_.date1904 = (f.u32() & 0x1) != 0;
                        } else if (type == BrtBundleSh) {
                            // MS-XLSB BrtBundleSh: visibility, tab id, relationship id, name.
                            checkCap(WorkbookCap::Sheets, entries_.size() + 1);
                            Fields f(body, "BrtBundleSh");
                            SheetEntry entry;
                            entry.hidden = f.u32() != 0;
                            f.u32();
                            entry.relId = f.nullableWideString().toStdString();
                            entry.name = f.wideString();
                            entries_.push_back(std::move(entry));
                        }
                    });
    }

    // styles.bin: the custom number formats (MS-XLSB BrtFmt) and the cell formats
    // (MS-XLSB BrtXF, in the BrtBeginCellXFs list), each cell format mapped to the
    // index of its code in formatCodes.
    void readStyles() {
        data_.formatCodes = {QStringLiteral("General")};
        const std::string part = partOfType("styles", "xl/styles.bin");
        if (part.empty()) return;
        std::unordered_map<std::uint16_t, QString> custom;
        std::vector<std::uint16_t> xfFormats;
        bool inCellXfs = false;
        readRecords(zip_, part, [&](std::uint32_t type, std::span<const std::uint8_t> body) {
            if (type == BrtFmt) {
                // A code cut short damages only the cells that use it: they show as General. A
                // record too short to name its format damages none.
                if (body.size() < 2) return;
                Fields f(body, "BrtFmt");
                const std::uint16_t id = f.u16();
                try {
                    custom[id] = numfmt::storedFormatCode(f.wideString());
                } catch (const HostError&) {
                    custom[id] = QStringLiteral("General");
                }
            } else if (type == BrtBeginCellXFs) {
                inCellXfs = true;
            } else if (type == BrtEndCellXFs) {
                inCellXfs = false;
            } else if (type == BrtXF && inCellXfs) {
                checkCap(xfFormats.size() + 1, kMaxCellFormats, cellFormatsCapDetail);
                Fields f(body, "BrtXF");
                f.u16();  // ixfeParent
                xfFormats.push_back(f.u16());
            }
        });
        QHash<QString, std::uint32_t> indexOfCode;
        indexOfCode.insert(data_.formatCodes[0], 0);
        xfToStyle_.reserve(xfFormats.size());
        for (const std::uint16_t id : xfFormats) {
            QString code;
            if (auto it = custom.find(id); it != custom.end()) code = it->second;
            if (code.isEmpty()) code = numfmt::builtinFormatCode(id);
            if (code.isEmpty()) code = QStringLiteral("General");
            auto found = indexOfCode.constFind(code);
            if (found == indexOfCode.constEnd()) {
                found = indexOfCode.insert(code, std::uint32_t(data_.formatCodes.size()));
                data_.formatCodes.push_back(code);
            }
            xfToStyle_.push_back(found.value());
        }
    }

    // sharedStrings.bin: BrtSSTItem records (MS-XLSB 2.4.798), each a RichStr whose text comes
    // first; formatting runs and phonetic text after it are not needed. The table goes first in
    // the string pool, so shared string i is pool string i.
    void readSharedStrings() {
        const std::string part = partOfType("sharedStrings", "xl/sharedStrings.bin");
        if (part.empty()) return;
        readRecords(zip_, part, [&](std::uint32_t type, std::span<const std::uint8_t> body) {
            if (type != BrtSSTItem) return;
            Fields f(body, "BrtSSTItem");
            f.u8();  // fRichStr, fExtStr
            data_.addString(f.wideString());
        });
        sharedCount_ = data_.strings.size();
    }

    void readSheet(const SheetEntry& entry) {
        SheetData sheet;
        sheet.name = entry.name;
        sheet.hidden = entry.hidden;
        // A sheet whose relationship or part is missing keeps its place, with no cells: the
        // relationship's type, when there is one, still says what kind of sheet it is.
        const auto rel = rels_.find(entry.relId);
        const bool hasRel = rel != rels_.end();
        sheet.kind = hasRel ? sheetKindOf(rel->second) : SheetKind::Worksheet;
        sheet.cellsRead = wanted(wanted_, sheet.name);
        sheet.cellsKept = wanted_.cells;
        if (sheet.cellsRead && hasRel && zip_.contains(rel->second.target) &&
            (sheet.kind == SheetKind::Worksheet || sheet.kind == SheetKind::Macro)) {
            if (later_) {
                sheet.cellsRead = false;
                sheet.readLater = [self = shared_from_this(), part = rel->second.target](
                                      WorkbookData& into, SheetData& cells) {
                    self->readLater(part, into, cells);
                };
            } else {
                readCells(rel->second.target, sheet);
                sheet.finishCells();
            }
        }
        data_.sheets.push_back(std::move(sheet));
    }

    // A sheet left for later, into the workbook read: its strings join the workbook's, and what
    // a failed reading added is taken back, so that the workbook stays as it was.
    void readLater(const std::string& part, WorkbookData& into, SheetData& sheet) {
        if (!into.budget) into.budget = later_->budget();
        book_ = &into;
        const std::size_t strings = into.strings.size();
        const std::size_t cells = totalCells_;
        try {
            readCells(part, sheet);
        } catch (...) {
            into.undoAdded(strings, 0);
            sheet.truncateCells(0);
            totalCells_ = cells;
            throw;
        }
        sheet.finishCells();
    }

    // The cell records of a worksheet or macro sheet part (MS-XLSB 2.1.7.62): each row starts
    // with BrtRowHdr, each cell begins with a Cell structure (MS-XLSB 2.5.10) giving its column
    // and its format.
    void readCells(const std::string& part, SheetData& sheet) {
        bool inSheetData = false;
        // Whether the part reached the end of its sheet data, or the end of a sheet without any.
        bool whole = false;
        std::uint32_t row = 0;
        std::int64_t lastCol = -1;
        readRecords(zip_, part, [&](std::uint32_t type, std::span<const std::uint8_t> body) {
            if (type == BrtBeginSheetData) {
                inSheetData = true;
                return;
            }
            if (type == BrtEndSheetData || (type == BrtEndSheet && !inSheetData)) {
                inSheetData = false;
                whole = true;
                return;
            }
            if (!inSheetData) return;
            if (type == BrtRowHdr) {
                Fields f(body, "BrtRowHdr");
                row = f.u32();
                if (row >= kMaxRows) {
                    throw HostError::damaged(QString("a row lies beyond the sheet's end at row %1")
                                                 .arg(std::uint64_t(row) + 1));
                }
                lastCol = -1;
                return;
            }
            const bool isShort = type >= BrtShortBlank && type <= BrtShortIsst;
            if (type > BrtShortIsst && type != BrtCellRString) return;
            Fields f(body, "cell");
            std::int64_t col = isShort ? lastCol + 1 : std::int64_t(f.u32());
            if (col >= kMaxCols)
                throw HostError::damagedCell(HostError::kBeyondLastColumn, row, col);
            lastCol = col;
            CellRecord cell;
            cell.row = row;
            cell.col = static_cast<std::uint32_t>(col);
            const std::uint32_t xf = f.u32() & 0xFFFFFF;
            cell.style = xf < xfToStyle_.size() ? xfToStyle_[xf] : 0;
            const std::uint32_t valueType = isShort ? type - (BrtShortBlank - BrtCellBlank) : type;
            if (!readValue(valueType, f, cell)) return;
            checkCap(WorkbookCap::Cells, ++totalCells_);
            if (!sheet.keeps(cell.row, cell.col)) return;
            sheet.addCell(cell);
            book_->noteCells(1);
        });
        // A part that stops at a record boundary inside its sheet data has lost the cells after
        // the cut.
        if (!whole) {
            throw HostError::damaged(
                "the sheet data is cut short before its BrtEndSheetData record")
                .inPart(QString::fromStdString(part));
        }
    }

    // Reads the value after the Cell structure; false for cells that store nothing.
    bool readValue(std::uint32_t type, Fields& f, CellRecord& cell) {
        switch (type) {
            case BrtCellRk:
                cell.type = CellRecord::Number;
                cell.number = rkNumber(f.u32());
                return true;
            case BrtCellReal:
            case BrtFmlaNum:
                cell.setNumber(f.xnum());
                return true;
            case BrtCellBool:
            case BrtFmlaBool:
                cell.type = CellRecord::Boolean;
                cell.boolean = f.u8() != 0;
                return true;
            case BrtCellError:
            case BrtFmlaError: {
                // An error byte outside MS-XLSB BErr names no value: nothing is stored.
                ErrorCode code;
                if (!errorFromBiff(f.u8(), code)) return false;
                cell.type = CellRecord::Error;
                cell.error = static_cast<std::uint8_t>(code);
                return true;
            }
            case BrtCellIsst: {
                const std::uint32_t isst = f.u32();
                if (isst >= sharedCount_) {
                    throw HostError::damagedCell(
                        HostError::sharedStringPastTable(isst, sharedCount_), cell.row, cell.col);
                }
                cell.type = CellRecord::String;
                cell.string = isst;
                return true;
            }
            case BrtCellSt:
                cell.type = CellRecord::String;
                cell.string = book_->addString(f.wideString());
                return true;
            case BrtCellRString:
                f.u8();  // RichStr flags; the text comes first
                cell.type = CellRecord::String;
                cell.string = book_->addString(f.wideString());
                return true;
            case BrtFmlaString: {
                // A formula whose result is the empty string shows nothing: it is not stored.
                QString text = f.wideString();
                if (text.isEmpty()) return false;
                cell.type = CellRecord::String;
                cell.string = book_->addString(std::move(text));
                return true;
            }
            default:  // BrtCellBlank: formatting only
                return false;
        }
    }

    const ZipArchive& zip_;
    const SheetWanted wanted_;
    std::shared_ptr<const ZipArchive> later_;
    WorkbookData data_;
    WorkbookData* book_ = &data_;  // the workbook the cells read go into
    std::unordered_map<std::string, Relationship> rels_;
    std::vector<SheetEntry> entries_;
    std::vector<std::uint32_t> xfToStyle_;
    std::size_t sharedCount_ = 0;
    std::size_t totalCells_ = 0;
};

}  // namespace

WorkbookData readXlsb(const ZipArchive& zip, const SheetWanted& wanted,
                      std::shared_ptr<const ZipArchive> later) {
    if (later) return std::make_shared<XlsbReader>(zip, wanted, std::move(later))->read();
    return XlsbReader(zip, wanted).read();
}

}  // namespace cellgrain::host
