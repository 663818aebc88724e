#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <stdexcept>

#include "commands/extract/text_fold.h"

namespace cellgrain {

// How a search text is matched against a cell's text, where the window's commands always look
// for it literally, anywhere in the text, with letter case ignored (the plain rule).
struct MatchRule {
    bool matchCase = false;      // letter case matters
    bool word = false;           // only where it stands as a whole word
    bool wholeCell = false;      // only as the whole text
    bool regex = false;          // the search text is a Perl-style regular expression
    bool ignoreAccents = false;  // diacritics folded away on both sides (see foldText)

    bool isPlain() const { return !matchCase && !word && !wholeCell && !regex && !ignoreAccents; }
    // How both sides are folded under a rule other than the plain one: composed, letter case
    // folded for a literal text unless case matters (a regular expression ignores case itself),
    // diacritics dropped when asked.
    FoldRule fold() const { return {.caseBlind = !matchCase && !regex, .accents = ignoreAccents}; }
};

// Whether the character `c` belongs to a word: a letter, a number or "_", as "\w" of a regular
// expression with Unicode properties counts them.
bool isWordCharacter(char32_t c);

// The character just before position `at` of `text` (0 < at <= size) and the one at `at`
// (at < size), a surrogate pair taken as the one character it stands for. Where `at` falls
// between the two halves of a pair, both are that pair's character: a text found there splits a
// character and stands as no word.
char32_t characterBefore(QStringView text, qsizetype at);
char32_t characterAt(QStringView text, qsizetype at);

// Whether the part [from, to) of `text` stands as a whole word: no word character just before it
// or just after it.
inline bool standsAsWord(QStringView text, qsizetype from, qsizetype to) {
    return (from == 0 || !isWordCharacter(characterBefore(text, from))) &&
           (to == text.size() || !isWordCharacter(characterAt(text, to)));
}

// One search text under one rule other than the plain one, tested against many texts. Both the
// search text and each text are folded by the rule (MatchRule::fold): a literal text is then
// compared unit by unit, whole words and the whole cell judged on the folded texts; a regular
// expression is matched by PCRE2 (the engine of QRegularExpression, with the same options:
// UTF-16, Unicode character classes, caseless unless case matters), compiled just-in-time, on the
// composed text, without its diacritics under ignoreAccents. Not for use from two threads at once.
class TextMatch {
public:
    // A regular expression that gave up on a text before it could tell whether it matches: it
    // needed more backtracking or memory than PCRE2 allows. The text is neither held nor free of
    // it, so the walk that asked fails.
    class GaveUp : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    TextMatch(const QString& what, const MatchRule& rule);
    ~TextMatch();
    TextMatch(TextMatch&&) noexcept;
    TextMatch& operator=(TextMatch&&) noexcept;

    // What is wrong with `what` as a regular expression under `rule`, as it will run (held to
    // whole words or the whole text); nothing when it is fine or the rule takes it literally.
    static std::optional<QString> problem(const QString& what, const MatchRule& rule);

    // Whether `text` holds the search text under the rule. Throws GaveUp.
    bool operator()(QStringView text) const { return find(text, nullptr); }
    // The same, writing into `part`, when it holds the search text, the part of `text` where it
    // stands first (for a regular expression, the part the pattern matched), whole characters of
    // `text` for a part that folding changed. Throws GaveUp.
    bool find(QStringView text, QStringView* part) const;

private:
    struct Compiled;

    // Where the folded search text first stands in the folded `mapped` under the rule, or -1.
    qsizetype literalIn(QStringView mapped) const;

    MatchRule rule_;
    QString needle_;  // the literal search text, folded
    std::unique_ptr<Compiled> regex_;
    mutable QString mapped_;  // each text folded in turn, in one room
};

}  // namespace cellgrain
