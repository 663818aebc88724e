#pragma once

#include <QObject>
#include <functional>
#include <vector>

class QAbstractItemView;
class QWidget;
class QMimeData;

namespace cellgrain {

// Hands the gestures on one of the main window's lists to the window's handlers: a double-click
// on a row, a key pressed in the list, and, when `dragOver` is given, files dragged over and
// dropped on it. A drag that the handler refuses shows no drop effect; one it takes keeps the
// effect the drag proposes.
class ListViewEvents : public QObject {
public:
    struct Handlers {
        std::function<void()> doubleClick;
        std::function<void(int key)> keyDown;
        std::function<bool(const QMimeData&)> dragOver = {};
        std::function<void(const QMimeData&)> dragDrop = {};
    };

    ListViewEvents(QAbstractItemView* view, Handlers handlers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    QWidget* viewport_;  // the view's viewport, which receives drag events
    Handlers handlers_;
};

// The list row of the view's selected item, or -1 when no item is selected. A view that shows
// the list through proxies (sorted, with more columns) answers the row of the list beneath them.
int selectedRow(const QAbstractItemView& view);
// The list rows of every selected item, in the order the view shows them.
std::vector<int> selectedRows(const QAbstractItemView& view);

}  // namespace cellgrain
