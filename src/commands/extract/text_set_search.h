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
// over the texts as matched: lowered by QString::toLower unless case matters), so a set of ten
// thousand costs about what a set of one does. Regular expressions are tried one by one.
class TextSetSearch {
public:
    TextSetSearch(const QStringList& texts, const MatchRule& rule);

    // Writes into `found` the places in the set of the texts that `text` holds under the rule,
    // in increasing order, each once.
    void find(QStringView text, std::vector<std::uint32_t>& found) const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Node {
        std::uint32_t edgesFrom = 0, edgeCount = 0;  // its edges in edges_, sorted by character
        std::uint32_t failure = 0;  // the node of its longest proper suffix in the automaton
        std::uint32_t outputsFrom = 0, outputCount = 0;  // the texts ending here, in outputs_
        std::uint32_t nextOutput = kNone;  // the nearest suffix node where a text ends
    };
    struct Edge {
        char16_t character;
        std::uint32_t to;
    };

    void build(const std::vector<QString>& texts);
    std::uint32_t step(std::uint32_t node, char16_t c) const;
    // Takes the set's text `index`, found ending at `end` of `text`, when it stands as the rule
    // asks.
    void take(std::uint32_t index, qsizetype end, QStringView text,
              std::vector<std::uint32_t>& found) const;

    MatchRule rule_;
    std::vector<TextMatch> regexes_;  // for a rule of regular expressions, one a text
    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    std::vector<std::uint32_t> rootEdges_;  // the root's edge of each character, as a table
    std::vector<std::uint32_t> outputs_;
    std::vector<qsizetype> lengths_;         // each text's length as matched
    std::vector<std::uint32_t> emptyTexts_;  // held by every text under the plain rules
    // The pass that last took each text, so that a text found twice in one is taken once.
    mutable std::vector<std::uint32_t> takenIn_;
    mutable std::uint32_t pass_ = 0;
    mutable QString mapped_;
};

}  // namespace cellgrain
