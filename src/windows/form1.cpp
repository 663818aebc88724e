/*
 * Builds the main window's controls at fixed places, runs its start-up steps and routes each
 * button, check box and list event to a handler that calls a command. The constructor creates the
 * two RowList models, the controls, the shared CommandWorld and the WindowFeedback callbacks, then
 * connects buttons by looking them up by object name. Form_Load applies the skin, restores the
 * stored settings and checks that a host can be created. The three command windows are created on
 * first use and get the same world and feedback. The text boxes and the filename check box write
 * their values to the settings store at each change.
 */
#include "windows/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <utility>

#include "commands/desktop.h"
#include "commands/error_report.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_text_cells.h"
#include "commands/help_messages.h"
#include "commands/lists/file_list_commands.h"
#include "commands/lists/list_filters.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/procedure.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/list_view_events.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"
#include "windows/splash.h"

namespace cellgrain {

namespace {

// Every button of this window has this height, in the same units that place() takes; addButton has
// no height argument.
constexpr int kButtonHeight = 405;
// Every text box of this window has this height, so the three boxes line up with the buttons
// beside them.
constexpr int kTextBoxHeight = 400;

// Makes every row of a list one line high, as its item asks in the view's font and style: all
// rows the same, so that the view never sizes them one by one.
void fitRowsToOneLine(QTableView* view) {
    // Polishing first applies the style and font the view will really use, so the measured height
    // matches what it draws.
    view->ensurePolished();
    QStyleOptionViewItem item;
    // initFrom copies the palette, state and direction from the view; the font and its metrics are
    // set afterwards so the measure uses the view's own font.
    item.initFrom(view);
    item.font = view->font();
    item.fontMetrics = QFontMetrics(item.font);
    item.features = QStyleOptionViewItem::HasDisplay;
    // One character is enough because the height of a single line does not depend on which text it
    // holds.
    item.text = QStringLiteral("X");
    // The default section size applies to every row, and the Fixed resize mode set in addList
    // keeps all rows at it.
    view->verticalHeader()->setDefaultSectionSize(
        view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), view).height());
}

}  // namespace

// Both RowList models are parented to this window, so Qt deletes them with it; they must exist
// before addList hands them to the views.
Form1::Form1(Desktop& desktop, SettingsStore& settings, host::HostFactory& host,
             QString programFolder)
    : desktop_(desktop),
      settings_(settings),
      host_(host),
      programFolder_(std::move(programFolder)),
      files_(new RowList(this)),
      results_(new RowList(this)) {
    setObjectName("Form1");
    setFont(programFont(kWindowPoints));
    // Designed white; the skin, when there is one, turns it to the button face.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The window can't be resized: every control sits at a fixed place, so the size is fixed at
    // 15000 by 7350 in the same units.
    setFixedSize(twipsToPixels(this, 15000), twipsToPixels(this, 7350));

    listView1_ = addList("ListView1", files_,
                         "Drag and drop files here. Double-click item to remove it. Move bar to "
                         "right and out of window to reveal full names.",
                         120, 90, 7320, 1215);
    addButton("PushButton1", "Add Files", 120, 1380, 3600);
    addButton("PushButton5", "Add Files In Folder", 3840, 1380, 3600);
    addButton("PushButton14", "Remove Filenames Containing X", 120, 1880, 3600);
    addButton("PushButton15", "Remove Filenames Not Cont. X", 3840, 1880, 3600);
    addButton("PushButton7", "Clear List", 120, 2380, 3600);
    addButton("PushButton21", "Load Sample/Example Files", 3840, 2380, 3600);

    auto* frame2 = new QGroupBox(QStringLiteral("Options"), this);
    frame2->setObjectName("Frame2");
    place(frame2, 120, 2800, 7320, 1045);
    check1_ = new QCheckBox(QStringLiteral("Keep duplicate results"), frame2);
    check1_->setObjectName("Check1");
    place(check1_, 240, 420, 3360, 375);
    check14_ = new QCheckBox(QStringLiteral("Show filename next to results"), frame2);
    check14_->setObjectName("Check14");
    place(check14_, 3720, 420, 3480, 375);
    // Connected before Form_Load restores the box, so that restore also passes through
    // Check14_Click.
    connect(check14_, &QCheckBox::stateChanged, this, [this] { Check14_Click(); });

    addButton("PushButton3", "Extract All Cells From File", 120, 3960, 7320);
    addButton("PushButton2", "Extract All Cells Containing This Text:", 120, 4440, 4215);
    text1_ = addTextBox("Text1", 4440, 4440, 3000);
    addButton("PushButton16", "Extract All Cells Without This Text:", 120, 4920, 4215);
    text6_ = addTextBox("Text6", 4440, 4920, 3000);
    addButton("PushButton10", "Help >", 120, 5400, 1095);
    addButton("PushButton8", "Extract Cells By Location", 1320, 5400, 3015);
    text2_ = addTextBox("Text2", 4440, 5400, 3015);
    addButton("PushButton11", "Help >", 120, 5880, 1095);
    addButton("PushButton4", "Extract Cell Block (i.e. A1 to B4)", 1320, 5880, 6120);
    addButton("PushButton19", "Help >", 120, 6360, 1095);
    addButton("PushButton17", "Extract Between X and Y (Repeatedly)", 1320, 6360, 6120);
    addButton("PushButton20", "Help >", 120, 6840, 1095);
    addButton("PushButton18", "Extract Cells Containing These Text Sets", 1320, 6840, 6120);

    listView2_ = addList("ListView2", results_,
                         "Double-click item to remove it. Move bar to right and out of window to "
                         "reveal full names.",
                         7560, 120, 7320, 5670);
    addButton("PushButton6", "Save Results As Text File", 7560, 5880, 3600);
    addButton("PushButton12", "Save As Comma Delimited", 11280, 5880, 3600);
    addButton("PushButton13", "Copy Results To Clipboard", 7560, 6360, 3615);
    addButton("PushButton9", "Clear List", 11280, 6360, 3600);
    addButton("PushButton22", "Remove Results Containing X", 7560, 6840, 3615);
    addButton("PushButton23", "Remove Results Not Cont. X", 11280, 6840, 3615);

    // Each box stores its whole text under its own name at every change.
    for (QLineEdit* box : {text1_, text6_, text2_}) {
        // The key is the box's object name, which is the same key Form_Load reads back. Renaming a
        // box therefore changes where its text is kept.
        connect(box, &QLineEdit::textChanged, this,
                [this, box](const QString& text) { settings_.setValue(box->objectName(), text); });
    }

    // The two check boxes are passed as functions, not values, so a command reads their state at
    // the moment it asks.
    world_.reset(new CommandWorld{desktop_, *files_, *results_, settings_, host_,
                                  [this] { return check1_->isChecked(); },
                                  [this] { return check14_->isChecked(); }});
    // Command windows copy this feedback but use their own pointer, so only commands run from this
    // window change this pointer.
    feedback_.setPointer = [this](Pointer pointer) { setPointerState(pointerCode(pointer)); };
    feedback_.enableResults = [this](bool on) { listView2_->setEnabled(on); };
    feedback_.setResultsHeader = [this](const QString& text) {
        // Only the first, visible column takes the given text; the second, hidden one stays
        // "Results".
        results_->setHeaders(text, QStringLiteral("Results"));
    };
    feedback_.showProgress = [this](int current, int total) { showProgress(current, total); };
    // This must come after every addButton call, since wireCommands finds the buttons by object
    // name.
    wireCommands();
    // Parented to this window, so it lives as long as the window; it reads and sets the pointer
    // only through the two lambdas.
    new PointerFeedback(
        this, [this] { return pointerState(); }, [this](int state) { setPointerState(state); },
        PointerFeedback::form1Buttons(), PointerFeedback::form1Areas());
}

void Form1::wireCommands() {
    // Each entry pairs an object name given in the constructor with its handler. A name that no
    // button carries leaves findChild with null, and that handler is never connected.
    const std::pair<const char*, void (Form1::*)()> clicks[] = {
        {"PushButton3", &Form1::PushButton3_Click},   {"PushButton2", &Form1::PushButton2_Click},
        {"PushButton16", &Form1::PushButton16_Click}, {"PushButton8", &Form1::PushButton8_Click},
        {"PushButton6", &Form1::PushButton6_Click},   {"PushButton12", &Form1::PushButton12_Click},
        {"PushButton13", &Form1::PushButton13_Click}, {"PushButton1", &Form1::PushButton1_Click},
        {"PushButton4", &Form1::PushButton4_Click},   {"PushButton17", &Form1::PushButton17_Click},
        {"PushButton18", &Form1::PushButton18_Click}, {"PushButton5", &Form1::PushButton5_Click},
        {"PushButton7", &Form1::PushButton7_Click},   {"PushButton14", &Form1::PushButton14_Click},
        {"PushButton15", &Form1::PushButton15_Click}, {"PushButton21", &Form1::PushButton21_Click},
        {"PushButton9", &Form1::PushButton9_Click},   {"PushButton22", &Form1::PushButton22_Click},
        {"PushButton23", &Form1::PushButton23_Click}, {"PushButton10", &Form1::PushButton10_Click},
        {"PushButton11", &Form1::PushButton11_Click}, {"PushButton19", &Form1::PushButton19_Click},
        {"PushButton20", &Form1::PushButton20_Click},
    };
    for (const auto& [name, handler] : clicks) {
        // A member with no arguments may take the clicked(bool) signal, because Qt lets a slot
        // ignore trailing signal arguments.
        connect(findChild<QPushButton*>(QString::fromLatin1(name)), &QPushButton::clicked, this,
                handler);
    }
    // The file list takes all four events: double-click and Delete remove the selected row,
    // drag-over answers whether the drag carries files, and drop adds them.
    new ListViewEvents(
        listView1_, {[this] { ListView1_DblClick(); }, [this](int key) { ListView1_KeyDown(key); },
                     [this](const QMimeData& data) { return ListView1_OLEDragOver(data); },
                     [this](const QMimeData& data) { ListView1_OLEDragDrop(data); }});
    // The results list is given only the double-click and key handlers.
    new ListViewEvents(listView2_, {[this] { ListView2_DblClick(); },
                                    [this](int key) { ListView2_KeyDown(key); }});
}

// Defaulted here, where the types held by unique_ptr are complete, since unique_ptr needs them to
// delete.
Form1::~Form1() = default;

void Form1::place(QWidget* widget, int left, int top, int width, int height) {
    // All placement goes through this one helper, which converts the given units using this
    // window's metrics.
    placeInTwips(this, widget, left, top, width, height);
}

QPushButton* Form1::addButton(const char* name, const char* caption, int left, int top, int width) {
    // Captions are read as UTF-8 and names as Latin-1.
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(programFont(kButtonPoints));
    place(button, left, top, width, kButtonHeight);
    return button;
}

QLineEdit* Form1::addTextBox(const char* name, int left, int top, int width) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    place(box, left, top, width, kTextBoxHeight);
    return box;
}

QTableView* Form1::addList(const char* name, RowList* model, const char* tooltip, int left, int top,
                           int width, int height) {
    // A list of whole rows of one line each, with a column header and no grid or row numbers. A
    // table view and not a tree view: a tree view lays out a record of every row whenever rows
    // are added, which for millions of results costs more than reading them.
    auto* view = new QTableView(this);
    view->setObjectName(QString::fromLatin1(name));
    // The model is parented to the window, not the view, so replacing the view would not delete
    // the list's rows.
    view->setModel(model);
    view->setShowGrid(false);
    view->setWordWrap(false);
    // Tab leaves the list instead of moving between its cells.
    view->setTabKeyNavigation(false);
    view->setCornerButtonEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolls by pixels, so the wide first column can be moved through smoothly rather than a
    // whole column at a time.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setToolTip(QString::fromUtf8(tooltip));
    view->setFont(programFont(kWindowPoints));
    QHeaderView* columns = view->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    // The last column is not stretched, so the second column keeps the width 0 that Form_Load
    // gives it.
    columns->setStretchLastSection(false);
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    // A minimum of 0 lets fitRowsToOneLine set any height, and Fixed keeps every row at that
    // default.
    rows->setMinimumSectionSize(0);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Measured once here in the default style; Form_Load measures again after the skin is loaded.
    fitRowsToOneLine(view);
    place(view, left, top, width, height);
    return view;
}

void Form1::setPointerState(int state) {
    // handPointer_ is empty when its file was not found, and showPointer is given it either way.
    pointer_ = state;
    showPointer(this, state, handPointer_);
}

void Form1::showProgress(int current, int total) {
    // With total 50, the first call (current 1) saves "Cellgrain" and shows "Cellgrain — 1 of 50
    // workbooks". Later calls only change the numbers, because the saved caption is kept. A call
    // with total 0 or less restores "Cellgrain" and empties the saved value, so a second such call
    // does nothing.
    if (total <= 0) {
        if (captionBeforeProgress_) setWindowTitle(*std::exchange(captionBeforeProgress_, {}));
        return;
    }
    if (!captionBeforeProgress_) captionBeforeProgress_ = windowTitle();
    setWindowTitle(QStringLiteral("Cellgrain \u2014 %1 of %2 workbooks").arg(current).arg(total));
}

// The order of the steps matters. The skin is loaded before the lists are measured again. The
// settings are read after the check box and text boxes were connected in the constructor, so
// restoring them writes the same values back.
void Form1::Form_Load() {
    // 1-2: the look and the place of the window.
    loadSkin(this, programFolder_);
    centreWindow(this);
    // 3: not closing.
    closing_ = false;
    // 4: the hand pointer, when its file is there.
    handPointer_ = loadHandPointer(programFolder_);
    // 5: about one start in a hundred opens the maker's home page, without waiting.
    const int draw = static_cast<int>(desktop_.randomFraction() * 100) + 1;
    if (draw == 7) desktop_.openUrl(QString::fromLatin1(kHomePage));
    // 6: the splash, which returns when it has been hidden again.
    splash_ = std::make_unique<Splash>(settings_, desktop_, programFolder_);
    splash_->SplashShow();
    // 7: caption and icon.
    setWindowTitle(QStringLiteral("Cellgrain"));
    QApplication::setWindowIcon(programIcon());  // every window of the program
    // 8-9: the columns of both lists; the second column of each is hidden at zero width.
    files_->setHeaders(QStringLiteral("Excel File(s)"), QStringLiteral("Filename"));
    results_->setHeaders(QStringLiteral("Results"), QStringLiteral("Results"));
    for (QTableView* view : {listView1_, listView2_}) {
        fitRowsToOneLine(view);  // in the skin's style, when there is one
        // A minimum of 0 lets the second column be set to width 0 below.
        view->horizontalHeader()->setMinimumSectionSize(0);
        view->setColumnWidth(0, twipsToPixels(this, 7000));
        view->setColumnWidth(1, 0);
    }
    // 10: "Show Filename" restored; only a value of exactly 1 checks the box.
    bool ok = false;
    const double show =
        settings_.value(QStringLiteral("Show Filename"), "0").trimmed().toDouble(&ok);
    check14_->setChecked(ok && show == 1);  // a change runs the click handler, which stores it
    // 11: the three remembered texts; each change stores the text back.
    text1_->setText(settings_.value(QStringLiteral("Text1")));
    text6_->setText(settings_.value(QStringLiteral("Text6")));
    text2_->setText(settings_.value(QStringLiteral("Text2")));
    // 12: can a host be created?
    hostInstalledCheck();
}

// Any exception from createApplication counts as no host, as a null return does. The user is only
// told, and start-up goes on either way.
void Form1::hostInstalledCheck() {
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

void Form1::Check14_Click() {
    // Stores "1" or "0", which Form_Load reads back as a number.
    settings_.setValue(QStringLiteral("Show Filename"), check14_->isChecked() ? "1" : "0");
}

void Form1::PushButton3_Click() {
    extractAllCellsFromFile(*world_, main_window::kExtractAll, feedback_);
}

void Form1::PushButton2_Click() {
    // Unlike the two handlers below, which read their text once at the click, this one passes a
    // function that reads Text1 whenever the command calls it.
    extractCellsContaining(*world_, main_window::kExtractContaining, feedback_,
                           [this] { return text1_->text(); });
}

void Form1::PushButton16_Click() {
    // Text6 is read once, at the click; edits made later don't reach this run.
    extractCellsWithout(*world_, main_window::kExtractWithout, feedback_, text6_->text());
}

void Form1::PushButton8_Click() {
    extractCellsByLocation(*world_, main_window::kExtractByLocation, feedback_, text2_->text());
}

void Form1::PushButton6_Click() {
    saveResultsAsText(*world_, main_window::kSaveResultsAsText, feedback_);
}

void Form1::PushButton12_Click() {
    saveResultsAsCommaDelimited(*world_, main_window::kSaveResultsAsCommaDelimited, feedback_);
}

void Form1::PushButton13_Click() {
    copyResultsToClipboard(*world_, main_window::kCopyResultsToClipboard);
}

void Form1::PushButton4_Click() {
    // form4_ is a QPointer, so it turns null if that window is deleted, and the next click then
    // creates and loads a new one. Form2 and Form3 are plain pointers, created once and reused.
    Procedure(desktop_, main_window::kShowCellBlockWindow).step(100, [this] {
        if (!form4_) {
            form4_ = new Form4(*world_, feedback_, this, programFolder_);
            // Form_Load runs only right after construction, so the window's load step happens once
            // per created window.
            form4_->Form_Load();
        }
        form4_->show();
    });
}

void Form1::PushButton17_Click() {
    Procedure(desktop_, main_window::kShowBetweenWindow).step(100, [this] {
        if (!form2_) {
            form2_ =
                new Form2(*world_, feedback_, this, programFolder_, [this] { return closing_; });
            form2_->Form_Load();
        }
        form2_->show();
    });
}

void Form1::PushButton18_Click() {
    Procedure(desktop_, main_window::kShowTextSetsWindow).step(100, [this] {
        if (!form3_) {
            form3_ =
                new Form3(*world_, feedback_, this, programFolder_, [this] { return closing_; });
            form3_->Form_Load();
        }
        form3_->show();
    });
}

void Form1::PushButton1_Click() { addFiles(*world_, main_window::kAddFiles); }

void Form1::PushButton5_Click() {
    addFilesInFolder(*world_, main_window::kAddFilesInFolder, feedback_);
}

void Form1::PushButton7_Click() { files_->clear(); }

void Form1::PushButton14_Click() {
    // The two filename handlers differ only in their name constant and FilterMode.
    removeFilenames(*world_, main_window::kRemoveFilenamesContaining, feedback_,
                    FilterMode::Containing);
}

void Form1::PushButton15_Click() {
    removeFilenames(*world_, main_window::kRemoveFilenamesNotContaining, feedback_,
                    FilterMode::NotContaining);
}

void Form1::PushButton21_Click() {
    loadSampleFiles(*world_, main_window::kLoadSampleFiles, programFolder_);
}

void Form1::ListView1_DblClick() { removeSelectedRow(*files_, selectedRow(*listView1_)); }

void Form1::ListView1_KeyDown(int key) {
    // Only Delete removes the selected row; any other key is ignored here.
    if (key == Qt::Key_Delete) removeSelectedRow(*files_, selectedRow(*listView1_));
}

// The answer decides whether the list accepts the drag, so only drags that carry files can be
// dropped.
bool Form1::ListView1_OLEDragOver(const QMimeData& data) { return dragCarriesFiles(data); }

void Form1::ListView1_OLEDragDrop(const QMimeData& data) {
    // The dropped paths are taken from the MIME data before the command runs.
    dropOnFileList(*world_, main_window::kDropOnFileList, droppedPaths(data));
}

void Form1::PushButton9_Click() { results_->clear(); }

void Form1::PushButton22_Click() {
    removeResults(*world_, main_window::kRemoveResultsContaining, feedback_,
                  FilterMode::Containing);
}

void Form1::PushButton23_Click() {
    removeResults(*world_, main_window::kRemoveResultsNotContaining, feedback_,
                  FilterMode::NotContaining);
}

void Form1::ListView2_DblClick() { removeSelectedRow(*results_, selectedRow(*listView2_)); }

void Form1::ListView2_KeyDown(int key) {
    if (key == Qt::Key_Delete) removeSelectedRow(*results_, selectedRow(*listView2_));
}

void Form1::closeEvent(QCloseEvent* event) {
    // closing_ is set before the pending events are run twice, so any close request that reaches
    // Form2 or Form3 from here on sees the main window closing and really closes instead of
    // hiding.
    closing_ = true;
    desktop_.processEvents();
    desktop_.processEvents();
    event->accept();
    // Closing the main window ends the program, whatever other windows exist.
    QCoreApplication::quit();
}

void Form1::PushButton10_Click() {
    // Each "Help >" handler only shows a fixed message with its own name constant; none of them
    // touches the world or the feedback.
    showHelpMessage(desktop_, cellsByLocationHelp(), main_window::kCellsByLocationHelp);
}

void Form1::PushButton11_Click() {
    showHelpMessage(desktop_, cellBlockHelp(), main_window::kCellBlockHelp);
}

void Form1::PushButton19_Click() {
    showHelpMessage(desktop_, textBetweenHelp(), main_window::kTextBetweenHelp);
}

void Form1::PushButton20_Click() {
    showHelpMessage(desktop_, textSetsHelp(), main_window::kTextSetsHelp);
}

}  // namespace cellgrain
