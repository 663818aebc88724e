#include "commands/lists/row_list.h"

#include <stdexcept>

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

const QString& RowList::text(int index) const {
    if (index < 0 || index >= count()) {
        throw std::out_of_range("The list has no entry " + std::to_string(index + 1) + " any more");
    }
    return rows_[static_cast<std::size_t>(index)];
}

ResultOrigin RowList::origin(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= origins_.size()) return {};
    const StoredOrigin& stored = origins_[static_cast<std::size_t>(index)];
    if (stored.source == ResultOrigin::kNoCell) return {};
    const auto& [file, sheet] = sources_[stored.source];
    return {file, sheet, stored.row, stored.column};
}

std::uint32_t RowList::sourceOf(const ResultOrigin& origin) {
    if (!origin.isKnown()) return ResultOrigin::kNoCell;
    if (sources_.empty() || sources_.back().first != origin.file ||
        sources_.back().second != origin.sheet) {
        sources_.emplace_back(origin.file, origin.sheet);
    }
    return static_cast<std::uint32_t>(sources_.size() - 1);
}

void RowList::setHeaders(const QString& column1, const QString& column2) {
    headers_[0] = column1;
    headers_[1] = column2;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

QStringList RowList::texts() const { return QStringList(rows_.begin(), rows_.end()); }

void RowList::append(const QString& text, const ResultOrigin& origin) {
    if (sink_) {
        sink_(text, origin);
        return;
    }
    const int row = count();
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
        beginInsertRows({}, row, row);
    }
    if (origin.isKnown() || !origins_.empty()) {
        origins_.resize(rows_.size());
        origins_.push_back({sourceOf(origin), origin.row, origin.column});
    }
    rows_.push_back(text);
    if (counting_) ++counts_[text];
    if (!batched) {
        shown_ = count();
        endInsertRows();
    }
}

void RowList::showPending() {
    showPosted_ = false;
    if (shown_ >= count()) return;
    beginInsertRows({}, shown_, count() - 1);
    shown_ = count();
    endInsertRows();
}

bool RowList::containsExact(const QString& text) const {
    if (sink_) throw std::logic_error("the rows of this list were passed on, not kept");
    if (!counting_) {
        counts_.reserve(static_cast<qsizetype>(rows_.size()));
        for (const QString& row : rows_) ++counts_[row];
        counting_ = true;
    }
    return counts_.contains(text);
}

void RowList::forget(const QString& text) {
    if (!counting_) return;
    auto it = counts_.find(text);
    if (it != counts_.end() && --it.value() == 0) counts_.erase(it);
}

void RowList::removeAt(int index) {
    if (index < 0 || index >= count()) return;
    showPending();
    beginRemoveRows({}, index, index);
    forget(rows_[static_cast<std::size_t>(index)]);
    rows_.erase(rows_.begin() + index);
    if (static_cast<std::size_t>(index) < origins_.size()) {
        origins_.erase(origins_.begin() + index);
    }
    shown_ = count();
    endRemoveRows();
}

void RowList::clear() {
    beginResetModel();
    rows_.clear();
    origins_.clear();
    sources_.clear();
    counts_.clear();
    shown_ = 0;
    endResetModel();
}

void RowList::retain(const std::function<bool(const QString&)>& keep) {
    beginResetModel();
    std::vector<QString> kept;
    std::vector<StoredOrigin> keptOrigins;
    kept.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!keep(rows_[i])) continue;
        kept.push_back(std::move(rows_[i]));
        if (i < origins_.size()) {
            keptOrigins.resize(kept.size() - 1);
            keptOrigins.push_back(origins_[i]);
        }
    }
    rows_ = std::move(kept);
    origins_ = std::move(keptOrigins);
    counts_.clear();
    counting_ = false;
    shown_ = count();
    endResetModel();
}

int RowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int RowList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant RowList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() >= count()) return {};
    // A file name's bytes that aren't UTF-8 show as the replacement character.
    if (role == Qt::DisplayRole)
        return host::shownText(rows_[static_cast<std::size_t>(index.row())]);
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
