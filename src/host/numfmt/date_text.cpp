#include "host/numfmt/date_text.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "host/numfmt/number_text.h"
#include "host/numfmt/serial_date.h"
#include "host/numfmt/text_writing.h"
#include "host/numfmt/user_conventions.h"

namespace cellgrain::host::numfmt {

using detail::Conventions;
using detail::conventions;
using detail::kPowers;
using detail::Pattern;
using detail::PatternPart;
using detail::sizeFor;
using detail::writeDigits;

namespace {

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
char16_t* renderPattern(const Pattern& pattern, const DateTimeParts& p, char16_t* begin) {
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
        const auto parts = serialToDateTime(serial, date1904);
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

}  // namespace cellgrain::host::numfmt
