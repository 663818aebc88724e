#include "commands/search_scope.h"

namespace cellgrain {

namespace {

// `c` as a character of a regular expression that stands for itself: ASCII other than letters and
// digits behind a backslash; anything else (surrogates included) as it is.
void appendLiteral(QString& pattern, QChar c) {
    if (c.unicode() == 0) {
        pattern += QLatin1String("\\x{0}");
        return;
    }
    if (c.unicode() < 0x80 && !c.isLetterOrNumber()) pattern += u'\\';
    pattern += c;
}

}  // namespace

QRegularExpression sheetPattern(const QString& glob) {
    // Converted by hand: QRegularExpression::fromWildcard takes a path, whose "*" stops at "/".
    QString pattern = QStringLiteral("\\A(?:");
    const qsizetype n = glob.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = glob[i];
        if (c == u'*') {
            pattern += QLatin1String(".*");
        } else if (c == u'?') {
            pattern += u'.';
        } else if (c == u'[') {
            // A set up to its "]", "!" first for the characters not in it, a "]" first (after
            // any "!") for itself; without its "]", a "[" stands for itself.
            qsizetype from = i + 1;
            const bool negated = from < n && glob[from] == u'!';
            if (negated) ++from;
            qsizetype end = from < n && glob[from] == u']' ? from + 1 : from;
            while (end < n && glob[end] != u']') ++end;
            if (end >= n) {
                appendLiteral(pattern, c);
                continue;
            }
            pattern += negated ? QLatin1String("[^") : QLatin1String("[");
            for (qsizetype k = from; k < end; ++k) {
                const QChar member = glob[k];
                if (member == u'\\' || member == u'[' || member == u']' || member == u'^') {
                    pattern += u'\\';
                }
                pattern += member;
            }
            pattern += u']';
            i = end;
        } else {
            appendLiteral(pattern, c);
        }
    }
    pattern += QLatin1String(")\\z");
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

}  // namespace cellgrain
