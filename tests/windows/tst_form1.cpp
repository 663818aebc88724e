/*
 * Tests the Form1 window against a ScriptedDesktop, which records messages, opened links, waits
 * and yields instead of showing them. The tests cover the error report text, the settings restored
 * and stored by the Show Filename box and the text boxes, the start-up messages and splash, the
 * layout, and the progress captions of an extract run. Every test builds a Session first, so that
 * SettingsStore reads and writes a fresh temporary folder. The Session then constructs a Form1 and
 * calls Form_Load before checking anything, because the restored values and the start-up behaviour
 * come from that call.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/error_report.h"
#include "commands/lists/row_list.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"
#include "windows/form1.h"

using namespace cellgrain;

namespace {

// Host factory whose createApplication always throws a NoObject HostError, so the form's start-up
// takes the path where the host application cannot be created.
class NoHost : public host::HostFactory {
public:
    std::unique_ptr<host::Application> createApplication() override {
        throw host::HostError(host::HostError::Kind::NoObject, "no host");
    }
};

// A fresh settings folder for each start of the window.
struct Session {
    // Declared first so that its path exists when the constructor body points XDG_CONFIG_HOME at
    // it.
    QTemporaryDir config;
    QTemporaryDir programFolder;
    ScriptedDesktop desktop;
    host::HostFactory host;

    // The variable is set before any SettingsStore is built, so every store made afterwards by
    // this test uses this folder, not the user's.
    Session() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }

    void store(const QString& key, const QString& value) { SettingsStore().setValue(key, value); }
    // Answers "<absent>" for a key never written, so a test can tell a missing key from an empty
    // value.
    QString stored(const QString& key) { return SettingsStore().value(key, "<absent>"); }
};

}  // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    // Checks the exact report text, with its "\r\n" and "\r\r" separators, and that
    // showErrorReport sends it as one warning box with an Ok button titled "Application Error".
    void errorReportExactText() {
        QCOMPARE(cellgrain::errorReportText("File not found", "Form1", "PushButton3_Click", 112),
                 QString("File not found\r\nin Gleanbook.Form1.PushButton3_Click at line 112\r\r"
                         "Please email screenshot of this message to support@cellgrain.app"));
        ScriptedDesktop desktop;
        showErrorReport(desktop, "x", "Form4", "Form_Load", 100);
        QCOMPARE(desktop.messages.size(), std::size_t(1));
        QCOMPARE(desktop.messages[0].title, QString("Application Error"));
        QCOMPARE(desktop.messages[0].icon, Desktop::Icon::Warning);
        QCOMPARE(desktop.messages[0].buttons, Desktop::Buttons::Ok);
    }

    // The box is checked only for a stored value that reads as the number 1, a leading blank
    // included; "0", "2", a word and a missing key all leave it unchecked.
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
    void showFilenameRestoredOnlyForOne() {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        Session s;
        // A null QString marks the absent row, where nothing is written before the load.
        if (!stored.isNull()) s.store("Show Filename", stored);
        SettingsStore settings;
        Form1 form(s.desktop, settings, s.host, s.programFolder.path());
        form.Form_Load();
        QCOMPARE(form.findChild<QCheckBox*>("Check14")->isChecked(), checked);
        // Check1 is unchecked on every row, whatever is stored for Show Filename.
        QCOMPARE(form.findChild<QCheckBox*>("Check1")->isChecked(), false);
        // Clicking the box stores it.
        form.findChild<QCheckBox*>("Check14")->click();
        // A click toggles the box and writes the new state at once, so the stored value is the
        // opposite of the loaded one: "0" when it started checked, "1" otherwise.
        QCOMPARE(s.stored("Show Filename"), checked ? QString("0") : QString("1"));
    }

    void textsRestoredAndStoredAtEveryLetter() {
        Session s;
        s.store("Text1", "Total");
        s.store("Text2", "C2, C3");
        SettingsStore settings;
        Form1 form(s.desktop, settings, s.host, s.programFolder.path());
        form.Form_Load();
        auto* text1 = form.findChild<QLineEdit*>("Text1");
        QCOMPARE(text1->text(), QString("Total"));
        QCOMPARE(form.findChild<QLineEdit*>("Text2")->text(), QString("C2, C3"));
        QCOMPARE(s.stored("Text1"), QString("Total"));
        // Loading writes nothing back, so a box that was never stored stays absent.
        QCOMPARE(s.stored("Text6"), QString("<absent>"));  // nothing changed, nothing stored
        text1->clear();
        QString typed;
        // Each key press stores the whole text at once: after 'a' and 'b' the key holds "ab", not
        // only after editing ends.
        for (const QChar c : QString("abc")) {
            QTest::keyClick(text1, c.toLatin1());
            typed += c;
            QCOMPARE(s.stored("Text1"), typed);
        }
    }

    // When the host factory throws, the load opens the home page and shows the not-installed
    // message, and no splash wait happens without a Splash folder. The second session uses the
    // default host and gets neither the link nor any message.
    void startupMessagesAndTheHomePageDraw() {
        Session s;
        NoHost noHost;
        SettingsStore settings;
        s.desktop.nextRandom = 0.06;  // draws 7
        Form1 form(s.desktop, settings, noHost, s.programFolder.path());
        form.Form_Load();
        QCOMPARE(s.desktop.openedUrls, QStringList({QString(kHomePage)}));
        QCOMPARE(s.desktop.texts(),
                 QStringList({"Excel is not installed on this computer. You need to have it "
                              "installed to use this software."}));
        QCOMPARE(s.desktop.waited, 0.0);  // no Splash folder, no splash

        Session quiet;
        SettingsStore settings2;
        Form1 form2(quiet.desktop, settings2, quiet.host, quiet.programFolder.path());
        form2.Form_Load();
        QVERIFY(quiet.desktop.openedUrls.isEmpty());
        QVERIFY(quiet.desktop.messages.empty());
    }

    // A Splash folder holding a picture makes the start wait 4 seconds. Both forms share one
    // desktop and one settings store, and each block destroys its form before the next is built.
    // The second total is still 4.0, so with ShowAgain stored as "1" the splash adds no wait.
    void splashShownFromTheProgramFolder() {
        Session s;
        QDir(s.programFolder.path()).mkdir("Splash");
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(s.programFolder.path() + "/Splash/picture.png"));
        SettingsStore settings;
        {
            Form1 form(s.desktop, settings, s.host, s.programFolder.path());
            form.Form_Load();
        }
        QCOMPARE(s.desktop.waited, 4.0);
        s.store("ShowAgain", "1");
        {
            Form1 form(s.desktop, settings, s.host, s.programFolder.path());
            form.Form_Load();
        }
        QCOMPARE(s.desktop.waited, 4.0);  // hidden at this start
    }

    void layoutFollowsTheDesign() {
        Session s;
        SettingsStore settings;
        Form1 form(s.desktop, settings, s.host, s.programFolder.path());
        form.Form_Load();
        // Converts twips (1/1440 inch) to pixels at the form's logical DPI. At 96 dpi the scale is
        // 96/1440, so 15000 twips give 1000 px and 7350 give 490 px.
        const double scale = form.logicalDpiX() / 1440.0;
        auto px = [scale](int twips) { return qRound(twips * scale); };
        QCOMPARE(form.size(), QSize(px(15000), px(7350)));
        QCOMPARE(form.windowTitle(), QString("Cellgrain"));
        auto* button = form.findChild<QPushButton*>("PushButton3");
        QCOMPARE(button->text(), QString("Extract All Cells From File"));
        QCOMPARE(button->geometry(), QRect(px(120), px(3960), px(7320), px(405)));
        QCOMPARE(button->font().family(), QString("Arial"));
        QCOMPARE(button->font().pointSizeF(), 11.25);
        // All 23 buttons, PushButton1 to PushButton23, must exist; a failure names the missing
        // number.
        for (int n = 1; n <= 23; ++n) {
            QVERIFY2(form.findChild<QPushButton*>(QString("PushButton%1").arg(n)),
                     qPrintable(QString::number(n)));
        }
        auto* list1 = form.findChild<QTableView*>("ListView1");
        QCOMPARE(list1->model()->headerData(0, Qt::Horizontal).toString(),
                 QString("Excel File(s)"));
        QCOMPARE(list1->model()->headerData(1, Qt::Horizontal).toString(), QString("Filename"));
        // The Filename column is kept but hidden, with a width of zero.
        QCOMPARE(list1->columnWidth(1), 0);
        auto* list2 = form.findChild<QTableView*>("ListView2");
        QCOMPARE(list2->model()->headerData(1, Qt::Horizontal).toString(), QString("Results"));
        QVERIFY(list2->toolTip().startsWith("Double-click item to remove it."));
    }

    // With an empty file list the extract command stops with its one message, which shows that the
    // button is wired to the command.
    void extractButtonRunsTheCommand() {
        Session s;
        SettingsStore settings;
        Form1 form(s.desktop, settings, s.host, s.programFolder.path());
        form.Form_Load();
        form.findChild<QPushButton*>("PushButton3")->click();
        QCOMPARE(s.desktop.texts(), QStringList({"No files added."}));
    }

    // A run over several workbooks shows how far it is in the caption and gives the caption back
    // at the end, also after a file that fails; the view holds every row once the run is over.
    void captionShowsProgressAndTheViewEveryRow() {
        Session s;
        SettingsStore settings;
        Form1 form(s.desktop, settings, s.host, s.programFolder.path());
        form.Form_Load();
        const QString book = s.programFolder.filePath("two.xlsx");
        QVERIFY(testing::writeTwoSheetExample(book));
        // The file list is filled through files(), with a missing file between two copies of one
        // workbook, so the run must go past a failing file and on to the next.
        form.files().append(book);
        form.files().append(s.programFolder.filePath("missing.xlsx"));
        form.files().append(book);
        // The spy records every title change in order, including the final return to the plain
        // caption.
        QSignalSpy captions(&form, &QWidget::windowTitleChanged);
        form.findChild<QPushButton*>("PushButton3")->click();
        QStringList seen;
        for (const QList<QVariant>& caption : captions) seen << caption[0].toString();
        QCOMPARE(seen, QStringList({"Cellgrain \u2014 1 of 3 workbooks",
                                    "Cellgrain \u2014 2 of 3 workbooks",
                                    "Cellgrain \u2014 3 of 3 workbooks", "Cellgrain"}));
        QVERIFY(!s.desktop.messages.empty());  // the missing file's reports
        // The missing file adds no rows, and each copy of the workbook gives "a", "b", "c", so
        // there are six rows, all shown by the view.
        QCOMPARE(form.results().texts(), QStringList({"a", "b", "c", "a", "b", "c"}));
        auto* view = form.findChild<QTableView*>("ListView2");
        QCOMPARE(view->model()->rowCount(), 6);
    }

    // Closing the shown window sets the closing flag and yields to the desktop exactly twice. The
    // count is taken after load and show, so only the yields made by close are counted.
    void closingSetsTheFlagAndYieldsTwice() {
        Session s;
        SettingsStore settings;
        Form1 form(s.desktop, settings, s.host, s.programFolder.path());
        form.Form_Load();
        form.show();
        QVERIFY(!form.closingFlag());
        const int before = s.desktop.yields;
        form.close();
        QVERIFY(form.closingFlag());
        QCOMPARE(s.desktop.yields - before, 2);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
