#include "commands/extract/text_set_search.h"

#include <algorithm>
#include <string_view>

#include "commands/extract/case_blind_search.h"

namespace cellgrain {

namespace {

// Shrinks a vector reserved for the most it could hold, when it holds much less.
template <typename T>
void fit(std::vector<T>& v) {
    if (v.capacity() > 2 * v.size() + 16) v.shrink_to_fit();
}

template <typename T>
std::size_t bytesOf(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

}  // namespace

TextSetSearch::TextSetSearch(const QStringList& texts, const MatchRule& rule)
    : rule_(rule), texts_(texts) {
    if (rule.regex) {
        regexes_.reserve(static_cast<std::size_t>(texts.size()));
        for (const QString& text : texts) regexes_.emplace_back(text, rule);
        return;
    }
    build(texts);
}

QStringView TextSetSearch::asMatched(QStringView text, QString& room) const {
    if (!rule_.isPlain()) return foldView(text, rule_.fold(), room);
    // The window's rule: lowered as QString::toLower lowers the whole text.
    if (!mapAscii(text, CaseMapping::Lower, room)) room = text.toString().toLower();
    return room;
}

std::uint32_t TextSetSearch::reported(const std::vector<std::uint32_t>& found) const {
    std::uint32_t best = found.front();
    for (const std::uint32_t index : found) {
        if (texts_[index].size() > texts_[best].size()) best = index;
    }
    return best;
}

QString TextSetSearch::matched(QStringView text, std::uint32_t index) const {
    if (regexes_.empty()) return texts_[index];
    QStringView part;
    regexes_[index].find(text, &part);
    return part.toString();
}

void TextSetSearch::build(const QStringList& texts) {
    // The texts as matched, one after another, and those the automaton holds.
    std::vector<char16_t> chars;
    std::vector<std::size_t> starts;
    std::vector<std::uint32_t> order;
    {
        std::size_t total = 0;
        for (const QString& text : texts) total += static_cast<std::size_t>(text.size());
        chars.reserve(total);
        starts.reserve(static_cast<std::size_t>(texts.size()) + 1);
        QString room;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            const QStringView text = asMatched(texts[i], room);
            starts.push_back(chars.size());
            chars.insert(chars.end(), text.utf16(), text.utf16() + text.size());
            if (text.isEmpty()) {
                emptyTexts_.push_back(index);
            } else if (rule_.word && !rule_.wholeCell && text.front().isLowSurrogate()) {
                lonelyTexts_.emplace_back(index, TextMatch(texts[i], rule_));
            } else {
                order.push_back(index);
            }
        }
        starts.push_back(chars.size());
    }
    const auto textOf = [&](std::uint32_t index) {
        return std::u16string_view(chars.data() + starts[index], starts[index + 1] - starts[index]);
    };
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return textOf(a) < textOf(b); });
    // Laid out again in their order, so that each level of the trie reads them in turn.
    {
        std::vector<char16_t> inOrder;
        std::vector<std::size_t> startsInOrder;
        inOrder.reserve(chars.size());
        startsInOrder.reserve(order.size() + 1);
        for (const std::uint32_t index : order) {
            startsInOrder.push_back(inOrder.size());
            const std::u16string_view text = textOf(index);
            inOrder.insert(inOrder.end(), text.begin(), text.end());
        }
        startsInOrder.push_back(inOrder.size());
        chars = std::move(inOrder);
        starts = std::move(startsInOrder);
    }
    // The k-th text in order.
    const auto sortedText = [&](std::uint32_t k) {
        return std::u16string_view(chars.data() + starts[k], starts[k + 1] - starts[k]);
    };

    // The trie, level by level: the texts of a node, those that start with its text, stand
    // together in `order`; those as long as it end there, the others part by their next
    // character into the node's children, in the order of that character.
    std::size_t most = 1 + chars.size();
    label_.reserve(most);
    output_.reserve(most);
    firstChild_.reserve(most + 1);
    // For the whole-word links: one text that starts with each node's text, and the first node
    // of each level (its length is the level's).
    const bool words = rule_.word && !rule_.wholeCell;
    std::vector<std::uint32_t> nodeText, levelStarts;
    if (words) {
        nodeText.reserve(most);
        nodeText.push_back(0);
    }
    label_.push_back(0);
    output_.push_back(kNone);
    struct Range {
        std::uint32_t from, to;
    };
    std::vector<Range> level{{0, static_cast<std::uint32_t>(order.size())}}, next;
    std::uint32_t levelFirst = 0;
    for (std::size_t depth = 0; !level.empty(); ++depth) {
        levelStarts.push_back(levelFirst);
        next.clear();
        for (std::size_t k = 0; k < level.size(); ++k) {
            const auto node = static_cast<std::uint32_t>(levelFirst + k);
            firstChild_.push_back(static_cast<std::uint32_t>(label_.size()));
            std::uint32_t i = level[k].from;
            const std::uint32_t to = level[k].to;
            if (i < to && sortedText(i).size() == depth) {
                output_[node] = static_cast<std::uint32_t>(outputNode_.size());
                outputNode_.push_back(node);
                outputLength_.push_back(static_cast<std::uint32_t>(depth));
                outputTextsFrom_.push_back(static_cast<std::uint32_t>(outputTexts_.size()));
                while (i < to && sortedText(i).size() == depth) outputTexts_.push_back(order[i++]);
            }
            while (i < to) {
                const char16_t c = sortedText(i)[depth];
                std::uint32_t j = i + 1;
                while (j < to && sortedText(j)[depth] == c) ++j;
                label_.push_back(c);
                output_.push_back(kNone);
                if (words) nodeText.push_back(i);
                next.push_back({i, j});
                i = j;
            }
        }
        levelFirst += static_cast<std::uint32_t>(level.size());
        std::swap(level, next);
    }
    firstChild_.push_back(static_cast<std::uint32_t>(label_.size()));
    outputTextsFrom_.push_back(static_cast<std::uint32_t>(outputTexts_.size()));
    fit(label_);
    fit(output_);
    fit(firstChild_);
    const std::size_t nodes = label_.size();

    // Only the whole-word links read the texts again.
    if (!words) {
        std::vector<char16_t>().swap(chars);
        std::vector<std::size_t>().swap(starts);
    }
    std::vector<std::uint32_t>().swap(order);

    rootChild_.assign(0x10000, 0);
    for (std::uint32_t c = firstChild_[0]; c < firstChild_[1]; ++c) rootChild_[label_[c]] = c;

    // The links, breadth first: a node's failure is found from its parent's, and every link of
    // a node leads to a shorter one, whose links are known by then.
    const auto depthOf = [&levelStarts](std::uint32_t node) {
        return static_cast<std::size_t>(
            std::upper_bound(levelStarts.begin(), levelStarts.end(), node) - levelStarts.begin() -
            1);
    };
    failure_.assign(nodes, 0);
    nextOutput_.assign(outputNode_.size(), kNone);
    if (words) {
        wordOutput_.assign(nodes, kNone);
        nextWordOutput_.assign(outputNode_.size(), kNone);
    }
    // The whole cell is looked up in the trie alone.
    for (std::uint32_t parent = 0; parent < (rule_.wholeCell ? 0 : nodes); ++parent) {
        for (std::uint32_t node = firstChild_[parent]; node < firstChild_[parent + 1]; ++node) {
            const std::uint32_t failure = parent == 0 ? 0 : step(failure_[parent], label_[node]);
            failure_[node] = failure;
            const std::uint32_t own = output_[node];
            if (own != kNone) {
                nextOutput_[own] = output_[failure];
            } else {
                output_[node] = output_[failure];
            }
            if (!words || failure == 0) continue;
            // The failure's text stands at the end of this node's text: it is parted from the
            // rest when the character before it there is no word character. Texts that start
            // with a lone low surrogate are kept out, so that character is always in the node's
            // own text.
            const std::size_t length = depthOf(node), failureLength = depthOf(failure);
            const std::u16string_view text = sortedText(nodeText[node]).substr(0, length);
            const auto start = static_cast<qsizetype>(length - failureLength);
            const QStringView view(text.data(), static_cast<qsizetype>(text.size()));
            const bool parted = !isWordCharacter(characterBefore(view, start));
            const std::uint32_t failureOwn =
                output_[failure] != kNone && outputNode_[output_[failure]] == failure
                    ? output_[failure]
                    : kNone;
            wordOutput_[node] = parted && failureOwn != kNone ? failureOwn : wordOutput_[failure];
            if (own != kNone) nextWordOutput_[own] = wordOutput_[node];
        }
    }
    takenIn_.assign(outputNode_.size(), 0);
}

std::uint32_t TextSetSearch::child(std::uint32_t node, char16_t c) const {
    if (node == 0) {
        const std::uint32_t to = rootChild_[c];
        return to == 0 ? kNone : to;
    }
    const char16_t* const first = label_.data() + firstChild_[node];
    const char16_t* const last = label_.data() + firstChild_[node + 1];
    const char16_t* at =
        last - first <= 8 ? std::find(first, last, c) : std::lower_bound(first, last, c);
    if (at == last || *at != c) return kNone;
    return static_cast<std::uint32_t>(at - label_.data());
}

std::uint32_t TextSetSearch::step(std::uint32_t node, char16_t c) const {
    for (;;) {
        if (node == 0) return rootChild_[c];
        const std::uint32_t to = child(node, c);
        if (to != kNone) return to;
        node = failure_[node];
    }
}

void TextSetSearch::takeOutput(std::uint32_t output, std::vector<std::uint32_t>& found) const {
    takenIn_[output] = pass_;
    found.insert(found.end(), outputTexts_.begin() + outputTextsFrom_[output],
                 outputTexts_.begin() + outputTextsFrom_[output + 1]);
}

void TextSetSearch::takeChain(std::uint32_t output, const std::vector<std::uint32_t>& next,
                              std::vector<std::uint32_t>& found) const {
    // An output taken already had the rest of its chain taken with it.
    for (; output != kNone && takenIn_[output] != pass_; output = next[output]) {
        takeOutput(output, found);
    }
}

void TextSetSearch::findWhole(QStringView text, std::vector<std::uint32_t>& found) const {
    std::uint32_t node = 0;
    for (const QChar c : text) {
        node = child(node, c.unicode());
        if (node == kNone) return;
    }
    const std::uint32_t output = output_[node];
    if (output != kNone && outputNode_[output] == node) takeOutput(output, found);
}

void TextSetSearch::findAutomaton(QStringView text, std::vector<std::uint32_t>& found) const {
    const char16_t* const chars = text.utf16();
    const qsizetype n = text.size();
    std::uint32_t node = 0;
    if (!rule_.word) {
        const std::uint32_t* const rootChild = rootChild_.data();
        for (qsizetype i = 0; i < n; ++i) {
            if (node == 0) {
                // At the root, the characters that begin no text of the set are passed over
                // one table look each, as most of a text's characters are.
                while (i < n && rootChild[chars[i]] == 0) ++i;
                if (i == n) return;
                node = rootChild[chars[i]];
            } else {
                node = step(node, chars[i]);
            }
            if (output_[node] != kNone) takeChain(output_[node], nextOutput_, found);
        }
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        node = step(node, chars[i]);
        // Only where no word character follows; then the node's own text by what stands before
        // it in `text`, and those it ends in that are parted from the rest of it.
        const qsizetype end = i + 1;
        if (end < n && isWordCharacter(characterAt(text, end))) continue;
        const std::uint32_t own = output_[node];
        if (own != kNone && outputNode_[own] == node && takenIn_[own] != pass_) {
            const qsizetype from = end - outputLength_[own];
            if (from == 0 || !isWordCharacter(characterBefore(text, from))) {
                takeOutput(own, found);
            }
        }
        takeChain(wordOutput_[node], nextWordOutput_, found);
    }
}

void TextSetSearch::find(QStringView text, std::vector<std::uint32_t>& found) const {
    found.clear();
    if (!regexes_.empty()) {
        for (std::uint32_t i = 0; i < regexes_.size(); ++i) {
            if (regexes_[i](text)) found.push_back(i);
        }
        return;
    }
    if (++pass_ == 0) {  // the passes wrapped round: no output is taken in the new one yet
        std::fill(takenIn_.begin(), takenIn_.end(), 0);
        pass_ = 1;
    }
    const QStringView given = text;
    text = asMatched(given, mapped_);
    // An empty text stands anywhere, but not as a word, and as the whole of an empty text only.
    if (!rule_.word && (!rule_.wholeCell || text.isEmpty())) {
        found.insert(found.end(), emptyTexts_.begin(), emptyTexts_.end());
    }
    if (label_.size() > 1) {
        if (rule_.wholeCell) {
            findWhole(text, found);
        } else {
            findAutomaton(text, found);
        }
    }
    for (const auto& [index, match] : lonelyTexts_) {
        if (match(given)) found.push_back(index);
    }
    std::sort(found.begin(), found.end());
}

std::size_t TextSetSearch::footprint() const {
    std::size_t bytes = bytesOf(label_) + bytesOf(firstChild_) + bytesOf(rootChild_) +
                        bytesOf(failure_) + bytesOf(output_) + bytesOf(wordOutput_) +
                        bytesOf(outputNode_) + bytesOf(outputLength_) + bytesOf(nextOutput_) +
                        bytesOf(nextWordOutput_) + bytesOf(outputTextsFrom_) +
                        bytesOf(outputTexts_) + bytesOf(emptyTexts_) + bytesOf(takenIn_);
    bytes += lonelyTexts_.capacity() * sizeof(lonelyTexts_[0]);
    bytes += regexes_.capacity() * sizeof(TextMatch);
    return bytes;
}

}  // namespace cellgrain
