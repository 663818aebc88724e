#include "windows/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <utility>

#include "commands/desktop.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/program_folder.h"
#include "commands/run_control.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "windows/list_view_events.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"
#include "windows/results_pane.h"
#include "windows/row_list_view.h"
#include "windows/run_buttons.h"
#include "windows/splash.h"

namespace cellgrain {

namespace {

constexpr int kButtonHeight = 405;
constexpr int kTextBoxHeight = 400;

}  // namespace

MainWindow::MainWindow(Desktop& desktop, SettingsStore& settings, host::HostFactory& host,
                       QString programFolder)
    : desktop_(desktop),
      settings_(settings),
      host_(host),
      programFolder_(std::move(programFolder)),
      files_(new RowList(this)),
      results_(new RowList(this)),
      place_(*this, settings) {
    using namespace main_window;
    setObjectName(QString::fromLatin1(kObjectName));
    setFont(programFont(kWindowPoints));
    // Designed white; the skin, when there is one, turns it to the button face.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Designed at this size, which is also the least it can be made.
    const QSize designedSize(twipsToPixels(this, 15000), twipsToPixels(this, 7350));
    setMinimumSize(designedSize);
    resize(designedSize);

    fileListView_ = addList(kFileListView, files_,
                            "Drag and drop files here. Double-click item to remove it. Move bar to "
                            "right and out of window to reveal full names.",
                            120, 90, 7320, 1215);
    addButton(kAddFilesButton, "Add Files", 120, 1380, 3600);
    addButton(kAddFilesInFolderButton, "Add Files In Folder", 3840, 1380, 3600);
    addButton(kRemoveFilenamesContainingButton, "Remove Filenames Containing X", 120, 1880, 3600);
    addButton(kRemoveFilenamesNotContainingButton, "Remove Filenames Not Cont. X", 3840, 1880,
              3600);
    addButton(kClearFileListButton, "Clear List", 120, 2380, 3600);
    addButton(kLoadSampleFilesButton, "Load Sample/Example Files", 3840, 2380, 3600);

    auto* optionsFrame = new QGroupBox(QStringLiteral("Options"), this);
    optionsFrame->setObjectName(QString::fromLatin1(kOptionsFrame));
    place(optionsFrame, 120, 2800, 7320, 1045);
    keepDuplicatesBox_ = new QCheckBox(QStringLiteral("Keep duplicate results"), optionsFrame);
    keepDuplicatesBox_->setObjectName(QString::fromLatin1(kKeepDuplicatesBox));
    place(keepDuplicatesBox_, 240, 420, 3360, 375);
    showFileNameBox_ = new QCheckBox(QStringLiteral("Show filename next to results"), optionsFrame);
    showFileNameBox_->setObjectName(QString::fromLatin1(kShowFilenameBox));
    place(showFileNameBox_, 3720, 420, 3480, 375);
    connect(showFileNameBox_, &QCheckBox::stateChanged, this, [this] { onShowFileNameToggled(); });
    // The match options: beside the frame's title, in room it leaves free, a small tool button
    // (no push button of the classic window) and the line of the options in force.
    auto* matchOptions = new QToolButton(optionsFrame);
    matchOptions->setText(QStringLiteral("Match Options\u2026"));
    matchOptions->setObjectName(QString::fromLatin1(kMatchOptionsButton));
    place(matchOptions, 5400, 90, 1800, 300);
    // Both stand on the frame's top line, as its title does: flat, over the window's own
    // background, so the line breaks around them instead of running through them.
    matchOptions->setAutoRaise(true);
    matchOptions->setAutoFillBackground(true);
    connect(matchOptions, &QToolButton::clicked, this, [this] { onMatchOptionsClicked(); });
    matchOptionsLine_ = new QLabel(optionsFrame);
    matchOptionsLine_->setObjectName(QString::fromLatin1(kMatchOptionsLine));
    place(matchOptionsLine_, 1200, 90, 4080, 300);
    matchOptionsLine_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showMatchOptionsLine();

    addButton(kExtractAllButton, "Extract All Cells From File", 120, 3960, 7320);
    addButton(kExtractContainingButton, "Extract All Cells Containing This Text:", 120, 4440, 4215);
    containingTextBox_ = addTextBox(kContainingTextBox, 4440, 4440, 3000);
    addButton(kExtractWithoutButton, "Extract All Cells Without This Text:", 120, 4920, 4215);
    withoutTextBox_ = addTextBox(kWithoutTextBox, 4440, 4920, 3000);
    addButton(kCellsByLocationHelpButton, "Help >", 120, 5400, 1095);
    addButton(kExtractByLocationButton, "Extract Cells By Location", 1320, 5400, 3015);
    locationsTextBox_ = addTextBox(kLocationsTextBox, 4440, 5400, 3015);
    addButton(kCellBlockHelpButton, "Help >", 120, 5880, 1095);
    addButton(kShowCellBlockWindowButton, "Extract Cell Block (i.e. A1 to B4)", 1320, 5880, 6120);
    addButton(kTextBetweenHelpButton, "Help >", 120, 6360, 1095);
    addButton(kShowBetweenWindowButton, "Extract Between X and Y (Repeatedly)", 1320, 6360, 6120);
    addButton(kTextSetsHelpButton, "Help >", 120, 6840, 1095);
    addButton(kShowTextSetsWindowButton, "Extract Cells Containing These Text Sets", 1320, 6840,
              6120);

    resultsListView_ = addList(kResultsListView, results_,
                               "Double-click item to remove it. Move bar to right and out of "
                               "window to reveal full names.",
                               7560, 120, 7320, 5670);
    addButton(kSaveResultsAsTextButton, "Save Results As Text File", 7560, 5880, 3600);
    addButton(kSaveResultsAsCommaDelimitedButton, "Save As Comma Delimited", 11280, 5880, 3600);
    addButton(kCopyResultsToClipboardButton, "Copy Results To Clipboard", 7560, 6360, 3615);
    addButton(kClearResultsButton, "Clear List", 11280, 6360, 3600);
    addButton(kRemoveResultsContainingButton, "Remove Results Containing X", 7560, 6840, 3615);
    addButton(kRemoveResultsNotContainingButton, "Remove Results Not Cont. X", 11280, 6840, 3615);

    // Each box stores its whole text under its own key at every change.
    const std::pair<QLineEdit*, const Setting*> remembered[] = {
        {containingTextBox_, &window_settings::kContainingText},
        {withoutTextBox_, &window_settings::kWithoutText},
        {locationsTextBox_, &window_settings::kLocations},
    };
    for (const auto& [box, setting] : remembered) {
        connect(box, &QLineEdit::textChanged, this,
                [this, setting](const QString& text) { settings_.setText(*setting, text); });
    }

    world_.reset(new CommandWorld{desktop_, *files_, *results_, settings_, host_,
                                  [this] { return keepDuplicatesBox_->isChecked(); },
                                  [this] { return showFileNameBox_->isChecked(); }});
    feedback_.setPointer = [this](Pointer pointer) { setPointerState(pointer); };
    resultsPane_ = new ResultsPane(*resultsListView_, *results_, settings_, *world_->runs, this);
    feedback_.enableResults = [this](bool on) { resultsPane_->enable(on); };
    feedback_.setResultsHeader = [this](const QString& text) {
        results_->setHeaders(text, QStringLiteral("Results"));
    };
    feedback_.showProgress = [this](int current, int total) { showProgress(current, total); };
    // The end of a run that was stopped, skipped workbooks or couldn't open some says so in the
    // results list's header until the next run begins; a clean run leaves it as it was.
    connect(world_->runs.get(), &RunControl::runningChanged, this, [this](bool running) {
        if (!running) resultsPane_->applyEnabled();
        resultsPane_->showRunEnd(running ? QString() : runEndLine(*world_->runs));
    });
    wireCommands();
    // While a run goes on, the extraction commands and those that change the lists wait.
    runButtons_ = new RunButtons(
        *world_->runs, this,
        {button(kExtractAllButton), button(kExtractContainingButton), button(kExtractWithoutButton),
         button(kExtractByLocationButton), button(kShowCellBlockWindowButton),
         button(kShowBetweenWindowButton), button(kShowTextSetsWindowButton),
         button(kAddFilesButton), button(kAddFilesInFolderButton),
         button(kRemoveFilenamesContainingButton), button(kRemoveFilenamesNotContainingButton),
         button(kClearFileListButton), button(kLoadSampleFilesButton), button(kClearResultsButton),
         button(kRemoveResultsContainingButton), button(kRemoveResultsNotContainingButton)});
    // The hand over every push button; the arrow over the window, the options frame and the lists.
    new PointerFeedback(
        this, [this] { return pointerState(); },
        [this](Pointer pointer) { setPointerState(pointer); },
        QStringList(kButtons.begin(), kButtons.end()),
        {kOptionsFrame, kFileListView, kResultsListView});
    resultsPane_->addMenu(
        {[this] { onCopyWithPlacesClicked(); }, [this] { onSaveWithPlacesClicked(); },
         [this] { onOpenWorkbookClicked(); }, [this] { onShowInFolderClicked(); }});
    fitTextsToControls(this);
    // Every control at its designed place, which the layout works from.
    layout_.takeDesign(*this, designedSize, fileListView_, resultsListView_);
}

void MainWindow::wireCommands() {
    using namespace main_window;
    const std::pair<const char*, void (MainWindow::*)()> clicks[] = {
        {kExtractAllButton, &MainWindow::onExtractAllClicked},
        {kExtractContainingButton, &MainWindow::onExtractContainingClicked},
        {kExtractWithoutButton, &MainWindow::onExtractWithoutClicked},
        {kExtractByLocationButton, &MainWindow::onExtractByLocationClicked},
        {kSaveResultsAsTextButton, &MainWindow::onSaveResultsAsTextClicked},
        {kSaveResultsAsCommaDelimitedButton, &MainWindow::onSaveResultsAsCommaDelimitedClicked},
        {kCopyResultsToClipboardButton, &MainWindow::onCopyResultsToClipboardClicked},
        {kAddFilesButton, &MainWindow::onAddFilesClicked},
        {kShowCellBlockWindowButton, &MainWindow::onShowCellBlockWindowClicked},
        {kShowBetweenWindowButton, &MainWindow::onShowBetweenWindowClicked},
        {kShowTextSetsWindowButton, &MainWindow::onShowTextSetsWindowClicked},
        {kAddFilesInFolderButton, &MainWindow::onAddFilesInFolderClicked},
        {kClearFileListButton, &MainWindow::onClearFileListClicked},
        {kRemoveFilenamesContainingButton, &MainWindow::onRemoveFilenamesContainingClicked},
        {kRemoveFilenamesNotContainingButton, &MainWindow::onRemoveFilenamesNotContainingClicked},
        {kLoadSampleFilesButton, &MainWindow::onLoadSampleFilesClicked},
        {kClearResultsButton, &MainWindow::onClearResultsClicked},
        {kRemoveResultsContainingButton, &MainWindow::onRemoveResultsContainingClicked},
        {kRemoveResultsNotContainingButton, &MainWindow::onRemoveResultsNotContainingClicked},
        {kCellsByLocationHelpButton, &MainWindow::onCellsByLocationHelpClicked},
        {kCellBlockHelpButton, &MainWindow::onCellBlockHelpClicked},
        {kTextBetweenHelpButton, &MainWindow::onTextBetweenHelpClicked},
        {kTextSetsHelpButton, &MainWindow::onTextSetsHelpClicked},
    };
    for (const auto& [name, handler] : clicks) {
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this,
                handler);
    }
    new ListViewEvents(
        fileListView_,
        {[this] { onFileListDoubleClicked(); }, [this](int key) { onFileListKeyPressed(key); },
         [this](const QMimeData& data) { return onFileListDragOver(data); },
         [this](const QMimeData& data) { onFileListDropped(data); }});
    new ListViewEvents(resultsListView_, {[this] { onResultsListDoubleClicked(); },
                                          [this](int key) { onResultsListKeyPressed(key); }});
}

MainWindow::~MainWindow() = default;

QPushButton* MainWindow::button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void MainWindow::runFrom(const char* buttonName, const std::function<void()>& command) {
    runButtons_->click(button(buttonName), command);
}

bool MainWindow::runGoesOn() const { return world_->runs->running(); }

void MainWindow::place(QWidget* widget, int left, int top, int width, int height) {
    placeInTwips(this, widget, left, top, width, height);
}

QPushButton* MainWindow::addButton(const char* name, const char* caption, int left, int top,
                                   int width) {
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(programFont(kButtonPoints));
    place(button, left, top, width, kButtonHeight);
    return button;
}

QLineEdit* MainWindow::addTextBox(const char* name, int left, int top, int width) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    place(box, left, top, width, kTextBoxHeight);
    return box;
}

QTableView* MainWindow::addList(const char* name, RowList* model, const char* tooltip, int left,
                                int top, int width, int height) {
    QTableView* view = makeRowListView(this, name, model, tooltip);
    place(view, left, top, width, height);
    return view;
}

void MainWindow::setPointerState(Pointer pointer) {
    pointer_ = pointer;
    showPointer(this, pointer, handPointer_);
}

void MainWindow::showProgress(int current, int total) {
    if (total <= 0) {
        if (captionBeforeProgress_) setWindowTitle(*std::exchange(captionBeforeProgress_, {}));
        return;
    }
    if (!captionBeforeProgress_) captionBeforeProgress_ = windowTitle();
    setWindowTitle(QStringLiteral("Cellgrain \u2014 %1 of %2 workbooks").arg(current).arg(total));
}

void MainWindow::load() {
    // 1-2: the look and the place of the window.
    loadSkin(this, programFolder_);
    fitTextsToControls(this);
    centreWindow(this);
    place_.restore();  // where and how large it was last time, when that was stored
    // 3: not closing.
    closing_ = false;
    // 4: the hand pointer, when its file is there.
    handPointer_ = loadHandPointer(programFolder_);
    // 5: about one start in a hundred opens the page about Cellgrain, without waiting.
    const int draw = static_cast<int>(desktop_.randomFraction() * 100) + 1;
    if (draw == 7) {
        if (const QString page = homePage(programFolder_); !page.isEmpty()) desktop_.openUrl(page);
    }
    // 6: the splash, which returns when it has been hidden again.
    splash_ = std::make_unique<Splash>(settings_, desktop_, programFolder_);
    splash_->showAtStartup();
    // 7: caption and icon.
    setWindowTitle(QStringLiteral("Cellgrain"));
    QApplication::setWindowIcon(programIcon());  // every window of the program
    // 8-9: the columns of both lists; the second column of each is hidden at zero width.
    files_->setHeaders(QStringLiteral("Excel File(s)"), QStringLiteral("Filename"));
    results_->setHeaders(QStringLiteral("Results"), QStringLiteral("Results"));
    for (QTableView* view : {fileListView_, resultsListView_}) {
        fitRowsToOneLine(view);  // in the skin's style, when there is one
        view->horizontalHeader()->setMinimumSectionSize(0);
        view->setColumnWidth(0, twipsToPixels(this, 7000));
        view->setColumnWidth(1, 0);
    }
    // The results' places, when they were shown last time.
    resultsPane_->restorePlaces();
    // 10: the show-filename option restored; only a stored value of exactly 1 checks the box.
    // A change runs the click handler, which stores it.
    showFileNameBox_->setChecked(settings_.flag(window_settings::kShowFilename));
    // 11: the three remembered texts; each change stores the text back.
    containingTextBox_->setText(settings_.text(window_settings::kContainingText));
    withoutTextBox_->setText(settings_.text(window_settings::kWithoutText));
    locationsTextBox_->setText(settings_.text(window_settings::kLocations));
    // 12: can a host be created?
    hostInstalledCheck();
}

void MainWindow::hostInstalledCheck() {
    bool created = false;
    try {
        created = host_.createApplication() != nullptr;  // released at once, without Quit
    } catch (...) {
        created = false;
    }
    if (!created) {
        desktop_.message(
            QStringLiteral("Excel is not installed on this computer. You need to "
                           "have it installed to use this software."));
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_.layOut(size());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place_.shown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    place_.store();
    // A run going on ends after its current step, its reads on other threads told to stop.
    if (runGoesOn()) world_->runs->requestStop();
    closing_ = true;
    desktop_.processEvents();
    desktop_.processEvents();
    event->accept();
    // Closing the main window ends the program, whatever other windows exist.
    QCoreApplication::quit();
}

}  // namespace cellgrain
