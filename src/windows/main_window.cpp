#include "windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "commands/desktop.h"
#include "commands/error_report.h"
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
#include "commands/procedure.h"
#include "commands/program_folder.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "windows/between_window.h"
#include "windows/cell_block_window.h"
#include "windows/list_view_events.h"
#include "windows/long_text_delegate.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"
#include "windows/run_buttons.h"
#include "windows/splash.h"
#include "windows/text_sets_window.h"

namespace cellgrain {

namespace {

constexpr int kButtonHeight = 405;
constexpr int kTextBoxHeight = 400;

// Makes every row of a list one line high, as its item asks in the view's font and style: all
// rows the same, so that the view never sizes them one by one.
void fitRowsToOneLine(QTableView* view) {
    view->ensurePolished();
    QStyleOptionViewItem item;
    item.initFrom(view);
    item.font = view->font();
    item.fontMetrics = QFontMetrics(item.font);
    item.features = QStyleOptionViewItem::HasDisplay;
    item.text = QStringLiteral("X");
    view->verticalHeader()->setDefaultSectionSize(
        view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), view).height());
}

// `wanted` moved and shrunk as little as it takes to lie on the screen's free area, never
// smaller than `least`.
QRect insideScreen(QRect wanted, const QRect& area, QSize least) {
    wanted.setWidth(std::max(least.width(), std::min(wanted.width(), area.width())));
    wanted.setHeight(std::max(least.height(), std::min(wanted.height(), area.height())));
    wanted.moveLeft(std::max(area.left(),
                             std::min(wanted.left(), area.left() + area.width() - wanted.width())));
    wanted.moveTop(
        std::max(area.top(), std::min(wanted.top(), area.top() + area.height() - wanted.height())));
    return wanted;
}

}  // namespace

QMargins frameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    const QMargins known(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    if (!known.isNull()) return known;
    // Not known before the window manager framed the window: a title bar and a border as the
    // style draws them.
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

MainWindow::MainWindow(Desktop& desktop, SettingsStore& settings, host::HostFactory& host,
                       QString programFolder)
    : desktop_(desktop),
      settings_(settings),
      host_(host),
      programFolder_(std::move(programFolder)),
      files_(new RowList(this)),
      results_(new RowList(this)) {
    using namespace main_window;
    setObjectName(QString::fromLatin1(kObjectName));
    setFont(programFont(kWindowPoints));
    // Designed white; the skin, when there is one, turns it to the button face.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Designed at this size, which is also the least it can be made.
    designedSize_ = QSize(twipsToPixels(this, 15000), twipsToPixels(this, 7350));
    setMinimumSize(designedSize_);
    resize(designedSize_);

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
    const std::pair<QLineEdit*, const char*> remembered[] = {
        {containingTextBox_, kContainingTextKey},
        {withoutTextBox_, kWithoutTextKey},
        {locationsTextBox_, kLocationsKey},
    };
    for (const auto& [box, key] : remembered) {
        connect(box, &QLineEdit::textChanged, this,
                [this, key = QString::fromLatin1(key)](const QString& text) {
                    settings_.setValue(key, text);
                });
    }

    world_.reset(new CommandWorld{desktop_, *files_, *results_, settings_, host_,
                                  [this] { return keepDuplicatesBox_->isChecked(); },
                                  [this] { return showFileNameBox_->isChecked(); }});
    feedback_.setPointer = [this](Pointer pointer) { setPointerState(pointer); };
    feedback_.enableResults = [this](bool on) { enableResults(on); };
    feedback_.setResultsHeader = [this](const QString& text) {
        results_->setHeaders(text, QStringLiteral("Results"));
    };
    feedback_.showProgress = [this](int current, int total) { showProgress(current, total); };
    // The end of a run that was stopped, skipped workbooks or couldn't open some says so in the
    // results list's header until the next run begins; a clean run leaves it as it was.
    connect(world_->runs.get(), &RunControl::runningChanged, this, [this](bool running) {
        if (!running) applyResultsEnabled();
        showRunEnd(running ? QString() : runEndLine(*world_->runs));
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
    addResultsMenu();
    fitTextsToControls(this);
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isWindow()) designed_.emplace_back(control, control->geometry());
    }
}

void MainWindow::addResultsMenu() {
    using namespace main_window;
    // The list's menu is its actions; their shortcuts work while the list has the focus.
    auto addItem = [this](const char* name, const char* caption, void (MainWindow::*handler)()) {
        auto* item = new QAction(QString::fromUtf8(caption), resultsListView_);
        item->setObjectName(QString::fromLatin1(name));
        item->setShortcutContext(Qt::WidgetShortcut);
        resultsListView_->addAction(item);
        if (handler) connect(item, &QAction::triggered, this, handler);
        return item;
    };
    auto addSeparator = [this] {
        auto* line = new QAction(resultsListView_);
        line->setSeparator(true);
        resultsListView_->addAction(line);
    };
    showPlacesItem_ = addItem(kShowPlacesItem, "Show Where Each Result Came From", nullptr);
    showPlacesItem_->setCheckable(true);
    connect(showPlacesItem_, &QAction::toggled, this, &MainWindow::onShowPlacesToggled);
    addSeparator();
    addItem(kCopyWithPlacesItem, "Copy With Places", &MainWindow::onCopyWithPlacesClicked);
    addItem(kSaveWithPlacesItem, "Save Results With Places\u2026",
            &MainWindow::onSaveWithPlacesClicked);
    addSeparator();
    addItem(kOpenWorkbookItem, "Open Workbook", &MainWindow::onOpenWorkbookClicked)
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    addItem(kShowInFolderItem, "Show In Folder", &MainWindow::onShowInFolderClicked);
    resultsListView_->setContextMenuPolicy(Qt::ActionsContextMenu);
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
    // A list of whole rows of one line each, with a column header and no grid or row numbers. A
    // table view and not a tree view: a tree view lays out a record of every row whenever rows
    // are added, which for millions of results costs more than reading them.
    auto* view = new QTableView(this);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setItemDelegate(new LongTextDelegate(view));
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setTabKeyNavigation(false);
    view->setCornerButtonEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setToolTip(QString::fromUtf8(tooltip));
    view->setFont(programFont(kWindowPoints));
    QHeaderView* columns = view->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(false);
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(0);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    fitRowsToOneLine(view);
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

void MainWindow::enableResults(bool on) {
    resultsEnabled_ = on;
    if (!runGoesOn()) {
        resultsListView_->setEnabled(on);
        return;
    }
    // Taken at the run's next turn to the event loop, or at its end: the list is seen only then.
    if (std::exchange(resultsEnabledPending_, true)) return;
    QMetaObject::invokeMethod(this, &MainWindow::applyResultsEnabled, Qt::QueuedConnection);
}

void MainWindow::applyResultsEnabled() {
    resultsEnabledPending_ = false;
    resultsListView_->setEnabled(resultsEnabled_);
}

void MainWindow::showRunEnd(const QString& line) {
    if (line.isEmpty() && !runEndShown_) return;
    runEndShown_ = !line.isEmpty();
    const QString results = QStringLiteral("Results");
    results_->setHeaders(line.isEmpty() ? results : results + QStringLiteral(" \u2014 ") + line,
                         results);
}

void MainWindow::load() {
    // 1-2: the look and the place of the window.
    loadSkin(this, programFolder_);
    fitTextsToControls(this);
    centreWindow(this);
    restorePlace();  // where and how large it was last time, when that was stored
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
    showPlacesItem_->setChecked(settings_.value(main_window::kShowPlacesKey, "0").trimmed() ==
                                QLatin1String("1"));
    // 10: the show-filename option restored; only a stored value of exactly 1 checks the box.
    bool ok = false;
    const double show = settings_.value(main_window::kShowFilenameKey, "0").trimmed().toDouble(&ok);
    showFileNameBox_->setChecked(ok &&
                                 show == 1);  // a change runs the click handler, which stores it
    // 11: the three remembered texts; each change stores the text back.
    containingTextBox_->setText(settings_.value(main_window::kContainingTextKey));
    withoutTextBox_->setText(settings_.value(main_window::kWithoutTextKey));
    locationsTextBox_->setText(settings_.value(main_window::kLocationsKey));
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

void MainWindow::onShowFileNameToggled() {
    settings_.setValue(main_window::kShowFilenameKey, showFileNameBox_->isChecked() ? "1" : "0");
}

void MainWindow::onExtractAllClicked() {
    runFrom(main_window::kExtractAllButton,
            [this] { extractAllCellsFromFile(*world_, main_window::kExtractAll, feedback_); });
}

void MainWindow::onExtractContainingClicked() {
    runFrom(main_window::kExtractContainingButton, [this] {
        extractCellsContaining(*world_, main_window::kExtractContaining, feedback_,
                               [this] { return containingTextBox_->text(); });
    });
}

void MainWindow::onExtractWithoutClicked() {
    runFrom(main_window::kExtractWithoutButton, [this] {
        extractCellsWithout(*world_, main_window::kExtractWithout, feedback_,
                            withoutTextBox_->text());
    });
}

void MainWindow::onExtractByLocationClicked() {
    runFrom(main_window::kExtractByLocationButton, [this] {
        extractCellsByLocation(*world_, main_window::kExtractByLocation, feedback_,
                               locationsTextBox_->text());
    });
}

void MainWindow::onSaveResultsAsTextClicked() {
    saveResultsAsText(*world_, main_window::kSaveResultsAsText, feedback_);
}

void MainWindow::onSaveResultsAsCommaDelimitedClicked() {
    saveResultsAsCommaDelimited(*world_, main_window::kSaveResultsAsCommaDelimited, feedback_);
}

void MainWindow::onCopyResultsToClipboardClicked() {
    copyResultsToClipboard(*world_, main_window::kCopyResultsToClipboard);
}

void MainWindow::onShowCellBlockWindowClicked() {
    if (runGoesOn()) return;
    Procedure(desktop_, main_window::kShowCellBlockWindow).step(100, [this] {
        if (!cellBlockWindow_) {
            cellBlockWindow_ = new CellBlockWindow(*world_, feedback_, this, programFolder_);
            cellBlockWindow_->load();
        }
        cellBlockWindow_->show();
    });
}

void MainWindow::onShowBetweenWindowClicked() {
    if (runGoesOn()) return;
    Procedure(desktop_, main_window::kShowBetweenWindow).step(100, [this] {
        if (!betweenWindow_) {
            betweenWindow_ = new BetweenWindow(*world_, feedback_, this, programFolder_,
                                               [this] { return closingFlag(); });
            betweenWindow_->load();
        }
        betweenWindow_->show();
    });
}

void MainWindow::onShowTextSetsWindowClicked() {
    if (runGoesOn()) return;
    Procedure(desktop_, main_window::kShowTextSetsWindow).step(100, [this] {
        if (!textSetsWindow_) {
            textSetsWindow_ = new TextSetsWindow(*world_, feedback_, this, programFolder_,
                                                 [this] { return closingFlag(); });
            textSetsWindow_->load();
        }
        textSetsWindow_->show();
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
    removeSelectedRow(*files_, selectedRow(*fileListView_));
}

void MainWindow::onFileListKeyPressed(int key) {
    if (key == Qt::Key_Delete && !runGoesOn())
        removeSelectedRow(*files_, selectedRow(*fileListView_));
}

bool MainWindow::onFileListDragOver(const QMimeData& data) {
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
    if (key != Qt::Key_Delete || runGoesOn()) return;
    if (!placesShown_) {
        removeSelectedRow(*results_, selectedRow(*resultsListView_));
        return;
    }
    // With the places shown, several rows may be selected: Delete removes them all, the last
    // first so that the rows still to go keep their numbers.
    std::vector<int> rows = selectedRows(*resultsListView_);
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) removeSelectedRow(*results_, row);
}

void MainWindow::onShowPlacesToggled(bool on) {
    settings_.setValue(main_window::kShowPlacesKey, on ? "1" : "0");
    showPlaces(on);
}

void MainWindow::showPlaces(bool on) {
    if (on == placesShown_) return;
    placesShown_ = on;
    QTableView* view = resultsListView_;
    QHeaderView* columns = view->horizontalHeader();
    QItemSelectionModel* oldSelection = view->selectionModel();
    if (on) {
        if (!placesOrder_) {
            placesTable_ = new ResultPlacesTable(*results_, this);
            placesOrder_ = new ResultPlacesOrder(*placesTable_, this);
            // Rows added, or the list filled anew, show in list order again: the order sorted
            // before no longer holds them all.
            auto backToListOrder = [this] {
                QHeaderView* header = resultsListView_->horizontalHeader();
                if (placesShown_ && header->sortIndicatorSection() >= 0) {
                    header->setSortIndicator(-1, Qt::AscendingOrder);
                }
            };
            connect(results_, &QAbstractItemModel::rowsInserted, this, backToListOrder);
            connect(results_, &QAbstractItemModel::modelReset, this, backToListOrder);
        }
        placesOrder_->sort(-1);  // list order at first
        columns->setSortIndicator(-1, Qt::AscendingOrder);
        view->setModel(placesOrder_);
        // A header's first click sorts upwards, its second downwards, its third gives the list
        // order back.
        columns->setSortIndicatorClearable(true);
        columns->setSectionsClickable(true);
        view->setSortingEnabled(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        const int widths[kPlaceColumns] = {2400, 1200, 800, 7000};
        for (int column = 0; column < kPlaceColumns; ++column) {
            view->setColumnWidth(column, twipsToPixels(this, widths[column]));
        }
    } else {
        view->setSortingEnabled(false);
        columns->setSectionsClickable(false);
        view->setModel(results_);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setColumnWidth(0, twipsToPixels(this, 7000));
        view->setColumnWidth(1, 0);
    }
    delete oldSelection;  // a view leaves the selection of its former model to its owner
}

std::vector<int> MainWindow::shownResultsRows() const {
    if (placesShown_) return placesOrder_->shownRows();
    std::vector<int> rows(static_cast<std::size_t>(results_->count()));
    for (int i = 0; i < results_->count(); ++i) rows[static_cast<std::size_t>(i)] = i;
    return rows;
}

void MainWindow::onCopyWithPlacesClicked() {
    copyResultsWithPlaces(*world_, selectedRows(*resultsListView_));
}

void MainWindow::onSaveWithPlacesClicked() {
    saveResultsWithPlaces(*world_, main_window::kSaveResultsWithPlaces, feedback_,
                          shownResultsRows());
}

void MainWindow::onOpenWorkbookClicked() {
    if (const int row = selectedRow(*resultsListView_); row >= 0) openResultWorkbook(*world_, row);
}

void MainWindow::onShowInFolderClicked() {
    if (const int row = selectedRow(*resultsListView_); row >= 0) showResultInFolder(*world_, row);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void MainWindow::layOut() {
    const int wider = std::max(0, width() - designedSize_.width());
    const int taller = std::max(0, height() - designedSize_.height());
    // The file list takes half of the extra width, the results list the rest, and the controls
    // of the results' side move right with it; both lists take the extra height, and the
    // controls below them move down.
    const int fileListShare = wider / 2;
    int resultsLeft = 0;
    for (const auto& [control, designed] : designed_) {
        if (control == resultsListView_) resultsLeft = designed.left();
    }
    for (const auto& [control, designed] : designed_) {
        if (!control) continue;
        QRect now = designed;
        if (control == fileListView_) {
            now.adjust(0, 0, fileListShare, taller);
        } else if (control == resultsListView_) {
            now.adjust(fileListShare, 0, wider, taller);
        } else {
            now.translate(designed.left() >= resultsLeft ? fileListShare : 0, taller);
        }
        control->setGeometry(now);
    }
}

void MainWindow::restorePlace() {
    using namespace main_window;
    int stored[4] = {};
    const char* keys[4] = {kWindowLeftKey, kWindowTopKey, kWindowWidthKey, kWindowHeightKey};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        stored[i] = settings_.value(keys[i]).trimmed().toInt(&ok);
        if (!ok) return;  // none stored, or not a number: the designed place
    }
    const QRect wanted(stored[0], stored[1], stored[2], stored[3]);
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The whole frame, title bar included, lies on the free area: the client gets the area less
    // the frame's margins, never below the designed size. On a screen smaller than that, the
    // title bar still starts at the area's top left, where it can be taken with the mouse.
    setGeometry(insideScreen(wanted, screen->availableGeometry().marginsRemoved(frameMargins(this)),
                             minimumSize()));
    fitFrameAfterShow_ = true;
    if (settings_.value(kWindowMaximizedKey).trimmed() == QLatin1String("1")) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(fitFrameAfterShow_, false)) return;
    // Once the window manager has framed the window its own title bar may be taller than the
    // style's: the restored place is fitted again with the frame as it is.
    QTimer::singleShot(0, this, [this] {
        if (isMaximized() || isFullScreen() || screen() == nullptr) return;
        const QRect area = screen()->availableGeometry().marginsRemoved(frameMargins(this));
        const QRect fitted = insideScreen(geometry(), area, minimumSize());
        if (fitted != geometry()) setGeometry(fitted);
    });
}

void MainWindow::storePlace() {
    using namespace main_window;
    // The place it takes when not maximized, so that it comes back there after a restart.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings_.setValue(kWindowLeftKey, QString::number(normal.x()));
    settings_.setValue(kWindowTopKey, QString::number(normal.y()));
    settings_.setValue(kWindowWidthKey, QString::number(normal.width()));
    settings_.setValue(kWindowHeightKey, QString::number(normal.height()));
    settings_.setValue(kWindowMaximizedKey, isMaximized() ? "1" : "0");
}

void MainWindow::closeEvent(QCloseEvent* event) {
    storePlace();
    // A run going on ends after its current step, its reads on other threads told to stop.
    if (runGoesOn()) world_->runs->requestStop();
    closing_ = true;
    desktop_.processEvents();
    desktop_.processEvents();
    event->accept();
    // Closing the main window ends the program, whatever other windows exist.
    QCoreApplication::quit();
}

void MainWindow::onCellsByLocationHelpClicked() {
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
