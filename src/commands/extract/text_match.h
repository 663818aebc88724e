#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <optional>

namespace cellgrain {

// How a search text is matched against a cell's text, where the window's commands always look
// for it literally, anywhere in the text, with letter case ignored (the plain rule).
struct MatchRule {
    bool matchCase = false;  // letter case matters
    bool word = false;       // only where it stands as a whole word
    bool wholeCell = false;  // only as the whole text
    bool regex = false;      // the search text is a Perl-style regular expression

    bool isPlain() const { return !matchCase && !word && !wholeCell && !regex; }
};

// Whether `c` belongs to a word: a letter, a number or "_", as "\w" of a regular expression
// with Unicode properties counts them.
bool isWordCharacter(QChar c);

// Whether the part [from, to) of `text` stands as a whole word: no word character just before it
// or just after it.
inline bool standsAsWord(QStringView text, qsizetype from, qsizetype to) {
    return (from == 0 || !isWordCharacter(text[from - 1])) &&
           (to == text.size() || !isWordCharacter(text[to]));
}

// One search text under one rule, tested against many texts. A literal text is compared with
// each text both lowered by QString::toLower (unless case matters), as the window's commands
// compare; a regular expression is matched by QRegularExpression, caseless unless case matters,
// with Unicode character classes.
class TextMatch {
public:
    TextMatch(const QString& what, const MatchRule& rule);

    // What is wrong with `what` as a regular expression under `rule`; nothing when it is fine
    // or the rule takes it literally.
    static std::optional<QString> problem(const QString& what, const MatchRule& rule);

    bool operator()(QStringView text) const;

private:
    bool literalIn(QStringView mapped) const;

    MatchRule rule_;
    QString needle_;  // the literal search text, lowered unless case matters
    QRegularExpression regex_;
    mutable QString mapped_;  // each text lowered in turn, in one room
};

}  // namespace cellgrain
