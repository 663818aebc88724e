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
#include <memory>
#include <string>
#include <vector>

#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/core/plain_xml.h"
#include "host/core/read_stop.h"
#include "host/core/xml_stream.h"
#include "host/numfmt/serial_date.h"
#include "host/ods/ods_encryption.h"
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

// A plain decimal of at most 15 digits ("-33729.66"): its digits and the power of ten below
// them are both exact doubles, so one division rounds as from_chars does. Others answer false.
bool shortDecimal(std::string_view s, double& out) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.size() > 16) return false;
    std::uint64_t digits = 0;
    std::size_t count = 0, point = s.size();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++count;
        } else if (c == '.' && point == s.size() && i > 0 && i + 1 < s.size()) {
            point = i;
        } else {
            return false;
        }
    }
    if (count > 15) return false;
    const std::size_t decimals = point == s.size() ? 0 : s.size() - point - 1;
    const double value = static_cast<double>(digits) / kTens[decimals];
    out = negative ? -value : value;
    return true;
}

bool parseDouble(std::string_view s, double& out) {
    s = trimmed(s);
    if (s.empty()) return false;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (shortDecimal(s, out)) return true;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Infinities and NaN have no place in a cell.
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

// Positions and repeat counts saturate here, far past the grid, so that sums never overflow.
constexpr std::uint64_t kMaxRepeat = std::uint64_t(1) << 40;

// An attribute count such as table:number-columns-repeated; 1 when missing or invalid.
std::uint64_t parseRepeat(std::string_view text) {
    if (text.data() == nullptr) return 1;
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

// Short texts shared between cells, each with the pool index it was given: an open-addressing
// table over the texts' bytes, held in one buffer, so that a lookup costs a hash and a comparison
// and an addition no allocation of its own. A slot holds its text's hash beside its entry, so that
// a probe past other texts reads nothing else.
class SharedTexts {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::size_t size() const { return entries_.size(); }

    // The pool index kept for `text`, or kNone.
    std::uint32_t find(std::string_view text) const {
        if (slots_.empty()) return kNone;
        const std::uint32_t hash = hashOf(text);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot slot = slots_[i];
            if (slot.entry == 0) return kNone;
            if (slot.hash != hash) continue;
            const Entry& entry = entries_[slot.entry - 1];
            if (entry.size == text.size() &&
                std::memcmp(bytes_.data() + entry.offset, text.data(), text.size()) == 0) {
                return entry.index;
            }
        }
    }

    // Keeps `text`, which find() doesn't know, as pool index `index`.
    void add(std::string_view text, std::uint32_t index) {
        // At most half the slots are taken, so that probes stay short.
        if (2 * (entries_.size() + 1) > slots_.size()) grow();
        const auto offset = static_cast<std::uint32_t>(bytes_.size());
        bytes_.append(text);
        entries_.push_back({offset, static_cast<std::uint32_t>(text.size()), index});
        place({hashOf(text), static_cast<std::uint32_t>(entries_.size())});
    }

private:
    struct Entry {
        std::uint32_t offset, size, index;
    };
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // entry number + 1, 0 where free
    };

    // FNV-1a, as the texts are short, with its bits mixed so that texts that differ in their last
    // characters part in the low bits the slots are picked by.
    static std::uint32_t hashOf(std::string_view text) {
        std::uint32_t h = 2166136261u;
        for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        h ^= h >> 16;
        h *= 0x7feb352du;
        h ^= h >> 15;
        return h;
    }

    void place(Slot slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(1024, 2 * old.size()), Slot{});
        for (const Slot& slot : old) {
            if (slot.entry != 0) place(slot);
        }
    }

    std::string bytes_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

// Calls `f(name, value)` for each attribute, in the order the element gives them.
template <class F>
void eachAttribute(const ExpatAttributes& attrs, F f) {
    for (const char** a = attrs.attrs; *a != nullptr; a += 2) {
        f(std::string_view(a[0]), std::string_view(a[1]));
    }
}
template <class F>
void eachAttribute(const PlainXmlAttributes& attrs, F f) {
    for (const PlainXmlAttribute& a : attrs) f(a.name, a.value);
}

// Whether `name` is the literal `lit`, compared without a call.
template <std::size_t N>
bool is(std::string_view name, const char (&lit)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), lit, N - 1) == 0;
}

// The error value LibreOffice's own error codes ("Err:502") stand for in the classic host: the
// one LibreOffice writes when it saves the workbook as xlsx. A code it gives no error value of
// its own shows as #N/A, as LibreOffice saves it.
bool errorFromLibreOfficeCode(std::string_view text, ErrorCode& code) {
    if (text.size() != 7 || text.substr(0, 4) != "Err:") return false;
    int number = 0;
    std::size_t pos = 4;
    if (!readDigits(text, pos, 3, number)) return false;
    switch (number) {
        case 502:  // invalid argument
        case 504:  // error in a parameter list
        case 508:  // missing bracket
        case 509:  // missing operator
        case 510:  // missing variable
        case 511:  // missing parameter
        case 519:  // no result
        case 522:  // circular reference
            code = ErrorCode::Value;
            break;
        case 503:  // invalid floating point operation
            code = ErrorCode::Num;
            break;
        case 521:  // no code (an empty intersection)
            code = ErrorCode::Null;
            break;
        case 524:  // invalid reference
            code = ErrorCode::Ref;
            break;
        case 525:  // invalid name
        case 530:  // add-in missing
        case 531:  // macro missing
            code = ErrorCode::Name;
            break;
        case 532:  // division by zero
            code = ErrorCode::Div0;
            break;
        default:
            code = ErrorCode::NA;
            break;
    }
    return true;
}

// Walks content.xml (OpenDocument table:table, its rows and its cells), from expat's calls or
// the plain reader's.
class ContentHandler : public XmlStream::Handler {
public:
    // What a reading placed: cells counted against the budget, so that a reading undone gives
    // them back.
    struct Placed {
        std::uint64_t cells = 0;
    };

    ContentHandler(WorkbookData& data, OdsNumberStyles& styles, OdsTextFigures* figures,
                   Placed& placed)
        : data_(data), styles_(styles), figures_(figures), placed_(placed) {}

    // Most cells are `<table:table-cell office:value-type="float" office:value="7"><text:p>7
    // </text:p></table:table-cell>`, which the plain reader takes in one go.
    static constexpr std::string_view kLeafElement = "table:table-cell";

    void startElement(std::string_view name, const char** attrs) override {
        start(name, ExpatAttributes{attrs}, attrs);
    }
    void startElement(std::string_view name, const PlainXmlAttributes& attrs) {
        // The styles take expat's form of attributes; only their few elements need them.
        start(name, attrs, styles_.collecting() ? expatForm(attrs) : noAttributes_);
    }

    // A cell read in one go by the plain reader: the same as its start, child and end one by
    // one. A cell of a row with one paragraph of plain text, or none, skips the calls between.
    void leafElement(std::string_view name, const PlainXmlAttributes& attrs, std::string_view child,
                     std::string_view text) {
        const bool paragraph = is(child, "p") || is(child, "h");
        if (cellDepth_ != 0 || rowDepth_ == 0 || styles_.collecting() || !is(name, "table-cell") ||
            (!child.empty() && !paragraph)) {
            startElement(name, attrs);
            if (!child.empty()) {
                startElement(child, PlainXmlAttributes(nullptr, 0));
                if (!text.empty()) characters(text);
                endElement(child);
            }
            endElement(name);
            return;
        }
        ++depth_;
        startCell(attrs);
        if (paragraph) {
            paragraphs_ = 1;
            paragraphStart_ = true;
            lastWasSpace_ = false;
            if (!text.empty()) {
                styles_.characters(text);
                paragraphText(text);
            }
        }
        --depth_;
        endCell();
    }

    void endElement(std::string_view name) override {
        if (!passesStyles(depth_, name)) {
            if (styles_.collecting()) forgetStyleNames();
            styles_.endElement(name);
        }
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
        if (is(name, "style")) {
            tableStyle_.clear();
        } else if (depth == rowDepth_) {
            endRow();
        } else if (depth == tableDepth_) {
            endTable();
        }
    }

    void characters(std::string_view text) override {
        if (styles_.collecting()) forgetStyleNames();
        styles_.characters(text);
        if (paragraphDepth_ != 0) paragraphText(text);
    }

private:
    // Text of a paragraph of the cell, kept when the cell's text counts.
    void paragraphText(std::string_view text) {
        if (!needText_) return;
        // OpenDocument white-space handling: a run of white space shows as one space, and none at
        // the start of a paragraph; text:s, text:tab and text:line-break give the characters they
        // stand for.
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p != end) {
            if (isXmlSpace(*p)) {
                if (!lastWasSpace_ && !paragraphStart_) append(" ", 1);
                lastWasSpace_ = true;
                while (p != end && isXmlSpace(*p)) ++p;
                continue;
            }
            const char* run = p;
            while (p != end && !isXmlSpace(*p)) ++p;
            append(run, static_cast<std::size_t>(p - run));
            lastWasSpace_ = false;
            paragraphStart_ = false;
        }
    }

    // `attrs` as expat's null-terminated list of names and values.
    const char** expatForm(const PlainXmlAttributes& attrs) {
        attrText_.clear();
        for (const PlainXmlAttribute& a : attrs) {
            attrText_.emplace_back(a.name);
            attrText_.emplace_back(a.value);
        }
        attrList_.clear();
        for (const std::string& s : attrText_) attrList_.push_back(s.c_str());
        attrList_.push_back(nullptr);
        return attrList_.data();
    }

    // Whether the styles need not see the element at `depth` named `name`, start or end: an
    // element inside a table row, outside the styles' containers and not one of them, only
    // moves their depth, which its start and end would take back in turn.
    bool passesStyles(int depth, std::string_view name) const {
        return rowDepth_ != 0 && depth > rowDepth_ && !styles_.collecting() &&
               !is(name, "automatic-styles") && !is(name, "styles");
    }

    template <class Attributes>
    void start(std::string_view name, const Attributes& attrs, const char** styleAttrs) {
        ++depth_;
        if (!passesStyles(depth_, name)) {
            styles_.startElement(OdsNumberStyles::Part::Content, name, styleAttrs);
            if (styles_.collecting()) forgetStyleNames();
        }
        if (cellDepth_ != 0) {
            startInCell(name, attrs);
            return;
        }
        if (rowDepth_ != 0 && (is(name, "table-cell") || is(name, "covered-table-cell"))) {
            startCell(attrs);
        } else if (is(name, "style")) {
            const std::string_view family = attrs["family"];
            const std::string_view styleName = attrs["name"];
            tableStyle_ = family == "table" && styleName.data() != nullptr
                              ? QString::fromUtf8(styleName.data(), qsizetype(styleName.size()))
                              : QString();
        } else if (is(name, "table-properties") && !tableStyle_.isEmpty()) {
            if (attrs["display"] == "false") hiddenStyles_.insert(tableStyle_);
        } else if (is(name, "null-date") && tableDepth_ == 0) {
            // Serials count from 1904-01-01 in a file whose dates do.
            const std::string_view v = attrs["date-value"];
            data_.date1904 = v.data() != nullptr && trimmed(v).substr(0, 10) == "1904-01-01";
        } else if (is(name, "table")) {
            if (tableDepth_ == 0) startTable(attrs);
        } else if (tableDepth_ != 0 && rowDepth_ == 0 && is(name, "table-column")) {
            addColumns(attrs);
        } else if (tableDepth_ != 0 && rowDepth_ == 0 && is(name, "table-row")) {
            rowDepth_ = depth_;
            rowRepeat_ = parseRepeat(attrs["number-rows-repeated"]);
            rowStyle_ = styleHandle(attrs["default-cell-style-name"]);
            col_ = 0;
            rowCells_.clear();
            rowShown_.clear();
            rowFallbacks_.clear();
        }
    }

    template <class Attributes>
    void startTable(const Attributes& attrs) {
        checkCap(WorkbookCap::Sheets, data_.sheets.size() + 1);
        tableDepth_ = depth_;
        SheetData sheet;
        if (const std::string_view v = attrs["name"]; v.data() != nullptr) {
            sheet.name = QString::fromUtf8(v.data(), qsizetype(v.size()));
        }
        if (const std::string_view v = attrs["style-name"]; v.data() != nullptr) {
            sheet.hidden = hiddenStyles_.contains(QString::fromUtf8(v.data(), qsizetype(v.size())));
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

    // The cell style named `name`, or -1 when there is none of that name. The names looked up
    // last are remembered, as the cells of a row take turns with a few styles.
    int styleHandle(std::string_view name) {
        if (name.data() == nullptr) return -1;
        StyleName& last = styleNames_[lastStyle_];
        if (last.name == name) return last.handle;
        for (std::size_t i = 0; i < kStyleNames; ++i) {
            if (styleNames_[i].known && styleNames_[i].name == name) {
                lastStyle_ = i;
                return styleNames_[i].handle;
            }
        }
        lastStyle_ = (lastStyle_ + 1) % kStyleNames;
        StyleName& next = styleNames_[lastStyle_];
        next.name = name;
        next.handle = styles_.cellStyle(next.name);
        next.known = true;
        return next.handle;
    }

    // Forgets the style names looked up while the styles may change; the last one still
    // answers for itself when it is asked again at once.
    void forgetStyleNames() {
        for (StyleName& style : styleNames_) style.known = false;
    }

    // table:table-column, repeated: the default cell style of each column it spans in the grid.
    template <class Attributes>
    void addColumns(const Attributes& attrs) {
        const std::uint64_t first = columns_;
        columns_ = std::min(columns_ + parseRepeat(attrs["number-columns-repeated"]), kMaxRepeat);
        const int handle = styleHandle(attrs["default-cell-style-name"]);
        if (handle < 0 || first >= kMaxCols) return;
        const std::uint64_t end = std::min<std::uint64_t>(columns_, kMaxCols);
        if (columnStyles_.size() < end) columnStyles_.resize(end, -1);
        std::fill(columnStyles_.begin() + static_cast<std::ptrdiff_t>(first),
                  columnStyles_.begin() + static_cast<std::ptrdiff_t>(end), handle);
    }

    // Reads the cell's value from its attributes as it starts, so that nothing of them is kept,
    // and works out whether its text is needed: the text of a cell that shows through its number
    // style is passed over, not gathered.
    template <class Attributes>
    void startCell(const Attributes& attrs) {
        cellDepth_ = depth_;
        std::string_view valueType, repeat, style, value, dateValue, timeValue, booleanValue;
        const char* stringValue = nullptr;
        std::size_t stringValueSize = 0;
        isError_ = false;
        typedBoolean_ = false;
        // Both office:value-type and LibreOffice's calcext:value-type arrive as "value-type";
        // only the latter can say "error" (or, from some writers, "boolean" where the former
        // says "float"), and otherwise they agree. The first of any other name counts, but for
        // the string value.
        const auto first = [](std::string_view& to, std::string_view v) {
            if (to.data() == nullptr) to = v;
        };
        eachAttribute(attrs, [&](std::string_view name, std::string_view v) {
            if (name.empty()) return;
            switch (name[0]) {
                case 'v':
                    if (is(name, "value-type")) {
                        if (is(v, "error")) {
                            isError_ = true;
                        } else {
                            if (is(v, "boolean")) typedBoolean_ = true;
                            if (valueType.empty()) valueType = v;
                        }
                    } else if (is(name, "value")) {
                        first(value, v);
                    }
                    break;
                case 'n':
                    if (is(name, "number-columns-repeated")) first(repeat, v);
                    break;
                case 's':
                    if (is(name, "style-name")) {
                        first(style, v);
                    } else if (is(name, "string-value")) {
                        // Of two (through two prefixes), the last counts.
                        stringValue = v.data() != nullptr ? v.data() : "";
                        stringValueSize = v.size();
                    }
                    break;
                case 'd':
                    if (is(name, "date-value")) first(dateValue, v);
                    break;
                case 't':
                    if (is(name, "time-value")) first(timeValue, v);
                    break;
                case 'b':
                    if (is(name, "boolean-value")) first(booleanValue, v);
                    break;
                default:
                    break;
            }
        });
        cellRepeat_ = parseRepeat(repeat);
        cellStyle_ = styleHandle(style);
        hasStringValue_ = stringValue != nullptr;
        if (hasStringValue_) stringValue_.assign(stringValue, stringValueSize);

        CellRecord& r = value_;
        r = CellRecord{};
        r.type = CellRecord::Number;
        valueOk_ = false;
        kind_ = Kind::Other;
        if (is(valueType, "float") || is(valueType, "currency")) {
            kind_ = Kind::Float;
            valueOk_ = parseDouble(value, r.number);
        } else if (is(valueType, "percentage")) {
            valueOk_ = parseDouble(value, r.number);
            r.style = Percent;
        } else if (is(valueType, "date")) {
            bool hasTime = false;
            valueOk_ = parseDate(dateValue, data_.date1904, r.number, hasTime);
            r.style = hasTime ? DateTime : Date;
        } else if (is(valueType, "time")) {
            valueOk_ = parseDuration(timeValue, r.number);
            r.style = Duration;
        } else if (is(valueType, "boolean")) {
            const std::string_view v = trimmed(booleanValue);
            valueOk_ = v == "true" || v == "false" || v == "1" || v == "0";
            r.type = CellRecord::Boolean;
            r.boolean = v == "true" || v == "1";
        }

        // The text counts for an error, a string and a value that doesn't parse, for a value
        // whose style can't render it, and for a 0 or 1 that may be a boolean result.
        needText_ = true;
        if (valueOk_ && !isError_ && col_ < kMaxCols && row_ < kMaxRows) {
            const OdsNumberStyles::Resolved resolved =
                styles_.resolve(effectiveStyle(col_), data_.formatCodes);
            const bool rendered = resolved.format >= 0 ||
                                  (resolved.fallback == OdsFallback::None && r.style == General) ||
                                  r.type == CellRecord::Boolean;
            const bool maybeBoolean =
                kind_ == Kind::Float && (r.number == 0 || r.number == 1) && showsGeneral(resolved);
            needText_ = !rendered || (maybeBoolean && !typedBoolean_);
        }
        text_.clear();
        paragraphs_ = 0;
    }

    // Whether a value of style `resolved` shows as General: through no number style, or through
    // one whose code is General.
    bool showsGeneral(const OdsNumberStyles::Resolved& resolved) const {
        if (resolved.format < 0) return resolved.fallback == OdsFallback::None;
        return data_.formatCodes[static_cast<std::size_t>(resolved.format)] ==
               QLatin1String("General");
    }

    template <class Attributes>
    void startInCell(std::string_view name, const Attributes& attrs) {
        if (opaqueDepth_ != 0) return;
        if (paragraphDepth_ != 0) {
            if (is(name, "s")) {
                // The spaces count towards their cap whether the text is kept or not.
                const std::uint64_t count = parseRepeat(attrs["c"]);
                checkCap(expandedSpaces_ + count, kMaxExpandedSpaces, [] {
                    return QStringLiteral("the spreadsheet's texts expand to too many spaces");
                });
                expandedSpaces_ += count;
                if (needText_) {
                    reserveText(count);
                    text_.append(count, ' ');
                }
            } else if (is(name, "tab")) {
                append("\t", 1);
            } else if (is(name, "line-break")) {
                append("\n", 1);
            } else {
                return;  // spans, links: their text belongs to the paragraph
            }
            paragraphStart_ = false;
            lastWasSpace_ = false;
            return;
        }
        if (is(name, "p") || is(name, "h")) {
            if (paragraphs_++ > 0) append("\n", 1);
            paragraphDepth_ = depth_;
            paragraphStart_ = true;
            lastWasSpace_ = false;
        } else if (!is(name, "list") && !is(name, "list-item") && !is(name, "list-header")) {
            // An office:annotation, a drawing or anything else in the cell holds paragraphs that
            // are not the cell's text.
            opaqueDepth_ = depth_;
        }
    }

    void append(const char* s, std::size_t n) {
        if (!needText_) return;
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
            if (const std::uint32_t index = interned_.find(text); index != SharedTexts::kNone) {
                return index;
            }
        }
        const std::uint32_t index = data_.addString(QString::fromStdString(text));
        if (shareable) interned_.add(text, index);
        return index;
    }

    // The cell's value from its attributes, falling back to its text when they don't parse.
    ParsedCell parseCell(std::uint64_t col) {
        ParsedCell cell;
        const bool hasText = paragraphs_ > 0;
        CellRecord& r = cell.record;
        bool ok = false;
        if (isError_) {
            r.type = CellRecord::Number;
            ErrorCode code;
            ok = hasText &&
                 (errorFromText(text_.c_str(), code) || errorFromLibreOfficeCode(text_, code));
            if (ok) {
                r.type = CellRecord::Error;
                r.error = static_cast<std::uint8_t>(code);
            }
        } else {
            r = value_;
            ok = valueOk_;
        }
        if (!ok) {
            // A string, a value type this reader doesn't know, or a value that didn't parse: the
            // cell holds its text. An empty text stores nothing.
            r = CellRecord{};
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
        // A boolean result LibreOffice stores as the number 0 or 1 where the cell shows as
        // General: it says so by its calcext:value-type, or by the text it shows, TRUE or FALSE.
        // A plain 0 or 1 shows "0" or "1", and a number style (a boolean one among them) keeps
        // rendering the number; a boolean shown in the words of another language stays a number.
        if (kind_ == Kind::Float && !isError_ && r.type == CellRecord::Number &&
            (r.number == 0 || r.number == 1) && showsGeneral(style) &&
            (typedBoolean_ || (hasText && text_ == (r.number == 1 ? "TRUE" : "FALSE")))) {
            const bool value = r.number == 1;
            r.type = CellRecord::Boolean;
            r.boolean = value;
        }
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
                ++placed_.cells;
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

    // What the value type says the cell holds, as far as the reading of its text goes.
    enum class Kind : std::uint8_t { Other, Float };

    WorkbookData& data_;
    OdsNumberStyles& styles_;
    OdsTextFigures* figures_;
    Placed& placed_;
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
    static constexpr std::size_t kStyleNames = 8;
    struct StyleName {
        std::string name;
        int handle = -1;
        bool known = false;  // looked up since the styles last changed
    };
    StyleName styleNames_[kStyleNames];
    std::size_t lastStyle_ = 0;  // the name looked up last; "" before any

    // The cell being read: its value as its attributes give it, and its text when it counts.
    CellRecord value_;
    bool valueOk_ = false;
    Kind kind_ = Kind::Other;
    bool isError_ = false;
    bool typedBoolean_ = false;  // a value type says "boolean"
    bool hasStringValue_ = false;
    std::string stringValue_;
    bool needText_ = true;
    std::string text_;  // the cell's paragraphs, joined with "\n"
    int paragraphs_ = 0;
    bool paragraphStart_ = false;
    bool lastWasSpace_ = false;

    std::vector<std::string> attrText_;  // attributes in expat's form, for the styles
    std::vector<const char*> attrList_;
    const char* noAttributes_[1] = {nullptr};

    SharedTexts interned_;
    std::size_t expandedSpaces_ = 0;
    std::size_t repeatedCells_ = 0;
    std::size_t totalCells_ = 0;
};

}  // namespace

WorkbookData readOds(const ZipArchive& zip, std::span<const QString> passwords,
                     OdsTextFigures* figures) {
    // A package saved with a password has its parts encrypted, each described by the manifest.
    OdsEncryption encryption = OdsEncryption::ofPackage(zip);
    const bool encrypted = encryption.encrypts("content.xml");
    PartBytes content;
    if (encrypted) content = encryption.unlock(zip, "content.xml", passwords);
    WorkbookData data;
    data.budget = zip.budget();
    const auto startAfresh = [&data] {
        data.formatCodes.clear();
        for (const char* code : kFormatCodes) data.formatCodes.push_back(QString::fromLatin1(code));
    };
    startAfresh();
    // content.xml adds its automatic styles to those of styles.xml: a reading of it undone reads
    // the styles anew, from the part read once.
    std::string stylesPart;
    MemoryBudget::Hold stylesHeld;
    if (encryption.encrypts("styles.xml")) {
        const PartBytes part = encryption.read(zip, "styles.xml");
        stylesPart.assign(part.view());
    } else if (zip.contains("styles.xml")) {
        stylesPart = zip.read("styles.xml", kMaxMetaPart);
    }
    stylesHeld = MemoryBudget::Hold(*zip.budget(), stylesPart.size());
    std::unique_ptr<OdsNumberStyles> styles;
    const auto readStyles = [&] {
        styles = std::make_unique<OdsNumberStyles>();
        if (stylesPart.empty()) return;
        StylesHandler stylesHandler(*styles);
        parseXmlDocument(stylesPart, "styles.xml", stylesHandler);
    };
    readStyles();
    ContentHandler::Placed placed;
    const OdsTextFigures figuresBefore = figures != nullptr ? *figures : OdsTextFigures{};
    const auto makeHandler = [&] { return ContentHandler(data, *styles, figures, placed); };
    const auto undo = [&] {
        data.undoAdded(0, placed.cells);
        placed = {};
        data.sheets.clear();
        data.date1904 = false;
        startAfresh();
        if (figures != nullptr) *figures = figuresBefore;
        readStyles();
    };
    if (encrypted) {
        readXmlDocumentWhole(content.view(), "content.xml", makeHandler, undo);
    } else {
        readXmlPartWhole(zip, "content.xml", kMaxDataPart, makeHandler, undo);
    }
    return data;
}

}  // namespace cellgrain::host
