#pragma once

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;
class RowList;

// The columns of the results shown with their places, in the order they stand.
// Matched, what made each row a result (ResultOrigin::match), stands last and shows only while
// the results hold a row that tells it (RowList::hasMatches); the copies and the saved file then
// hold it too, after the row text.
enum class PlaceColumn { Workbook, Sheet, Cell, Result, Matched };
inline constexpr int kPlaceColumns = 4;  // those always shown
inline constexpr int kPlaceColumnsWithMatched = 5;

// How rows `a` and `b` of the results compare on `column`: below zero when `a` comes first,
// zero when they tie (the caller keeps ties in list order). Workbooks compare by file name, then
// by the whole path; sheets and results by their text, letter case ignored first; cells by row,
// then column (A2 before A10). A row without a place comes before every row with one.
int comparePlaces(const RowList& results, PlaceColumn column, int a, int b);

// The rows `rows` of the results as tab-separated lines: workbook (its whole path), sheet, cell
// and the row text, each line ended by CR LF. A field holding a tab, a quote or a line break is
// quoted as a spreadsheet pastes it back: in double quotes, a quote inside doubled.
QString placesTabText(const RowList& results, const std::vector<int>& rows);

// The same rows as a comma-separated file after a header line "Workbook,Sheet,Cell,Result":
// every line ended by CR LF, a field holding a comma, a quote or a line break in double quotes
// with a quote inside doubled, and one that a spreadsheet would run as a formula after an
// apostrophe (see defusedField).
QString placesCsvText(const RowList& results, const std::vector<int>& rows);

// The address that opens the file or folder at `path` (its bytes as the file system holds them,
// percent-encoded): "file:///home/me/My%20Book.xlsx".
QString fileAddress(const QString& path);

// "Copy With Places": the rows' tab-separated lines on the clipboard; nothing when no row is
// given.
void copyResultsWithPlaces(const CommandWorld& world, const std::vector<int>& rows);

// "Save Results With Places…": the save dialog (comma-separated files), the overwrite question
// for an existing file, then the rows as a comma-separated file in UTF-8, replaced only when the
// whole text was written. A target that can't be written gets the error report, as the other
// exports do.
void saveResultsWithPlaces(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                           const std::vector<int>& rows);

// "Open Workbook" and "Show In Folder": opens the workbook that results row `row` came from, or
// the folder that holds it, with the desktop's program for it. A row without a workbook opens
// nothing; a workbook that is gone says so.
void openResultWorkbook(const CommandWorld& world, int row);
void showResultInFolder(const CommandWorld& world, int row);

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
