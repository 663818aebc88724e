#pragma once

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <vector>

#include "commands/lists/place_columns.h"

namespace cellgrain {

class RowList;

// How rows `a` and `b` of the results compare on `column`: below zero when `a` comes first,
// zero when they tie (the caller keeps ties in list order). Workbooks compare by file name, then
// by the whole path; sheets and results by their text, letter case ignored first; cells by row,
// then column (A2 before A10). A row without a place comes before every row with one.
int comparePlaces(const RowList& results, PlaceColumn column, int a, int b);

// The results with their places, one row per results row in list order: the columns Workbook
// (the file name; the whole place on hover), Sheet, Cell and the row text under the results'
// own header, and Matched while a row tells it. Follows every change of the results.
class ResultPlacesTable : public QAbstractTableModel {
public:
    explicit ResultPlacesTable(RowList& results, QObject* parent = nullptr);

    RowList& results() const { return results_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Adds the column Matched once the results hold a row that tells what matched.
    void showMatched();

    RowList& results_;
    bool matched_ = false;  // Matched shown
};

// The results rows in the order of `column`, upwards or downwards by comparePlaces, rows that
// tie in list order either way.
std::vector<int> placesOrder(const RowList& results, PlaceColumn column, Qt::SortOrder order);

// The order the results with their places are shown in: list order until sort() is called with a
// column, then that column's order (placesOrder); sort() without one (-1) gives the list order
// back. Rows added later stand after the sorted ones, a row removed leaves the others in their
// order, and the list filled anew is shown in list order.
class ResultPlacesOrder : public QAbstractProxyModel {
public:
    explicit ResultPlacesOrder(ResultPlacesTable& table, QObject* parent = nullptr);

    // The results rows in the order shown.
    std::vector<int> shownRows() const;
    int sortColumn() const { return column_; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;

private:
    // The list row shown at `row`, and the shown row of list row `row`.
    int listRow(int row) const;
    int shownRow(int row) const;
    void setOrder(std::vector<int> order);

    ResultPlacesTable& table_;
    int column_ = -1;
    // Empty in list order; else the list row shown at each row, and the other way round.
    std::vector<int> order_, positions_;
};

}  // namespace cellgrain
