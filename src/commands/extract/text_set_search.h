#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "commands/extract/text_match.h"

namespace cellgrain {

// A set of search texts looked for in many texts: which of them each text holds. Literal texts
// are found in one pass over the text, however many the set holds (an Aho-Corasick automaton
// over the texts as matched: lowered by QString::toLower under the plain rule, folded by any
// other, see MatchRule::fold), so a set of ten
// thousand costs about what a set of one does. A pass costs one step a character plus one for
// each text of the set it finds, also when the texts end in one another ("a", "aa", "aaa"...):
// each is taken the first time it is found and what it ends in is known to be taken then too.
// The automaton is held in a few flat arrays, about 14 bytes a character of the texts (18 for
// whole words), less where texts share their starts. Regular expressions are tried one by one.
class TextSetSearch {
public:
    TextSetSearch(const QStringList& texts, const MatchRule& rule);

    // Writes into `found` the places in the set of the texts that `text` holds under the rule,
    // in increasing order, each once. Throws TextMatch::GaveUp.
    void find(QStringView text, std::vector<std::uint32_t>& found) const;

    // Of the texts `found` (not empty) in one text, the one a result reports: the longest, the
    // earliest in the set among those as long. The longest is the most particular: where "ann"
    // and "anna" are both found in "Joanna", "anna" tells more, and it holds the other.
    std::uint32_t reported(const std::vector<std::uint32_t>& found) const;
    // What a result reports of the set's text `index` found in `text`: the text as the set gives
    // it; for a regular expression, the part of `text` it matched. Throws TextMatch::GaveUp.
    QString matched(QStringView text, std::uint32_t index) const;

    // The bytes the search holds, to keep it in proportion to the texts.
    std::size_t footprint() const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void build(const QStringList& texts);
    // `text` as the automaton reads it: under the plain rule lowered as the window lowers it,
    // under any other folded by the rule.
    QStringView asMatched(QStringView text, QString& room) const;
    // The node the automaton goes to from `node` on `c`.
    std::uint32_t step(std::uint32_t node, char16_t c) const;
    // The child of `node` on `c`, or kNone.
    std::uint32_t child(std::uint32_t node, char16_t c) const;
    // Takes the texts of output `output`, and of every output after it on the chain `next`, up to
    // the first one taken already in this pass.
    void takeChain(std::uint32_t output, const std::vector<std::uint32_t>& next,
                   std::vector<std::uint32_t>& found) const;
    void takeOutput(std::uint32_t output, std::vector<std::uint32_t>& found) const;
    void findAutomaton(QStringView text, std::vector<std::uint32_t>& found) const;
    void findWhole(QStringView text, std::vector<std::uint32_t>& found) const;

    MatchRule rule_;
    QStringList texts_;               // as given
    std::vector<TextMatch> regexes_;  // for a rule of regular expressions, one a text

    // The trie of the texts in breadth-first order, node 0 its root: a node's children are the
    // nodes firstChild_[n] to firstChild_[n + 1] - 1, in increasing order of their label_, the
    // character that leads to each.
    std::vector<char16_t> label_;
    std::vector<std::uint32_t> firstChild_;  // one more than there are nodes
    std::vector<std::uint32_t> rootChild_;   // the root's child for each character, or 0
    std::vector<std::uint32_t> failure_;     // the node of the longest proper suffix in the trie
    // The outputs are the nodes where texts end, numbered in node order. For each node the
    // nearest output among itself and its suffixes (kNone: none).
    std::vector<std::uint32_t> output_;
    // Whole words only: for each node the nearest output among its proper suffixes that are
    // parted from the rest of the node's text (no word character just before it there).
    std::vector<std::uint32_t> wordOutput_;
    std::vector<std::uint32_t> outputNode_;       // each output's node
    std::vector<std::uint32_t> outputLength_;     // the length of its texts as matched
    std::vector<std::uint32_t> nextOutput_;       // the nearest output among its proper suffixes
    std::vector<std::uint32_t> nextWordOutput_;   // wordOutput_ of its node
    std::vector<std::uint32_t> outputTextsFrom_;  // its texts in outputTexts_, one more
    std::vector<std::uint32_t> outputTexts_;
    std::vector<std::uint32_t> emptyTexts_;  // held by every text under the plain rules
    // Whole words only: texts starting with a lone low surrogate, whose start can't be told
    // apart from the node's own text; each is looked for alone.
    std::vector<std::pair<std::uint32_t, TextMatch>> lonelyTexts_;

    // The pass that last took each output, so that an output found twice in one is taken once.
    mutable std::vector<std::uint32_t> takenIn_;
    mutable std::uint32_t pass_ = 0;
    mutable QString mapped_;
};

}  // namespace cellgrain
