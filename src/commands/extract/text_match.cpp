#include "commands/extract/text_match.h"

#include "commands/extract/case_blind_search.h"

namespace cellgrain {

namespace {

// `what` as the regular expression the rule asks for: held to whole words or the whole text.
QRegularExpression compiled(const QString& what, const MatchRule& rule) {
    QString pattern = what;
    if (rule.word) pattern = QStringLiteral("(?<!\\w)(?:") + pattern + QStringLiteral(")(?!\\w)");
    if (rule.wholeCell) pattern = QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z");
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!rule.matchCase) options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, options);
}

}  // namespace

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

TextMatch::TextMatch(const QString& what, const MatchRule& rule) : rule_(rule) {
    if (rule.regex) {
        regex_ = compiled(what, rule);
        regex_.optimize();
    } else {
        needle_ = rule.matchCase ? what : what.toLower();
    }
}

std::optional<QString> TextMatch::problem(const QString& what, const MatchRule& rule) {
    if (!rule.regex) return std::nullopt;
    // Checked alone, so that an error's offset counts in the text as given.
    const QRegularExpression regex(what, QRegularExpression::UseUnicodePropertiesOption);
    if (regex.isValid()) return std::nullopt;
    return QStringLiteral("bad regular expression \"%1\": %2 at offset %3")
        .arg(what, regex.errorString())
        .arg(regex.patternErrorOffset());
}

bool TextMatch::operator()(QStringView text) const {
    if (rule_.regex) return regex_.match(text).hasMatch();
    if (rule_.matchCase) return literalIn(text);
    if (!mapAscii(text, CaseMapping::Lower, mapped_)) mapped_ = text.toString().toLower();
    return literalIn(mapped_);
}

bool TextMatch::literalIn(QStringView mapped) const {
    // An empty text stands anywhere, but not as a word, and as the whole of an empty text only.
    if (needle_.isEmpty()) return !rule_.word && (!rule_.wholeCell || mapped.isEmpty());
    if (rule_.wholeCell) return mapped == needle_;
    if (!rule_.word) return mapped.contains(needle_);
    // Every place it stands, until one stands as a word: "cat" in "cats, cat".
    const qsizetype m = needle_.size();
    for (qsizetype at = mapped.indexOf(needle_); at >= 0; at = mapped.indexOf(needle_, at + 1)) {
        if (standsAsWord(mapped, at, at + m)) return true;
    }
    return false;
}

}  // namespace cellgrain
