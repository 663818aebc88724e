/*
 * Implements RowStore's bounds-checked row access, origin rebuilding from the OriginTable plus the
 * row's cell, and the upkeep of the exact-text counts. Appends add to the counts only once the
 * counts exist. clear and retain drop the counts and the passed texts, and retain copies the
 * surviving texts into new blocks.
 */
#include "commands/lists/row_store.h"

#include <stdexcept>
#include <string>

namespace cellgrain {

const RowStore::Row& RowStore::at(int index) const {
    if (index < 0 || index >= count()) {
        // The message numbers rows from one: index 4 reads "no entry 5".
        throw std::out_of_range("The list has no entry " + std::to_string(index + 1) + " any more");
    }
    return rows_[static_cast<std::size_t>(index)];
}

QStringList RowStore::texts() const {
    QStringList texts;
    texts.reserve(count());
    for (const Row& row : rows_) texts.append(texts_.text(row.text));
    return texts;
}

ResultOrigin RowStore::origin(int index) const {
    // sourceAt gives kNoSource for an out-of-range index, so a missing row yields an empty origin
    // instead of throwing.
    const std::uint32_t source = sourceAt(index);
    if (source == OriginTable::kNoSource) return {};
    const Row& row = rows_[static_cast<std::size_t>(index)];
    return {origins_.file(source), origins_.sheet(source), row.row, row.column,
            origins_.match(source)};
}

std::pair<std::uint32_t, std::uint32_t> RowStore::originCell(int index) const {
    if (sourceAt(index) == OriginTable::kNoSource) {
        return {ResultOrigin::kNoCell, ResultOrigin::kNoCell};
    }
    const Row& row = rows_[static_cast<std::size_t>(index)];
    return {row.row, row.column};
}

void RowStore::append(const QString& text, const ResultOrigin& origin, const std::uint32_t* hash) {
    const Row row{texts_.keep(text), origins_.sourceOf(origin), origin.row, origin.column};
    rows_.push_back(row);
    // Before the first test there are no counts; countRows later counts every row, this one
    // included.
    if (counting_) countText(row.text, hash);
}

void RowStore::keepForTest(const QString& text, const std::uint32_t* hash) {
    // The counts are built first, setting counting_, so later kept rows also join the test.
    startCounting();
    passed_.insert(text, hash ? *hash : TextIndex::hashOf(text));
}

void RowStore::countText(const TextPlace& place, const std::uint32_t* hash) {
    if (hash) {
        counts_.add(place, *hash);
    } else {
        counts_.add(place);
    }
}

void RowStore::countRows() const {
    // This is const: counts_ and counting_ are mutable, so a const test can build them.
    counts_.reserve(rows_.size());
    for (const Row& row : rows_) counts_.add(row.text);
    counting_ = true;
}

void RowStore::removeAt(int index) {
    if (index < 0 || index >= count()) return;
    // The text stays in its block (the counts may view it) until the rows are cleared or
    // filtered.
    if (counting_) counts_.remove(textView(index));
    rows_.erase(rows_.begin() + index);
}

void RowStore::clear() {
    // counting_ is left as it was, so a begun test goes on counting rows added later.
    counts_.clear();
    passed_.clear();
    rows_ = {};
    texts_.release();
    origins_.clear();
}

void RowStore::retain(const std::function<bool(const QString&)>& keep) {
    counts_.clear();
    // The next test rebuilds the counts over the kept rows only.
    counting_ = false;
    passed_.clear();
    // The kept texts move into new blocks, so the removed ones free their room.
    std::deque<Row> rows = std::exchange(rows_, {});
    // The released chunks keep the old texts alive while the loop reads them.
    const std::vector<QString> chunks = texts_.release();
    for (Row row : rows) {
        // kWhole means the chunk is the text itself; otherwise the text is a slice of the chunk
        // viewed without copying.
        const bool whole = row.text.offset == TextStore::kWhole;
        const QString& chunk = chunks[row.text.chunk];
        const QString text =
            whole ? chunk
                  : QString::fromRawData(chunk.constData() + row.text.offset, row.text.length);
        if (!keep(text)) continue;
        row.text = texts_.keep(text, whole);  // a text of an old block is copied
        rows_.push_back(row);
    }
}

}  // namespace cellgrain
