// Number styles of OpenDocument spreadsheets (OpenDocument 1.3, 16.29 Data Styles) as
// Excel format codes. Each style is read into the code of one section as its elements stream
// by; its style:map conditions join the sections of the styles they apply when a cell style first
// asks for it, and the finished code is kept once per number style.
#include "host/ods/ods_number_styles.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "host/core/caps.h"
#include "host/core/xml_stream.h"

namespace cellgrain::host {

namespace {

// Number styles a file may define; real files define a few hundred at most.
constexpr std::size_t kMaxDataStyles = 65536;
// Excel's limit on the length of a format code.
constexpr qsizetype kMaxCodeLength = 255;
// Bytes one style's code, or one element's text, may grow to while it is read: past Excel's
// limit anyway, and it keeps a hostile style from growing without end.
constexpr std::size_t kMaxBuild = 1024;
// Digits of any one count (decimal places, integer digits, exponent digits).
constexpr int kMaxDigits = 64;
// Maps a style may hold: Excel's sections express three at most.
constexpr std::size_t kMaxMaps = 3;
// Cell style parents followed before the chain counts as circular.
constexpr int kMaxChainDepth = 64;

enum class Kind : std::uint8_t { Number, Currency, Percentage, Date, Time, Boolean, Text };

std::optional<Kind> dataStyleKind(std::string_view name) {
    if (name == "number-style") return Kind::Number;
    if (name == "currency-style") return Kind::Currency;
    if (name == "percentage-style") return Kind::Percentage;
    if (name == "date-style") return Kind::Date;
    if (name == "time-style") return Kind::Time;
    if (name == "boolean-style") return Kind::Boolean;
    if (name == "text-style") return Kind::Text;
    return std::nullopt;
}

enum class Op : std::uint8_t { Lt, Le, Gt, Ge, Eq, Ne };

struct Map {
    Op op = Op::Ge;
    double limit = 0;
    std::string style;
};

struct DataStyle {
    Kind kind = Kind::Number;
    bool common = false;
    bool textContent = false;  // holds number:text-content, the text of a text cell
    std::string code;          // the section, UTF-8, without colour or condition
    std::string color;         // "[Red]" and the like
    std::vector<Map> maps;
    OdsFallback problem = OdsFallback::None;
    std::optional<OdsNumberStyles::Resolved> resolved;
};

struct CellStyle {
    bool common = false;
    std::string parent;
    std::string dataStyle;
    std::optional<OdsNumberStyles::Resolved> resolved;
};

// The children of a number style whose text is read.
enum class Child : std::uint8_t { None, Text, Currency, Fill, Number };

int intAttr(const char** attrs, std::string_view name, int fallback) {
    const char* v = XmlStream::attribute(attrs, name);
    if (v == nullptr) return fallback;
    int n = 0;
    const auto [end, ec] = std::from_chars(v, v + std::strlen(v), n);
    // A count too large to read is past any cap.
    if (ec == std::errc::result_out_of_range) return kMaxDigits + 1;
    if (ec != std::errc() || n < 0) return fallback;
    return std::min(n, kMaxDigits + 1);
}

bool boolAttr(const char** attrs, std::string_view name, bool fallback) {
    const char* v = XmlStream::attribute(attrs, name);
    if (v == nullptr) return fallback;
    return std::strcmp(v, "true") == 0;
}

bool isLong(const char** attrs) {
    const char* v = XmlStream::attribute(attrs, "style");
    return v != nullptr && std::strcmp(v, "long") == 0;
}

// `text` as literal text of a code: quoted, a quote mark escaped, and in a percentage style the
// percent sign left bare, since only a bare one multiplies the value by 100.
void appendQuoted(std::string& code, std::string_view text, bool barePercent) {
    bool open = false;
    for (const char c : text) {
        if (c == '"' || (barePercent && c == '%')) {
            if (open) code += '"';
            open = false;
            code += c == '"' ? "\\\"" : "%";
        } else {
            if (!open) code += '"';
            open = true;
            code += c;
        }
    }
    if (open) code += '"';
}

// Excel's named colours; other colours change nothing the text shows and are left out.
std::string colorCode(const char* color) {
    static const struct {
        const char* rgb;
        const char* name;
    } kColors[] = {{"#000000", "[Black]"}, {"#0000ff", "[Blue]"},    {"#00ffff", "[Cyan]"},
                   {"#00ff00", "[Green]"}, {"#ff00ff", "[Magenta]"}, {"#ff0000", "[Red]"},
                   {"#ffffff", "[White]"}, {"#ffff00", "[Yellow]"}};
    for (const auto& c : kColors) {
        if (QLatin1StringView(color).compare(QLatin1StringView(c.rgb), Qt::CaseInsensitive) == 0)
            return c.name;
    }
    return {};
}

// "value()>=0", "value() < -1.5", "value()!=0".
bool parseCondition(std::string_view s, Op& op, double& limit) {
    auto skipSpaces = [&s] {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    };
    skipSpaces();
    if (s.substr(0, 7) != "value()") return false;
    s.remove_prefix(7);
    skipSpaces();
    static const struct {
        const char* text;
        Op op;
    } kOps[] = {{">=", Op::Ge}, {"<=", Op::Le}, {"!=", Op::Ne}, {"<>", Op::Ne},
                {"==", Op::Eq}, {">", Op::Gt},  {"<", Op::Lt},  {"=", Op::Eq}};
    bool found = false;
    for (const auto& o : kOps) {
        const std::size_t n = std::strlen(o.text);
        if (s.substr(0, n) == o.text) {
            op = o.op;
            s.remove_prefix(n);
            found = true;
            break;
        }
    }
    if (!found) return false;
    skipSpaces();
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), limit);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

std::string conditionCode(const Map& m) {
    static const char* const kOps[] = {"<", "<=", ">", ">=", "=", "<>"};
    return std::string("[") + kOps[static_cast<int>(m.op)] +
           QString::number(m.limit, 'g', 15).toStdString() + "]";
}

bool isCondition(const Map& m, Op op) { return m.op == op && m.limit == 0; }

}  // namespace

struct OdsNumberStyles::Impl {
    std::vector<DataStyle> data;
    std::vector<CellStyle> cells;
    // Names of each kind: [0] automatic styles of content.xml, [1] common styles of styles.xml.
    std::unordered_map<std::string, std::uint32_t> dataNames[2];
    std::unordered_map<std::string, std::uint32_t> cellNames[2];
    std::optional<std::string> defaultDataStyle;  // of style:default-style, family table-cell
    std::optional<Resolved> defaultResolved;
    std::string defaultLanguage, defaultCountry;  // of the default cell style's text
    std::unordered_map<QString, std::int32_t> codeIndex;

    // Where the events are.
    int depth = 0;
    int containerDepth = 0;  // office:styles or office:automatic-styles; 0 outside
    bool common = false;
    int defaultDepth = 0;  // style:default-style of table cells
    int dataDepth = 0;     // the number style being read
    DataStyle current;
    std::string currentName;
    bool bracketNext = false;  // time-style with number:truncate-on-overflow="false"

    // The child of the number style whose text or parts are gathered.
    Child child = Child::None;
    int childDepth = 0;
    int textDepth = 0;
    std::string text;
    std::string language, country;              // of the number style: its currency's locale
    std::string symbolLanguage, symbolCountry;  // of the number:currency-symbol being read
    // number:number, built when it ends (its number:embedded-text children come first).
    int decimals = -1, minDecimals = -1, minInteger = 0, factorCommas = 0;
    bool grouping = false;
    std::vector<std::pair<int, std::string>> embedded;
    int embeddedPosition = 0;

    void problem(OdsFallback reason) {
        if (current.problem == OdsFallback::None) current.problem = reason;
    }
    void append(std::string_view s) {
        if (current.code.size() + s.size() > kMaxBuild) {
            problem(OdsFallback::TooLong);
            return;
        }
        current.code += s;
    }

    void startDataStyle(Kind kind, const char** attrs) {
        dataDepth = depth;
        current = DataStyle{};
        current.kind = kind;
        current.common = common;
        const char* name = XmlStream::attribute(attrs, "name");
        currentName = name != nullptr ? name : "";
        language = country = {};
        if (const char* v = XmlStream::attribute(attrs, "language")) language = v;
        if (const char* v = XmlStream::attribute(attrs, "country")) country = v;
        // Elapsed time: the first of hours, minutes and seconds runs past its clock limit.
        bracketNext = kind == Kind::Time && !boolAttr(attrs, "truncate-on-overflow", true);
    }

    void endDataStyle() {
        dataDepth = 0;
        child = Child::None;
        checkCap(data.size() + 1, kMaxDataStyles, [] {
            return QString("the spreadsheet defines more than %1 number styles")
                .arg(kMaxDataStyles);
        });
        data.push_back(std::move(current));
        dataNames[common ? 1 : 0][currentName] = static_cast<std::uint32_t>(data.size() - 1);
    }

    // A part of a date or time: its code, bracketed when it is the first of an elapsed time.
    void timePart(const char* code, bool clock) {
        if (clock && bracketNext) {
            bracketNext = false;
            append("[");
            append(code);
            append("]");
        } else {
            append(code);
        }
    }

    // Integer placeholders: `zeros` shown always, '#' up to `width`, a grouping comma, and the
    // texts embedded at positions counted from the right.
    std::string integerPart(int zeros, bool group) const {
        int width = std::max(zeros, group ? 4 : 1);
        for (const auto& e : embedded) width = std::max(width, e.first);
        std::vector<std::string> pieces;  // right to left
        for (int i = 0; i <= width; ++i) {
            for (const auto& e : embedded) {
                if (e.first == i) {
                    std::string quoted;
                    appendQuoted(quoted, e.second, false);
                    pieces.push_back(quoted);
                }
            }
            if (i == width) break;
            if (group && i == 3) pieces.emplace_back(",");
            pieces.emplace_back(i < zeros ? "0" : "#");
        }
        std::string out;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out += *it;
        return out;
    }

    std::string decimalPart(int places, int shown) const {
        if (places <= 0) return {};
        shown = shown < 0 ? places : std::min(shown, places);
        // Appended piece by piece: GCC 12 at -O3 warns falsely of overlap on "." + string.
        std::string out(1, '.');
        out.append(static_cast<std::size_t>(shown), '0');
        out.append(static_cast<std::size_t>(places - shown), '#');
        return out;
    }

    void startNumber(const char** attrs) {
        decimals = intAttr(attrs, "decimal-places", -1);
        minDecimals = intAttr(attrs, "min-decimal-places", -1);
        minInteger = intAttr(attrs, "min-integer-digits", 0);
        grouping = boolAttr(attrs, "grouping", false);
        embedded.clear();
        factorCommas = 0;
        if (const char* f = XmlStream::attribute(attrs, "display-factor")) {
            const std::string_view factor(f);
            if (factor == "1000") {
                factorCommas = 1;
            } else if (factor == "1000000") {
                factorCommas = 2;
            } else if (factor != "1") {
                problem(OdsFallback::UnsupportedElement);
            }
        }
        // "1.--": Excel shows no text in place of decimals.
        if (XmlStream::attribute(attrs, "decimal-replacement") != nullptr) {
            problem(OdsFallback::UnsupportedElement);
        }
        if (decimals > kMaxDigits || minInteger > kMaxDigits) {
            problem(OdsFallback::TooLong);
        }
    }

    void endNumber() {
        if (current.problem != OdsFallback::None) return;
        // Without decimal places the number shows as much as it needs: General.
        if (decimals < 0) {
            append("General");
            return;
        }
        append(integerPart(minInteger, grouping) + decimalPart(decimals, minDecimals) +
               std::string(static_cast<std::size_t>(factorCommas), ','));
    }

    void scientific(const char** attrs) {
        const int places = intAttr(attrs, "decimal-places", 0);
        const int shown = intAttr(attrs, "min-decimal-places", -1);
        const int zeros = intAttr(attrs, "min-integer-digits", 1);
        const int interval = intAttr(attrs, "exponent-interval", 1);
        const int expDigits = intAttr(attrs, "min-exponent-digits", 1);
        if (places > kMaxDigits || zeros > kMaxDigits || interval > kMaxDigits ||
            expDigits > kMaxDigits) {
            problem(OdsFallback::TooLong);
            return;
        }
        // An exponent interval of 3 gives engineering notation, "##0.0E+0".
        const int width = std::max({zeros, interval, 1});
        std::string code;
        for (int i = 0; i < width; ++i) code += i < width - zeros ? '#' : '0';
        code += decimalPart(places, shown);
        code += boolAttr(attrs, "forced-exponent-sign", true) ? "E+" : "E-";
        code += std::string(static_cast<std::size_t>(std::max(expDigits, 1)), '0');
        append(code);
    }

    void fraction(const char** attrs) {
        const int numerator = std::max({intAttr(attrs, "min-numerator-digits", 1),
                                        intAttr(attrs, "max-numerator-digits", 1), 1});
        int denominator = intAttr(attrs, "min-denominator-digits", 1);
        if (const char* max = XmlStream::attribute(attrs, "max-denominator-value")) {
            denominator = std::max(denominator, static_cast<int>(std::strlen(max)));
        }
        const int whole = intAttr(attrs, "min-integer-digits", -1);
        if (numerator > kMaxDigits || denominator > kMaxDigits || whole > kMaxDigits) {
            problem(OdsFallback::TooLong);
            return;
        }
        std::string code;
        // Without number:min-integer-digits the whole number is part of the fraction ("5/4").
        if (whole >= 0) {
            embedded.clear();
            code = integerPart(whole, boolAttr(attrs, "grouping", false)) + ' ';
        }
        code += std::string(static_cast<std::size_t>(numerator), '?') + '/';
        // A fixed denominator ("?/8", "?/100") is written as its digits.
        long long fixed = 0;
        if (const char* v = XmlStream::attribute(attrs, "denominator-value")) {
            const auto [end, ec] = std::from_chars(v, v + std::strlen(v), fixed);
            if (ec != std::errc() || fixed > 99'999'999) {
                problem(OdsFallback::UnsupportedElement);
                return;
            }
        }
        if (fixed > 0) {
            code += std::to_string(fixed);
        } else {
            code += std::string(static_cast<std::size_t>(std::max(denominator, 1)), '?');
        }
        append(code);
    }

    void startChild(std::string_view name, const char** attrs) {
        childDepth = depth;
        child = Child::None;
        text.clear();
        if (name == "text") {
            child = Child::Text;
        } else if (name == "currency-symbol") {
            child = Child::Currency;
            symbolLanguage = language;
            symbolCountry = country;
            if (const char* v = XmlStream::attribute(attrs, "language")) symbolLanguage = v;
            if (const char* v = XmlStream::attribute(attrs, "country")) symbolCountry = v;
        } else if (name == "fill-character") {
            child = Child::Fill;
        } else if (name == "number") {
            child = Child::Number;
            startNumber(attrs);
        } else if (name == "scientific-number") {
            scientific(attrs);
        } else if (name == "fraction") {
            fraction(attrs);
        } else if (name == "day") {
            timePart(isLong(attrs) ? "dd" : "d", false);
        } else if (name == "month") {
            const bool textual = boolAttr(attrs, "textual", false);
            timePart(textual ? (isLong(attrs) ? "mmmm" : "mmm") : (isLong(attrs) ? "mm" : "m"),
                     false);
        } else if (name == "year") {
            timePart(isLong(attrs) ? "yyyy" : "yy", false);
        } else if (name == "day-of-week") {
            timePart(isLong(attrs) ? "dddd" : "ddd", false);
        } else if (name == "hours") {
            timePart(isLong(attrs) ? "hh" : "h", true);
        } else if (name == "minutes") {
            timePart(isLong(attrs) ? "mm" : "m", true);
        } else if (name == "seconds") {
            timePart(isLong(attrs) ? "ss" : "s", true);
            const int places = std::min(intAttr(attrs, "decimal-places", 0), 3);
            if (places > 0) append("." + std::string(static_cast<std::size_t>(places), '0'));
        } else if (name == "am-pm") {
            append("AM/PM");
        } else if (name == "text-content") {
            current.textContent = true;
            append("@");
        } else if (name == "boolean") {
            current.kind = Kind::Boolean;
        } else if (name == "text-properties") {
            if (const char* c = XmlStream::attribute(attrs, "color")) {
                if (current.color.empty()) current.color = colorCode(c);
            }
        } else if (name == "map") {
            const char* condition = XmlStream::attribute(attrs, "condition");
            const char* style = XmlStream::attribute(attrs, "apply-style-name");
            Map m;
            if (condition == nullptr || style == nullptr || current.maps.size() >= kMaxMaps ||
                !parseCondition(condition, m.op, m.limit)) {
                problem(OdsFallback::Conditions);
                return;
            }
            m.style = style;
            current.maps.push_back(std::move(m));
        } else if (name == "era" || name == "week-of-year" || name == "quarter") {
            problem(OdsFallback::UnsupportedElement);
        }
        if (child == Child::Text || child == Child::Currency || child == Child::Fill) {
            textDepth = depth;
        }
    }

    void endChild() {
        switch (child) {
            case Child::Text:
                if (!text.empty()) {
                    std::string quoted;
                    appendQuoted(quoted, text, current.kind == Kind::Percentage);
                    append(quoted);
                }
                break;
            case Child::Currency:
                currency();
                break;
            case Child::Fill:
                // A fill repeats its character across the cell; one outside ASCII is written
                // as a blank, which fills alike.
                append(std::string("*") + (text.size() == 1 &&
                                                   static_cast<unsigned char>(text[0]) >= 0x20 &&
                                                   static_cast<unsigned char>(text[0]) < 0x7F
                                               ? text[0]
                                               : ' '));
                break;
            case Child::Number:
                endNumber();
                break;
            case Child::None:
                break;
        }
        child = Child::None;
        childDepth = 0;
        textDepth = 0;
    }

    // The symbol as written, or the one of the style's language and country, or else of the
    // document's default language.
    void currency() {
        std::string symbol = text;
        if (symbol.empty()) {
            std::string lang = symbolLanguage, ctry = symbolCountry;
            if (lang.empty()) {
                lang = defaultLanguage;
                ctry = defaultCountry;
            }
            const QLocale locale(QString::fromStdString(ctry.empty() ? lang : lang + '_' + ctry));
            if (!lang.empty() && locale.language() != QLocale::C) {
                symbol = locale.currencySymbol(QLocale::CurrencySymbol).toStdString();
            }
            if (symbol.empty()) {
                problem(OdsFallback::Currency);
                return;
            }
        }
        std::string quoted;
        appendQuoted(quoted, symbol, false);
        append(quoted);
    }

    int lookup(const std::unordered_map<std::string, std::uint32_t> (&names)[2],
               std::string_view name, bool preferCommon) const {
        const std::string key(name);
        for (const int scope : {preferCommon ? 1 : 0, preferCommon ? 0 : 1}) {
            const auto it = names[scope].find(key);
            if (it != names[scope].end()) return static_cast<int>(it->second);
        }
        return -1;
    }

    std::int32_t intern(const QString& code, std::vector<QString>& formatCodes) {
        if (const auto it = codeIndex.find(code); it != codeIndex.end()) return it->second;
        checkCap(formatCodes.size() + 1, kMaxCellFormats, cellFormatsCapDetail);
        formatCodes.push_back(code);
        const auto index = static_cast<std::int32_t>(formatCodes.size() - 1);
        codeIndex.emplace(code, index);
        return index;
    }

    // One section: the style's colour and code; the reason it can't be one, if any.
    OdsFallback section(const DataStyle& s, std::string& out) const {
        if (s.problem != OdsFallback::None) return s.problem;
        if (s.kind == Kind::Boolean) return OdsFallback::UnsupportedElement;
        out = s.color + s.code;
        return OdsFallback::None;
    }

    Resolved resolveData(std::uint32_t index, std::vector<QString>& formatCodes) {
        if (data[index].resolved) return *data[index].resolved;
        const DataStyle& s = data[index];
        Resolved result;
        std::string code;
        result.fallback = compose(s, code);
        if (result.fallback == OdsFallback::None) {
            const QString q = QString::fromStdString(code);
            if (q.size() > kMaxCodeLength) {
                result.fallback = OdsFallback::TooLong;
            } else {
                result.format = intern(q, formatCodes);
            }
        }
        data[index].resolved = result;
        return result;
    }

    // Joins a style and the styles its maps apply into the sections of one code: the usual
    // "positive;negative", "positive;negative;zero" and "...;text" without conditions, as
    // Excel writes them, and any other conditions in brackets.
    OdsFallback compose(const DataStyle& s, std::string& code) const {
        if (s.problem != OdsFallback::None) return s.problem;
        // Booleans show as the host shows them: TRUE for any number but zero.
        if (s.kind == Kind::Boolean) {
            code = R"("TRUE";"TRUE";"FALSE")";
            return OdsFallback::None;
        }
        std::vector<std::string> sections;
        for (const Map& m : s.maps) {
            const int target = lookup(dataNames, m.style, s.common);
            if (target < 0) return OdsFallback::MissingStyle;
            std::string part;
            if (const OdsFallback f = section(data[static_cast<std::size_t>(target)], part);
                f != OdsFallback::None) {
                return f;
            }
            sections.push_back(std::move(part));
        }
        std::string main;
        section(s, main);
        const auto& maps = s.maps;
        auto join = [&code](const std::vector<std::string>& parts) {
            for (std::size_t i = 0; i < parts.size(); ++i) code += (i ? ";" : "") + parts[i];
        };
        const bool threeWay = maps.size() == 3 && isCondition(maps[0], Op::Gt) &&
                              isCondition(maps[1], Op::Lt) && isCondition(maps[2], Op::Eq);
        if (s.kind == Kind::Text) {
            // Text goes last, after the sections of numbers.
            if (maps.empty() && s.textContent) {
                code = main;
            } else if (maps.empty()) {
                code = "General;-General;General;" + main;
            } else if (threeWay) {
                join({sections[0], sections[1], sections[2], main});
            } else {
                return OdsFallback::Conditions;
            }
            return OdsFallback::None;
        }
        if (maps.empty()) {
            code = main;
        } else if (maps.size() == 1 && isCondition(maps[0], Op::Ge)) {
            join({sections[0], main});
        } else if (maps.size() == 2 && isCondition(maps[0], Op::Gt) &&
                   isCondition(maps[1], Op::Lt)) {
            join({sections[0], sections[1], main});
        } else if (threeWay) {
            join({sections[0], sections[1], sections[2]});
        } else if (maps.size() <= 2) {
            std::vector<std::string> parts;
            for (std::size_t i = 0; i < maps.size(); ++i) {
                parts.push_back(conditionCode(maps[i]) + sections[i]);
            }
            parts.push_back(main);
            join(parts);
        } else {
            return OdsFallback::Conditions;
        }
        return OdsFallback::None;
    }

    Resolved resolveName(const std::string& name, bool preferCommon,
                         std::vector<QString>& formatCodes) {
        const int index = lookup(dataNames, name, preferCommon);
        if (index < 0) return {-1, OdsFallback::MissingStyle};
        return resolveData(static_cast<std::uint32_t>(index), formatCodes);
    }

    Resolved resolveDefault(std::vector<QString>& formatCodes) {
        if (!defaultResolved) {
            defaultResolved =
                defaultDataStyle ? resolveName(*defaultDataStyle, true, formatCodes) : Resolved{};
        }
        return *defaultResolved;
    }
};

OdsNumberStyles::OdsNumberStyles() : impl_(std::make_unique<Impl>()) {}
OdsNumberStyles::~OdsNumberStyles() = default;

void OdsNumberStyles::startElement(Part part, std::string_view name, const char** attrs) {
    Impl& d = *impl_;
    ++d.depth;
    if (d.containerDepth == 0) {
        if ((part == Part::Styles && name == "styles") ||
            (part == Part::Content && name == "automatic-styles")) {
            d.containerDepth = d.depth;
            d.common = part == Part::Styles;
            collecting_ = true;
        }
        return;
    }
    if (d.dataDepth != 0) {
        if (d.depth == d.dataDepth + 1) {
            d.startChild(name, attrs);
        } else if (d.child == Child::Number && d.depth == d.childDepth + 1 &&
                   name == "embedded-text") {
            d.embeddedPosition = intAttr(attrs, "position", 0);
            if (d.embeddedPosition > kMaxDigits || d.embedded.size() >= 16) {
                d.problem(OdsFallback::TooLong);
            }
            d.text.clear();
            d.textDepth = d.depth;
        }
        return;
    }
    if (d.defaultDepth != 0) {
        if (name == "text-properties") {
            if (const char* v = XmlStream::attribute(attrs, "language")) d.defaultLanguage = v;
            if (const char* v = XmlStream::attribute(attrs, "country")) d.defaultCountry = v;
        }
        return;
    }
    if (d.depth != d.containerDepth + 1) return;
    if (const auto kind = dataStyleKind(name)) {
        d.startDataStyle(*kind, attrs);
        return;
    }
    const char* family = XmlStream::attribute(attrs, "family");
    if (family == nullptr || std::strcmp(family, "table-cell") != 0) return;
    if (name == "style") {
        const char* styleName = XmlStream::attribute(attrs, "name");
        if (styleName == nullptr) return;
        checkCap(d.cells.size() + 1, kMaxCellFormats, cellFormatsCapDetail);
        CellStyle cell;
        cell.common = d.common;
        if (const char* v = XmlStream::attribute(attrs, "parent-style-name")) cell.parent = v;
        if (const char* v = XmlStream::attribute(attrs, "data-style-name")) cell.dataStyle = v;
        d.cells.push_back(std::move(cell));
        d.cellNames[d.common ? 1 : 0][styleName] = static_cast<std::uint32_t>(d.cells.size() - 1);
    } else if (name == "default-style" && d.common) {
        d.defaultDepth = d.depth;
        if (const char* v = XmlStream::attribute(attrs, "data-style-name")) {
            if (*v != '\0') d.defaultDataStyle = v;
        }
    }
}

void OdsNumberStyles::endElement(std::string_view) {
    Impl& d = *impl_;
    if (d.depth == d.textDepth && d.child == Child::Number) {
        // The end of a number:embedded-text.
        if (d.embedded.size() < 16) d.embedded.emplace_back(d.embeddedPosition, d.text);
        d.textDepth = 0;
    } else if (d.dataDepth != 0 && d.depth == d.childDepth) {
        d.endChild();
    } else if (d.dataDepth != 0 && d.depth == d.dataDepth) {
        d.endDataStyle();
    } else if (d.depth == d.defaultDepth) {
        d.defaultDepth = 0;
    } else if (d.depth == d.containerDepth) {
        d.containerDepth = 0;
        collecting_ = false;
    }
    --d.depth;
}

void OdsNumberStyles::characters(std::string_view text) {
    Impl& d = *impl_;
    if (d.textDepth == 0) return;
    if (d.text.size() + text.size() > kMaxBuild) {
        d.problem(OdsFallback::TooLong);
        return;
    }
    d.text += text;
}

int OdsNumberStyles::cellStyle(std::string_view name) const {
    return impl_->lookup(impl_->cellNames, name, false);
}

OdsNumberStyles::Resolved OdsNumberStyles::resolve(int handle, std::vector<QString>& formatCodes) {
    Impl& d = *impl_;
    if (handle < 0 || static_cast<std::size_t>(handle) >= d.cells.size()) {
        return d.resolveDefault(formatCodes);
    }
    if (d.cells[static_cast<std::size_t>(handle)].resolved) {
        return *d.cells[static_cast<std::size_t>(handle)].resolved;
    }
    // The first style up the parents that names a number style gives it; a chain longer than
    // the cap is taken as circular.
    Resolved result{-1, OdsFallback::StyleChain};
    int at = handle;
    for (int step = 0; step < kMaxChainDepth; ++step) {
        const CellStyle& s = d.cells[static_cast<std::size_t>(at)];
        if (!s.dataStyle.empty()) {
            result = d.resolveName(s.dataStyle, s.common, formatCodes);
            break;
        }
        const int parent = s.parent.empty() ? -1 : d.lookup(d.cellNames, s.parent, true);
        if (parent < 0) {
            result = d.resolveDefault(formatCodes);
            break;
        }
        at = parent;
    }
    d.cells[static_cast<std::size_t>(handle)].resolved = result;
    return result;
}

}  // namespace cellgrain::host
