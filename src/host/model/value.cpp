#include "host/model/value.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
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

// The general conversion of a nonzero finite number into `out`, answering its length.
qsizetype numberChars(double n, char16_t (&out)[40]) {
    // As C's "%.15G": 15 significant digits, trailing zeros dropped, scientific beyond them.
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 15);
    const auto length = static_cast<qsizetype>(result.ptr - buffer);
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

void numberToText(double n, QString& into) {
    char16_t chars[40] = {u'0'};
    const qsizetype length = n == 0 || !std::isfinite(n) ? 1 : numberChars(n, chars);
    into.resize(length);  // keeps the room of a text held alone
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
    into.resize(text.size());  // keeps the room of a text held alone
    std::copy_n(text.constData(), text.size(), reinterpret_cast<char16_t*>(into.data()));
}

}  // namespace cellgrain::host
