/*
 * Shows the results list as a table of places and keeps a sorted view over it. ResultPlacesTable
 * maps each RowList row to one row whose columns give the workbook's file name, the sheet, the
 * cell, the row text and, once any row has one, what it matched. It passes RowList's row and reset
 * signals straight through. ResultPlacesOrder sits above it as a proxy holding a permutation,
 * order_ (shown row to list row), and its inverse positions_; empty means list order. Its sort
 * builds the permutation with placesOrder, which ranks rows by comparePlaces, and remaps
 * persistent indexes so that selections follow their rows.
 */
#include "commands/lists/places_models.h"

#include <algorithm>

#include "commands/lists/row_list.h"
#include "host/core/file_name.h"

namespace cellgrain {

namespace {

// "/d/book.xlsx" gives "book.xlsx"; a path without "/" is kept whole, as lastIndexOf answers -1.
QStringView fileNameOf(QStringView path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// Text first without regard to letter case, then exactly, so that the order is a total one.
int compareTexts(QStringView a, QStringView b) {
    if (const int loose = a.compare(b, Qt::CaseInsensitive); loose != 0) return loose;
    return a.compare(b, Qt::CaseSensitive);
}

int compareNumbers(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

int comparePlaces(const RowList& results, PlaceColumn column, int a, int b) {
    if (column == PlaceColumn::Result)
        return compareTexts(results.textView(a), results.textView(b));
    if (column == PlaceColumn::Matched)
        return compareTexts(results.originMatch(a), results.originMatch(b));
    // Read in place, without copies: a sort compares millions of times. Rows of one workbook and
    // sheet share their texts, so most comparisons end at the first test.
    const QString& leftFile = results.originFile(a);
    const QString& rightFile = results.originFile(b);
    // In the workbook, sheet and cell columns, rows without a file rank before rows with one,
    // before the column is looked at.
    if (leftFile.isEmpty() != rightFile.isEmpty()) return leftFile.isEmpty() ? -1 : 1;
    switch (column) {
        case PlaceColumn::Workbook:
            if (sameText(leftFile, rightFile)) return 0;
            // File name first, then full path: "/b/a.xlsx" ranks before "/a/z.xlsx" because
            // "a.xlsx" comes before "z.xlsx".
            if (const int name = compareTexts(fileNameOf(leftFile), fileNameOf(rightFile));
                name != 0) {
                return name;
            }
            return compareTexts(leftFile, rightFile);
        case PlaceColumn::Sheet: {
            const QString& left = results.originSheet(a);
            const QString& right = results.originSheet(b);
            return sameText(left, right) ? 0 : compareTexts(left, right);
        }
        case PlaceColumn::Cell: {
            const auto [leftRow, leftColumn] = results.originCell(a);
            const auto [rightRow, rightColumn] = results.originCell(b);
            // Row before column: (2, 9) ranks before (10, 1).
            if (const int row = compareNumbers(leftRow, rightRow); row != 0) return row;
            return compareNumbers(leftColumn, rightColumn);
        }
        // Result and Matched were answered above; they are listed so the switch names every
        // column.
        case PlaceColumn::Result:
        case PlaceColumn::Matched:
            break;
    }
    return 0;
}

ResultPlacesTable::ResultPlacesTable(RowList& results, QObject* parent)
    : QAbstractTableModel(parent), results_(results) {
    // The rows are the results' rows one for one, so every change passes on as it is.
    connect(&results_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(&results_, &QAbstractItemModel::rowsInserted, this, [this] {
        endInsertRows();
        // The Matched column is added only after the row insertion has closed, so column signals
        // don't nest inside it; showMatched does nothing once the column shows.
        showMatched();
    });
    connect(&results_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
    connect(&results_, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&results_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { beginResetModel(); });
    connect(&results_, &QAbstractItemModel::modelReset, this, [this] {
        // Inside a reset the column count may change without column signals, since views re-read
        // everything; this is how the Matched column goes away when the new results hold no
        // matches.
        matched_ = results_.hasMatches();
        endResetModel();
    });
    connect(&results_, &QAbstractItemModel::headerDataChanged, this, [this] {
        // Only the Result column's header comes from the results list, so only that section is
        // announced.
        emit headerDataChanged(Qt::Horizontal, int(PlaceColumn::Result), int(PlaceColumn::Result));
    });
}

int ResultPlacesTable::rowCount(const QModelIndex& parent) const {
    return results_.rowCount(parent);
}

void ResultPlacesTable::showMatched() {
    // The column appears once and stays until a reset reads hasMatches again.
    if (matched_ || !results_.hasMatches()) return;
    beginInsertColumns({}, int(PlaceColumn::Matched), int(PlaceColumn::Matched));
    matched_ = true;
    endInsertColumns();
}

int ResultPlacesTable::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return matched_ ? kPlaceColumnsWithMatched : kPlaceColumns;
}

QVariant ResultPlacesTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= results_.count()) return {};
    const QModelIndex result = results_.index(index.row(), 0);
    // Every column shows the result row's tooltip, taken from its column 0.
    if (role == Qt::ToolTipRole) return results_.data(result, role);
    if (role != Qt::DisplayRole) return {};
    switch (static_cast<PlaceColumn>(index.column())) {
        case PlaceColumn::Workbook:
            // Only the file name is shown; comparePlaces still ranks ties by the full path.
            return host::shownText(fileNameOf(results_.origin(index.row()).file).toString());
        case PlaceColumn::Sheet:
            return host::shownText(results_.origin(index.row()).sheet);
        case PlaceColumn::Cell:
            return results_.origin(index.row()).cell();
        case PlaceColumn::Result:
            return results_.data(result, role);
        case PlaceColumn::Matched:
            return host::shownText(results_.originMatch(index.row()));
    }
    return {};
}

QVariant ResultPlacesTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // The bound uses the current column count, so the Matched section answers only while it shows.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    // A header clicked for the first time sorts upwards.
    if (role == Qt::InitialSortOrderRole) return Qt::AscendingOrder;
    if (role != Qt::DisplayRole) return {};
    switch (static_cast<PlaceColumn>(section)) {
        case PlaceColumn::Workbook:
            return QStringLiteral("Workbook");
        case PlaceColumn::Sheet:
            return QStringLiteral("Sheet");
        case PlaceColumn::Cell:
            return QStringLiteral("Cell");
        case PlaceColumn::Result:
            // The Result header is the results list's own header.
            return results_.headerData(0, orientation, role);
        case PlaceColumn::Matched:
            return QStringLiteral("Matched");
    }
    return {};
}

std::vector<int> placesOrder(const RowList& results, PlaceColumn column, Qt::SortOrder order) {
    std::vector<int> rows(static_cast<std::size_t>(results.count()));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    // The sort is stable, and a tie compares 0 under either sign, so equal rows keep list order
    // whether ascending or descending.
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    if (column != PlaceColumn::Result) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return sign * comparePlaces(results, column, a, b) < 0;
        });
        return rows;
    }
    // The texts folded once, rather than at each of the n log n comparisons; folded texts
    // compare as compareTexts does without regard to case.
    std::vector<QString> folded(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        folded[i] = results.textView(static_cast<int>(i)).toString().toCaseFolded();
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        int compared = QStringView(folded[std::size_t(a)]).compare(folded[std::size_t(b)]);
        // Texts equal once folded fall back to exact comparison of the originals, as compareTexts
        // does.
        if (compared == 0) compared = results.textView(a).compare(results.textView(b));
        return sign * compared < 0;
    });
    return rows;
}

ResultPlacesOrder::ResultPlacesOrder(ResultPlacesTable& table, QObject* parent)
    : QAbstractProxyModel(parent), table_(table) {
    QAbstractProxyModel::setSourceModel(&table);
    // RowList adds rows at the end only: they stand after the rows shown.
    connect(&table, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // New rows go after the rows already shown: with 5 shown and 2 added (first 5,
                // last 6), they become shown rows 5 and 6, whatever the order.
                const int shown = rowCount();
                beginInsertRows({}, shown, shown + last - first);
            });
    connect(&table, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // When sorted, new list rows join the permutation at its end and stay unsorted
                // until the next sort; with no order, the identity covers them.
                if (!order_.empty()) {
                    for (int row = first; row <= last; ++row) {
                        positions_.push_back(static_cast<int>(order_.size()));
                        order_.push_back(row);
                    }
                }
                endInsertRows();
            });
    connect(&table, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                // Unsorted, the list's rows are the shown rows, so removal passes on unchanged.
                if (order_.empty()) {
                    beginRemoveRows({}, first, last);
                    return;
                }
                // A sorted run of list rows is rarely a run of shown rows: the whole order is
                // laid out anew.
                emit layoutAboutToBeChanged();
            });
    connect(&table, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                if (order_.empty()) {
                    endRemoveRows();
                    return;
                }
                // List rows of the persistent indexes are read under the old order, before
                // setOrder replaces it.
                const QModelIndexList before = persistentIndexList();
                std::vector<int> oldRows;
                for (const QModelIndex& index : before) oldRows.push_back(listRow(index.row()));
                const int removed = last - first + 1;
                std::vector<int> order;
                order.reserve(order_.size());
                // Removed rows leave the order and later ones shift down: order [3, 0, 2, 1]
                // losing list row 1 becomes [2, 0, 1].
                for (const int row : order_) {
                    if (row < first) order.push_back(row);
                    if (row > last) order.push_back(row - removed);
                }
                setOrder(std::move(order));
                QModelIndexList after;
                for (std::size_t i = 0; i < oldRows.size(); ++i) {
                    const int row = oldRows[i];
                    const QModelIndex& index = before[static_cast<qsizetype>(i)];
                    // Indexes on removed rows become invalid; the others move to where their row
                    // now shows.
                    if (row >= first && row <= last) {
                        after << QModelIndex();
                    } else {
                        after << this->index(shownRow(row > last ? row - removed : row),
                                             index.column());
                    }
                }
                changePersistentIndexList(before, after);
                emit layoutChanged();
            });
    connect(&table, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&table, &QAbstractItemModel::modelReset, this, [this] {
        // A reset forgets the sort column and returns to list order.
        column_ = -1;
        setOrder({});
        endResetModel();
    });
    connect(&table, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
    connect(
        &table, &QAbstractItemModel::columnsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) { beginInsertColumns({}, first, last); });
    connect(&table, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
}

// `order` must be a permutation of 0..n-1 for positions_ to be its inverse: [2, 0, 1] gives
// positions [1, 2, 0]. An empty order means list order.
void ResultPlacesOrder::setOrder(std::vector<int> order) {
    order_ = std::move(order);
    positions_.assign(order_.size(), 0);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        positions_[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
    }
}

int ResultPlacesOrder::listRow(int row) const {
    // Shown row to list row; shownRow goes the other way. Both are the identity when unsorted.
    return order_.empty() ? row : order_[static_cast<std::size_t>(row)];
}

int ResultPlacesOrder::shownRow(int row) const {
    return order_.empty() ? row : positions_[static_cast<std::size_t>(row)];
}

void ResultPlacesOrder::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rows;
    // List rows are taken under the old order, then placed under the new one, so selections follow
    // their rows.
    for (const QModelIndex& index : before) rows.push_back(listRow(index.row()));
    // A column outside the five, such as -1 when a view clears its sort, returns to list order.
    column_ = column >= 0 && column < kPlaceColumnsWithMatched ? column : -1;
    setOrder(column_ < 0 ? std::vector<int>()
                         : placesOrder(table_.results(), static_cast<PlaceColumn>(column_), order));
    QModelIndexList after;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        after << index(shownRow(rows[i]), before[static_cast<qsizetype>(i)].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<int> ResultPlacesOrder::shownRows() const {
    std::vector<int> rows(static_cast<std::size_t>(rowCount()));
    // List rows in the order they are shown.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = listRow(static_cast<int>(i));
    return rows;
}

QModelIndex ResultPlacesOrder::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.row() >= rowCount()) return {};
    return table_.index(listRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex ResultPlacesOrder::mapFromSource(const QModelIndex& sourceIndex) const {
    // Table and proxy have the same row count, so one bound serves both directions.
    if (!sourceIndex.isValid() || sourceIndex.row() >= rowCount()) return {};
    return index(shownRow(sourceIndex.row()), sourceIndex.column());
}

QModelIndex ResultPlacesOrder::index(int row, int column, const QModelIndex& parent) const {
    // The table is flat: any valid parent, or a row or column out of range, gives an invalid
    // index.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex ResultPlacesOrder::parent(const QModelIndex&) const { return {}; }

int ResultPlacesOrder::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount();
}

int ResultPlacesOrder::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.columnCount();
}

}  // namespace cellgrain
