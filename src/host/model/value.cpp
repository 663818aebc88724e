#include "host/model/value.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "host/numfmt/serial_date.h"

namespace cellgrain::host {

Value Value::text(QString s) {
    Value v;
    v.type_ = Type::Text;
    v.text_ = std::move(s);
    return v;
}

Value Value::number(double n) {
    Value v;
    v.type_ = Type::Number;
    v.number_ = n;
    return v;
}

Value Value::date(double serial, bool date1904) {
    Value v;
    v.type_ = Type::Date;
    v.number_ = serial;
    v.date1904_ = date1904;
    return v;
}

Value Value::boolean(bool b) {
    Value v;
    v.type_ = Type::Boolean;
    v.number_ = b ? 1 : 0;
    return v;
}

Value Value::error(ErrorCode code) {
    Value v;
    v.type_ = Type::Error;
    v.error_ = code;
    return v;
}

QString Value::toText() const {
    switch (type_) {
        case Type::Empty:
            return {};
        case Type::Text:
            return text_;
        case Type::Number:
            return numberToText(number_);
        case Type::Date:
            return dateToText(number_, date1904_);
        case Type::Boolean:
            return number_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Error:
            return QString::fromLatin1(errorText(error_));
    }
    return {};
}

void Value::toText(QString& into) const {
    if (type_ == Type::Number) {
        numberToText(number_, into);
    } else if (type_ == Type::Date) {
        dateToText(number_, date1904_, into);
    } else {
        into = toText();
    }
}

namespace {

constexpr std::uint64_t kPowers[] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL,
                                     10000000000000000000ULL};

// The two digits of each number below 100, so that digits are written two at a time.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `width` last decimal digits of `v` (zeros in front where it has fewer) so that
// they end at `end`.
template <typename Char, typename Unsigned>
void writeDigits(Unsigned v, int width, Char* end) {
    if constexpr (sizeof(Unsigned) > 4) {
        // Most numbers fit 32 bits, whose divisions are cheaper.
        if (v <= 0xFFFFFFFFU) return writeDigits(static_cast<std::uint32_t>(v), width, end);
    }
    for (; width >= 2; width -= 2) {
        const auto pair = static_cast<unsigned>(v % 100);
        v /= 100;
        *--end = static_cast<Char>(kPairs[2 * pair + 1]);
        *--end = static_cast<Char>(kPairs[2 * pair]);
    }
    if (width == 1) *--end = static_cast<Char>('0' + v % 10);
}

// The same for a width known when compiling, which unrolls into multiplications.
template <int Width, typename Char, typename Unsigned>
void writeDigits(Unsigned v, Char* end) {
    if constexpr (Width >= 2) {
        const auto pair = static_cast<unsigned>(v % 100);
        end[-1] = static_cast<Char>(kPairs[2 * pair + 1]);
        end[-2] = static_cast<Char>(kPairs[2 * pair]);
        writeDigits<Width - 2>(static_cast<Unsigned>(v / 100), end - 2);
    } else if constexpr (Width == 1) {
        end[-1] = static_cast<Char>('0' + v % 10);
    }
}

QLocale userLocale() {
    // The POSIX "C" locale has no real date conventions; US English is the classic host's own
    // default and what most files were written under.
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : system;
}

// One run of a Qt date or time pattern ("M/d/yy", "h:mm:ss AP"): a field and how many letters
// name it, or literal text.
struct PatternPart {
    char16_t field = 0;  // 'd', 'M', 'y', 'H', 'h', 'm', 's', 'A', or 0 for literal text
    int run = 0;
    QString literal;
};

// Splits a pattern into its runs once, so that each value only fills them in.
std::vector<PatternPart> compilePattern(const QString& pattern) {
    std::vector<PatternPart> parts;
    const qsizetype n = pattern.size();
    const auto literal = [&parts](const QString& text) {
        if (parts.empty() || parts.back().field != 0) parts.push_back({});
        parts.back().literal += text;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < n && pattern[i + run] == c) ++run;
        switch (c.unicode()) {
            case 'd':
            case 'M':
            case 'y':
            case 'H':
            case 'h':
            case 'm':
            case 's':
                parts.push_back({c.unicode(), static_cast<int>(run), {}});
                break;
            case 'A':
            case 'a':
                parts.push_back({u'A', 1, {}});
                if (i + run < n && (pattern[i + run] == 'P' || pattern[i + run] == 'p')) ++run;
                break;
            case 't':
                break;  // no time zone in a cell's value
            case '\'': {
                const qsizetype end = pattern.indexOf('\'', i + 1);
                literal(pattern.mid(i + 1, end < 0 ? -1 : end - i - 1));
                run = end < 0 ? n - i : end - i + 1;
                break;
            }
            default:
                literal(QString(run, c));
                break;
        }
        i += run;
    }
    return parts;
}

// A compiled pattern and the most characters it renders: its literals, and for each field a
// sign and ten digits (or the two letters of AM and PM).
struct Pattern {
    std::vector<PatternPart> parts;
    qsizetype room = 0;
};

Pattern compiledPattern(const QString& pattern) {
    Pattern compiled{compilePattern(pattern)};
    for (const PatternPart& part : compiled.parts)
        compiled.room += part.field == 0 ? part.literal.size() : 11;
    return compiled;
}

// Writes `v` at `at` with at least `width` digits, zeros in front, answering the end.
char16_t* writeField(int v, int width, char16_t* at) {
    if (v < 0) {
        // Never met in a date; written as the sign and digits after the zeros.
        int len = 0;
        char16_t digits[12];
        unsigned u = 0U - static_cast<unsigned>(v);
        do {
            digits[len++] = static_cast<char16_t>(u'0' + u % 10);
            u /= 10;
        } while (u > 0);
        digits[len++] = u'-';
        for (int k = len; k < width; ++k) *at++ = u'0';
        while (len > 0) *at++ = digits[--len];
        return at;
    }
    const auto u = static_cast<unsigned>(v);
    // The usual fields: a day, month or time of day, and a year of four digits.
    if (u < 100 && width <= 2) {
        if (u < 10 && width < 2) {
            *at = static_cast<char16_t>(u'0' + u);
            return at + 1;
        }
        writeDigits<2>(u, at + 2);
        return at + 2;
    }
    if (u >= 1000 && u < 10000 && width <= 4) {
        writeDigits<4>(u, at + 4);
        return at + 4;
    }
    int len = 1;
    while (len < 10 && u >= kPowers[len]) ++len;
    if (len < width) len = width;
    writeDigits(u, len, at + len);
    return at + len;
}

// Renders a compiled pattern from calendar parts, which may be the fictitious 1900-02-29 that
// QDate can't hold, at `begin`, which has room for the pattern; white space at either end is left
// out. Answers the end. Two-digit years become four-digit years.
char16_t* renderPattern(const Pattern& pattern, const numfmt::DateTimeParts& p, char16_t* begin) {
    char16_t* at = begin;
    const bool pm = p.hour >= 12;
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    for (const PatternPart& part : pattern.parts) {
        const int width = part.run >= 2 ? 2 : 1;
        switch (part.field) {
            case 0:
                // Short literals ("/", ":", " "), copied one by one.
                for (const QChar c : part.literal) *at++ = c.unicode();
                break;
            case 'd':
                at = writeField(p.day, width, at);
                break;
            case 'M':
                at = writeField(p.month, width, at);
                break;
            case 'y':
                at = writeField(p.year, 4, at);
                break;
            case 'H':
                at = writeField(p.hour, width, at);
                break;
            case 'h':
                at = writeField(h12, width, at);
                break;
            case 'm':
                at = writeField(p.minute, 2, at);
                break;
            case 's':
                at = writeField(p.second, 2, at);
                break;
            case 'A':
                *at++ = pm ? u'P' : u'A';
                *at++ = u'M';
                break;
            default:
                break;
        }
    }
    // As QString::trimmed(): white space at the end, then at the start.
    while (at > begin && QChar::isSpace(at[-1])) --at;
    const char16_t* lead = begin;
    while (lead < at && QChar::isSpace(*lead)) ++lead;
    if (lead == begin) return at;
    return std::copy(lead, static_cast<const char16_t*>(at), begin);
}

// The user's conventions for turning values into text, read from the locale once: asking the
// locale for them costs more than formatting a value. Never changed after it is built, so it may
// be read from any thread.
struct Conventions {
    char16_t decimalPoint = u'.';
    Pattern date;
    Pattern time;
};

// Out of line, so that conventions() is cheap to inline.
[[gnu::noinline]] Conventions readConventions() {
    const QLocale locale = userLocale();
    Conventions c;
    const QString point = locale.decimalPoint();
    if (!point.isEmpty()) c.decimalPoint = point.at(0).unicode();
    c.date = compiledPattern(locale.dateFormat(QLocale::ShortFormat));
    c.time = compiledPattern(locale.timeFormat(QLocale::LongFormat));
    return c;
}

const Conventions& conventions() {
    static const Conventions kConventions = readConventions();
    return kConventions;
}

}  // namespace

namespace {

// The digits of C's "%.15G" for a normal nonzero finite number, from its shortest round-trip
// digits: the cheap conversion, where it is provably the same as rounding the exact binary value
// to 15 digits. Answers the digits without trailing zeros (at most 15) and sets `exponent` (of
// the first digit), or 0 when the slow conversion must decide.
int fifteenDigits(double n, char (&digits)[17], int& exponent) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(n), std::chars_format::scientific);
    const char* p = buffer;
    const char* const end = result.ptr;
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    if (p == end || count > 17) return 0;
    const char* q = p + 1;
    const bool negative = *q == '-';
    int e = 0;
    for (++q; q < end; ++q) e = e * 10 + (*q - '0');
    exponent = negative ? -e : e;
    // A double's unit in the last place is below 0.23 of a step of 15 digits, so shortest digits
    // within half a unit of the value are also its nearest 15-digit decimal. With 16 or 17 of
    // them, that half unit is under 12 steps of the 17th digit: the cut after 15 digits rounds
    // the value and its shortest digits the same way unless they lie that close to the midpoint.
    if (count > 15) {
        const int tail = (digits[15] - '0') * 10 + (count > 16 ? digits[16] - '0' : 0);
        if (tail > 38 && tail < 62) return 0;
        count = 15;
        if (tail > 50) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i < 0) {
                digits[0] = '1';
                ++exponent;
            } else {
                ++digits[i];
            }
        }
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    return count;
}

// Room for a 53-bit mantissa times a power of ten up to 10^19.
__extension__ using Wide = unsigned __int128;

// The significant digits of a number as two whole numbers: `high` of `highWidth` digits, then
// `low` of `lowWidth` (none when `lowWidth` is 0), trailing zeros dropped.
struct Significant {
    std::uint32_t high = 0, low = 0;
    int highWidth = 0, lowWidth = 0;

    int count() const { return highWidth + lowWidth; }
    // Writes the digits from `to` on.
    template <typename Char>
    void write(Char* to) const {
        writeDigits(high, highWidth, to + highWidth);
        if (lowWidth > 0) writeDigits(low, lowWidth, to + highWidth + lowWidth);
    }
};

// Drops the trailing zeros of `v`, a nonzero number of `width` digits that has fewer than eight
// of them, answering how many digits are left.
int dropTrailingZeros(std::uint32_t& v, int width) {
    if (v % 10000 == 0) {
        v /= 10000;
        width -= 4;
    }
    if (v % 100 == 0) {
        v /= 100;
        width -= 2;
    }
    if (v % 10 == 0) {
        v /= 10;
        width -= 1;
    }
    return width;
}

// The same digits by exact integer arithmetic for the usual magnitudes, 1e-5 to 1e15, where
// the value scaled to 15 whole digits fits in 128 bits: a double is M * 2^E with E < 0 there,
// so M * 10^s shifted right by -E is the scaled value, its remainder telling exactly how to
// round. Sets `digits` and `exponent` (of the first digit) and answers true; false for other
// magnitudes and for exact ties, which the slower paths decide.
bool scaledFifteenDigits(double a, Significant& digits, int& exponent) {
    if (!(a >= 1e-5 && a < 1e15)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int shift = 1075 - static_cast<int>(bits >> 52);  // a = mantissa / 2^shift, shift > 0
    // The decade from the binary exponent (log10(2) ~ 78913 / 2^18), corrected below if off.
    int e = ((52 - shift) * 78913) >> 18;
    std::uint64_t q = 0;
    Wide scaled = 0;
    for (;;) {
        const int s = 14 - e;
        if (s < 0 || s > 19) return false;
        scaled = static_cast<Wide>(mantissa) * kPowers[s];
        q = static_cast<std::uint64_t>(scaled >> shift);
        if (q >= kPowers[15]) {
            ++e;
        } else if (q < kPowers[14]) {
            --e;
        } else {
            break;
        }
    }
    const Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest == half) return false;
    if (rest > half && ++q == kPowers[15]) {
        q = kPowers[14];
        ++e;
    }
    // Seven digits, then eight, each half fitting 32 bits.
    digits.high = static_cast<std::uint32_t>(q / 100000000);
    digits.low = static_cast<std::uint32_t>(q % 100000000);
    if (digits.low == 0) {
        digits.highWidth = dropTrailingZeros(digits.high, 7);
        digits.lowWidth = 0;
    } else {
        digits.highWidth = 7;
        digits.lowWidth = dropTrailingZeros(digits.low, 8);
    }
    exponent = e;
    return true;
}

// Writes at `at`, as "%.15G" does in fixed notation, the `count` significant digits (no
// trailing zeros) that `write(to)` puts at `to`, the first of decade `exponent` (-4 to 14);
// answers the end. The digits go where they stand in the result: after "0." and its zeros, or
// split by the point moved in after the whole part.
template <class Write>
char16_t* fixedNotation(char16_t* at, int count, int exponent, char16_t point, const Write& write) {
    if (exponent < 0) {
        const int lead = 1 - exponent;
        at[0] = u'0';
        at[1] = point;
        for (int i = 2; i < lead; ++i) at[i] = u'0';
        write(at + lead);
        return at + lead + count;
    }
    write(at);
    if (count <= exponent + 1) {
        for (int i = count; i <= exponent; ++i) at[i] = u'0';
        return at + exponent + 1;
    }
    for (int i = count; i > exponent + 1; --i) at[i] = at[i - 1];
    at[exponent + 1] = point;
    return at + count + 1;
}

// The same in scientific notation ("1.23E+04"), from the digits as characters.
char16_t* scientificNotation(char16_t* at, const char* digits, int count, int exponent,
                             char16_t point) {
    *at++ = static_cast<char16_t>(digits[0]);
    if (count > 1) {
        *at++ = point;
        for (int i = 1; i < count; ++i) *at++ = static_cast<char16_t>(digits[i]);
    }
    *at++ = u'E';
    *at++ = exponent < 0 ? u'-' : u'+';
    const int e = exponent < 0 ? -exponent : exponent;
    if (e >= 100) *at++ = static_cast<char16_t>(u'0' + e / 100);
    *at++ = static_cast<char16_t>(u'0' + e / 10 % 10);
    *at++ = static_cast<char16_t>(u'0' + e % 10);
    return at;
}

bool isFixed(int exponent) { return exponent >= -4 && exponent < 15; }

// The general conversion of a nonzero finite number into `out`, answering its length.
qsizetype numberChars(double n, char16_t (&out)[40]) {
    // As C's "%.15G": 15 significant digits, trailing zeros dropped, scientific beyond them.
    const double a = std::fabs(n);
    char16_t* const at = out + (n < 0 ? 1 : 0);
    out[0] = u'-';  // kept only for a negative number
    if (a < 1e15) {
        // Whole numbers, the most common, need no scaling.
        const auto whole = static_cast<std::uint64_t>(a);
        if (static_cast<double>(whole) == a) {
            int width = 1;
            while (width < 15 && whole >= kPowers[width]) ++width;
            writeDigits(whole, width, at + width);
            return (at - out) + width;
        }
    }
    const char16_t point = conventions().decimalPoint;
    Significant scaled;
    int exponent = 0;
    const bool isScaled = scaledFifteenDigits(a, scaled, exponent);
    if (isScaled && isFixed(exponent)) {
        const auto write = [&scaled](char16_t* to) { scaled.write(to); };
        return fixedNotation(at, scaled.count(), exponent, point, write) - out;
    }
    // Scientific from the scaled digits, or either notation through the shortest digits.
    char digits[17];
    int count = 0;
    if (isScaled) {
        scaled.write(digits);
        count = scaled.count();
    } else if (a >= std::numeric_limits<double>::min()) {
        count = fifteenDigits(n, digits, exponent);
    }
    if (count > 0 && isFixed(exponent)) {
        const auto write = [&](char16_t* to) { std::copy_n(digits, count, to); };
        return fixedNotation(at, count, exponent, point, write) - out;
    }
    if (count > 0) return scientificNotation(at, digits, count, exponent, point) - out;
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 15);
    const auto length = static_cast<qsizetype>(result.ptr - buffer);
    for (qsizetype i = 0; i < length; ++i) {
        const char c = buffer[i];
        out[i] = c == '.' ? point : c == 'e' ? u'E' : static_cast<char16_t>(c);
    }
    return length;
}

}  // namespace

QString numberToText(double n) {
    if (n == 0 || !std::isfinite(n)) return QStringLiteral("0");
    char16_t chars[40];
    const qsizetype length = numberChars(n, chars);
    return QString(reinterpret_cast<const QChar*>(chars), length);
}

namespace {

// Makes `into` `length` characters long, to be overwritten whole: a text held alone keeps its
// room; one shared with another (a row the list keeps) is left to it, not copied first.
void sizeFor(QString& into, qsizetype length) {
    if (into.isDetached()) {
        if (into.size() != length) into.resize(length);
    } else {
        into = QString(length, Qt::Uninitialized);
    }
}

}  // namespace

void numberToText(double n, QString& into) {
    char16_t chars[40];
    chars[0] = u'0';
    const qsizetype length = n == 0 || !std::isfinite(n) ? 1 : numberChars(n, chars);
    sizeFor(into, length);
    std::copy_n(chars, length, reinterpret_cast<char16_t*>(into.data()));
}

namespace {

// A date's text in the user's forms, on the stack unless their patterns are unusually long.
class DateText {
public:
    DateText() : c_(conventions()) {
        const qsizetype room = c_.date.room + 1 + c_.time.room;
        if (room > kLocal) heap_ = std::make_unique<char16_t[]>(static_cast<std::size_t>(room));
    }
    const char16_t* data() const { return heap_ ? heap_.get() : local_; }

    // Renders a date serial, answering the length of its text; -1 when the serial is no date.
    qsizetype render(double serial, bool date1904) {
        const auto parts = numfmt::serialToDateTime(serial, date1904);
        if (!parts) return -1;
        char16_t* const text = heap_ ? heap_.get() : local_;
        char16_t* end = text;
        if (parts->hasDate) end = renderPattern(c_.date, *parts, text);
        if (parts->hasTime || !parts->hasDate) {
            char16_t* const dateEnd = end;
            if (end > text) *end++ = u' ';
            end = renderPattern(c_.time, *parts, end);
            if (end == dateEnd + 1) end = dateEnd;  // no time shown after the date
        }
        return end - text;
    }

private:
    static constexpr qsizetype kLocal = 256;
    const Conventions& c_;
    char16_t local_[kLocal];
    std::unique_ptr<char16_t[]> heap_;
};

}  // namespace

QString dateToText(double serial, bool date1904) {
    DateText text;
    const qsizetype length = text.render(serial, date1904);
    if (length < 0) return numberToText(serial);
    return QString(reinterpret_cast<const QChar*>(text.data()), length);
}

void dateToText(double serial, bool date1904, QString& into) {
    DateText text;
    const qsizetype length = text.render(serial, date1904);
    if (length < 0) return numberToText(serial, into);
    sizeFor(into, length);
    std::copy_n(text.data(), length, reinterpret_cast<char16_t*>(into.data()));
}

}  // namespace cellgrain::host
