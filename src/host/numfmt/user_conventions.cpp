#include "host/numfmt/user_conventions.h"

#include <QLocale>

namespace cellgrain::host::numfmt::detail {

namespace {

QLocale userLocale() {
    // The POSIX "C" locale has no real date conventions; US English is the classic host's own
    // default and what most files were written under.
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : system;
}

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

Pattern compiledPattern(const QString& pattern) {
    Pattern compiled{compilePattern(pattern)};
    for (const PatternPart& part : compiled.parts)
        compiled.room += part.field == 0 ? part.literal.size() : 11;
    return compiled;
}

}  // namespace

Conventions readConventions() {
    const QLocale locale = userLocale();
    Conventions c;
    const QString point = locale.decimalPoint();
    if (!point.isEmpty()) c.decimalPoint = point.at(0).unicode();
    c.date = compiledPattern(locale.dateFormat(QLocale::ShortFormat));
    c.time = compiledPattern(locale.timeFormat(QLocale::LongFormat));
    return c;
}

}  // namespace cellgrain::host::numfmt::detail
