#include "commands/lists/row_list.h"

namespace cellgrain {

void RowList::setHeaders(const QString& column1, const QString& column2) {
    headers_[0] = column1;
    headers_[1] = column2;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

QStringList RowList::texts() const { return QStringList(rows_.begin(), rows_.end()); }

void RowList::append(const QString& text) {
    const int row = count();
    beginInsertRows({}, row, row);
    rows_.push_back(text);
    ++counts_[text];
    endInsertRows();
}

void RowList::forget(const QString& text) {
    auto it = counts_.find(text);
    if (it != counts_.end() && --it.value() == 0) counts_.erase(it);
}

void RowList::removeAt(int index) {
    if (index < 0 || index >= count()) return;
    beginRemoveRows({}, index, index);
    forget(rows_[static_cast<std::size_t>(index)]);
    rows_.erase(rows_.begin() + index);
    endRemoveRows();
}

void RowList::clear() {
    beginResetModel();
    rows_.clear();
    counts_.clear();
    endResetModel();
}

void RowList::retain(const std::function<bool(const QString&)>& keep) {
    beginResetModel();
    std::vector<QString> kept;
    kept.reserve(rows_.size());
    for (QString& row : rows_) {
        if (keep(row)) {
            kept.push_back(std::move(row));
        }
    }
    rows_ = std::move(kept);
    counts_.clear();
    for (const QString& row : rows_) ++counts_[row];
    endResetModel();
}

int RowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

int RowList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant RowList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() != 0 || index.row() >= count()) return {};
    if (role == Qt::DisplayRole) return rows_[static_cast<std::size_t>(index.row())];
    return {};
}

QVariant RowList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2) {
        return headers_[section];
    }
    return {};
}

}  // namespace cellgrain
