#pragma once
// The user's conventions for the general conversion of numbers and dates to text: the decimal
// point, and the short date and long time patterns, compiled. Internal header of the number and
// date texts.

#include <QString>
#include <vector>

namespace cellgrain::host::numfmt::detail {

// One run of a Qt date or time pattern ("M/d/yy", "h:mm:ss AP"): a field and how many letters
// name it, or literal text.
struct PatternPart {
    char16_t field = 0;  // 'd', 'M', 'y', 'H', 'h', 'm', 's', 'A', or 0 for literal text
    int run = 0;
    QString literal;
};

// A compiled pattern and the most characters it renders: its literals, and for each field a
// sign and ten digits (or the two letters of AM and PM).
struct Pattern {
    std::vector<PatternPart> parts;
    qsizetype room = 0;
};

// The user's conventions for turning values into text, read from the locale once: asking the
// locale for them costs more than formatting a value. Never changed after it is built, so it may
// be read from any thread.
struct Conventions {
    char16_t decimalPoint = u'.';
    Pattern date;
    Pattern time;
};

// Reads the conventions from the user's locale; the POSIX "C" locale reads as US English. Out of
// line, so that conventions() stays cheap to inline.
[[gnu::noinline]] Conventions readConventions();

inline const Conventions& conventions() {
    static const Conventions kConventions = readConventions();
    return kConventions;
}

}  // namespace cellgrain::host::numfmt::detail
