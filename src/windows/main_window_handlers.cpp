/*
 * Implements MainWindow's slots by handing each to a free command function, with the shared
 * CommandWorld, the handler's fixed name from the main window's names and, where the command takes
 * it, the window's WindowFeedback. Extraction commands go through runFrom with the name of their
 * button. Command windows are made on first use by showCommandWindow and reused after that. Match
 * options travel through SettingsStore: the dialog stores them, and the frame's line and the
 * Containing and Without commands read them back from there.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>

#include "commands/desktop.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_containing.h"
#include "commands/extract/extract_without.h"
#include "commands/help_messages.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/list_filters.h"
#include "commands/lists/result_places.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "commands/window_match_options.h"
#include "windows/between_window.h"
#include "windows/cell_block_window.h"
#include "windows/list_view_events.h"
#include "windows/main_window.h"
#include "windows/match_options_dialog.h"
#include "windows/results_pane.h"
#include "windows/text_sets_window.h"

// The main window's handlers: each calls its command over the window's CommandWorld, and those
// that change the lists wait while a run goes on.
namespace cellgrain {

// `Window` is a raw pointer for the between and text sets windows and a QPointer for the cell
// block window. `!window` is true for a null raw pointer and also for a QPointer whose window was
// destroyed, so a window unloaded by its Close is made again on the next click.
template <typename Window, typename Make>
void MainWindow::showCommandWindow(const HandlerName& handler, Window& window, const Make& make) {
    // Returns before the Procedure starts, so no command window opens while a run goes on.
    if (runGoesOn()) return;
    // Made and loaded the first time, or again once its "Close" unloaded it; then shown.
    Procedure(desktop_, handler).step(100, [&] {
        // `load()` runs once per made window, right after it is made; a window shown again keeps
        // the state it had.
        if (!window) {
            window = make();
            window->load();
        }
        window->show();
    });
}

void MainWindow::onShowFileNameToggled() {
    // Written at every toggle, so the stored flag always matches the box without waiting for the
    // window to close.
    settings_.setFlag(window_settings::kShowFilename, showFileNameBox_->isChecked());
}

void MainWindow::onExtractAllClicked() {
    runFrom(main_window::kExtractAllButton,
            [this] { extractAllCellsFromFile(*world_, main_window::kExtractAll, feedback_); });
}

void MainWindow::onMatchOptionsClicked() {
    // `exec()` blocks until the dialog closes. The lambda reads both search boxes only when OK is
    // pressed, so the dialog checks the texts as they stand at that moment.
    MatchOptionsDialog dialog(
        settings_,
        [this] {
            return QStringList{containingTextBox_->text(), withoutTextBox_->text()};
        },
        this);
    dialog.exec();
    // Runs after OK and after Cancel alike and reads the stored settings, so after Cancel the line
    // shows the same options as before.
    showMatchOptionsLine();
}

void MainWindow::showMatchOptionsLine() {
    matchOptionsLine_->setText(matchOptionsLine(storedMatchOptions(settings_)));
}

void MainWindow::onExtractContainingClicked() {
    runFrom(main_window::kExtractContainingButton, [this] {
        // When the stored options refuse the containing text, the command returns without
        // extracting anything.
        if (storedMatchOptionsRefuse(*world_, {containingTextBox_->text()})) return;
        // Containing takes its text as a callable that reads the box each time the command calls
        // it, while Without is passed the text read once here.
        extractCellsContaining(withStoredMatchOptions(*world_), main_window::kExtractContaining,
                               feedback_, [this] { return containingTextBox_->text(); });
    });
}

void MainWindow::onExtractWithoutClicked() {
    runFrom(main_window::kExtractWithoutButton, [this] {
        if (storedMatchOptionsRefuse(*world_, {withoutTextBox_->text()})) return;
        extractCellsWithout(withStoredMatchOptions(*world_), main_window::kExtractWithout,
                            feedback_, withoutTextBox_->text());
    });
}

void MainWindow::onExtractByLocationClicked() {
    runFrom(main_window::kExtractByLocationButton, [this] {
        // Uses the plain world rather than withStoredMatchOptions, so the match options play no
        // part in extraction by location.
        extractCellsByLocation(*world_, main_window::kExtractByLocation, feedback_,
                               locationsTextBox_->text());
    });
}

void MainWindow::onSaveResultsAsTextClicked() {
    // Unlike the handlers that change the lists, the save and copy handlers have no runGoesOn
    // check.
    saveResultsAsText(*world_, main_window::kSaveResultsAsText, feedback_);
}

void MainWindow::onSaveResultsAsCommaDelimitedClicked() {
    saveResultsAsCommaDelimited(*world_, main_window::kSaveResultsAsCommaDelimited, feedback_);
}

void MainWindow::onCopyResultsToClipboardClicked() {
    copyResultsToClipboard(*world_, main_window::kCopyResultsToClipboard);
}

void MainWindow::onShowCellBlockWindowClicked() {
    showCommandWindow(main_window::kShowCellBlockWindow, cellBlockWindow_, [this] {
        return new CellBlockWindow(*world_, feedback_, this, programFolder_);
    });
}

void MainWindow::onShowBetweenWindowClicked() {
    showCommandWindow(main_window::kShowBetweenWindow, betweenWindow_, [this] {
        // The between and text sets windows get a callable that reports the main window's closing
        // flag, read each time they call it.
        return new BetweenWindow(*world_, feedback_, this, programFolder_,
                                 [this] { return closingFlag(); });
    });
}

void MainWindow::onShowTextSetsWindowClicked() {
    showCommandWindow(main_window::kShowTextSetsWindow, textSetsWindow_, [this] {
        return new TextSetsWindow(*world_, feedback_, this, programFolder_,
                                  [this] { return closingFlag(); });
    });
}

void MainWindow::onAddFilesClicked() {
    if (runGoesOn()) return;
    addFiles(*world_, main_window::kAddFiles);
}

void MainWindow::onAddFilesInFolderClicked() {
    if (runGoesOn()) return;
    addFilesInFolder(*world_, main_window::kAddFilesInFolder, feedback_);
}

void MainWindow::onClearFileListClicked() {
    // Clears the RowList directly, with no command, handler name or feedback.
    if (!runGoesOn()) files_->clear();
}

void MainWindow::onRemoveFilenamesContainingClicked() {
    if (runGoesOn()) return;
    removeFilenames(*world_, main_window::kRemoveFilenamesContaining, feedback_,
                    FilterMode::Containing);
}

void MainWindow::onRemoveFilenamesNotContainingClicked() {
    if (runGoesOn()) return;
    removeFilenames(*world_, main_window::kRemoveFilenamesNotContaining, feedback_,
                    FilterMode::NotContaining);
}

void MainWindow::onLoadSampleFilesClicked() {
    if (runGoesOn()) return;
    loadSampleFiles(*world_, main_window::kLoadSampleFiles, programFolder_);
}

void MainWindow::onFileListDoubleClicked() {
    if (runGoesOn()) return;
    // A double-click removes the selected row, passing selectedRow's result straight to
    // removeSelectedRow.
    removeSelectedRow(*files_, selectedRow(*fileListView_));
}

void MainWindow::onFileListKeyPressed(int key) {
    if (key == Qt::Key_Delete && !runGoesOn())
        removeSelectedRow(*files_, selectedRow(*fileListView_));
}

bool MainWindow::onFileListDragOver(const QMimeData& data) {
    // Returning false refuses the drag, both while a run goes on and when the data carries no
    // files.
    return !runGoesOn() && dragCarriesFiles(data);
}

void MainWindow::onFileListDropped(const QMimeData& data) {
    if (runGoesOn()) return;
    dropOnFileList(*world_, main_window::kDropOnFileList, droppedPaths(data));
}

void MainWindow::onClearResultsClicked() {
    if (!runGoesOn()) results_->clear();
}

void MainWindow::onRemoveResultsContainingClicked() {
    if (runGoesOn()) return;
    removeResults(*world_, main_window::kRemoveResultsContaining, feedback_,
                  FilterMode::Containing);
}

void MainWindow::onRemoveResultsNotContainingClicked() {
    if (runGoesOn()) return;
    removeResults(*world_, main_window::kRemoveResultsNotContaining, feedback_,
                  FilterMode::NotContaining);
}

void MainWindow::onResultsListDoubleClicked() {
    if (runGoesOn()) return;
    removeSelectedRow(*results_, selectedRow(*resultsListView_));
}

void MainWindow::onResultsListKeyPressed(int key) {
    // Delete in the results list goes through ResultsPane, while a double-click removes the row
    // straight from the model.
    if (key == Qt::Key_Delete && !runGoesOn()) resultsPane_->removeSelected();
}

void MainWindow::onShowPlacesToggled(bool on) { resultsPane_->onShowPlacesToggled(on); }

bool MainWindow::showsPlaces() const { return resultsPane_->showsPlaces(); }

void MainWindow::onCopyWithPlacesClicked() {
    // Copying uses the rows selected in the view, while saving with places uses the rows the pane
    // shows.
    copyResultsWithPlaces(*world_, selectedRows(*resultsListView_));
}

void MainWindow::onSaveWithPlacesClicked() {
    saveResultsWithPlaces(*world_, main_window::kSaveResultsWithPlaces, feedback_,
                          resultsPane_->shownRows());
}

void MainWindow::onOpenWorkbookClicked() {
    // The command runs only for a row of 0 or more.
    if (const int row = selectedRow(*resultsListView_); row >= 0) openResultWorkbook(*world_, row);
}

void MainWindow::onShowInFolderClicked() {
    if (const int row = selectedRow(*resultsListView_); row >= 0) showResultInFolder(*world_, row);
}

void MainWindow::onCellsByLocationHelpClicked() {
    // Each help button shows its own help text through the desktop under its handler name.
    showHelpMessage(desktop_, cellsByLocationHelp(), main_window::kCellsByLocationHelp);
}

void MainWindow::onCellBlockHelpClicked() {
    showHelpMessage(desktop_, cellBlockHelp(), main_window::kCellBlockHelp);
}

void MainWindow::onTextBetweenHelpClicked() {
    showHelpMessage(desktop_, textBetweenHelp(), main_window::kTextBetweenHelp);
}

void MainWindow::onTextSetsHelpClicked() {
    showHelpMessage(desktop_, textSetsHelp(), main_window::kTextSetsHelp);
}

}  // namespace cellgrain
