// The content part of an OpenDocument spreadsheet, streamed once: tables becoming sheets.
// Repeated rows and cells (table:number-rows-repeated, table:number-columns-repeated) are
// expanded only where they hold a value, and never beyond Excel's grid. Each cell's style (its
// own, its row's default or its column's default) gives the format code its value is shown with.
#include "host/ods/ods_content.h"

#include <QSet>
#include <QString>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/core/plain_xml.h"
#include "host/core/read_stop.h"
#include "host/core/xml_stream.h"
#include "host/ods/ods_cell_text.h"
#include "host/ods/ods_shared_texts.h"
#include "host/ods/ods_values.h"
#include "host/zip/xml_part.h"

namespace cellgrain::host {

namespace {

// Cells an ods file may produce by repetition (copies beyond the first of a repeated cell or
// row): a legitimate sheet repeats a value a few thousand times; a hostile one asks for billions.
constexpr std::size_t kMaxRepeatedCells = 1'000'000;
// Short texts shared between cells, and how many distinct ones are remembered.
constexpr std::size_t kMaxInternedBytes = 64;
constexpr std::size_t kMaxInterned = 1u << 18;

// One cell as parsed, before its repetitions are placed.
struct ParsedCell {
    bool stored = false;
    CellRecord record;
    std::uint32_t shown = kNoShownText;
    OdsFallback fallback = OdsFallback::None;  // why `shown` is stored text, if it is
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
                   Placed& placed, const SheetWanted& wanted)
        : data_(data), styles_(styles), figures_(figures), placed_(placed), wanted_(wanted) {}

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
            leafOneByOne(*this, name, attrs, child, text);
            return;
        }
        ++depth_;
        startCell(attrs);
        if (paragraph) {
            text_.startParagraph();
            if (!text.empty()) {
                styles_.characters(text);
                text_.paragraphText(text);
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
        if (paragraphDepth_ != 0) text_.paragraphText(text);
    }

private:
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
            data_.date1904 =
                v.data() != nullptr && trimmedOdsSpace(v).substr(0, 10) == "1904-01-01";
        } else if (is(name, "table")) {
            if (tableDepth_ == 0) startTable(attrs);
        } else if (tableDepth_ != 0 && passingOver_) {
            // A table not wanted: its columns, rows and cells are scanned past, not read.
        } else if (tableDepth_ != 0 && rowDepth_ == 0 && is(name, "table-column")) {
            addColumns(attrs);
        } else if (tableDepth_ != 0 && rowDepth_ == 0 && is(name, "table-row")) {
            rowDepth_ = depth_;
            rowRepeat_ = parseOdsRepeat(attrs["number-rows-repeated"]);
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
        sheet.cellsRead = wanted(wanted_, sheet.name);
        sheet.cellsKept = wanted_.cells;
        passingOver_ = !sheet.cellsRead;
        data_.sheets.push_back(std::move(sheet));
        row_ = 0;
        columns_ = 0;
        columnStyles_.clear();
    }

    void endTable() {
        tableDepth_ = 0;
        passingOver_ = false;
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
        columns_ =
            std::min(columns_ + parseOdsRepeat(attrs["number-columns-repeated"]), kMaxOdsRepeat);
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
        std::string_view valueType, repeat, style, valueText, dateValue, timeValue, booleanValue;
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
                        first(valueText, v);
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
        cellRepeat_ = parseOdsRepeat(repeat);
        cellStyle_ = styleHandle(style);
        hasStringValue_ = stringValue != nullptr;
        if (hasStringValue_) stringValue_.assign(stringValue, stringValueSize);

        const OdsValue value =
            odsValue({valueType, valueText, dateValue, timeValue, booleanValue}, data_.date1904);
        value_ = value.record;
        valueOk_ = value.ok;
        kind_ = value.kind;
        const CellRecord& r = value_;

        // The text counts for an error, a string and a value that doesn't parse, for a value
        // whose style can't render it, and for a 0 or 1 that may be a boolean result.
        bool needText = true;
        if (valueOk_ && !isError_ && col_ < kMaxCols && row_ < kMaxRows) {
            const OdsNumberStyles::Resolved resolved =
                styles_.resolve(effectiveStyle(col_), data_.formatCodes);
            const bool rendered =
                resolved.format >= 0 ||
                (resolved.fallback == OdsFallback::None && r.style == kOdsGeneral) ||
                r.type == CellRecord::Boolean;
            const bool maybeBoolean = kind_ == OdsValueKind::Float &&
                                      (r.number == 0 || r.number == 1) && showsGeneral(resolved);
            needText = !rendered || (maybeBoolean && !typedBoolean_);
        }
        text_.startCell(needText);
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
            // Spans and links: their text belongs to the paragraph.
            if (is(name, "s")) {
                text_.spaces(parseOdsRepeat(attrs["c"]));
            } else if (is(name, "tab")) {
                text_.character('\t');
            } else if (is(name, "line-break")) {
                text_.character('\n');
            }
            return;
        }
        if (is(name, "p") || is(name, "h")) {
            text_.startParagraph();
            paragraphDepth_ = depth_;
        } else if (!is(name, "list") && !is(name, "list-item") && !is(name, "list-header")) {
            // An office:annotation, a drawing or anything else in the cell holds paragraphs that
            // are not the cell's text.
            opaqueDepth_ = depth_;
        }
    }

    // The pool index of `text`, shared with earlier cells of the same short text: numbers and
    // labels shown alike ("0", "TRUE", a date) then cost one string, not one per cell.
    std::uint32_t intern(const std::string& text) {
        const bool shareable = text.size() <= kMaxInternedBytes && interned_.size() < kMaxInterned;
        if (shareable) {
            if (const std::uint32_t index = interned_.find(text); index != OdsSharedTexts::kNone) {
                return index;
            }
        }
        const std::uint32_t index = data_.addUtf8String(text);
        if (shareable) interned_.add(text, index);
        return index;
    }

    // The cell's value from its attributes, falling back to its text when they don't parse.
    ParsedCell parseCell(std::uint64_t col) {
        ParsedCell cell;
        const bool hasText = text_.hasParagraphs();
        CellRecord& r = cell.record;
        bool ok = false;
        if (isError_) {
            r.type = CellRecord::Number;
            ErrorCode code;
            ok = hasText && (errorFromText(text_.text().c_str(), code) ||
                             errorFromLibreOfficeCode(text_.text(), code));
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
            r.style = kOdsGeneral;
            const std::string& s = hasStringValue_ && !isError_ ? stringValue_ : text_.text();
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
        if (kind_ == OdsValueKind::Float && !isError_ && r.type == CellRecord::Number &&
            (r.number == 0 || r.number == 1) && showsGeneral(style) &&
            (typedBoolean_ || (hasText && text_.text() == (r.number == 1 ? "TRUE" : "FALSE")))) {
            const bool value = r.number == 1;
            r.type = CellRecord::Boolean;
            r.boolean = value;
        }
        if (style.format >= 0) {
            r.style = static_cast<std::uint32_t>(style.format);
            return;
        }
        const bool kindOnly = r.type == CellRecord::Number && r.style != kOdsGeneral;
        if (style.fallback == OdsFallback::None && !kindOnly) return;  // General
        if (r.type == CellRecord::Boolean || r.type == CellRecord::Error) return;
        cell.fallback =
            style.fallback == OdsFallback::None ? OdsFallback::NoNumberStyle : style.fallback;
        if (hasText) {
            const bool textIsValue =
                r.type == CellRecord::String &&
                (hasStringValue_ && !isError_ ? stringValue_ : text_.text()) == text_.text();
            cell.shown = textIsValue ? r.string : intern(text_.text());
        }
    }

    void endCell() {
        cellDepth_ = 0;
        paragraphDepth_ = 0;
        opaqueDepth_ = 0;
        const std::uint64_t first = col_;
        col_ = std::min(col_ + cellRepeat_, kMaxOdsRepeat);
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
        row_ = std::min(row_ + rowRepeat_, kMaxOdsRepeat);
        if (rowCells_.empty()) return;  // empty rows only move the position
        SheetData& sheet = data_.sheets.back();
        const std::uint64_t end = std::min<std::uint64_t>(row_, kMaxRows);
        for (std::uint64_t r = first; r < end; ++r) {
            // A row repeated many times places its cells many times: a stop point each.
            if (r > first) readStopPoint();
            for (std::size_t i = 0; i < rowCells_.size(); ++i) {
                if (r > first) countRepeated();
                checkCap(WorkbookCap::Cells, ++totalCells_);
                CellRecord cell = rowCells_[i];
                cell.row = static_cast<std::uint32_t>(r);
                if (!sheet.keeps(cell.row, cell.col)) continue;
                data_.chargeCells(1);
                ++placed_.cells;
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
    Placed& placed_;
    const SheetWanted& wanted_;
    int depth_ = 0;
    int tableDepth_ = 0;
    bool passingOver_ = false;  // inside a table whose cells are not wanted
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
    OdsValueKind kind_ = OdsValueKind::Other;
    bool isError_ = false;
    bool typedBoolean_ = false;  // a value type says "boolean"
    bool hasStringValue_ = false;
    std::string stringValue_;
    OdsCellText text_;

    std::vector<std::string> attrText_;  // attributes in expat's form, for the styles
    std::vector<const char*> attrList_;
    const char* noAttributes_[1] = {nullptr};

    OdsSharedTexts interned_;
    std::size_t repeatedCells_ = 0;
    std::size_t totalCells_ = 0;
};

}  // namespace

void readOdsContent(const ZipArchive& zip, const PartBytes* decrypted, WorkbookData& data,
                    OdsTextFigures* figures, const std::function<OdsNumberStyles&()>& freshStyles,
                    const SheetWanted& wanted) {
    OdsNumberStyles* styles = &freshStyles();
    ContentHandler::Placed placed;
    const OdsTextFigures figuresBefore = figures != nullptr ? *figures : OdsTextFigures{};
    const auto makeHandler = [&] { return ContentHandler(data, *styles, figures, placed, wanted); };
    const auto undo = [&] {
        data.undoAdded(0, placed.cells);
        placed = {};
        data.sheets.clear();
        data.date1904 = false;
        if (figures != nullptr) *figures = figuresBefore;
        styles = &freshStyles();
    };
    if (decrypted != nullptr) {
        readXmlDocumentWhole(decrypted->view(), "content.xml", makeHandler, undo);
    } else {
        readXmlPart(zip, "content.xml", kMaxDataPart, makeHandler, undo);
    }
}

}  // namespace cellgrain::host
