/*
 * Qt Test suite that drives the main window through its widgets, models and settings, checking
 * fixed control and handler names, settings restored and stored, startup messages, the splash and
 * home page, layout, and how extraction runs report progress, stop and paint long rows. Most tests
 * build a Session, which points XDG_CONFIG_HOME at a fresh temporary folder, and then a MainWindow
 * over a ScriptedDesktop. That desktop records messages, opened URLs, waits and yields, so tests
 * assert on these records instead of on real dialogs. Tests that check restored state or startup
 * effects call load() after construction and before asserting.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "commands/error_report.h"
#include "commands/help_messages.h"
#include "commands/lists/row_list.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/run_control.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"
#include "windows/qt_desktop.h"

using namespace cellgrain;
namespace names = cellgrain::main_window;

namespace {

// Host factory whose createApplication always throws a HostError of kind NoObject, so a window
// built over it finds no spreadsheet application at startup.
class NoHost : public host::HostFactory {
public:
    std::unique_ptr<host::Application> createApplication() override {
        throw host::HostError(host::HostError::Kind::NoObject, "no host");
    }
};

// A fresh settings folder for each start of the window.
struct Session {
    // Holds the settings files; every SettingsStore made while the Session lives reads and writes
    // here once the constructor has set the variable.
    QTemporaryDir config;
    QTemporaryDir programFolder;
    ScriptedDesktop desktop;
    // Default factory, so windows built over a Session do not get the not-installed message that
    // NoHost causes.
    host::HostFactory host;

    // The variable is set before the test makes any SettingsStore, so the window's store and the
    // helpers below share one empty folder per Session.
    Session() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }

    // Writes through a fresh SettingsStore, the way a value left by an earlier start of the
    // program would be found.
    void store(const QString& key, const QString& value) { SettingsStore().setValue(key, value); }
    // Returns "<absent>" for a key never written, so tests can tell an unset key from one stored
    // as an empty text.
    QString stored(const QString& key) { return SettingsStore().value(key, "<absent>"); }
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void errorReportExactText() {
        QCOMPARE(cellgrain::errorReportText("File not found", names::kExtractAll.window,
                                            names::kExtractAll.handler, 112),
                 QString("File not found\r\nin Gleanbook.Form1.PushButton3_Click at line 112\r\r"
                         "Please email screenshot of this message to support@cellgrain.app"));
        // The second half checks only how the desktop shows a report: one message, titled
        // "Application Error", with a warning icon and an OK button.
        ScriptedDesktop desktop;
        ErrorReport report;
        report.description = "x";
        report.window = cell_block_window::kLoad.window;
        report.handler = cell_block_window::kLoad.handler;
        report.step = 100;
        desktop.errorReport(report);
        QCOMPARE(desktop.messages.size(), std::size_t(1));
        QCOMPARE(desktop.messages[0].title, QString("Application Error"));
        QCOMPARE(desktop.messages[0].icon, Desktop::Icon::Warning);
        QCOMPARE(desktop.messages[0].buttons, Desktop::Buttons::Ok);
    }

    // The object names are fixed texts that scripts and tests find the controls by: each names
    // the control it always named, of the kind it always was.
    void controlsCarryTheirFixedNames() {
        Session s;
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        QCOMPARE(form.objectName(), QString("Form1"));
        // Captions repeat ("Clear List" twice, "Help >" four times), so only the object names tell
        // these buttons apart.
        const std::pair<const char*, const char*> buttons[] = {
            {"PushButton1", "Add Files"},
            {"PushButton2", "Extract All Cells Containing This Text:"},
            {"PushButton3", "Extract All Cells From File"},
            {"PushButton4", "Extract Cell Block (i.e. A1 to B4)"},
            {"PushButton5", "Add Files In Folder"},
            {"PushButton6", "Save Results As Text File"},
            {"PushButton7", "Clear List"},
            {"PushButton8", "Extract Cells By Location"},
            {"PushButton9", "Clear List"},
            {"PushButton10", "Help >"},
            {"PushButton11", "Help >"},
            {"PushButton12", "Save As Comma Delimited"},
            {"PushButton13", "Copy Results To Clipboard"},
            {"PushButton14", "Remove Filenames Containing X"},
            {"PushButton15", "Remove Filenames Not Cont. X"},
            {"PushButton16", "Extract All Cells Without This Text:"},
            {"PushButton17", "Extract Between X and Y (Repeatedly)"},
            {"PushButton18", "Extract Cells Containing These Text Sets"},
            {"PushButton19", "Help >"},
            {"PushButton20", "Help >"},
            {"PushButton21", "Load Sample/Example Files"},
            {"PushButton22", "Remove Results Containing X"},
            {"PushButton23", "Remove Results Not Cont. X"},
        };
        for (const auto& [name, caption] : buttons) {
            const QList<QPushButton*> found = form.findChildren<QPushButton*>(name);
            // Exactly one match per name, so no two buttons share an object name.
            QVERIFY2(found.size() == 1, name);
            QCOMPARE(found[0]->text(), QString(caption));
        }
        // The total must equal the table's 23 entries, so no unnamed or extra button exists beside
        // the listed ones.
        QCOMPARE(form.findChildren<QPushButton*>().size(), qsizetype(std::size(buttons)));
        QCOMPARE(form.findChild<QCheckBox*>("Check1")->text(), QString("Keep duplicate results"));
        QCOMPARE(form.findChild<QCheckBox*>("Check14")->text(),
                 QString("Show filename next to results"));
        QCOMPARE(form.findChild<QGroupBox*>("Frame2")->title(), QString("Options"));
        // Text6 is only checked for existence here; textsRestoredAndStoredAtEveryLetter shows it
        // is not written until it changes.
        for (const char* box : {"Text1", "Text6", "Text2"}) {
            QVERIFY2(form.findChild<QLineEdit*>(box), box);
        }
        // Both views must show the very models that files() and results() return, so appends in
        // later tests reach the views.
        QCOMPARE(form.findChild<QTableView*>("ListView1")->model(), &form.files());
        QCOMPARE(form.findChild<QTableView*>("ListView2")->model(), &form.results());
    }

    // An error report names the handler of the button that was clicked: each handler's name is
    // its button's object name with "_Click".
    void handlersAreNamedForTheirButtons() {
        // Each handler constant is paired with its button's name constant; 21 pairs, all expected
        // to belong to window "Form1".
        const std::pair<HandlerName, const char*> handlers[] = {
            {names::kAddFiles, names::kAddFilesButton},
            {names::kAddFilesInFolder, names::kAddFilesInFolderButton},
            {names::kRemoveFilenamesContaining, names::kRemoveFilenamesContainingButton},
            {names::kRemoveFilenamesNotContaining, names::kRemoveFilenamesNotContainingButton},
            {names::kLoadSampleFiles, names::kLoadSampleFilesButton},
            {names::kExtractAll, names::kExtractAllButton},
            {names::kExtractContaining, names::kExtractContainingButton},
            {names::kExtractWithout, names::kExtractWithoutButton},
            {names::kExtractByLocation, names::kExtractByLocationButton},
            {names::kShowCellBlockWindow, names::kShowCellBlockWindowButton},
            {names::kShowBetweenWindow, names::kShowBetweenWindowButton},
            {names::kShowTextSetsWindow, names::kShowTextSetsWindowButton},
            {names::kSaveResultsAsText, names::kSaveResultsAsTextButton},
            {names::kSaveResultsAsCommaDelimited, names::kSaveResultsAsCommaDelimitedButton},
            {names::kCopyResultsToClipboard, names::kCopyResultsToClipboardButton},
            {names::kRemoveResultsContaining, names::kRemoveResultsContainingButton},
            {names::kRemoveResultsNotContaining, names::kRemoveResultsNotContainingButton},
            {names::kCellsByLocationHelp, names::kCellsByLocationHelpButton},
            {names::kCellBlockHelp, names::kCellBlockHelpButton},
            {names::kTextBetweenHelp, names::kTextBetweenHelpButton},
            {names::kTextSetsHelp, names::kTextSetsHelpButton},
        };
        for (const auto& [handler, button] : handlers) {
            QCOMPARE(QString(handler.window), QString("Form1"));
            QCOMPARE(QString(handler.handler), QString(button) + "_Click");
        }
        // The drop handler follows the same pattern with the file list view's name and
        // "_OLEDragDrop" in place of "_Click".
        QCOMPARE(QString(names::kDropOnFileList.handler),
                 QString(names::kFileListView) + "_OLEDragDrop");
    }

    // A leading blank still counts as 1, while "2" and "yes" leave the box unchecked; a null text
    // marks the row where nothing is stored at all.
    void showFilenameRestoredOnlyForOne_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("blank 1") << " 1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("not a number") << "yes" << false;
        QTest::newRow("absent") << QString() << false;
    }
    // Same test with each data row above; load() must run before the check, since restoring
    // happens there.
    void showFilenameRestoredOnlyForOne() {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        Session s;
        // isNull, not isEmpty, so only the "absent" row skips the write and exercises the
        // missing-key path.
        if (!stored.isNull()) s.store("Show Filename", stored);
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        form.load();
        QCOMPARE(form.findChild<QCheckBox*>(names::kShowFilenameBox)->isChecked(), checked);
        // The keep-duplicates box stays unchecked whatever is stored for the other box.
        QCOMPARE(form.findChild<QCheckBox*>(names::kKeepDuplicatesBox)->isChecked(), false);
        // Clicking the box stores it.
        form.findChild<QCheckBox*>(names::kShowFilenameBox)->click();
        // A click flips the box and stores its new state: restored checked, the click unchecks it
        // and stores "0"; otherwise "1".
        QCOMPARE(s.stored("Show Filename"), checked ? QString("0") : QString("1"));
    }

    // Text1 and Text2 come back from settings on load, and each key typed into Text1 stores its
    // whole text at once.
    void textsRestoredAndStoredAtEveryLetter() {
        Session s;
        s.store("Text1", "Total");
        s.store("Text2", "C2, C3");
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        form.load();
        auto* text1 = form.findChild<QLineEdit*>(names::kContainingTextBox);
        QCOMPARE(text1->text(), QString("Total"));
        QCOMPARE(form.findChild<QLineEdit*>(names::kLocationsTextBox)->text(), QString("C2, C3"));
        QCOMPARE(s.stored("Text1"), QString("Total"));
        QCOMPARE(s.stored("Text6"), QString("<absent>"));  // nothing changed, nothing stored
        // Clearing first makes the stored value after each key equal to the letters typed so far:
        // "a", then "ab", then "abc".
        text1->clear();
        QString typed;
        for (const QChar c : QString("abc")) {
            QTest::keyClick(text1, c.toLatin1());
            typed += c;
            QCOMPARE(s.stored("Text1"), typed);
        }
    }

    // One window with the page installed and no host, one with the default draw, and one drawn
    // without the page.
    void startupMessagesAndTheHomePageDraw() {
        Session s;
        NoHost noHost;
        SettingsStore settings;
        s.desktop.nextRandom = 0.06;  // draws 7
        // The page lies with the documentation: "doc/cellgrain" beside the program folder.
        const QDir root(s.programFolder.path());
        // The program folder is root/cellgrain, so the documentation folder root/doc/cellgrain
        // sits beside it, not inside it.
        QVERIFY(root.mkpath("cellgrain") && root.mkpath("doc/cellgrain"));
        QFile page(root.filePath("doc/cellgrain/index.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        // NoHost makes startup report that the spreadsheet application is missing; that text is
        // the only message expected.
        MainWindow form(s.desktop, settings, noHost, root.filePath("cellgrain"));
        form.load();
        // The page opens once, as a local file URL made from its full path.
        QCOMPARE(s.desktop.openedUrls,
                 QStringList({QUrl::fromLocalFile(page.fileName()).toString()}));
        QCOMPARE(s.desktop.texts(),
                 QStringList({"Excel is not installed on this computer. You need to have it "
                              "installed to use this software."}));
        QCOMPARE(s.desktop.waited, 0.0);  // no Splash folder, no splash

        // Here nextRandom is left as ScriptedDesktop sets it, and the window opens nothing.
        Session quiet;
        SettingsStore settings2;
        MainWindow quietWindow(quiet.desktop, settings2, quiet.host, quiet.programFolder.path());
        quietWindow.load();
        QVERIFY(quiet.desktop.openedUrls.isEmpty());

        // Drawn, but without the page installed: nothing opens, least of all an address on the
        // network.
        Session noPage;
        SettingsStore settings3;
        noPage.desktop.nextRandom = 0.06;
        // Same draw as the first window, but the program folder has no doc folder beside it.
        MainWindow noPageWindow(noPage.desktop, settings3, noPage.host,
                                noPage.programFolder.path());
        noPageWindow.load();
        QVERIFY(noPage.desktop.openedUrls.isEmpty());
        QVERIFY(quiet.desktop.messages.empty());
    }

    // waited adds up over both windows on one desktop: the first start waits 4.0 seconds for the
    // picture, the second, with ShowAgain stored as "1", adds nothing.
    void splashShownFromTheProgramFolder() {
        Session s;
        QDir(s.programFolder.path()).mkdir("Splash");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(s.programFolder.path() + "/Splash/picture.png"));
        SettingsStore settings;
        {
            // The braces destroy each window before the next is built, so the two starts do not
            // overlap.
            MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
            form.load();
        }
        QCOMPARE(s.desktop.waited, 4.0);
        s.store("ShowAgain", "1");
        {
            MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
            form.load();
        }
        QCOMPARE(s.desktop.waited, 4.0);  // hidden at this start
    }

    // Sizes are designed in twips, 1440 per inch, so pixels are twips times logical DPI over 1440;
    // at 96 DPI the window's 15000 by 7350 twips become 1000 by 490 pixels.
    void layoutFollowsTheDesign() {
        Session s;
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        form.load();
        const double scale = form.logicalDpiX() / 1440.0;
        auto px = [scale](int twips) { return qRound(twips * scale); };
        QCOMPARE(form.size(), QSize(px(15000), px(7350)));
        QCOMPARE(form.windowTitle(), QString("Cellgrain"));
        auto* button = form.findChild<QPushButton*>(names::kExtractAllButton);
        QCOMPARE(button->text(), QString("Extract All Cells From File"));
        QCOMPARE(button->geometry(), QRect(px(120), px(3960), px(7320), px(405)));
        QCOMPARE(button->font().family(), QString("Arial"));
        // 11.25 points, compared exactly, so the size must be set as a fractional point size.
        QCOMPARE(button->font().pointSizeF(), 11.25);
        auto* list1 = form.findChild<QTableView*>(names::kFileListView);
        QCOMPARE(list1->model()->headerData(0, Qt::Horizontal).toString(),
                 QString("Excel File(s)"));
        QCOMPARE(list1->model()->headerData(1, Qt::Horizontal).toString(), QString("Filename"));
        // The Filename column has a header but width 0, so it is hidden while its data stays in
        // the model.
        QCOMPARE(list1->columnWidth(1), 0);
        auto* list2 = form.findChild<QTableView*>(names::kResultsListView);
        QCOMPARE(list2->model()->headerData(1, Qt::Horizontal).toString(), QString("Results"));
        QVERIFY(list2->toolTip().startsWith("Double-click item to remove it."));
    }

    // With no files added, a click ends at once with the one message "No files added.".
    void extractButtonRunsTheCommand() {
        Session s;
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        form.load();
        form.findChild<QPushButton*>(names::kExtractAllButton)->click();
        QCOMPARE(s.desktop.texts(), QStringList({"No files added."}));
    }

    // A run over several workbooks shows how far it is in the caption and gives the caption back
    // at the end, also after a file that fails; the view holds every row once the run is over.
    void captionShowsProgressAndTheViewEveryRow() {
        Session s;
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        form.load();
        const QString book = s.programFolder.filePath("two.xlsx");
        QVERIFY(testing::writeTwoSheetExample(book));
        // Three entries, the middle one a file that does not exist, so one of three workbooks
        // fails.
        form.files().append(book);
        form.files().append(s.programFolder.filePath("missing.xlsx"));
        form.files().append(book);
        // The spy records every caption change the run makes, in order.
        QSignalSpy captions(&form, &QWidget::windowTitleChanged);
        form.findChild<QPushButton*>(names::kExtractAllButton)->click();
        QStringList seen;
        for (const QList<QVariant>& caption : captions) seen << caption[0].toString();
        // The failing workbook still gets its own progress caption, and the plain caption comes
        // back last.
        QCOMPARE(seen, QStringList({"Cellgrain \u2014 1 of 3 workbooks",
                                    "Cellgrain \u2014 2 of 3 workbooks",
                                    "Cellgrain \u2014 3 of 3 workbooks", "Cellgrain"}));
        QVERIFY(!s.desktop.messages.empty());  // the missing file's reports
        // The two-sheet example yields a, b, c per readable workbook: two readable workbooks give
        // 6 rows.
        QCOMPARE(form.results().texts(), QStringList({"a", "b", "c", "a", "b", "c"}));
        auto* view = form.findChild<QTableView*>(names::kResultsListView);
        QCOMPARE(view->model()->rowCount(), 6);
        // The header says what the run couldn't do, until the next run goes through cleanly.
        QCOMPARE(form.results().header(0),
                 QString("Results \u2014 1 workbook could not be opened"));
        // With the missing file removed the next run opens every workbook, and the header loses
        // its note.
        form.files().removeAt(1);
        form.findChild<QPushButton*>(names::kExtractAllButton)->click();
        QCOMPARE(form.results().header(0), QString("Results"));
    }

    // During a run, the extraction commands and those that change the lists wait, greyed; the
    // run's own button reads "Stop" and stops the run, as Escape and closing the window do. The
    // rows of the workbooks done before stay, and the window shows its usual self again.
    void aRunStopsByItsButtonEscapeOrClosing() {
        // Overrides processEvents so the test's hook runs each time the run yields to the event
        // loop, acting as a person would between workbooks.
        class Person : public ScriptedDesktop {
        public:
            std::function<void()> meanwhile;
            void processEvents() override {
                ScriptedDesktop::processEvents();
                if (meanwhile) meanwhile();
            }
        };
        // The custom desktop rules out Session, so the temporary settings folder is set up here by
        // hand.
        QTemporaryDir config, folder;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        Person desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, folder.path());
        form.load();
        form.show();
        // The window must be active for the Escape key sent below to reach it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString book = folder.filePath("two.xlsx");
        QVERIFY(testing::writeTwoSheetExample(book));
        for (int i = 0; i < 6; ++i) form.files().append(book);
        auto* all = form.findChild<QPushButton*>(names::kExtractAllButton);
        auto* containing = form.findChild<QPushButton*>(names::kExtractContainingButton);
        auto* clearFiles = form.findChild<QPushButton*>(names::kClearFileListButton);
        auto* save = form.findChild<QPushButton*>(names::kSaveResultsAsTextButton);

        enum class Way { Button, Escape, Close };
        for (const Way way : {Way::Button, Way::Escape, Way::Close}) {
            // Clearing results each round makes the expected six rows belong to this round's run
            // only.
            form.results().clear();
            bool stopped = false;
            desktop.meanwhile = [&] {
                // Acts once, when the caption reads 3 of 6, so two workbooks have been read and
                // their six rows kept.
                if (stopped || form.windowTitle() != "Cellgrain \u2014 3 of 6 workbooks") return;
                stopped = true;
                QCOMPARE(all->text(), QString("Stop"));
                // The running button, now reading "Stop", and saving stay enabled, while
                // extraction and list-changing buttons are disabled.
                QVERIFY(all->isEnabled() && save->isEnabled());
                QVERIFY(!containing->isEnabled() && !clearFiles->isEnabled());
                form.onClearFileListClicked();  // the list stays while the run reads it
                QCOMPARE(form.files().count(), 6);
                if (way == Way::Button) all->click();
                if (way == Way::Escape) QTest::keyClick(&form, Qt::Key_Escape);
                if (way == Way::Close) form.close();
            };
            // The click returns only when the run has ended, so the checks below see the state
            // after the stop.
            all->click();
            QVERIFY(stopped);
            QCOMPARE(form.results().texts(), QStringList({"a", "b", "c", "a", "b", "c"}));
            QCOMPARE(all->text(), QString("Extract All Cells From File"));
            QVERIFY(containing->isEnabled() && clearFiles->isEnabled());
            QCOMPARE(form.windowTitle(), QString("Cellgrain"));
            QCOMPARE(form.pointerState(), Pointer::Arrow);
            QVERIFY(desktop.messages.empty());
            // The header records where the run stopped, counting only the two workbooks finished.
            QCOMPARE(form.results().header(0),
                     QString("Results \u2014 Stopped after 2 of 6 workbooks"));
        }
        // The Close round leaves the closing flag set on the window, which still exists.
        QVERIFY(form.closingFlag());
    }

    // A row far longer than the results list can show is painted from its start, cut well past
    // the list's width and ended with an ellipsis, instead of being laid out whole at every paint
    // (a joined cell block of 15,000 characters made the window's run slower than the
    // companion's); a short row is painted whole. The rows themselves stay as they are.
    void longRowsPaintOnlyWhatTheListShows() {
        // Proxy style that records the text of every item-view item it draws; the const_cast is
        // needed because drawControl is const.
        struct Recording : QProxyStyle {
            QStringList texts;
            void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const override {
                if (element == CE_ItemViewItem) {
                    const_cast<Recording*>(this)->texts
                        << static_cast<const QStyleOptionViewItem*>(option)->text;
                }
                QProxyStyle::drawControl(element, option, painter, widget);
            }
        };
        Recording style;  // outlives the window that paints with it
        Session s;
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        form.load();
        QString longRow;
        // 10000 pieces of "cell N, " give a row far wider than the results column.
        for (int i = 0; i < 10000; ++i) longRow += QString("cell %1, ").arg(i);
        form.results().append(longRow);
        form.results().append("short");
        auto* view = form.findChild<QTableView*>(names::kResultsListView);
        view->setStyle(&style);
        form.show();
        // grab forces a full paint of the view, so the style records what each row draws.
        view->grab();
        QCOMPARE(form.results().text(0), longRow);
        // Only texts from the long row contain "cell 0, "; the short row is checked separately.
        const QStringList painted = style.texts.filter("cell 0, ");
        QVERIFY(!painted.isEmpty());
        for (const QString& text : painted) {
            // Each painted text is shorter than 5000 characters yet longer than twice the column
            // width in pixels.
            QVERIFY2(text.size() < 5000, qPrintable(QString::number(text.size())));
            QVERIFY(text.size() > 2 * view->columnWidth(0));
            // chopped(1) drops the trailing ellipsis (U+2026); what remains must be the row's
            // exact start.
            QVERIFY(longRow.startsWith(text.chopped(1)));
            QVERIFY(text.endsWith(QChar(0x2026)));
        }
        QVERIFY(style.texts.contains("short"));
    }

    // Help opened during a run, on the real desktop, is a box that only informs: it shows, and
    // the run goes on behind it, its progress moving in the caption while the box is open.
    void helpDuringARunLetsTheRunGoOn() {
        // Uses the real QtDesktop, so Help shows a real QMessageBox parented to the window.
        QTemporaryDir config, folder;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QtDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, folder.path());
        desktop.setParentWidget(&form);
        form.show();
        const QString book = folder.filePath("two.xlsx");
        QVERIFY(testing::writeTwoSheetExample(book));
        for (int i = 0; i < 6; ++i) form.files().append(book);
        // Were the box to hold the run, this closes it, so the test fails instead of hanging.
        QTimer guard;
        // After 3000 ms the guard closes whatever modal widget is active.
        guard.setInterval(3000);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        guard.start();
        // Finds a visible top-level message box, or returns null when none is shown.
        const auto shownBox = []() -> QMessageBox* {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    return box;
                }
            }
            return nullptr;
        };
        QStringList movedWhileOpen;
        bool clicked = false;
        // Each caption change is recorded if a box is open then; the first change also queues the
        // Help click.
        QObject::connect(&form, &QWidget::windowTitleChanged, [&](const QString& caption) {
            if (shownBox()) movedWhileOpen << caption;
            // std::exchange sets clicked and returns its old value, so the click is queued only
            // once.
            if (std::exchange(clicked, true)) return;
            // The person clicks Help at the run's next turn to the event loop.
            QTimer::singleShot(0, &form, [&] {
                form.findChild<QPushButton*>(names::kTextSetsHelpButton)->click();
            });
        });
        // The run happens inside this click; when it returns the run is over.
        form.findChild<QPushButton*>(names::kExtractAllButton)->click();
        QVERIFY(form.results().count() > 0);
        // The open box did not stop the run.
        QVERIFY(!form.world().runs->lastRunStopped());
        QMessageBox* box = shownBox();
        QVERIFY(box);
        // The box shows the text-sets help in its display form.
        QCOMPARE(box->text(), displayText(textSetsHelp()));
        // The final progress caption appeared while the box was open, so the run went on behind
        // it.
        QVERIFY(movedWhileOpen.contains("Cellgrain \u2014 6 of 6 workbooks"));
        // Closing the box keeps it from outliving the test.
        box->close();
    }

    // Closing the window sets the closing flag and yields to the desktop exactly twice.
    void closingSetsTheFlagAndYieldsTwice() {
        Session s;
        SettingsStore settings;
        MainWindow form(s.desktop, settings, s.host, s.programFolder.path());
        form.load();
        form.show();
        QVERIFY(!form.closingFlag());
        // Yields are counted from here, so any made during load and show do not count.
        const int before = s.desktop.yields;
        form.close();
        QVERIFY(form.closingFlag());
        QCOMPARE(s.desktop.yields - before, 2);
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is required
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
