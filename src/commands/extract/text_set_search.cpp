#include "commands/extract/text_set_search.h"

#include <algorithm>
#include <deque>

#include "commands/extract/case_blind_search.h"

namespace cellgrain {

TextSetSearch::TextSetSearch(const QStringList& texts, const MatchRule& rule) : rule_(rule) {
    takenIn_.assign(static_cast<std::size_t>(texts.size()), 0);
    if (rule.regex) {
        regexes_.reserve(static_cast<std::size_t>(texts.size()));
        for (const QString& text : texts) regexes_.emplace_back(text, rule);
        return;
    }
    std::vector<QString> matched;
    matched.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts) matched.push_back(rule.matchCase ? text : text.toLower());
    build(matched);
}

void TextSetSearch::build(const std::vector<QString>& texts) {
    // The trie, with each node's children in a list of its own while it grows.
    std::vector<std::vector<Edge>> children(1);
    std::vector<std::vector<std::uint32_t>> endingAt(1);
    for (std::uint32_t index = 0; index < texts.size(); ++index) {
        const QString& text = texts[index];
        lengths_.push_back(text.size());
        if (text.isEmpty()) {
            emptyTexts_.push_back(index);
            continue;
        }
        std::uint32_t node = 0;
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            auto& edges = children[node];
            const auto at = std::find_if(edges.begin(), edges.end(),
                                         [c](const Edge& e) { return e.character == c; });
            if (at != edges.end()) {
                node = at->to;
                continue;
            }
            const auto next = static_cast<std::uint32_t>(children.size());
            edges.push_back({c, next});
            children.emplace_back();
            endingAt.emplace_back();
            node = next;
        }
        endingAt[node].push_back(index);
    }
    // Flattened: each node's edges sorted, its outputs in one list.
    nodes_.resize(children.size());
    for (std::size_t n = 0; n < children.size(); ++n) {
        auto& edges = children[n];
        std::sort(edges.begin(), edges.end(),
                  [](const Edge& a, const Edge& b) { return a.character < b.character; });
        nodes_[n].edgesFrom = static_cast<std::uint32_t>(edges_.size());
        nodes_[n].edgeCount = static_cast<std::uint32_t>(edges.size());
        edges_.insert(edges_.end(), edges.begin(), edges.end());
        nodes_[n].outputsFrom = static_cast<std::uint32_t>(outputs_.size());
        nodes_[n].outputCount = static_cast<std::uint32_t>(endingAt[n].size());
        outputs_.insert(outputs_.end(), endingAt[n].begin(), endingAt[n].end());
    }
    rootEdges_.assign(0x10000, 0);
    for (const Edge& e : children[0]) rootEdges_[e.character] = e.to;
    // Failure links breadth first: a node's failure is found from its parent's.
    std::deque<std::uint32_t> queue;
    for (const Edge& e : children[0]) queue.push_back(e.to);
    while (!queue.empty()) {
        const std::uint32_t parent = queue.front();
        queue.pop_front();
        const Node& p = nodes_[parent];
        for (std::uint32_t k = 0; k < p.edgeCount; ++k) {
            const Edge& e = edges_[p.edgesFrom + k];
            Node& child = nodes_[e.to];
            // The root's children fail to the root; the others to where their parent's failure
            // goes on with the same character.
            child.failure = parent == 0 ? 0 : step(p.failure, e.character);
            const Node& failure = nodes_[child.failure];
            child.nextOutput = failure.outputCount > 0 ? child.failure : failure.nextOutput;
            queue.push_back(e.to);
        }
    }
}

std::uint32_t TextSetSearch::step(std::uint32_t node, char16_t c) const {
    for (;;) {
        if (node == 0) return rootEdges_[c];
        const Node& n = nodes_[node];
        const Edge* first = edges_.data() + n.edgesFrom;
        const Edge* last = first + n.edgeCount;
        const Edge* at =
            n.edgeCount <= 8
                ? std::find_if(first, last, [c](const Edge& e) { return e.character == c; })
                : std::lower_bound(first, last, c,
                                   [](const Edge& e, char16_t ch) { return e.character < ch; });
        if (at != last && at->character == c) return at->to;
        node = n.failure;
    }
}

void TextSetSearch::take(std::uint32_t index, qsizetype end, QStringView text,
                         std::vector<std::uint32_t>& found) const {
    if (takenIn_[index] == pass_) return;
    const qsizetype from = end - lengths_[index];
    if (rule_.wholeCell && (from != 0 || end != text.size())) return;
    if (rule_.word && !standsAsWord(text, from, end)) return;
    takenIn_[index] = pass_;
    found.push_back(index);
}

void TextSetSearch::find(QStringView text, std::vector<std::uint32_t>& found) const {
    found.clear();
    if (!regexes_.empty()) {
        for (std::uint32_t i = 0; i < regexes_.size(); ++i) {
            if (regexes_[i](text)) found.push_back(i);
        }
        return;
    }
    if (++pass_ == 0) {  // the passes wrapped round: no text is taken in the new one yet
        std::fill(takenIn_.begin(), takenIn_.end(), 0);
        pass_ = 1;
    }
    if (!rule_.matchCase) {
        if (!mapAscii(text, CaseMapping::Lower, mapped_)) mapped_ = text.toString().toLower();
        text = mapped_;
    }
    // An empty text stands anywhere, but not as a word, and as the whole of an empty text only.
    if (!rule_.word && (!rule_.wholeCell || text.isEmpty())) {
        for (const std::uint32_t index : emptyTexts_) {
            takenIn_[index] = pass_;
            found.push_back(index);
        }
    }
    if (nodes_.size() > 1) {
        const char16_t* chars = text.utf16();
        std::uint32_t node = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            node = step(node, chars[i]);
            for (std::uint32_t at = nodes_[node].outputCount > 0 ? node : nodes_[node].nextOutput;
                 at != kNone; at = nodes_[at].nextOutput) {
                const Node& n = nodes_[at];
                for (std::uint32_t k = 0; k < n.outputCount; ++k) {
                    take(outputs_[n.outputsFrom + k], i + 1, text, found);
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
}

}  // namespace cellgrain
