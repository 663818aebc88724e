#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <stdexcept>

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

// One search text under one rule, tested against many texts. A literal text is compared with
// each text both lowered by QString::toLower (unless case matters), as the window's commands
// compare; a regular expression is matched by PCRE2 (the engine of QRegularExpression, with the
// same options: UTF-16, Unicode character classes, caseless unless case matters), compiled
// just-in-time. Not for use from two threads at once.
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
    bool operator()(QStringView text) const;

private:
    struct Compiled;

    bool literalIn(QStringView mapped) const;

    MatchRule rule_;
    QString needle_;  // the literal search text, lowered unless case matters
    std::unique_ptr<Compiled> regex_;
    mutable QString mapped_;  // each text lowered in turn, in one room
};

}  // namespace cellgrain
