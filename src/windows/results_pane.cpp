/*
 * Switches one table view between two models: the plain results list, and a sortable places table
 * built on it the first time the places are shown. Checking the menu item saves the choice and
 * swaps the model. `addMenu` must run before `restorePlaces`, which uses the item it creates.
 * During a run, enabling the view goes through one queued call however many times it is asked for.
 * The header text after a run goes through the results list's `setHeaders`.
 */
#include "windows/results_pane.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <utility>

#include "commands/lists/list_filters.h"
#include "commands/lists/result_places.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/run_control.h"
#include "commands/settings_store.h"
#include "windows/list_view_events.h"
#include "windows/look.h"

namespace cellgrain {

ResultsPane::ResultsPane(QTableView& view, RowList& results, SettingsStore& settings,
                         RunControl& runs, QObject* parent)
    : QObject(parent), view_(view), results_(results), settings_(settings), runs_(runs) {}

void ResultsPane::addMenu(const MenuHandlers& handlers) {
    using namespace main_window;
    auto addItem = [this](const char* name, const char* caption,
                          const std::function<void()>& handler) {
        auto* item = new QAction(QString::fromUtf8(caption), &view_);
        item->setObjectName(QString::fromLatin1(name));
        item->setShortcutContext(Qt::WidgetShortcut);
        view_.addAction(item);
        // A null handler leaves the item unconnected; the places item is wired to `toggled` below
        // instead.
        if (handler) connect(item, &QAction::triggered, this, handler);
        return item;
    };
    auto addSeparator = [this] {
        auto* line = new QAction(&view_);
        line->setSeparator(true);
        view_.addAction(line);
    };
    showPlacesItem_ = addItem(kShowPlacesItem, "Show Where Each Result Came From", nullptr);
    showPlacesItem_->setCheckable(true);
    // `toggled` is emitted only when the checked state changes. A remembered "on" in
    // `restorePlaces` shows the places; a remembered "off" emits nothing, which matches
    // `placesShown_` starting false.
    connect(showPlacesItem_, &QAction::toggled, this, &ResultsPane::onShowPlacesToggled);
    addSeparator();
    addItem(kCopyWithPlacesItem, "Copy With Places", handlers.copyWithPlaces);
    addItem(kSaveWithPlacesItem, "Save Results With Places\u2026", handlers.saveWithPlaces);
    addSeparator();
    // Both Return and the keypad's Enter open the workbook.
    addItem(kOpenWorkbookItem, "Open Workbook", handlers.openWorkbook)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    addItem(kShowInFolderItem, "Show In Folder", handlers.showInFolder);
    view_.setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ResultsPane::restorePlaces() {
    showPlacesItem_->setChecked(settings_.flag(window_settings::kShowPlaces));
}

void ResultsPane::onShowPlacesToggled(bool on) {
    settings_.setFlag(window_settings::kShowPlaces, on);
    showPlaces(on);
}

void ResultsPane::showPlaces(bool on) {
    // Without this guard, a repeated call would delete the selection model still in use at the
    // end.
    if (on == placesShown_) return;
    placesShown_ = on;
    QTableView* view = &view_;
    QWidget* window = view->window();
    QHeaderView* columns = view->horizontalHeader();
    // Taken before `setModel` replaces it, so it can be deleted at the end.
    QItemSelectionModel* oldSelection = view->selectionModel();
    if (on) {
        // Built and connected once; later shows reuse these, so the connections are never
        // duplicated.
        if (!placesOrder_) {
            placesTable_ = new ResultPlacesTable(results_, this);
            placesOrder_ = new ResultPlacesOrder(*placesTable_, this);
            // Rows added, or the list filled anew, show in list order again: the order sorted
            // before no longer holds them all.
            auto backToListOrder = [this] {
                QHeaderView* header = view_.horizontalHeader();
                // The connection stays while the plain list is shown, so it acts only while the
                // places are shown and a column is sorted (section -1 means no sort).
                if (placesShown_ && header->sortIndicatorSection() >= 0) {
                    header->setSortIndicator(-1, Qt::AscendingOrder);
                }
            };
            connect(&results_, &QAbstractItemModel::rowsInserted, this, backToListOrder);
            connect(&results_, &QAbstractItemModel::modelReset, this, backToListOrder);
            // "Matched" comes when some result tells what made it one.
            connect(placesOrder_, &QAbstractItemModel::columnsInserted, this, [this, window] {
                // A column inserted later gets the header's default width; this gives Matched its
                // own width again.
                view_.setColumnWidth(int(PlaceColumn::Matched), twipsToPixels(window, 2000));
            });
        }
        // The indicator is cleared before sorting is enabled because `setSortingEnabled(true)`
        // sorts at once by the current indicator. Clearing it first keeps that sort in list order
        // rather than by a column sorted in an earlier show.
        placesOrder_->sort(-1);  // list order at first
        columns->setSortIndicator(-1, Qt::AscendingOrder);
        view->setModel(placesOrder_);
        // A header's first click sorts upwards, its second downwards, its third gives the list
        // order back.
        columns->setSortIndicatorClearable(true);
        columns->setSectionsClickable(true);
        view->setSortingEnabled(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // One width per place column; Matched, which may come later, is set on its own below.
        const int widths[kPlaceColumns] = {2400, 1200, 800, 7000};
        for (int column = 0; column < kPlaceColumns; ++column) {
            view->setColumnWidth(column, twipsToPixels(window, widths[column]));
        }
        view->setColumnWidth(int(PlaceColumn::Matched), twipsToPixels(window, 2000));
    } else {
        view->setSortingEnabled(false);
        columns->setSectionsClickable(false);
        view->setModel(&results_);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setColumnWidth(0, twipsToPixels(window, 7000));
        // A width of 0 leaves only the first column visible in the plain list.
        view->setColumnWidth(1, 0);
    }
    delete oldSelection;  // a view leaves the selection of its former model to its owner
}

std::vector<int> ResultsPane::shownRows() const {
    // `placesOrder_` exists whenever `placesShown_` is true, since both are set in `showPlaces`.
    if (placesShown_) return placesOrder_->shownRows();
    // Without the places, rows show in list order: a count of 3 gives {0, 1, 2}.
    std::vector<int> rows(static_cast<std::size_t>(results_.count()));
    for (int i = 0; i < results_.count(); ++i) rows[static_cast<std::size_t>(i)] = i;
    return rows;
}

void ResultsPane::removeSelected() {
    if (!placesShown_) {
        removeSelectedRow(results_, selectedRow(view_));
        return;
    }
    // With the places shown, several rows may be selected: Delete removes them all, the last
    // first so that the rows still to go keep their numbers.
    std::vector<int> rows = selectedRows(view_);
    // For example, with 2, 5 and 3 selected, the rows go in the order 5, 3, 2. Removing 2 first
    // would turn 5 into 4.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) removeSelectedRow(results_, row);
}

void ResultsPane::enable(bool on) {
    enabled_ = on;
    // With no run, the state applies at once; `enabled_` still records it.
    if (!runs_.running()) {
        view_.setEnabled(on);
        return;
    }
    // Taken at the run's next turn to the event loop, or at its end: the list is seen only then.
    if (std::exchange(enabledPending_, true)) return;
    QMetaObject::invokeMethod(this, &ResultsPane::applyEnabled, Qt::QueuedConnection);
}

void ResultsPane::applyEnabled() {
    // Cleared first, so a request arriving after this point queues a new call.
    enabledPending_ = false;
    view_.setEnabled(enabled_);
}

void ResultsPane::showRunEnd(const QString& line) {
    // An empty line when the header shows no run end leaves the header untouched. With "3 found",
    // the first header becomes "Results — 3 found" and the second stays "Results".
    if (line.isEmpty() && !runEndShown_) return;
    runEndShown_ = !line.isEmpty();
    const QString results = QStringLiteral("Results");
    results_.setHeaders(line.isEmpty() ? results : results + QStringLiteral(" \u2014 ") + line,
                        results);
}

}  // namespace cellgrain
