#pragma once

class QTableView;
class QWidget;

namespace cellgrain {

class RowList;

// A view of `model` as the main window's lists show it: whole rows of one line each, with a
// column header and no grid or row numbers, named `name` and carrying `tooltip`.
QTableView* makeRowListView(QWidget* parent, const char* name, RowList* model, const char* tooltip);

// Makes every row of a list one line high, as its item asks in the view's font and style: all
// rows the same, so that the view never sizes them one by one.
void fitRowsToOneLine(QTableView* view);

}  // namespace cellgrain
