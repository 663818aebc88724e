#include "commands/lists/row_list.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "host/core/file_name.h"
#include "host/model/host.h"

namespace cellgrain {

QString ResultOrigin::cell() const {
    if (row == kNoCell || column == kNoCell) return {};
    return host::columnName(column) + QString::number(qulonglong(row) + 1);
}

QString ResultOrigin::describe() const {
    if (!isKnown()) return {};
    const QString where = cell();
    if (sheet.isEmpty()) return file;
    return sheet + (where.isEmpty() ? QString() : '!' + where) + QStringLiteral(" in ") + file;
}

namespace {

// The sizes of the blocks of copied texts, in UTF-16 units: each twice the one before, from a size
// that suits a short list up to one that makes a block's allocation rare.
constexpr std::uint32_t kFirstChunkChars = 1024;
constexpr std::uint32_t kLastChunkChars = 64 * 1024;
// The shortest text that counts as long (see store()), and the shortest kept as it came whatever
// holds it: a text that long costs a block entry rather than a copy of itself.
constexpr qsizetype kLongFrom = 32;
constexpr qsizetype kShareFrom = 1024;
static_assert(kShareFrom <= kFirstChunkChars, "a copied text fits in any block");

}  // namespace

QString RowList::text(int index) const {
    if (index < 0 || index >= count()) {
        throw std::out_of_range("The list has no entry " + std::to_string(index + 1) + " any more");
    }
    const Row& row = rows_[static_cast<std::size_t>(index)];
    if (row.offset == kWhole) return chunks_[row.chunk];
    return view(row).toString();
}

QStringView RowList::textView(int index) const {
    if (index < 0 || index >= count()) {
        throw std::out_of_range("The list has no entry " + std::to_string(index + 1) + " any more");
    }
    return view(rows_[static_cast<std::size_t>(index)]);
}

ResultOrigin RowList::origin(int index) const {
    if (index < 0 || index >= count()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index)];
    if (row.source == ResultOrigin::kNoCell) return {};
    const auto& [file, sheet] = sources_[row.source];
    return {file, sheet, row.row, row.column, sourceMatches_[row.source]};
}

namespace {
const QString kNoText;
}

const QString& RowList::originFile(int index) const {
    if (index < 0 || index >= count()) return kNoText;
    const Row& row = rows_[static_cast<std::size_t>(index)];
    return row.source == ResultOrigin::kNoCell ? kNoText : sources_[row.source].first;
}

const QString& RowList::originSheet(int index) const {
    if (index < 0 || index >= count()) return kNoText;
    const Row& row = rows_[static_cast<std::size_t>(index)];
    return row.source == ResultOrigin::kNoCell ? kNoText : sources_[row.source].second;
}

const QString& RowList::originMatch(int index) const {
    if (index < 0 || index >= count()) return kNoText;
    const Row& row = rows_[static_cast<std::size_t>(index)];
    return row.source == ResultOrigin::kNoCell ? kNoText : sourceMatches_[row.source];
}

std::pair<std::uint32_t, std::uint32_t> RowList::originCell(int index) const {
    if (index < 0 || index >= count()) return {ResultOrigin::kNoCell, ResultOrigin::kNoCell};
    const Row& row = rows_[static_cast<std::size_t>(index)];
    if (row.source == ResultOrigin::kNoCell) return {ResultOrigin::kNoCell, ResultOrigin::kNoCell};
    return {row.row, row.column};
}

std::uint32_t RowList::sourceOf(const ResultOrigin& origin) {
    if (!origin.isKnown()) return ResultOrigin::kNoCell;
    if (sources_.empty() || !sameText(sources_.back().first, origin.file) ||
        !sameText(sources_.back().second, origin.sheet) ||
        !sameText(sourceMatches_.back(), origin.match)) {
        sources_.emplace_back(origin.file, origin.sheet);
        sourceMatches_.push_back(origin.match);
        if (!origin.match.isEmpty()) ++matchedSources_;
    }
    return static_cast<std::uint32_t>(sources_.size() - 1);
}

void RowList::setHeaders(const QString& column1, const QString& column2) {
    headers_[0] = column1;
    headers_[1] = column2;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

QStringList RowList::texts() const {
    QStringList texts;
    texts.reserve(count());
    for (int i = 0; i < count(); ++i) texts.append(text(i));
    return texts;
}

void RowList::store(const QString& text, Row& row, bool mayShare) {
    const qsizetype length = text.size();
    if (mayShare && (length >= kShareFrom || (length >= kLongFrom && !text.isDetached()))) {
        // Kept as it came, sharing its characters: a very long text, or a long one that something
        // else holds too. The same text again shares its entry.
        if (whole_ == kWhole || !sameText(chunks_[whole_], text)) {
            whole_ = static_cast<std::uint32_t>(chunks_.size());
            chunks_.push_back(text);
        }
        row.chunk = whole_;
        row.offset = kWhole;
        row.length = 0;
        return;
    }
    const auto size = static_cast<std::uint32_t>(length);
    // A long text given again soon (a workbook's stored text standing in many cells) shares the
    // copy made the first time. Its characters are compared, as the same QString may hold
    // another text by now.
    Recent* recent = nullptr;
    if (length >= kLongFrom) {
        recent = &recent_[(reinterpret_cast<std::uintptr_t>(text.constData()) >> 4) % kRecent];
        if (recent->text == text.constData() && recent->length == size &&
            recent->chunk < chunks_.size() &&
            QStringView(chunks_[recent->chunk].constData() + recent->offset, size) == text) {
            row.chunk = recent->chunk;
            row.offset = recent->offset;
            row.length = size;
            return;
        }
    }
    if (!fill_ || fillRoom_ - fillUsed_ < size) {
        // A new block, written in place through `fill_`, also while a snapshot shares it: what
        // is written never changes, and nothing reads beyond it. Rows are read only as views and
        // copies, so no QString ever holds a part of a block.
        fillRoom_ = std::max(std::clamp(2 * fillRoom_, kFirstChunkChars, kLastChunkChars), size);
        QString chunk(fillRoom_, Qt::Uninitialized);
        fill_ = chunk.data_ptr().data();
        chunks_.push_back(std::move(chunk));
        fillChunk_ = static_cast<std::uint32_t>(chunks_.size() - 1);
        fillUsed_ = 0;
    }
    std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), size, fill_ + fillUsed_);
    row.chunk = fillChunk_;
    row.offset = fillUsed_;
    row.length = size;
    fillUsed_ += size;
    if (recent) *recent = {text.constData(), row.chunk, row.offset, size};
}

void RowList::forgetBlocks() {
    chunks_ = {};
    fill_ = nullptr;
    fillChunk_ = fillUsed_ = fillRoom_ = 0;
    whole_ = kWhole;
    recent_ = {};
}

void RowList::append(const QString& text, const ResultOrigin& origin) {
    appendRow(text, origin, nullptr);
}

void RowList::append(const QString& text, const ResultOrigin& origin, std::uint32_t hash) {
    appendRow(text, origin, &hash);
}

void RowList::setSink(Sink sink, SinkKeeps keeps) {
    sink_ = std::move(sink);
    sinkKeepsTexts_ = sink_ && keeps == SinkKeeps::TextsForTest;
}

void RowList::appendRow(const QString& text, const ResultOrigin& origin,
                        const std::uint32_t* hash) {
    if (sink_) {
        if (sinkKeepsTexts_) {
            // The text is kept and counted before the row goes on, as a kept row is.
            if (!counting_) startCounting();
            Row row{};
            store(text, row);
            countText(row, hash);
        }
        sink_(text, origin);
        return;
    }
    const int index = count();
    const bool batched = batches_ > 0;
    if (batched) {
        if (!showPosted_) {
            // Runs when the event loop next does: a yielding command's rows show as it goes.
            showPosted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { showPending(); }, Qt::QueuedConnection);
        }
    } else {
        showPending();
        beginInsertRows({}, index, index);
    }
    Row row{0, 0, 0, sourceOf(origin), origin.row, origin.column};
    store(text, row);
    rows_.push_back(row);
    if (counting_) countText(row, hash);
    if (!batched) {
        shown_ = count();
        endInsertRows();
    }
}

void RowList::countText(const Row& row, const std::uint32_t* hash) {
    const TextPlace place{row.chunk, row.offset, row.length};
    if (hash) {
        counts_.add(place, *hash);
    } else {
        counts_.add(place);
    }
}

void RowList::showPending() {
    showPosted_ = false;
    if (shown_ >= count()) return;
    beginInsertRows({}, shown_, count() - 1);
    shown_ = count();
    endInsertRows();
}

void RowList::startCounting() const {
    if (sink_ && !sinkKeepsTexts_) {
        throw std::logic_error("the rows of this list were passed on, not kept");
    }
    if (!counting_) {
        counts_.reserve(rows_.size());
        for (const Row& row : rows_) counts_.add({row.chunk, row.offset, row.length});
        counting_ = true;
    }
}

bool RowList::containsExact(const QString& text) const {
    startCounting();
    return counts_.contains(QStringView(text));
}

bool RowList::containsExact(QStringView text, std::uint32_t hash) const {
    if (!counting_) startCounting();
    return counts_.contains(text, hash);
}

void RowList::forget(QStringView text) {
    if (counting_) counts_.remove(text);
}

void RowList::removeAt(int index) {
    if (index < 0 || index >= count()) return;
    showPending();
    beginRemoveRows({}, index, index);
    // The text stays in its block (the counts may view it) until the list is cleared or filtered.
    forget(view(rows_[static_cast<std::size_t>(index)]));
    rows_.erase(rows_.begin() + index);
    shown_ = count();
    endRemoveRows();
}

void RowList::clear() {
    beginResetModel();
    counts_.clear();
    rows_ = {};
    forgetBlocks();
    sources_.clear();
    sourceMatches_.clear();
    matchedSources_ = 0;
    shown_ = 0;
    endResetModel();
}

void RowList::retain(const std::function<bool(const QString&)>& keep) {
    beginResetModel();
    counts_.clear();
    counting_ = false;
    // The kept texts move into new blocks, so the removed ones free their room.
    std::deque<Row> rows = std::exchange(rows_, {});
    const std::vector<QString> chunks = std::exchange(chunks_, {});
    forgetBlocks();
    for (Row row : rows) {
        const QString& chunk = chunks[row.chunk];
        const QString text = row.offset == kWhole
                                 ? chunk
                                 : QString::fromRawData(chunk.constData() + row.offset, row.length);
        if (!keep(text)) continue;
        store(text, row, row.offset == kWhole);  // a text of an old block is copied
        rows_.push_back(row);
    }
    shown_ = count();
    endResetModel();
}

int RowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int RowList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant RowList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() >= count()) return {};
    // A file name's bytes that aren't UTF-8 show as the replacement character.
    if (role == Qt::DisplayRole) return host::shownText(text(index.row()));
    if (role == Qt::ToolTipRole) {
        const QString where = origin(index.row()).describe();
        if (!where.isEmpty()) return host::shownText(where);
    }
    return {};
}

QVariant RowList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2) {
        return host::shownText(headers_[section]);
    }
    return {};
}

}  // namespace cellgrain
