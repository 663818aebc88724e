/*
 * Implements RowList's model side. Appended rows either go to a sink or into the RowStore, wrapped
 * in beginAppend/endAppend so that views hear of them. Removals and resets keep shown_ in step
 * with count(). data and headerData answer the views. The exact-text test first checks the sink
 * mode, recording the text or refusing, before it asks the store.
 */
#include "commands/lists/row_list.h"

#include <stdexcept>
#include <utility>

#include "host/core/file_name.h"

namespace cellgrain {

// Both columns are announced together, so views repaint both captions even if only one changed.
void RowList::setHeaders(const QString& column1, const QString& column2) {
    headers_[0] = column1;
    headers_[1] = column2;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

void RowList::append(const QString& text, const ResultOrigin& origin) {
    appendRow(text, origin, nullptr);
}

void RowList::append(const QString& text, const ResultOrigin& origin, std::uint32_t hash) {
    appendRow(text, origin, &hash);
}

// An empty sink clears both flags, so the list keeps its rows again and the test is no longer
// refused or recorded.
void RowList::setSink(Sink sink, SinkKeeps keeps) {
    sink_ = std::move(sink);
    sinkKeepsTexts_ = sink_ && keeps == SinkKeeps::TextsForTest;
    sinkRecordsTests_ = sink_ && keeps == SinkKeeps::TestsAsked;
}

void RowList::appendRow(const QString& text, const ResultOrigin& origin,
                        const std::uint32_t* hash) {
    // With a sink, no view is told and count() stays unchanged.
    if (sink_) {
        // The text is kept and counted before the row goes on, as a kept row is.
        if (sinkKeepsTexts_) rows_.keepForTest(text, hash);
        sink_(text, origin);
        return;
    }
    // Inside a batch, told is false and endAppend does nothing; the row reaches the views later
    // through showPending.
    const bool told = beginAppend();
    rows_.append(text, origin, hash);
    endAppend(told);
}

void RowList::refuseTestOfPassedRows() const {
    if (sink_ && !sinkKeepsTexts_) {
        throw std::logic_error("the rows of this list were passed on, not kept");
    }
}

// With TestsAsked, the text is recorded and the answer is false, so this can't throw even though
// nothing was kept.
bool RowList::containsExact(const QString& text) const {
    if (sinkRecordsTests_) {
        lastTested_ = text;
        return false;
    }
    refuseTestOfPassedRows();
    return rows_.containsExact(QStringView(text));
}

bool RowList::containsExact(QStringView text, std::uint32_t hash) const {
    if (sinkRecordsTests_) {
        lastTested_ = text.toString();
        return false;
    }
    // Once the counts exist, the refusal is skipped, so a repeated test can't throw.
    if (!rows_.exactTestBegun()) refuseTestOfPassedRows();
    return rows_.containsExact(text, hash);
}

// Pending batch rows are announced first, so the removed index is never beyond what the views
// know; afterwards every row counts as shown.
void RowList::removeAt(int index) {
    if (index < 0 || index >= count()) return;
    showPending();
    beginRemoveRows({}, index, index);
    rows_.removeAt(index);
    shown_ = count();
    endRemoveRows();
}

void RowList::clear() {
    beginResetModel();
    rows_.clear();
    shown_ = 0;
    endResetModel();
}

// A reset makes views read every row again, batched ones included, hence shown_ = count().
void RowList::retain(const std::function<bool(const QString&)>& keep) {
    beginResetModel();
    rows_.retain(keep);
    shown_ = count();
    endResetModel();
}

// Returns shown_, not count(), so rows appended in an open batch stay invisible until showPending.
int RowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int RowList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant RowList::data(const QModelIndex& index, int role) const {
    // The row is checked against count(), not shown_; column 1 always yields an empty value.
    if (!index.isValid() || index.column() != 0 || index.row() >= count()) return {};
    // A file name's bytes that aren't UTF-8 show as the replacement character.
    if (role == Qt::DisplayRole) return host::shownText(text(index.row()));
    // A row without an origin describes as empty and gets no tooltip.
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
