// Renders values with compiled number formats, and the General format.
#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "host/numfmt/format_program.h"
#include "host/numfmt/fraction.h"
#include "host/numfmt/number_format.h"
#include "host/numfmt/serial_date.h"
#include "host/numfmt/text_writing.h"

namespace cellgrain::host::numfmt {

namespace detail {

namespace {

// What Excel shows for a value that is not a valid date in a date format (in any column width).
const QString kInvalidDate = QStringLiteral("########");

// A non-negative number as decimal digits: value = 0.digits * 10^point. Excel keeps 15 significant
// digits, so display rounding works on that decimal form, half away from zero (1.005 shows as
// "1.01" with "0.00", while the binary double is slightly below 1.005).
struct Decimal {
    std::string digits;  // no leading zeros; empty for zero
    int point = 0;

    static Decimal of(double a) {
        Decimal d;
        if (!(a > 0) || !std::isfinite(a)) return d;
        char exact[17];
        int decade = 0;
        if (const int count = scaledDigits(a, exact, decade)) {
            // The usual magnitudes, by integer arithmetic: the same digits, without a conversion
            // to text and back.
            d.digits.assign(exact, static_cast<std::size_t>(count));
            d.point = decade + 1;
            d.trim();
            return d;
        }
        std::array<char, 40> buf{};
        const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), a,
                                       std::chars_format::scientific, 14);
        const std::string_view text(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
        const size_t e = text.find('e');
        d.digits.push_back(text[0]);
        d.digits.append(text.substr(2, e - 2));
        int exp = 0;
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                        exp);
        d.point = exp + 1;
        d.trim();
        return d;
    }

    void trim() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        if (digits.empty()) point = 0;
    }

    bool isZero() const { return digits.empty(); }

    // Rounds to `decimals` places after the point.
    void round(int decimals) {
        const long long keep = static_cast<long long>(point) + decimals;
        if (keep >= static_cast<long long>(digits.size())) return;
        if (keep < 0) {
            digits.clear();
            point = 0;
            return;
        }
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            } else {
                ++digits[i - 1];
            }
        }
        trim();
    }

    std::string integerPart() const {
        if (point <= 0) return {};
        std::string s = digits.substr(0, std::min(digits.size(), static_cast<size_t>(point)));
        s.append(static_cast<size_t>(point) - s.size(), '0');
        return s;
    }

    std::string fractionPart(int decimals) const {
        std::string s;
        for (int i = 0; i < decimals; ++i) {
            const long long idx = static_cast<long long>(point) + i;
            s.push_back(idx >= 0 && idx < static_cast<long long>(digits.size())
                            ? digits[static_cast<size_t>(idx)]
                            : '0');
        }
        return s;
    }
};

// A text being rendered: the renderings append a piece at a time, which a standard string does
// inline, and the whole goes into the caller's QString in one append at the end.
struct Text {
    std::u16string chars;

    Text& operator+=(char16_t c) {
        chars += c;
        return *this;
    }
    Text& operator+=(QStringView s) {
        chars.append(reinterpret_cast<const char16_t*>(s.utf16()),
                     static_cast<std::size_t>(s.size()));
        return *this;
    }
    Text& operator+=(QLatin1StringView s) {
        for (const char c : s) chars += static_cast<char16_t>(static_cast<unsigned char>(c));
        return *this;
    }
    Text& operator+=(const std::u16string& s) {
        chars += s;
        return *this;
    }
};

// Appends the characters of `s` (ASCII) to `out`.
void appendAscii(Text& out, std::string_view s) {
    for (const char c : s) out.chars += static_cast<char16_t>(c);
}

// General within another layout, which is rare.
void appendGeneral(double value, Text& out) {
    char text[kMaxGeneralText];
    appendAscii(out, std::string_view(text, generalText(value, text)));
}

// What a placeholder shows where there is no digit for it: "0" a zero, "?" a blank, "#" nothing.
void appendPad(std::u16string& text, char16_t placeholder) {
    if (placeholder == u'0') text += u'0';
    if (placeholder == u'?') text += u' ';
}

// Integer digits spread over the integer placeholders of `tokens[begin, end)`, right to left;
// the leftmost placeholder takes all remaining digits. Sets the text of each placeholder token.
// The texts are short: most fit a string's own room, so filling them allocates nothing.
void fillInteger(const std::vector<Token>& tokens, int begin, int end, std::string_view digits,
                 bool grouping, std::vector<std::u16string>& out) {
    long long remaining = static_cast<long long>(digits.size());
    int position = 0;  // digit positions already placed, counted from the right
    int firstPlaceholder = -1;
    for (int i = begin; i < end; ++i) {
        if (tokens[static_cast<size_t>(i)].kind == Tok::Digit) {
            firstPlaceholder = i;
            break;
        }
    }
    const auto separated = [&](int pos) { return grouping && pos > 0 && pos % 3 == 0; };
    for (int i = end - 1; i >= begin; --i) {
        const Token& t = tokens[static_cast<size_t>(i)];
        if (t.kind != Tok::Digit) continue;
        std::u16string& text = out[static_cast<size_t>(i)];
        text.clear();
        if (i == firstPlaceholder && remaining > 1) {
            // Written right to left, then turned round.
            while (remaining > 0) {
                if (separated(position)) text += u',';
                text += static_cast<char16_t>(digits[static_cast<size_t>(remaining - 1)]);
                --remaining;
                ++position;
            }
            std::reverse(text.begin(), text.end());
        } else if (remaining > 0) {
            text += static_cast<char16_t>(digits[static_cast<size_t>(remaining - 1)]);
            if (separated(position)) text += u',';
            --remaining;
            ++position;
        } else if (t.ch != u'#') {
            appendPad(text, t.ch);
            // A blank placeholder has a blank for its separator too.
            if (separated(position)) text += t.ch == u'?' ? u' ' : u',';
            ++position;
        }
    }
}

// Fraction digits over placeholders left to right; trailing zeros drop for '#', blank for '?'.
void fillFraction(const std::vector<Token>& tokens, int begin, int end, std::string_view digits,
                  std::vector<std::u16string>& out) {
    bool trailing = true;
    std::size_t k = 0;
    for (int i = begin; i < end; ++i) k += tokens[static_cast<size_t>(i)].kind == Tok::Digit;
    for (int i = end - 1; i >= begin; --i) {
        const Token& t = tokens[static_cast<size_t>(i)];
        if (t.kind != Tok::Digit) continue;
        --k;
        const char d = k < digits.size() ? digits[k] : '0';
        std::u16string& text = out[static_cast<size_t>(i)];
        text.clear();
        if (trailing && d == '0' && t.ch != u'0') {
            appendPad(text, t.ch);
        } else {
            trailing = false;
            text += static_cast<char16_t>(d);
        }
    }
}

// The texts of one rendering's tokens, kept from call to call so that their room is reused.
std::vector<std::u16string>& tokenTexts(std::size_t count) {
    thread_local std::vector<std::u16string> texts;
    if (texts.size() < count) texts.resize(count);
    for (std::size_t i = 0; i < count; ++i) texts[i].clear();
    return texts;
}

// A plain number section (Section::plain) rendered from the value's 15 significant digits as
// whole numbers, which is what renderNumber does with their text, without building it: writes the
// text, with a minus sign in front when `minus`, at `out` and answers its length; answers 0 for
// magnitudes outside the exact integer path, which renderNumber decides (and for an empty text,
// "#" showing 0, which renderNumber renders empty too).
qsizetype renderPlainNumber(const Section& sec, double a, bool minus,
                            char16_t (&out)[kMaxPlainNumberText]) {
    // The shown value in units of its last place, rounded half away from zero.
    std::uint64_t units = 0;
    if (a != 0) {
        std::uint64_t significand = 0;
        int exponent = 0;
        if (!scaledSignificand(a, significand, exponent)) return 0;
        const int shift = exponent - 14 + sec.scale + sec.fracDigits;  // units = q * 10^shift
        if (shift > 4) return 0;                                       // past 10^19
        if (shift >= 0) {
            units = significand * kPowers[shift];
        } else if (shift >= -15) {
            const std::uint64_t unit = kPowers[-shift];
            units = (significand + unit / 2) / unit;
        }  // else below half a unit: 0
    }
    const std::uint64_t whole = units / kPowers[sec.fracDigits];
    const std::uint64_t fraction = units % kPowers[sec.fracDigits];
    const Section::PlainPieces& pieces = sec.pieces;
    char16_t* to = out;
    if (minus) *to++ = u'-';
    const auto put = [&to](const QString& text) {
        for (const QChar c : text) *to++ = c.unicode();  // mostly none or a few
    };
    put(pieces.before);

    // The integer placeholders filled right to left as fillInteger fills them, written backwards
    // from the end of `integer`: the leftmost takes all digits left, a digit past the first three
    // brings its separator, a placeholder without a digit shows its pad.
    char wholeDigits[20];
    int remaining = digitCount(whole);
    writeDigits(whole, remaining, wholeDigits + remaining);
    char16_t integer[4 * kMaxPlainIntegerDigits];
    char16_t* const integerEnd = integer + std::size(integer);
    char16_t* at = integerEnd;
    int position = 0;  // digit positions placed, from the right
    const auto separate = [&](char16_t separator) {
        if (sec.grouping && position > 0 && position % 3 == 0) *--at = separator;
        ++position;
    };
    for (qsizetype i = pieces.integer.size() - 1; i >= 0; --i) {
        const char16_t placeholder = pieces.integer.at(i).unicode();
        if (i == 0 && remaining > 1) {
            while (remaining > 0) {
                separate(u',');
                *--at = static_cast<char16_t>(wholeDigits[--remaining]);
            }
        } else if (remaining > 0) {
            separate(u',');
            *--at = static_cast<char16_t>(wholeDigits[--remaining]);
        } else if (placeholder != u'#') {
            separate(placeholder == u'?' ? u' ' : u',');
            *--at = placeholder == u'0' ? u'0' : u' ';
        }
    }
    to = std::copy(at, integerEnd, to);
    put(pieces.between);

    // The fraction digits, left to right up to the last one shown: trailing zeros drop for '#'
    // and blank for '?'.
    char fractionDigits[kMaxPlainFractionDigits];
    writeDigits(fraction, sec.fracDigits, fractionDigits + sec.fracDigits);
    qsizetype shown = pieces.fraction.size();
    while (shown > 0 && fractionDigits[shown - 1] == '0' && pieces.fraction.at(shown - 1) != u'0') {
        --shown;
    }
    for (qsizetype i = 0; i < shown; ++i) *to++ = static_cast<char16_t>(fractionDigits[i]);
    for (qsizetype i = shown; i < pieces.fraction.size(); ++i) {
        if (pieces.fraction.at(i) == u'?') *to++ = u' ';
    }
    put(pieces.after);
    return to - out;
}

void renderNumber(const Section& sec, double a, Text& result) {
    const auto& toks = sec.tokens;
    const int n = static_cast<int>(toks.size());
    std::vector<std::u16string>& out = tokenTexts(toks.size());
    Decimal dec = Decimal::of(a);
    if (!dec.isZero()) dec.point += sec.scale;

    int pointIndex = n;
    for (int i = 0; i < n; ++i) {
        if (toks[static_cast<size_t>(i)].kind == Tok::Point) {
            pointIndex = i;
            break;
        }
    }
    int mantissaEnd = n;
    std::string expText;  // the exponent's sign and digits
    if (sec.layout == Layout::Scientific) {
        mantissaEnd = sec.expIndex;
        int exponent = 0;
        if (!dec.isZero()) {
            // With '#' among the integer placeholders the exponent is a multiple of their count
            // (engineering "##0.0E+0"); with zeros only, the integer digits are all filled.
            bool engineering = false;
            for (int i = 0; i < pointIndex && i < sec.expIndex; ++i) {
                const Token& t = toks[static_cast<size_t>(i)];
                engineering |= t.kind == Tok::Digit && t.ch != u'0';
            }
            const int period = std::max(sec.intDigits, 1);
            auto place = [&](const Decimal& d) {
                const int e = d.point - 1;
                if (sec.intDigits == 0) return e + 1;
                if (!engineering) return e - (sec.intDigits - 1);
                return static_cast<int>(std::floor(static_cast<double>(e) / period)) * period;
            };
            exponent = place(dec);
            Decimal mant = dec;
            mant.point -= exponent;
            mant.round(sec.fracDigits);
            const int again = place(Decimal{mant.digits, mant.point + exponent});
            if (again != exponent) {
                exponent = again;
                mant = dec;
                mant.point -= exponent;
                mant.round(sec.fracDigits);
            }
            dec = mant;
        }
        const Token& e = toks[static_cast<size_t>(sec.expIndex)];
        if (exponent < 0) {
            expText += '-';
        } else if (e.ch == u'+') {
            expText += '+';
        }
        std::string expDigits = std::to_string(std::abs(exponent));
        int expZeros = 0;
        for (int i = sec.expIndex + 1; i < n; ++i) {
            const Token& t = toks[static_cast<size_t>(i)];
            expZeros += t.kind == Tok::Digit && t.ch == u'0';
        }
        if (static_cast<int>(expDigits.size()) < expZeros) {
            expDigits.insert(0, static_cast<size_t>(expZeros) - expDigits.size(), '0');
        }
        if (exponent == 0 && expZeros == 0) expDigits.clear();
        expText += expDigits;
    } else {
        dec.round(sec.fracDigits);
    }
    pointIndex = std::min(pointIndex, mantissaEnd);
    fillInteger(toks, 0, pointIndex, dec.integerPart(), sec.grouping, out);
    fillFraction(toks, pointIndex, mantissaEnd, dec.fractionPart(sec.fracDigits), out);

    bool integerShown = sec.intDigits > 0;
    for (int i = 0; i < n; ++i) {
        const Token& t = toks[static_cast<size_t>(i)];
        if (i == sec.expIndex) {
            // The exponent's letter, sign and digits; its placeholders print nothing themselves.
            result += t.text;
            appendAscii(result, expText);
            continue;
        }
        switch (t.kind) {
            case Tok::Digit:
                result += out[static_cast<size_t>(i)];
                break;
            case Tok::Point:
                if (!integerShown) {
                    // ".00" with 12.5: integer digits go before the point.
                    appendAscii(result, dec.integerPart());
                    integerShown = true;
                }
                result += u'.';
                break;
            case Tok::Percent:
                result += u'%';
                break;
            case Tok::Literal:
                result += t.text;
                break;
            default:
                break;
        }
    }
}

void renderFraction(const Section& sec, double a, Text& result) {
    const auto& toks = sec.tokens;
    a *= std::pow(10.0, sec.scale);
    if (!(a < 1e15)) return appendGeneral(a, result);
    double whole = sec.fractionWhole ? std::floor(a) : 0;
    const double rest = a - whole;
    long long num = 0, den = 1;
    if (sec.fixedDenominator > 0) {
        den = sec.fixedDenominator;
        num = std::llround(rest * static_cast<double>(den));
    } else {
        const int digits = std::min(sec.denominatorDigits, 4);
        long long maxDen = 1;
        for (int i = 0; i < digits; ++i) maxDen *= 10;
        const Fraction closest = closestFraction(rest, maxDen - 1);
        num = closest.num;
        den = closest.den;
    }
    if (sec.fractionWhole && num == den) {
        whole += 1;
        num = 0;
    }
    // A whole number shows blanks where the fraction would be, keeping the columns aligned;
    // the whole part then shows at least "0".
    const bool blank = sec.fractionWhole && num == 0;

    std::vector<std::u16string>& out = tokenTexts(toks.size());
    const std::string wholeDigits = whole > 0 ? Decimal::of(whole).integerPart() : std::string();
    fillInteger(toks, 0, sec.numeratorStart, blank && whole == 0 ? "0" : wholeDigits, false, out);
    fillInteger(toks, sec.numeratorStart, sec.slashIndex, std::to_string(num), false, out);

    // The denominator is left-aligned: '?' placeholders it does not use become blanks.
    const int denIndex = sec.slashIndex + 1;
    const int denEnd = denIndex + (sec.fixedDenominator > 0 ? 1 : sec.denominatorDigits);
    QString denText = QString::number(den);
    const int denWidth =
        sec.fixedDenominator > 0 ? static_cast<int>(denText.size()) : sec.denominatorDigits;
    for (int i = denIndex + static_cast<int>(denText.size()); i < denEnd; ++i) {
        if (toks[static_cast<size_t>(i)].ch == u'?') denText += u' ';
    }

    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        const Token& t = toks[static_cast<size_t>(i)];
        if (t.kind == Tok::Literal) {
            result += t.text;
        } else if (t.kind == Tok::Percent) {
            result += u'%';
        } else if (i < sec.numeratorStart || (!blank && i < sec.slashIndex)) {
            result += out[static_cast<size_t>(i)];
        } else if (blank && i <= sec.slashIndex) {
            result += u' ';
        } else if (i == sec.slashIndex) {
            result += u'/';
        } else if (i == denIndex) {
            result += blank ? QString(denWidth, u' ') : denText;
        }
    }
}

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

// Appends `v` in decimal with zeros in front up to `width` digits (more digits when it has them).
void appendPadded(Text& out, long long v, int width) {
    if (v >= 0 && v < 10000 && width <= 4) {  // the parts of a date and a time
        const int count = std::max(width, v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4);
        char16_t digits[4];
        writeDigits(static_cast<unsigned>(v), count, digits + count);
        out.chars.append(digits, static_cast<std::size_t>(count));
        return;
    }
    if (v < 0) {
        out += QStringView(QString::number(v).rightJustified(width, u'0'));
        return;
    }
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    const auto count = static_cast<int>(end - digits);
    for (int i = count; i < width; ++i) out += u'0';
    appendAscii(out, std::string_view(digits, static_cast<std::size_t>(count)));
}

void renderDate(const Section& sec, double x, bool date1904, Text& result) {
    const auto parts = serialToDateTime(x, date1904, sec.subsecondDigits);
    if (!parts) {
        result += kInvalidDate;
        return;
    }
    long long totalSeconds = 0;
    if (sec.elapsed) {
        static constexpr long long kUnit[] = {1000, 100, 10, 1};
        const long long unit = kUnit[sec.subsecondDigits];
        const long long ms = (std::llround(x * 86'400'000.0) + unit / 2) / unit * unit;
        totalSeconds = ms / 1000;
    }
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
            case Tok::Literal:
                result += t.text;
                break;
            case Tok::Year:
                if (t.width == 2) {
                    appendPadded(result, parts->year % 100, 2);
                } else {
                    appendPadded(result, parts->year, 4);
                }
                break;
            case Tok::BuddhistYear:
                appendPadded(result, t.width == 2 ? (parts->year + 543) % 100 : parts->year + 543,
                             t.width == 2 ? 2 : 0);
                break;
            case Tok::Month: {
                const QLatin1StringView name(kMonths[(parts->month + 11) % 12]);
                if (t.width <= 2) {
                    appendPadded(result, parts->month, t.width);
                } else {
                    result += t.width == 3 ? name.left(3) : t.width == 5 ? name.left(1) : name;
                }
                break;
            }
            case Tok::Day: {
                const QLatin1StringView name(kDays[parts->weekday]);
                if (t.width <= 2) {
                    appendPadded(result, parts->day, t.width);
                } else {
                    result += t.width == 3 ? name.left(3) : name;
                }
                break;
            }
            case Tok::Hour: {
                int h = parts->hour;
                if (sec.hour12) h = h % 12 == 0 ? 12 : h % 12;
                appendPadded(result, h, t.width);
                break;
            }
            case Tok::Minute:
                appendPadded(result, parts->minute, t.width);
                break;
            case Tok::Second:
                appendPadded(result, parts->second, t.width);
                break;
            case Tok::SubSecond: {
                result += u'.';
                Text sub;
                appendPadded(sub, parts->millisecond, 3);
                result += QStringView(sub.chars.data(), static_cast<qsizetype>(sub.chars.size()))
                              .left(t.width);
                break;
            }
            case Tok::AmPm:
                result += parts->hour < 12 ? QStringView(t.text).left(t.text.size() / 2)
                                           : QStringView(t.text).mid(t.text.size() / 2);
                break;
            case Tok::ElapsedHours:
                appendPadded(result, totalSeconds / 3600, t.width);
                break;
            case Tok::ElapsedMinutes:
                appendPadded(result, totalSeconds / 60, t.width);
                break;
            case Tok::ElapsedSeconds:
                appendPadded(result, totalSeconds, t.width);
                break;
            default:
                break;
        }
    }
}

// Literal, General and text-placeholder sections used for a number.
void renderLiterals(const Section& sec, double a, Text& result) {
    for (const Token& t : sec.tokens) {
        if (t.kind == Tok::Literal) result += t.text;
        if (t.kind == Tok::General || t.kind == Tok::Text) appendGeneral(a, result);
    }
}

bool matches(Cond cond, double limit, double v) {
    switch (cond) {
        case Cond::Lt:
            return v < limit;
        case Cond::Le:
            return v <= limit;
        case Cond::Gt:
            return v > limit;
        case Cond::Ge:
            return v >= limit;
        case Cond::Eq:
            return v == limit;
        case Cond::Ne:
            return v != limit;
        case Cond::None:
            return true;
    }
    return true;
}

bool onlyNegatives(const Section& s) {
    return (s.cond == Cond::Lt || s.cond == Cond::Le) && s.limit == 0;
}

// Picks the section for `v` and whether the section shows the value without its minus sign
// (the negative section of "pos;neg" formats writes its own sign, if any).
std::pair<int, bool> chooseSection(const Program& p, double v) {
    const auto& s = p.sections;
    const int n = p.numericCount;
    const bool conditional = s[0].cond != Cond::None || (n > 1 && s[1].cond != Cond::None);
    if (!conditional) {
        if (n == 1 || v > 0 || (v == 0 && n == 2)) return {0, false};
        if (v < 0) return {1, true};
        return {2, false};
    }
    // Conditional sections, as Excel applies them: the first whose condition holds; a second
    // section without a condition takes everything the first did not; a third takes the rest.
    // The sign is dropped only where the section is meant for negatives: "[<0]" / "[<=0]", or
    // an unconditional second section after "[>=0]" / "[>0]".
    if (s[0].cond != Cond::None && matches(s[0].cond, s[0].limit, v)) {
        return {0, onlyNegatives(s[0])};
    }
    if (n == 1) return {0, false};
    if (s[0].cond == Cond::None) {
        if (matches(s[1].cond, s[1].limit, v)) return {1, onlyNegatives(s[1])};
        return {0, false};
    }
    if (s[1].cond == Cond::None) {
        const bool complement = (s[0].cond == Cond::Ge || s[0].cond == Cond::Gt) && s[0].limit == 0;
        return {1, complement};
    }
    if (matches(s[1].cond, s[1].limit, v)) return {1, onlyNegatives(s[1])};
    return {n >= 3 ? 2 : 0, false};
}

}  // namespace

// General in a wide column: up to 11 characters besides the sign. Like C's %G, fixed notation for
// magnitudes from 1E-04 up to what fits in 11 digits, else scientific "0.#####E+00"
// (0.0001 shows as "0.0001", 0.00001 as "1E-05", 123456789012 as "1.23457E+11").
std::size_t generalText(double value, char (&text)[kMaxGeneralText]) {
    if (!std::isfinite(value)) {
        std::memcpy(text, "#NUM!", 5);
        return 5;
    }
    if (value == 0) {
        text[0] = '0';
        return 1;
    }
    // At most a sign, 11 digits, a point and 10 decimals, or a sign, 6 digits, a point and a
    // 3-digit exponent.
    std::size_t n = 0;
    const auto put = [&](std::string_view s) {
        std::memcpy(text + n, s.data(), s.size());
        n += s.size();
    };
    if (value < 0) text[n++] = '-';
    // A whole number of up to 11 digits, the most common number of all, shows as its digits.
    if (const double a = std::fabs(value); a < 1e11 && a == std::floor(a)) {
        const auto [end, ec] =
            std::to_chars(text + n, text + sizeof text, static_cast<long long>(a));
        return static_cast<std::size_t>(end - text);
    }
    constexpr int kWidth = 11;
    // Fixed notation for the usual magnitudes, from the 15 significant digits as a whole number:
    // rounded to what fits 11 digits, trailing zeros of the fraction dropped.
    std::uint64_t significand = 0;
    int decade = 0;
    if (scaledSignificand(std::fabs(value), significand, decade) && decade >= -4 &&
        decade < kWidth) {
        const int decimals = std::max(kWidth - std::max(decade + 1, 1) - 1, 0);
        const std::uint64_t unit = kPowers[14 - decade - decimals];  // 10^4 to 10^9
        const std::uint64_t units = (significand + unit / 2) / unit;
        const std::uint64_t whole = units / kPowers[decimals];
        if (whole < kPowers[kWidth]) {
            std::uint64_t fraction = units % kPowers[decimals];
            const int wholeWidth = std::max(digitCount(whole), 1);
            writeDigits(whole, wholeWidth, text + n + wholeWidth);
            n += static_cast<std::size_t>(wholeWidth);
            if (fraction != 0) {
                int width = decimals;
                for (; fraction % 10 == 0; --width) fraction /= 10;
                text[n++] = '.';
                writeDigits(fraction, width, text + n + width);
                n += static_cast<std::size_t>(width);
            }
            return n;
        }
    }
    const Decimal dec = Decimal::of(std::fabs(value));

    if (dec.point >= -3 && dec.point <= kWidth) {
        Decimal f = dec;
        f.round(std::max(kWidth - std::max(dec.point, 1) - 1, 0));
        const std::string ip = f.integerPart();
        if (static_cast<int>(ip.size()) <= kWidth) {
            const int decimals = std::max(static_cast<int>(f.digits.size()) - f.point, 0);
            put(ip.empty() ? std::string_view("0") : std::string_view(ip));
            if (decimals > 0) {
                text[n++] = '.';
                put(f.fractionPart(decimals));
            }
            return n;
        }
    }
    Decimal m = dec;
    int exponent = m.point - 1;
    m.point = 1;
    m.round(5);
    if (m.point > 1) {  // 9.999999 rounded up to 10
        ++exponent;
        m.point = 1;
    }
    text[n++] = m.digits[0];
    if (m.digits.size() > 1) {
        text[n++] = '.';
        put(std::string_view(m.digits).substr(1));
    }
    text[n++] = 'E';
    text[n++] = exponent < 0 ? '-' : '+';
    const int e = std::abs(exponent);
    if (e >= 100) text[n++] = static_cast<char>('0' + e / 100);
    text[n++] = static_cast<char>('0' + e / 10 % 10);
    text[n++] = static_cast<char>('0' + e % 10);
    return n;
}

}  // namespace detail

using detail::Layout;
using detail::Tok;

NumberFormat::NumberFormat() : NumberFormat(QStringView()) {}

NumberFormat::NumberFormat(QStringView code)
    : code_(code.toString()),
      program_(std::make_shared<const detail::Program>(detail::compile(code))) {}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

bool NumberFormat::isDateTime() const { return program_ && program_->isDate; }

bool NumberFormat::isInvalid() const { return !program_ || program_->invalid; }

QString NumberFormat::format(double value, bool date1904) const {
    QString text;
    format(value, date1904, text);
    return text;
}

void NumberFormat::format(double value, bool date1904, QString& into) const {
    // Overwrites `into` with the text of `length` characters at `chars`, reusing its room.
    const auto put = [&into](const auto* chars, std::size_t length) {
        detail::sizeFor(into, static_cast<qsizetype>(length));
        std::copy_n(chars, length, reinterpret_cast<char16_t*>(into.data()));
    };
    const auto general = [&put](double v) {
        char text[detail::kMaxGeneralText];
        put(text, detail::generalText(v, text));
    };
    if (isInvalid() || program_->numericCount == 0 || !std::isfinite(value)) {
        return general(value);
    }
    if (value == 0) value = 0;  // negative zero is zero
    // The plain "General" code, the most common of all, shows as General does.
    const detail::Section& first = program_->sections.front();
    if (program_->numericCount == 1 && first.cond == detail::Cond::None &&
        first.tokens.size() == 1 && first.tokens.front().kind == Tok::General) {
        return general(value);
    }
    const auto [index, dropSign] = detail::chooseSection(*program_, value);
    const detail::Section& sec = program_->sections[static_cast<size_t>(index)];
    const double a = std::fabs(value);
    if (sec.plain) {
        char16_t plain[detail::kMaxPlainNumberText];
        if (const qsizetype length =
                detail::renderPlainNumber(sec, a, value < 0 && !dropSign, plain)) {
            return put(plain, static_cast<std::size_t>(length));
        }
    }
    thread_local detail::Text text;
    text.chars.clear();
    if (sec.layout == Layout::Date) {
        detail::renderDate(sec, dropSign ? a : value, date1904, text);
    } else {
        if (value < 0 && !dropSign) text += u'-';
        switch (sec.layout) {
            case Layout::Number:
            case Layout::Scientific:
                detail::renderNumber(sec, a, text);
                break;
            case Layout::Fraction:
                detail::renderFraction(sec, a, text);
                break;
            case Layout::Date:
            case Layout::General:
            case Layout::Text:
            case Layout::Literal:
                detail::renderLiterals(sec, a, text);
                break;
        }
    }
    put(text.chars.data(), text.chars.size());
}

bool NumberFormat::hasTextSection() const { return !isInvalid() && program_->textSection >= 0; }

QString NumberFormat::formatText(const QString& text) const {
    QString shown;
    formatText(text, shown);
    return shown;
}

void NumberFormat::formatText(const QString& text, QString& into) const {
    if (!hasTextSection()) {
        into = text;
        return;
    }
    const QString source = text;  // `into` may be `text` itself
    into.resize(0);
    for (const detail::Token& t :
         program_->sections[static_cast<size_t>(program_->textSection)].tokens) {
        if (t.kind == Tok::Literal) into += t.text;
        if (t.kind == Tok::Text) into += source;
    }
}

}  // namespace cellgrain::host::numfmt
