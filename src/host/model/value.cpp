#include "host/model/value.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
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

// Text being built without a heap allocation for the short texts of dates and times.
using TextBuffer = QVarLengthArray<char16_t, 64>;

// Renders a compiled pattern from calendar parts, which may be the fictitious 1900-02-29 that
// QDate can't hold, into `out`, white space at either end left out. Two-digit years become
// four-digit years.
void renderPattern(const std::vector<PatternPart>& parts, const numfmt::DateTimeParts& p,
                   TextBuffer& out) {
    const qsizetype from = out.size();
    const auto number = [&out](int v, int width) {
        int len = 0;
        char16_t digits[12];
        unsigned u = static_cast<unsigned>(v < 0 ? -v : v);
        do {
            digits[len++] = static_cast<char16_t>(u'0' + u % 10);
            u /= 10;
        } while (u > 0);
        if (v < 0) digits[len++] = u'-';
        for (int k = len; k < width; ++k) out.append(u'0');
        while (len > 0) out.append(digits[--len]);
    };
    const bool pm = p.hour >= 12;
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    for (const PatternPart& part : parts) {
        const int width = part.run >= 2 ? 2 : 1;
        switch (part.field) {
            case 0:
                out.append(reinterpret_cast<const char16_t*>(part.literal.utf16()),
                           part.literal.size());
                break;
            case 'd':
                number(p.day, width);
                break;
            case 'M':
                number(p.month, width);
                break;
            case 'y':
                number(p.year, 4);
                break;
            case 'H':
                number(p.hour, width);
                break;
            case 'h':
                number(h12, width);
                break;
            case 'm':
                number(p.minute, 2);
                break;
            case 's':
                number(p.second, 2);
                break;
            case 'A':
                out.append(pm ? u'P' : u'A');
                out.append(u'M');
                break;
            default:
                break;
        }
    }
    // As QString::trimmed(): white space at the end, then at the start.
    while (out.size() > from && QChar::isSpace(out.back())) out.removeLast();
    qsizetype lead = from;
    while (lead < out.size() && QChar::isSpace(out[lead])) ++lead;
    out.remove(from, lead - from);
}

// The user's conventions for turning values into text, read from the locale once: asking the
// locale for them costs more than formatting a value. Never changed after it is built, so it may
// be read from any thread.
struct Conventions {
    char16_t decimalPoint = u'.';
    std::vector<PatternPart> date;
    std::vector<PatternPart> time;
};

const Conventions& conventions() {
    static const Conventions kConventions = [] {
        const QLocale locale = userLocale();
        Conventions c;
        const QString point = locale.decimalPoint();
        if (!point.isEmpty()) c.decimalPoint = point.at(0).unicode();
        c.date = compilePattern(locale.dateFormat(QLocale::ShortFormat));
        c.time = compilePattern(locale.timeFormat(QLocale::LongFormat));
        return c;
    }();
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

// The same digits by exact integer arithmetic for the usual magnitudes, 1e-5 to 1e15, where
// the value scaled to 15 whole digits fits in 128 bits: a double is M * 2^E with E < 0 there,
// so M * 10^s shifted right by -E is the scaled value, its remainder telling exactly how to
// round. Answers 0 for other magnitudes and for exact ties, which the slower paths decide.
int scaledFifteenDigits(double n, char (&digits)[17], int& exponent) {
    static constexpr std::uint64_t kPowers[] = {1ULL,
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
    const double a = std::fabs(n);
    if (!(a >= 1e-5 && a < 1e15)) return 0;
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int shift = 1075 - static_cast<int>(bits >> 52);  // a = mantissa / 2^shift, shift > 0
    // The decade from the binary exponent (log10(2) ~ 78913 / 2^18), corrected below if off.
    int e = ((52 - shift) * 78913) >> 18;
    std::uint64_t q = 0;
    Wide scaled = 0;
    for (;;) {
        const int s = 14 - e;
        if (s < 0 || s > 19) return 0;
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
    if (rest == half) return 0;
    if (rest > half && ++q == kPowers[15]) {
        q = kPowers[14];
        ++e;
    }
    // Trailing zeros dropped in halving steps: there are at most 14 of them.
    int count = 15;
    for (int step = 8; step > 0; step /= 2) {
        if (q % kPowers[step] == 0) {
            q /= kPowers[step];
            count -= step;
        }
    }
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int i = count;
    for (; i >= 2; i -= 2) {
        const std::uint64_t pair = q % 100;
        q /= 100;
        digits[i - 2] = kPairs[2 * pair];
        digits[i - 1] = kPairs[2 * pair + 1];
    }
    if (i == 1) digits[0] = static_cast<char>('0' + q);
    exponent = e;
    return count;
}

// The general conversion of a nonzero finite number into `out`, answering its length.
qsizetype numberChars(double n, char16_t (&out)[40]) {
    // As C's "%.15G": 15 significant digits, trailing zeros dropped, scientific beyond them.
    char buffer[40];
    qsizetype length = 0;
    char digits[17];
    int exponent = 0;
    int count = scaledFifteenDigits(n, digits, exponent);
    if (count == 0 && std::fabs(n) >= std::numeric_limits<double>::min())
        count = fifteenDigits(n, digits, exponent);
    if (count == 0) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 15);
        length = static_cast<qsizetype>(result.ptr - buffer);
    } else {
        if (n < 0) buffer[length++] = '-';
        if (exponent < -4 || exponent >= 15) {
            buffer[length++] = digits[0];
            if (count > 1) {
                buffer[length++] = '.';
                for (int i = 1; i < count; ++i) buffer[length++] = digits[i];
            }
            buffer[length++] = 'e';
            buffer[length++] = exponent < 0 ? '-' : '+';
            const int e = exponent < 0 ? -exponent : exponent;
            if (e >= 100) buffer[length++] = static_cast<char>('0' + e / 100);
            buffer[length++] = static_cast<char>('0' + e / 10 % 10);
            buffer[length++] = static_cast<char>('0' + e % 10);
        } else if (exponent < 0) {
            buffer[length++] = '0';
            buffer[length++] = '.';
            for (int i = -1; i > exponent; --i) buffer[length++] = '0';
            for (int i = 0; i < count; ++i) buffer[length++] = digits[i];
        } else {
            for (int i = 0; i <= exponent; ++i) buffer[length++] = i < count ? digits[i] : '0';
            if (count > exponent + 1) {
                buffer[length++] = '.';
                for (int i = exponent + 1; i < count; ++i) buffer[length++] = digits[i];
            }
        }
    }
    const char16_t point = conventions().decimalPoint;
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
        into.resize(length);
    } else {
        into = QString(length, Qt::Uninitialized);
    }
}

}  // namespace

void numberToText(double n, QString& into) {
    char16_t chars[40] = {u'0'};
    const qsizetype length = n == 0 || !std::isfinite(n) ? 1 : numberChars(n, chars);
    sizeFor(into, length);
    std::copy_n(chars, length, reinterpret_cast<char16_t*>(into.data()));
}

namespace {

// The date text into `text`; false when the serial is no date.
bool dateChars(double serial, bool date1904, TextBuffer& text) {
    const auto parts = numfmt::serialToDateTime(serial, date1904);
    if (!parts) return false;
    const Conventions& c = conventions();
    if (parts->hasDate) renderPattern(c.date, *parts, text);
    if (parts->hasTime || !parts->hasDate) {
        const qsizetype dateEnd = text.size();
        if (dateEnd > 0) text.append(u' ');
        renderPattern(c.time, *parts, text);
        if (text.size() == dateEnd + 1) text.removeLast();  // no time shown after the date
    }
    return true;
}

}  // namespace

QString dateToText(double serial, bool date1904) {
    TextBuffer text;
    if (!dateChars(serial, date1904, text)) return numberToText(serial);
    return QString(reinterpret_cast<const QChar*>(text.constData()), text.size());
}

void dateToText(double serial, bool date1904, QString& into) {
    TextBuffer text;
    if (!dateChars(serial, date1904, text)) return numberToText(serial, into);
    sizeFor(into, text.size());
    std::copy_n(text.constData(), text.size(), reinterpret_cast<char16_t*>(into.data()));
}

}  // namespace cellgrain::host
