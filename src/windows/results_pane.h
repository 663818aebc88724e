#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QTableView;

namespace cellgrain {

class ResultPlacesOrder;
class ResultPlacesTable;
class RowList;
class RunControl;
class SettingsStore;

// The main window's results list: its menu, the places of the results shown beside them (a
// sortable table, remembered in the settings) or the plain list, its enabled state during a run,
// and the end of a run in its header.
class ResultsPane : public QObject {
    Q_OBJECT
public:
    ResultsPane(QTableView& view, RowList& results, SettingsStore& settings, RunControl& runs,
                QObject* parent);

    // What the menu's items do besides showing the places.
    struct MenuHandlers {
        std::function<void()> copyWithPlaces, saveWithPlaces, openWorkbook, showInFolder;
    };
    // The list's menu is its actions; their shortcuts work while the list has the focus.
    void addMenu(const MenuHandlers& handlers);
    // The places shown when they were shown last time.
    void restorePlaces();
    // The menu's "Show Where Each Result Came From": remembered, then shown or hidden.
    void onShowPlacesToggled(bool on);
    bool showsPlaces() const { return placesShown_; }
    // The results rows in the order the list shows them.
    std::vector<int> shownRows() const;
    // Delete in the list: the selected row goes; with the places shown, every selected row.
    void removeSelected();

    // The list enabled or disabled for a command. During a run the list takes the state asked
    // for last when the event loop next turns or the run ends, as nothing sees it in between:
    // the text sets disable it around the match of every cell, and switching a view costs more
    // than the match.
    void enable(bool on);
    void applyEnabled();
    // The list's header after a run: "Results — " and `line` (see runEndLine), or "Results"
    // again when `line` is empty and the header showed the end of a run.
    void showRunEnd(const QString& line);

private:
    void showPlaces(bool on);

    QTableView& view_;
    RowList& results_;
    SettingsStore& settings_;
    RunControl& runs_;
    ResultPlacesTable* placesTable_ = nullptr;  // made when the places are first shown
    ResultPlacesOrder* placesOrder_ = nullptr;
    QAction* showPlacesItem_ = nullptr;
    bool placesShown_ = false;
    bool runEndShown_ = false;
    bool enabled_ = true;  // the state last asked for
    bool enabledPending_ = false;
};

}  // namespace cellgrain
