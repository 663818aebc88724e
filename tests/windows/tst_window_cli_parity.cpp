/*
 * Checks that each extraction gives the same rows through the main window and through the
 * command-line companion. The sample workbooks are made once for the run by an external program
 * into the program folder's Samples. Each window run builds its own main window on a scripted
 * desktop, loads the samples, fills boxes, clicks a button and reads the result list's texts; each
 * command-line run passes the same command with the Samples folder last and splits its output into
 * lines. Both sides run with and without the file name shown, and the two lists must match line
 * for line, in order.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/cli.h"
#include "commands/lists/row_list.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"

using namespace cellgrain;

// The same command through the window's button and through the command-line companion gives the
// same rows, over the sample workbooks.
class TestWindowCliParity : public QObject {
    Q_OBJECT

    QTemporaryDir config_, program_;

    QStringList viaWindow(const char* button, const char* box, const QString& text, bool show) {
        ScriptedDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        // Queued before loading, because loading asks whether to open the folder and takes the
        // next answer.
        desktop.answers << Desktop::Answer::No;  // don't open the samples folder
        form.onLoadSampleFilesClicked();
        // Box and button are found by object name, so a row's names must be those of controls on
        // the main window.
        form.findChild<QLineEdit*>(box)->setText(text);
        form.findChild<QCheckBox*>(main_window::kShowFilenameBox)->setChecked(show);
        form.findChild<QPushButton*>(button)->click();
        return form.results().texts();
    }

    QStringList viaCli(const QString& command, const QString& text, bool show) {
        return viaCli(QStringList{command, text}, show);
    }
    // The option goes before the folder, which is always the last argument.
    QStringList viaCli(QStringList args, bool show) {
        QString out, err;
        QTextStream o(&out), e(&err);
        if (show) args << "--show-filename";
        args << program_.filePath("Samples");
        const int status = Cli(o, e).run(args);
        // Status 2 puts the error text in the log; the comparison still fails then, on the empty
        // output.
        if (status == 2) qWarning() << err;
        // Empty parts are dropped so the final line break adds no empty row to compare.
        return out.split('\n', Qt::SkipEmptyParts);
    }

    // Loads the samples into a main window, opens a command window with `open`, fills its
    // boxes, adds the set's texts with `addButton`, and clicks `button`.
    QStringList viaCommandWindow(void (MainWindow::*open)(), const char* window,
                                 const QList<std::pair<const char*, QString>>& boxes,
                                 const QStringList& set, const char* addButton, const char* button,
                                 bool show) {
        ScriptedDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        desktop.answers << Desktop::Answer::No;
        form.onLoadSampleFilesClicked();
        form.findChild<QCheckBox*>(main_window::kShowFilenameBox)->setChecked(show);
        (form.*open)();
        // The command window is found among the main window's children by object name once open
        // has run.
        auto* dialog = form.findChild<QWidget*>(window);
        for (const auto& [name, text] : boxes) dialog->findChild<QLineEdit*>(name)->setText(text);
        for (const QString& text : set) {
            // Each text is queued before its add click, so the input asked for by the add button
            // takes that text.
            desktop.inputs << text;
            dialog->findChild<QPushButton*>(addButton)->click();
        }
        dialog->findChild<QPushButton*>(button)->click();
        return form.results().texts();
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        // Samples are made once for all tests; a nonzero exit stops the run here.
        QCOMPARE(QProcess::execute(CELLGRAIN_MAKE_SAMPLES, {program_.filePath("Samples")}), 0);
    }

    void sameRows_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        using namespace main_window;
        QTest::newRow("containing") << "containing" << QString(kExtractContainingButton)
                                    << QString(kContainingTextBox) << "pack";
        QTest::newRow("without") << "without" << QString(kExtractWithoutButton)
                                 << QString(kWithoutTextBox) << "e";
        QTest::newRow("location") << "location" << QString(kExtractByLocationButton)
                                  << QString(kLocationsTextBox) << "A1, b2,C3";
    }
    void sameRows() {
        QFETCH(QString, command);
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, text);
        for (const bool show : {false, true}) {
            const QStringList window = viaWindow(qPrintable(button), qPrintable(box), text, show);
            // At least three rows, so two empty lists can't pass as a match.
            QVERIFY(window.size() >= 3);
            QCOMPARE(viaCli(command, text, show), window);
        }
    }

    void sameRowsFromTheCommandWindows() {
        for (const bool show : {false, true}) {
            namespace block_names = cell_block_window;
            // The lower-case "a2" goes to both sides unchanged, so both must read it the same way.
            const QStringList block = viaCommandWindow(
                &MainWindow::onShowCellBlockWindowClicked, block_names::kObjectName,
                {{block_names::kUpperLeftBox, "a2"},
                 {block_names::kBottomRightBox, "B4"},
                 {block_names::kSheetBox, "prices"}},
                {}, nullptr, block_names::kExtractButton, show);
            QVERIFY(!block.isEmpty());
            QCOMPARE(viaCli({"block", "a2", "B4", "prices"}, show), block);

            namespace between_names = between_window;
            const QStringList between = viaCommandWindow(
                &MainWindow::onShowBetweenWindowClicked, between_names::kObjectName,
                {{between_names::kStartTextBox, "ball"}, {between_names::kEndTextBox, ","}}, {},
                nullptr, between_names::kExtractButton, show);
            QVERIFY(!between.isEmpty());
            QCOMPARE(viaCli({"between", "ball", ","}, show), between);

            namespace sets_names = text_sets_window;
            // No boxes are filled; the two texts are added one at a time through the add button,
            // matching the two --text options.
            const QStringList sets = viaCommandWindow(
                &MainWindow::onShowTextSetsWindowClicked, sets_names::kObjectName, {},
                {"PEN", "pack"}, sets_names::kAddTextButton, sets_names::kExtractButton, show);
            QVERIFY(sets.size() >= 3);
            QCOMPARE(viaCli({"sets", "--text", "PEN", "--text", "pack"}, show), sets);
        }
    }
};

QTEST_MAIN(TestWindowCliParity)
#include "tst_window_cli_parity.moc"
