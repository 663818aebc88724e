/*
 * Routes a list view's gestures to plain callbacks: double-clicks through the view's signal, key
 * presses through an event filter on the view, and, when a dragOver handler is given, drag and
 * drop through a filter on its viewport. The free functions turn the view's selection into row
 * numbers of the underlying list by unwinding any proxy models in between.
 */
#include "windows/list_view_events.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

namespace cellgrain {

ListViewEvents::ListViewEvents(QAbstractItemView* view, Handlers handlers)
    : QObject(view), view_(view), viewport_(view->viewport()), handlers_(std::move(handlers)) {
    view->installEventFilter(this);
    QObject::connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        if (handlers_.doubleClick) handlers_.doubleClick();
    });
    if (handlers_.dragOver) {
        // Drag events go to the viewport of a scrolling view.
        view->setDragDropMode(QAbstractItemView::DropOnly);
        view->setAcceptDrops(true);
        viewport_->setAcceptDrops(true);
        viewport_->installEventFilter(this);
    }
}

bool ListViewEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        if (handlers_.keyDown) handlers_.keyDown(static_cast<QKeyEvent*>(event)->key());
        // Returning false lets the view handle the key as well, so its own navigation still works
        // after the handler runs.
        return false;
    }
    // Compares pointers only: while the view is being destroyed it is no longer a view, and
    // events still reach this filter.
    if (watched != viewport_ || !handlers_.dragOver) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() != nullptr && handlers_.dragOver(*drag->mimeData())) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            // The event is consumed, so the view's own drag handling never sees it and dragOver
            // alone decides.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The drop asks dragOver again, so data it refuses now is ignored even if the earlier
            // drag was accepted; dragDrop runs only after the action is accepted.
            if (drop->mimeData() != nullptr && handlers_.dragOver(*drop->mimeData())) {
                drop->acceptProposedAction();
                if (handlers_.dragDrop) handlers_.dragDrop(*drop->mimeData());
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}

namespace {

QModelIndex listIndex(QModelIndex index) {
    // Maps through each proxy in turn, e.g. a sort proxy over a column proxy over the list maps
    // twice, stopping at the first model that is not a proxy.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
        index = proxy->mapToSource(index);
    }
    return index;
}

}  // namespace

int selectedRow(const QAbstractItemView& view) {
    const QItemSelectionModel* selection = view.selectionModel();
    if (selection == nullptr) return -1;
    const QModelIndexList rows = selection->selectedRows(0);
    // With several rows selected this is the first in the selection model's order, not necessarily
    // the topmost one shown.
    return rows.isEmpty() ? -1 : listIndex(rows.first()).row();
}

std::vector<int> selectedRows(const QAbstractItemView& view) {
    const QItemSelectionModel* selection = view.selectionModel();
    if (selection == nullptr) return {};
    QModelIndexList shown = selection->selectedRows(0);
    // Sorting by the shown row before mapping gives the view's order: shown rows 3 and 1 that map
    // to list rows 0 and 5 come out as 5, 0.
    std::sort(shown.begin(), shown.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(shown.size()));
    for (const QModelIndex& index : shown) rows.push_back(listIndex(index).row());
    return rows;
}

}  // namespace cellgrain
