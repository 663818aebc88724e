// Reader of OpenDocument spreadsheets: styles.xml and then content.xml streamed once, tables
// becoming sheets. Repeated rows and cells (table:number-rows-repeated,
// table:number-columns-repeated) are expanded only where they hold a value, and never beyond
// Excel's grid. Each cell's style (its own, its row's default or its column's default) gives the
// format code its value is shown with.
#include "host/ods/ods_reader.h"

#include <QSet>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/core/read_stop.h"
#include "host/core/xml_stream.h"
#include "host/numfmt/serial_date.h"
#include "host/zip/xml_part.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

namespace {

// Cells an ods file may produce by repetition (copies beyond the first of a repeated cell or
// row): a legitimate sheet repeats a value a few thousand times; a hostile one asks for billions.
constexpr std::size_t kMaxRepeatedCells = 1'000'000;
// Text of one cell, and spaces produced by text:s elements over the whole file.
constexpr std::size_t kMaxCellTextBytes = 4u << 20;
constexpr std::size_t kMaxExpandedSpaces = 16u << 20;
// Short texts shared between cells, and how many distinct ones are remembered.
constexpr std::size_t kMaxInternedBytes = 64;
constexpr std::size_t kMaxInterned = 1u << 18;

// The first style indices into formatCodes: what a cell whose number style can't be used is
// given, saying only what kind of value it holds. Codes of number styles follow.
enum Style : std::uint32_t { General, Date, DateTime, Duration, Percent };
const char* const kFormatCodes[] = {"General", "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss", "[h]:mm:ss",
                                    "0%"};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool parseDouble(std::string_view s, double& out) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Infinities and NaN have no place in a cell.
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

// Positions and repeat counts saturate here, far past the grid, so that sums never overflow.
constexpr std::uint64_t kMaxRepeat = std::uint64_t(1) << 40;

// An attribute count such as table:number-columns-repeated; 1 when missing or invalid.
std::uint64_t parseRepeat(const char* text) {
    if (text == nullptr) return 1;
    const std::string_view s = trimmed(text);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec == std::errc::result_out_of_range) return kMaxRepeat;
    if (ec != std::errc() || n == 0) return 1;
    return std::min(n, kMaxRepeat);
}

// Reads `digits` decimal digits at `pos`.
bool readDigits(std::string_view s, std::size_t& pos, int digits, int& out) {
    if (pos + digits > s.size()) return false;
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    pos += digits;
    return true;
}

// The days of `month` (1 to 12) of `year` in the Gregorian calendar.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// office:date-value ("2021-01-01" or "2021-01-01T10:10:10.5", a zone suffix ignored) as a serial
// number of the 1900 date system, counting Excel's fictitious 1900-02-29 as day 60, or of the
// 1904 system. A day the calendar doesn't have (2021-02-31) is no date.
bool parseDate(std::string_view s, bool date1904, double& serial, bool& hasTime) {
    s = trimmed(s);
    std::size_t pos = 0;
    int year, month, day;
    if (!readDigits(s, pos, 4, year) || pos >= s.size() || s[pos++] != '-' ||
        !readDigits(s, pos, 2, month) || pos >= s.size() || s[pos++] != '-' ||
        !readDigits(s, pos, 2, day) || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month)) {
        return false;
    }
    double fraction = 0;
    if (pos < s.size() && s[pos] == 'T') {
        ++pos;
        int hour, minute, second;
        if (!readDigits(s, pos, 2, hour) || pos >= s.size() || s[pos++] != ':' ||
            !readDigits(s, pos, 2, minute) || pos >= s.size() || s[pos++] != ':' ||
            !readDigits(s, pos, 2, second) || hour > 24 || minute > 59 || second > 60) {
            return false;
        }
        double seconds = second;
        if (pos < s.size() && s[pos] == '.') {
            std::size_t end = pos + 1;
            while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
            double part = 0;
            if (!parseDouble(s.substr(pos, end - pos), part) && end > pos + 1) return false;
            seconds += part;
            pos = end;
        }
        fraction = (hour * 3600.0 + minute * 60.0 + seconds) / 86400.0;
    }
    // Whatever remains may only be a zone: "Z" or "+hh:mm".
    if (pos < s.size() && s[pos] != 'Z' && s[pos] != '+' && s[pos] != '-') return false;
    serial = static_cast<double>(numfmt::dateToSerial(year, month, day, date1904)) + fraction;
    hasTime = fraction != 0;
    return true;
}

// office:time-value, an ISO 8601 duration ("PT10H10M10.5S", "P1DT2H", "-PT1H"), in days.
bool parseDuration(std::string_view s, double& days) {
    s = trimmed(s);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() != 'P') return false;
    s.remove_prefix(1);
    double seconds = 0;
    bool inTime = false;
    bool any = false;
    while (!s.empty()) {
        if (s.front() == 'T') {
            inTime = true;
            s.remove_prefix(1);
            continue;
        }
        std::size_t n = 0;
        while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
        if (n == 0 || n == s.size()) return false;
        double value = 0;
        if (!parseDouble(s.substr(0, n), value)) return false;
        const char unit = s[n];
        if (!inTime && unit == 'D') {
            seconds += value * 86400;
        } else if (inTime && unit == 'H') {
            seconds += value * 3600;
        } else if (inTime && unit == 'M') {
            seconds += value * 60;
        } else if (inTime && unit == 'S') {
            seconds += value;
        } else {
            return false;  // years and months have no fixed length
        }
        any = true;
        s.remove_prefix(n + 1);
    }
    if (!any) return false;
    days = (negative ? -seconds : seconds) / 86400;
    return true;
}

// Throws Encrypted when the package manifest describes encrypted entries (OpenDocument packages,
// manifest:encryption-data): their content can't be read without the password.
class ManifestHandler : public XmlStream::Handler {
public:
    void startElement(std::string_view name, const char**) override {
        if (name == "encryption-data") {
            throw HostError(HostError::Kind::Encrypted, "the spreadsheet is password protected");
        }
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}
};

// One cell as parsed, before its repetitions are placed.
struct ParsedCell {
    bool stored = false;
    CellRecord record;
    std::uint32_t shown = kNoShownText;
    OdsFallback fallback = OdsFallback::None;  // why `shown` is stored text, if it is
};

// Walks styles.xml for the number styles and cell styles it holds.
class StylesHandler : public XmlStream::Handler {
public:
    explicit StylesHandler(OdsNumberStyles& styles) : styles_(styles) {}
    void startElement(std::string_view name, const char** attrs) override {
        styles_.startElement(OdsNumberStyles::Part::Styles, name, attrs);
    }
    void endElement(std::string_view name) override { styles_.endElement(name); }
    void characters(std::string_view text) override { styles_.characters(text); }

private:
    OdsNumberStyles& styles_;
};

// Walks content.xml (OpenDocument table:table, its rows and its cells).
class ContentHandler : public XmlStream::Handler {
public:
    ContentHandler(WorkbookData& data, OdsNumberStyles& styles, OdsTextFigures* figures)
        : data_(data), styles_(styles), figures_(figures) {}

    void startElement(std::string_view name, const char** attrs) override {
        ++depth_;
        styles_.startElement(OdsNumberStyles::Part::Content, name, attrs);
        if (cellDepth_ != 0) {
            startInCell(name, attrs);
            return;
        }
        if (name == "style") {
            const char* family = XmlStream::attribute(attrs, "family");
            const char* styleName = XmlStream::attribute(attrs, "name");
            tableStyle_ = family != nullptr && std::strcmp(family, "table") == 0 && styleName
                              ? QString::fromUtf8(styleName)
                              : QString();
        } else if (name == "table-properties" && !tableStyle_.isEmpty()) {
            const char* display = XmlStream::attribute(attrs, "display");
            if (display != nullptr && std::strcmp(display, "false") == 0) {
                hiddenStyles_.insert(tableStyle_);
            }
        } else if (name == "null-date" && tableDepth_ == 0) {
            // Serials count from 1904-01-01 in a file whose dates do.
            const char* v = XmlStream::attribute(attrs, "date-value");
            data_.date1904 = v != nullptr && trimmed(v).substr(0, 10) == "1904-01-01";
        } else if (name == "table") {
            if (tableDepth_ == 0) startTable(attrs);
        } else if (tableDepth_ != 0 && rowDepth_ == 0 && name == "table-column") {
            addColumns(attrs);
        } else if (tableDepth_ != 0 && rowDepth_ == 0 && name == "table-row") {
            rowDepth_ = depth_;
            rowRepeat_ = parseRepeat(XmlStream::attribute(attrs, "number-rows-repeated"));
            rowStyle_ = styleHandle(XmlStream::attribute(attrs, "default-cell-style-name"));
            col_ = 0;
            rowCells_.clear();
            rowShown_.clear();
            rowFallbacks_.clear();
        } else if (rowDepth_ != 0 && (name == "table-cell" || name == "covered-table-cell")) {
            startCell(attrs);
        }
    }

    void endElement(std::string_view name) override {
        styles_.endElement(name);
        const int depth = depth_--;
        if (cellDepth_ != 0) {
            if (depth == opaqueDepth_) {
                opaqueDepth_ = 0;
            } else if (depth == paragraphDepth_) {
                paragraphDepth_ = 0;
            } else if (depth == cellDepth_) {
                endCell();
            }
            return;
        }
        if (name == "style") {
            tableStyle_.clear();
        } else if (depth == rowDepth_) {
            endRow();
        } else if (depth == tableDepth_) {
            endTable();
        }
    }

    void characters(std::string_view text) override {
        styles_.characters(text);
        if (paragraphDepth_ == 0) return;
        // OpenDocument white-space handling: a run of white space shows as one space, and none at
        // the start of a paragraph; text:s, text:tab and text:line-break give the characters they
        // stand for.
        for (const char c : text) {
            if (isXmlSpace(c)) {
                if (!lastWasSpace_ && !paragraphStart_) append(" ", 1);
                lastWasSpace_ = true;
            } else {
                append(&c, 1);
                lastWasSpace_ = false;
                paragraphStart_ = false;
            }
        }
    }

private:
    void startTable(const char** attrs) {
        checkCap(WorkbookCap::Sheets, data_.sheets.size() + 1);
        tableDepth_ = depth_;
        SheetData sheet;
        if (const char* v = XmlStream::attribute(attrs, "name")) sheet.name = QString::fromUtf8(v);
        if (const char* v = XmlStream::attribute(attrs, "style-name")) {
            sheet.hidden = hiddenStyles_.contains(QString::fromUtf8(v));
        }
        data_.sheets.push_back(std::move(sheet));
        row_ = 0;
        columns_ = 0;
        columnStyles_.clear();
    }

    void endTable() {
        tableDepth_ = 0;
        // A sheet whose cells all show through their styles keeps no stored texts.
        std::vector<std::uint32_t>& shown = data_.sheets.back().shownTexts;
        if (std::all_of(shown.begin(), shown.end(),
                        [](std::uint32_t s) { return s == kNoShownText; })) {
            shown.clear();
            shown.shrink_to_fit();
        }
    }

    // The cell style named `name`, or -1 when there is none of that name. The last name looked up
    // is remembered, as neighbouring cells mostly share their style.
    int styleHandle(const char* name) {
        if (name == nullptr) return -1;
        if (lastStyleName_ != name) {
            lastStyleName_ = name;
            lastStyleHandle_ = styles_.cellStyle(lastStyleName_);
        }
        return lastStyleHandle_;
    }

    // table:table-column, repeated: the default cell style of each column it spans in the grid.
    void addColumns(const char** attrs) {
        const std::uint64_t first = columns_;
        columns_ =
            std::min(columns_ + parseRepeat(XmlStream::attribute(attrs, "number-columns-repeated")),
                     kMaxRepeat);
        const int handle = styleHandle(XmlStream::attribute(attrs, "default-cell-style-name"));
        if (handle < 0 || first >= kMaxCols) return;
        const std::uint64_t end = std::min<std::uint64_t>(columns_, kMaxCols);
        if (columnStyles_.size() < end) columnStyles_.resize(end, -1);
        std::fill(columnStyles_.begin() + static_cast<std::ptrdiff_t>(first),
                  columnStyles_.begin() + static_cast<std::ptrdiff_t>(end), handle);
    }

    void startCell(const char** attrs) {
        cellDepth_ = depth_;
        cellRepeat_ = parseRepeat(XmlStream::attribute(attrs, "number-columns-repeated"));
        valueType_.clear();
        cellStyle_ = styleHandle(XmlStream::attribute(attrs, "style-name"));
        isError_ = false;
        hasStringValue_ = false;
        value_.clear();
        // Both office:value-type and LibreOffice's calcext:value-type arrive as "value-type";
        // only the latter can say "error", and otherwise they agree.
        for (const char** a = attrs; *a != nullptr; a += 2) {
            const std::string_view attr = a[0];
            if (attr == "value-type") {
                if (std::strcmp(a[1], "error") == 0) {
                    isError_ = true;
                } else if (valueType_.empty()) {
                    valueType_ = a[1];
                }
            } else if (attr == "string-value") {
                hasStringValue_ = true;
                stringValue_ = a[1];
            }
        }
        const char* valueAttr = nullptr;
        if (valueType_ == "date") {
            valueAttr = "date-value";
        } else if (valueType_ == "time") {
            valueAttr = "time-value";
        } else if (valueType_ == "boolean") {
            valueAttr = "boolean-value";
        } else if (valueType_ == "float" || valueType_ == "percentage" ||
                   valueType_ == "currency") {
            valueAttr = "value";
        }
        if (valueAttr != nullptr) {
            if (const char* v = XmlStream::attribute(attrs, valueAttr)) value_ = v;
        }
        text_.clear();
        paragraphs_ = 0;
    }

    void startInCell(std::string_view name, const char** attrs) {
        if (opaqueDepth_ != 0) return;
        if (paragraphDepth_ != 0) {
            if (name == "s") {
                const std::uint64_t count = parseRepeat(XmlStream::attribute(attrs, "c"));
                checkCap(expandedSpaces_ + count, kMaxExpandedSpaces, [] {
                    return QStringLiteral("the spreadsheet's texts expand to too many spaces");
                });
                expandedSpaces_ += count;
                reserveText(count);
                text_.append(count, ' ');
            } else if (name == "tab") {
                append("\t", 1);
            } else if (name == "line-break") {
                append("\n", 1);
            } else {
                return;  // spans, links: their text belongs to the paragraph
            }
            paragraphStart_ = false;
            lastWasSpace_ = false;
            return;
        }
        if (name == "p" || name == "h") {
            if (paragraphs_++ > 0) append("\n", 1);
            paragraphDepth_ = depth_;
            paragraphStart_ = true;
            lastWasSpace_ = false;
        } else if (name != "list" && name != "list-item" && name != "list-header") {
            // An office:annotation, a drawing or anything else in the cell holds paragraphs that
            // are not the cell's text.
            opaqueDepth_ = depth_;
        }
    }

    void append(const char* s, std::size_t n) {
        reserveText(n);
        text_.append(s, n);
    }

    // Fails when the cell's text would grow beyond its cap.
    void reserveText(std::size_t n) const {
        checkCap(text_.size() + n, kMaxCellTextBytes, [] {
            return QString("a cell's text is longer than %1 MB").arg(kMaxCellTextBytes >> 20);
        });
    }

    // The pool index of `text`, shared with earlier cells of the same short text: numbers and
    // labels shown alike ("0", "TRUE", a date) then cost one string, not one per cell.
    std::uint32_t intern(const std::string& text) {
        const bool shareable = text.size() <= kMaxInternedBytes && interned_.size() < kMaxInterned;
        if (shareable) {
            if (const auto it = interned_.find(text); it != interned_.end()) return it->second;
        }
        const std::uint32_t index = data_.addString(QString::fromStdString(text));
        if (shareable) interned_.emplace(text, index);
        return index;
    }

    // The cell's value from its attributes, falling back to its text when they don't parse.
    ParsedCell parseCell(std::uint64_t col) {
        ParsedCell cell;
        const bool hasText = paragraphs_ > 0;
        CellRecord& r = cell.record;
        r.type = CellRecord::Number;
        bool ok = false;
        if (isError_) {
            ErrorCode code;
            ok = hasText && errorFromText(text_.c_str(), code);
            if (ok) {
                r.type = CellRecord::Error;
                r.error = static_cast<std::uint8_t>(code);
            }
        } else if (valueType_ == "float" || valueType_ == "currency") {
            ok = parseDouble(value_, r.number);
        } else if (valueType_ == "percentage") {
            ok = parseDouble(value_, r.number);
            r.style = Percent;
        } else if (valueType_ == "date") {
            bool hasTime = false;
            ok = parseDate(value_, data_.date1904, r.number, hasTime);
            r.style = hasTime ? DateTime : Date;
        } else if (valueType_ == "time") {
            ok = parseDuration(value_, r.number);
            r.style = Duration;
        } else if (valueType_ == "boolean") {
            const std::string_view v = trimmed(value_);
            ok = v == "true" || v == "false" || v == "1" || v == "0";
            r.type = CellRecord::Boolean;
            r.boolean = v == "true" || v == "1";
        }
        if (!ok) {
            // A string, a value type this reader doesn't know, or a value that didn't parse: the
            // cell holds its text. An empty text stores nothing.
            r.style = General;
            const std::string& s = hasStringValue_ && !isError_ ? stringValue_ : text_;
            if (s.empty()) return cell;
            r.type = CellRecord::String;
            r.string = intern(s);
        }
        cell.stored = true;
        applyStyle(cell, col, hasText);
        return cell;
    }

    // The cell's style: its own, else its row's default, else its column's (else the default
    // cell style).
    int effectiveStyle(std::uint64_t col) const {
        if (cellStyle_ >= 0) return cellStyle_;
        if (rowStyle_ >= 0) return rowStyle_;
        return col < columnStyles_.size() ? columnStyles_[col] : -1;
    }

    // Gives the cell the format code of its number style. A date, time or percentage without one,
    // and a cell whose style has no code, keep the kind of value they hold and show the text the
    // file stores (when it stores one).
    void applyStyle(ParsedCell& cell, std::uint64_t col, bool hasText) {
        CellRecord& r = cell.record;
        const OdsNumberStyles::Resolved style =
            styles_.resolve(effectiveStyle(col), data_.formatCodes);
        if (style.format >= 0) {
            r.style = static_cast<std::uint32_t>(style.format);
            return;
        }
        const bool kindOnly = r.type == CellRecord::Number && r.style != General;
        if (style.fallback == OdsFallback::None && !kindOnly) return;  // General
        if (r.type == CellRecord::Boolean || r.type == CellRecord::Error) return;
        cell.fallback =
            style.fallback == OdsFallback::None ? OdsFallback::NoNumberStyle : style.fallback;
        if (hasText) {
            const bool textIsValue = r.type == CellRecord::String &&
                                     (hasStringValue_ && !isError_ ? stringValue_ : text_) == text_;
            cell.shown = textIsValue ? r.string : intern(text_);
        }
    }

    void endCell() {
        cellDepth_ = 0;
        paragraphDepth_ = 0;
        opaqueDepth_ = 0;
        const std::uint64_t first = col_;
        col_ = std::min(col_ + cellRepeat_, kMaxRepeat);
        if (first >= kMaxCols || row_ >= kMaxRows) return;
        const ParsedCell cell = parseCell(first);
        if (!cell.stored) return;
        // Repetitions stop at the grid's last column.
        const std::uint64_t end = std::min<std::uint64_t>(col_, kMaxCols);
        for (std::uint64_t c = first; c < end; ++c) {
            if (c > first) countRepeated();
            CellRecord r = cell.record;
            r.col = static_cast<std::uint32_t>(c);
            rowCells_.push_back(r);
            rowShown_.push_back(cell.shown);
            rowFallbacks_.push_back(cell.fallback);
        }
    }

    void endRow() {
        rowDepth_ = 0;
        const std::uint64_t first = row_;
        row_ = std::min(row_ + rowRepeat_, kMaxRepeat);
        if (rowCells_.empty()) return;  // empty rows only move the position
        SheetData& sheet = data_.sheets.back();
        const std::uint64_t end = std::min<std::uint64_t>(row_, kMaxRows);
        for (std::uint64_t r = first; r < end; ++r) {
            // A row repeated many times places its cells many times: a stop point each.
            if (r > first) readStopPoint();
            for (std::size_t i = 0; i < rowCells_.size(); ++i) {
                if (r > first) countRepeated();
                checkCap(WorkbookCap::Cells, ++totalCells_);
                data_.chargeCells(1);
                CellRecord cell = rowCells_[i];
                cell.row = static_cast<std::uint32_t>(r);
                sheet.cells.push_back(cell);
                sheet.shownTexts.push_back(rowShown_[i]);
                if (figures_ != nullptr) {
                    if (rowShown_[i] == kNoShownText) {
                        ++figures_->rendered;
                    } else {
                        ++figures_->stored[static_cast<std::size_t>(rowFallbacks_[i])];
                    }
                }
            }
        }
    }

    void countRepeated() {
        checkCap(++repeatedCells_, kMaxRepeatedCells, [] {
            return QString("the spreadsheet repeats a value in more than %1 cells")
                .arg(kMaxRepeatedCells);
        });
    }

    WorkbookData& data_;
    OdsNumberStyles& styles_;
    OdsTextFigures* figures_;
    int depth_ = 0;
    int tableDepth_ = 0;
    int rowDepth_ = 0;
    int cellDepth_ = 0;
    int paragraphDepth_ = 0;
    int opaqueDepth_ = 0;  // an element inside a cell whose content is not the cell's text

    QString tableStyle_;          // the table style being read, if any
    QSet<QString> hiddenStyles_;  // table styles with table:display="false"

    std::uint64_t row_ = 0;
    std::uint64_t rowRepeat_ = 1;
    std::uint64_t col_ = 0;
    std::uint64_t cellRepeat_ = 1;
    std::vector<CellRecord> rowCells_;  // the current row's stored cells, placed at its end
    std::vector<std::uint32_t> rowShown_;
    std::vector<OdsFallback> rowFallbacks_;

    // Cell styles: of the cell being read, the row's default, each column's default.
    int cellStyle_ = -1;
    int rowStyle_ = -1;
    std::uint64_t columns_ = 0;      // columns the table's table:table-column elements span
    std::vector<int> columnStyles_;  // -1 where a column names none
    std::string lastStyleName_;
    int lastStyleHandle_ = -1;

    std::string valueType_;
    bool isError_ = false;
    bool hasStringValue_ = false;
    std::string stringValue_;
    std::string value_;
    std::string text_;  // the cell's paragraphs, joined with "\n"
    int paragraphs_ = 0;
    bool paragraphStart_ = false;
    bool lastWasSpace_ = false;

    std::unordered_map<std::string, std::uint32_t> interned_;
    std::size_t expandedSpaces_ = 0;
    std::size_t repeatedCells_ = 0;
    std::size_t totalCells_ = 0;
};

}  // namespace

WorkbookData readOds(const ZipArchive& zip, OdsTextFigures* figures) {
    const std::string manifest = "META-INF/manifest.xml";
    if (zip.contains(manifest)) {
        ManifestHandler handler;
        try {
            parseXmlPart(zip, manifest, kMaxMetaPart, handler);
        } catch (const HostError& error) {
            // A damaged manifest doesn't keep the content from being read; one that declares a
            // document type is refused, as such a part is anywhere else.
            if (error.kind() == HostError::Kind::Encrypted ||
                error.detail() == XmlStream::kDoctypeRefused) {
                throw;
            }
        }
    }
    WorkbookData data;
    data.budget = zip.budget();
    for (const char* code : kFormatCodes) data.formatCodes.push_back(QString::fromLatin1(code));
    OdsNumberStyles styles;
    if (zip.contains("styles.xml")) {
        StylesHandler stylesHandler(styles);
        parseXmlPart(zip, "styles.xml", kMaxMetaPart, stylesHandler);
    }
    ContentHandler handler(data, styles, figures);
    parseXmlPart(zip, "content.xml", kMaxDataPart, handler);
    return data;
}

}  // namespace cellgrain::host
