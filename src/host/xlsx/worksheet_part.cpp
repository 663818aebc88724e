#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "host/core/caps.h"
#include "host/core/decimal_text.h"
#include "host/core/host_error.h"
#include "host/core/plain_xml.h"
#include "host/core/xml_stream.h"
#include "host/numfmt/serial_date.h"
#include "host/xlsx/xlsx_parts.h"
#include "host/zip/xml_part.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value from the file as a message quotes it: its start only, however long it is.
QString quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown) return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return QString::fromUtf8(text.data(), qsizetype(kShown)) + QStringLiteral("…");
}

bool parseDouble(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    if (parseShortDecimal(text, out)) return true;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Digits only, as from_chars reads an unsigned number; false when empty or beyond 64 bits.
bool parseUnsigned(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<unsigned char>(c - '0');
        if (digit > 9 || __builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, digit, &value)) {
            return false;
        }
    }
    out = value;
    return true;
}

// An ISO 8601 date-time of a t="d" cell ("2025-03-14", "2025-03-14T13:30:00.5Z",
// "T13:30:00") as a date serial.
bool parseIsoDate(std::string_view text, bool date1904, double& serial) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    auto number = [&text](std::size_t from, std::size_t len, int& out) {
        if (text.size() < from + len) return false;
        const auto r = std::from_chars(text.data() + from, text.data() + from + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + from + len;
    };
    std::size_t timeAt = std::string_view::npos;
    double days = 0;
    if (!text.empty() && text.front() == 'T') {
        timeAt = 1;
    } else {
        if (!number(0, 4, y) || text.size() < 10 || text[4] != '-' || !number(5, 2, mo) ||
            text[7] != '-' || !number(8, 2, d)) {
            return false;
        }
        if (!QDate(y, mo, d).isValid()) return false;
        days = static_cast<double>(numfmt::dateToSerial(y, mo, d, date1904));
        if (days < 0) return false;
        if (text.size() > 10 && text[10] == 'T') timeAt = 11;
    }
    if (timeAt != std::string_view::npos) {
        if (!number(timeAt, 2, h) || text.size() < timeAt + 5 || text[timeAt + 2] != ':' ||
            !number(timeAt + 3, 2, mi)) {
            return false;
        }
        std::size_t end = timeAt + 5;
        if (text.size() > end && text[end] == ':') {
            std::size_t stop = end + 1;
            while (stop < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[stop])) || text[stop] == '.')) {
                ++stop;
            }
            if (!parseDouble(text.substr(end + 1, stop - end - 1), s)) return false;
        }
        days += (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    }
    serial = days;
    return true;
}

// parseCellReference, inline where every cell calls it.
[[gnu::always_inline]] inline bool readCellReference(std::string_view ref, std::uint32_t& row,
                                                     std::uint32_t& col) {
    const auto* p = reinterpret_cast<const unsigned char*>(ref.data());
    const unsigned char* const end = p + ref.size();
    const unsigned char* const first = p;
    std::uint32_t c = 0;
    // A letter of either case, as an upper-case letter's offset from A (the case bit cleared
    // maps both ranges, and no other byte, to A to Z). Three letters at most name a column.
    for (; p != end; ++p) {
        const unsigned offset = (*p & ~0x20u) - 'A';
        if (offset > 25) break;
        if (p - first == 3) return false;
        c = c * 26 + offset + 1;
    }
    if (p == first || p == end || c > kMaxCols) return false;
    // Leading zeros are allowed; the row only grows, so it stops at the sheet's last.
    std::uint32_t r = 0;
    for (; p != end; ++p) {
        const unsigned digit = *p - static_cast<unsigned>('0');
        if (digit > 9) return false;
        r = r * 10 + digit;
        if (r > kMaxRows) return false;
    }
    if (r == 0) return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// Whether `name` is the literal `lit`, compared without a call.
template <std::size_t N>
bool is(std::string_view name, const char (&lit)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), lit, N - 1) == 0;
}

class WorksheetHandler : public XmlStream::Handler {
public:
    // `partSize` bounds the room made ahead for the cells the sheet's dimension announces.
    WorksheetHandler(std::uint32_t sharedCount, WorkbookData& book, SheetData& sheet,
                     std::size_t& cellCount, std::size_t partSize)
        : sharedCount_(sharedCount),
          book_(book),
          sheet_(sheet),
          cellCount_(cellCount),
          partSize_(partSize) {}

    // Most cells are `<c r="B2" s="1" t="s"><v>7</v></c>`, which the plain reader takes in one go.
    static constexpr std::string_view kLeafElement = "c";

    void startElement(std::string_view name, const char** attrs) override {
        start(name, ExpatAttributes{attrs});
    }
    void startElement(std::string_view name, const PlainXmlAttributes& attrs) {
        start(name, attrs);
    }

    // A cell read in one go by the plain reader: the same as its start, child and end one by
    // one, without going through them.
    void leafElement(std::string_view name, const PlainXmlAttributes& attrs, std::string_view child,
                     std::string_view text) {
        if (!child.empty() && !is(child, "v")) {
            start(name, attrs);
            start(child, PlainXmlAttributes(nullptr, 0));
            if (!text.empty()) characters(text);
            endElement(child);
            endElement(name);
            return;
        }
        startCell(attrs);
        if (!child.empty()) {
            inValue_ = false;
            hasValue_ = true;
            // The value stays where the document holds it until a <v> or a cell starts anew.
            leafValue_ = text;
            leafValued_ = true;
        }
        inCell_ = false;
        endCell(text);
    }

    void endElement(std::string_view name) override {
        if (is(name, "c")) {
            inCell_ = false;
            endCell(leafValued_ ? leafValue_ : std::string_view(value_));
        } else if (is(name, "v")) {
            inValue_ = false;
        } else if (is(name, "is")) {
            inInline_ = false;
        } else if (is(name, "t")) {
            inText_ = false;
        } else if (is(name, "rPh")) {
            --phonetic_;
        }
    }

    void characters(std::string_view text) override {
        if (inValue_) {
            value_.append(text);
        } else if (inText_) {
            book_.checkTextRoom(inlineText_.size() + text.size());
            inlineText_.append(text);
        }
    }

private:
    // What a cell's t attribute says it holds.
    enum class Kind : std::uint8_t { Number, Shared, Inline, Boolean, Error, Date };

    template <class Attributes>
    void start(std::string_view name, const Attributes& attrs) {
        if (is(name, "c")) {
            startCell(attrs);
        } else if (is(name, "v") && inCell_) {
            inValue_ = true;
            value_.clear();
            leafValued_ = false;
            hasValue_ = true;
        } else if (is(name, "is") && inCell_) {
            inInline_ = true;
            hasInline_ = true;
        } else if (is(name, "rPh")) {
            ++phonetic_;
        } else if (is(name, "t") && inInline_ && phonetic_ == 0) {
            inText_ = true;
        } else if (is(name, "dimension")) {
            reserve(attrs["ref"]);
        } else if (is(name, "row")) {
            const std::string_view r = attrs["r"];
            std::uint64_t n = 0;
            if (r.data() != nullptr && parseUnsigned(r, n) && n != 0) {
                // Named by the number the file gives, not the row before it.
                if (n > kMaxRows) {
                    throw HostError::damaged(
                        QString("a row lies beyond the sheet's end at row %1").arg(n));
                }
                row_ = static_cast<std::uint32_t>(n - 1);
            } else {
                // A row without a number it could be at ("", "0", "x") follows the row before
                // it, as Excel's repair places it.
                if (rowSeen_ && row_ + 1 >= kMaxRows) {
                    throw HostError::damaged(
                        QString("a row lies beyond the sheet's end at row %1").arg(row_ + 2));
                }
                row_ = rowSeen_ ? row_ + 1 : 0;
            }
            rowSeen_ = true;
            col_ = -1;
        }
    }

    // Makes room for the cells of the range a sheet's dimension gives ("A1:H2000"), so that the
    // cells are not copied as they grow. The dimension is only a hint: the room is held to what
    // the part could hold (a cell takes at least 15 bytes of XML) and to the workbook's cap. A
    // sheet that keeps only some cells makes no room ahead.
    void reserve(std::string_view ref) {
        const std::size_t colon = ref.find(':');
        std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
        if (sheet_.cellCount() != 0 || sheet_.cellsKept || colon == std::string_view::npos ||
            !parseCellReference(ref.substr(0, colon), top, left) ||
            !parseCellReference(ref.substr(colon + 1), bottom, right) || bottom < top ||
            right < left) {
            return;
        }
        constexpr std::size_t kLeastCellBytes = 15;  // <c><v>1</v></c>
        const std::uint64_t area = std::uint64_t(bottom - top + 1) * (right - left + 1);
        const std::uint64_t room = std::min<std::uint64_t>(
            {area, partSize_ / kLeastCellBytes, capOf(WorkbookCap::Cells) - cellCount_});
        // A big sheet's cells are packed a batch at a time: no more room than a batch is used.
        sheet_.cells.reserve(
            static_cast<std::size_t>(std::min<std::uint64_t>(room, SheetData::kPackBatch)));
    }

    template <class Attributes>
    void startCell(const Attributes& attrs) {
        inCell_ = true;
        hasValue_ = hasInline_ = false;
        value_.clear();
        leafValued_ = false;
        inlineText_.clear();
        const std::string_view ref = attrs["r"];
        std::uint32_t row = 0, col = 0;
        // A reference that names no cell of the sheet ("0", "A0", "XFE1") is as good as none:
        // the cell follows the one before it in its row, where Excel's repair puts it.
        if (!ref.empty() && readCellReference(ref, row, col)) {
            row_ = row;
            rowSeen_ = true;
            col_ = col;
        } else {
            ++col_;
            if (col_ >= static_cast<std::int64_t>(kMaxCols)) {
                throw HostError::damagedCell(HostError::kBeyondLastColumn, row_, col_);
            }
        }
        const std::string_view type = attrs["t"];
        kind_ = type.data() == nullptr                 ? Kind::Number
                : type == "s"                          ? Kind::Shared
                : type == "inlineStr" || type == "str" ? Kind::Inline
                : type == "b"                          ? Kind::Boolean
                : type == "e"                          ? Kind::Error
                : type == "d"                          ? Kind::Date
                                                       : Kind::Number;
        style_ = 0;
        const std::string_view s = attrs["s"];
        std::uint64_t n = 0;
        // A style index beyond the style sheet falls back to General, as Excel shows it.
        if (s.data() != nullptr && parseUnsigned(s, n) && n < book_.formatCodes.size()) {
            style_ = static_cast<std::uint32_t>(n);
        }
    }

    void endCell(std::string_view value) {
        // A row that started inside the cell left it without a column: nothing to place.
        if (col_ < 0) return;
        CellRecord cell;
        cell.row = row_;
        cell.col = static_cast<std::uint32_t>(col_);
        cell.style = style_;
        // A cell not kept is read and checked all the same; its text joins no pool.
        const bool kept = sheet_.keeps(cell.row, cell.col);
        if (kind_ == Kind::Shared) {
            std::uint64_t index = 0;
            if (!hasValue_ || value.empty()) return;
            if (!parseUnsigned(value, index)) {
                throw HostError::damagedCell(
                    QString("a cell refers to shared string \"%1\"").arg(quoted(value)), cell.row,
                    cell.col);
            }
            if (index >= sharedCount_) {
                throw HostError::damagedCell(HostError::sharedStringPastTable(index, sharedCount_),
                                             cell.row, cell.col);
            }
            cell.type = CellRecord::String;
            cell.string = static_cast<std::uint32_t>(index);
        } else if (kind_ == Kind::Inline) {
            // A formula whose result is the empty text leaves the cell empty.
            const std::string_view raw = hasInline_ ? std::string_view(inlineText_) : value;
            if (raw.empty()) return;
            cell.type = CellRecord::String;
            if (kept) cell.string = addXstring(book_, raw);
        } else if (kind_ == Kind::Boolean) {
            if (!hasValue_ || value.empty()) return;
            cell.type = CellRecord::Boolean;
            cell.boolean = value == "1" || value == "true" || value == "TRUE";
        } else if (kind_ == Kind::Error) {
            if (!hasValue_ || value.empty()) return;
            ErrorCode code;
            if (errorFromText(std::string(value).c_str(), code)) {
                cell.type = CellRecord::Error;
                cell.error = static_cast<std::uint8_t>(code);
            } else {
                cell.type = CellRecord::String;
                if (kept) cell.string = book_.addUtf8String(value);
            }
        } else if (kind_ == Kind::Date) {
            if (!hasValue_ || value.empty()) return;
            double serial = 0;
            if (!parseIsoDate(value, book_.date1904, serial)) {
                // A date Excel can't hold as a serial stays as the text the file gives.
                cell.type = CellRecord::String;
                if (kept) cell.string = book_.addUtf8String(value);
            } else {
                cell.number = serial;
            }
        } else {
            if (!hasValue_ || value.empty()) return;
            if (!parseDouble(value, cell.number)) {
                throw HostError::damaged(
                    QString("the number \"%1\" can't be read").arg(quoted(value)));
            }
        }
        checkCap(WorkbookCap::Cells, ++cellCount_);
        if (!kept) return;
        book_.chargeCells(1);
        sheet_.addCell(cell);
    }

    std::uint32_t sharedCount_;
    WorkbookData& book_;
    SheetData& sheet_;
    std::size_t& cellCount_;
    std::size_t partSize_;

    std::uint32_t row_ = 0;
    bool rowSeen_ = false;
    std::int64_t col_ = -1;
    std::uint32_t style_ = 0;
    Kind kind_ = Kind::Number;
    std::string value_;
    std::string_view leafValue_;  // the value of the last cell read in one go, when
    bool leafValued_ = false;     // nothing has started since
    std::string inlineText_;
    bool inCell_ = false, inValue_ = false, inInline_ = false, inText_ = false;
    bool hasValue_ = false, hasInline_ = false;
    int phonetic_ = 0;
};

}  // namespace

QString decodeXstring(std::string_view utf8) {
    if (utf8.find("_x") == std::string_view::npos) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    QString out = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString decoded;
    decoded.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '_' && i + 6 < out.size() && out[i + 1] == 'x' && out[i + 6] == '_') {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const QChar c = out[i + k];
                const int v = c.unicode() < 128 ? hexValue(static_cast<char>(c.unicode())) : -1;
                ok = v >= 0;
                code = code * 16 + v;
            }
            if (ok) {
                decoded += QChar(static_cast<char16_t>(code));
                i += 6;
                continue;
            }
        }
        decoded += out[i];
    }
    return decoded;
}

std::uint32_t addXstring(WorkbookData& book, std::string_view utf8) {
    if (utf8.find("_x") == std::string_view::npos) return book.addUtf8String(utf8);
    return book.addString(decodeXstring(utf8));
}

bool parseCellReference(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
    return readCellReference(ref, row, col);
}

void readWorksheetPart(const ZipArchive& zip, const std::string& path, std::uint32_t sharedCount,
                       WorkbookData& book, SheetData& sheet, std::size_t& cellCount) {
    const std::size_t partSize = static_cast<std::size_t>(zip.declaredSize(path));
    const std::size_t cellsBefore = sheet.cellCount();
    const std::size_t stringsBefore = book.strings.size();
    const std::size_t countBefore = cellCount;
    readXmlPart(
        zip, path, kMaxDataPart,
        [&] { return WorksheetHandler(sharedCount, book, sheet, cellCount, partSize); },
        [&] {
            book.undoAdded(stringsBefore, sheet.cellCount() - cellsBefore);
            sheet.truncateCells(cellsBefore);
            cellCount = countBefore;
        });
    sheet.finishCells();
    // A dimension far larger than what the sheet holds leaves room unused.
    if (sheet.cells.capacity() > 2 * sheet.cells.size() + 1024) sheet.cells.shrink_to_fit();
}

}  // namespace cellgrain::host
