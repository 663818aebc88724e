#pragma once

#include <QCursor>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "commands/command_world.h"
#include "commands/names/handler_name.h"
#include "commands/window_feedback.h"
#include "windows/two_list_layout.h"
#include "windows/window_place.h"

class QAction;
class QCheckBox;
class QLabel;
class QGroupBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTableView;

namespace cellgrain {

class BetweenWindow;
class CellBlockWindow;
class RunButtons;
class Desktop;
class ResultsPane;
class RowList;
class SettingsStore;
class Splash;
class TextSetsWindow;
namespace host {
class HostFactory;
}

// The main window: the file list, the options, the extraction commands and the results list.
// Each control carries its fixed object name from the window's table of names. The handlers are
// thin: each calls a command over the window's CommandWorld and its own WindowFeedback (they are
// in main_window_handlers.cpp). Its parts: the results list with its menu and places
// (ResultsPane), its place on the screen (WindowPlace) and its layout (TwoListLayout).
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(Desktop& desktop, SettingsStore& settings, host::HostFactory& host,
               QString programFolder);
    ~MainWindow() override;

    // The start-up sequence, run once before the window is shown.
    void load();

    bool closingFlag() const { return closing_; }
    Pointer pointerState() const { return pointer_; }
    void setPointerState(Pointer pointer);

    RowList& files() { return *files_; }
    RowList& results() { return *results_; }
    const CommandWorld& world() const { return *world_; }
    WindowFeedback& feedback() { return feedback_; }
    // How many workbooks the extraction commands read ahead (0: none).
    void setReadAhead(int workbooks) { world_->readAhead = workbooks; }

    // "Match Options…": the dialog, then the frame's line of the options in force.
    void onMatchOptionsClicked();
    void showMatchOptionsLine();

    // The extraction commands.
    void onExtractAllClicked();
    void onExtractContainingClicked();
    void onExtractWithoutClicked();
    void onExtractByLocationClicked();
    // The command windows, shown modally: cell block, text between, text sets.
    void onShowCellBlockWindowClicked();
    void onShowBetweenWindowClicked();
    void onShowTextSetsWindowClicked();
    // "Show filename next to results" stores its state at every change.
    void onShowFileNameToggled();

    // The file list.
    void onAddFilesClicked();
    void onAddFilesInFolderClicked();
    void onClearFileListClicked();
    void onRemoveFilenamesContainingClicked();
    void onRemoveFilenamesNotContainingClicked();
    void onLoadSampleFilesClicked();
    void onFileListDoubleClicked();
    void onFileListKeyPressed(int key);
    // Whether a drag over the file list may drop there: only one carrying files.
    bool onFileListDragOver(const QMimeData& data);
    void onFileListDropped(const QMimeData& data);

    // The results list and its exports.
    void onSaveResultsAsTextClicked();
    void onSaveResultsAsCommaDelimitedClicked();
    void onCopyResultsToClipboardClicked();
    void onClearResultsClicked();
    void onRemoveResultsContainingClicked();
    void onRemoveResultsNotContainingClicked();
    void onResultsListDoubleClicked();
    void onResultsListKeyPressed(int key);

    // The results list's menu: the places of the results shown beside them (remembered), copied,
    // saved, and the workbook of a result opened or shown in its folder.
    void onShowPlacesToggled(bool on);
    bool showsPlaces() const;
    void onCopyWithPlacesClicked();
    void onSaveWithPlacesClicked();
    void onOpenWorkbookClicked();
    void onShowInFolderClicked();

    // The "Help >" buttons.
    void onCellsByLocationHelpClicked();
    void onCellBlockHelpClicked();
    void onTextBetweenHelpClicked();
    void onTextSetsHelpClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* addButton(const char* name, const char* caption, int left, int top, int width);
    QLineEdit* addTextBox(const char* name, int left, int top, int width);
    QTableView* addList(const char* name, RowList* model, const char* tooltip, int left, int top,
                        int width, int height);
    void place(QWidget* widget, int left, int top, int width, int height);
    void hostInstalledCheck();
    // The caption while a command reads several workbooks: "Cellgrain — 12 of 50 workbooks";
    // the usual caption again when it is done (total 0).
    void showProgress(int current, int total);
    void wireCommands();
    QPushButton* button(const char* name) const;
    // Runs an extraction command as the run of its button (see RunButtons).
    void runFrom(const char* buttonName, const std::function<void()>& command);
    // Whether a run goes on, which the lists may not be changed under.
    bool runGoesOn() const;
    // A command window's button: the window `window` (made by `make` when there is none) shown.
    template <typename Window, typename Make>
    void showCommandWindow(const HandlerName& handler, Window& window, const Make& make);

    Desktop& desktop_;
    SettingsStore& settings_;
    host::HostFactory& host_;
    QString programFolder_;

    RowList* files_;
    RowList* results_;
    std::unique_ptr<CommandWorld> world_;
    WindowFeedback feedback_;
    BetweenWindow* betweenWindow_ = nullptr;  // loaded once, then shown and hidden
    TextSetsWindow* textSetsWindow_ = nullptr;
    QPointer<CellBlockWindow> cellBlockWindow_;  // unloaded by its "Close"
    QTableView* fileListView_ = nullptr;
    QTableView* resultsListView_ = nullptr;
    QCheckBox* keepDuplicatesBox_ = nullptr;
    QCheckBox* showFileNameBox_ = nullptr;
    QLabel* matchOptionsLine_ = nullptr;
    QLineEdit* containingTextBox_ = nullptr;
    QLineEdit* withoutTextBox_ = nullptr;
    QLineEdit* locationsTextBox_ = nullptr;
    std::unique_ptr<Splash> splash_;
    RunButtons* runButtons_ = nullptr;
    ResultsPane* resultsPane_ = nullptr;
    WindowPlace place_;
    TwoListLayout layout_;
    std::optional<QCursor> handPointer_;
    std::optional<QString> captionBeforeProgress_;  // while the caption shows progress
    bool closing_ = false;
    Pointer pointer_ = Pointer::Arrow;
};

}  // namespace cellgrain
