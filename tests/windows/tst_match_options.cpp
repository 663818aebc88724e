#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "cli/cli.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"
#include "windows/match_options_dialog.h"

using namespace cellgrain;

// The window's "Match Options…": the dialog and its remembered keys, the frame's line, and each
// option in the window giving the companion's rows over the same workbooks.
class TestMatchOptions : public QObject {
    Q_OBJECT

    QTemporaryDir config_, program_;

    QString stored(const char* key) { return SettingsStore().value(key, "<absent>"); }

    // The options chosen in the dialog as a person would, then OK.
    static void choose(MatchOptionsDialog& dialog, const QStringList& boxes,
                       const QString& sheets) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            box->setChecked(boxes.contains(box->objectName()));
        }
        dialog.findChild<QLineEdit*>("SheetsToRead")->setText(sheets);
        dialog.findChild<QPushButton*>("OK")->click();
    }

    // The main window over the stored settings, with the sample workbooks in its list.
    struct SampleWindow {
        ScriptedDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form;

        explicit SampleWindow(const QString& programFolder)
            : form(desktop, settings, host, programFolder) {
            desktop.answers << Desktop::Answer::No;  // don't open the samples folder
            form.onLoadSampleFilesClicked();
            desktop.messages.clear();
        }
        QStringList run(const char* button, const char* box, const QString& text) {
            form.findChild<QLineEdit*>(box)->setText(text);
            form.findChild<QPushButton*>(button)->click();
            return form.results().texts();
        }
    };

    QStringList viaWindow(const char* button, const char* box, const QString& text) {
        return SampleWindow(program_.path()).run(button, box, text);
    }
    QStringList viaSetsWindow(const QStringList& set) {
        SampleWindow sample(program_.path());
        ScriptedDesktop& desktop = sample.desktop;
        MainWindow& form = sample.form;
        form.onShowTextSetsWindowClicked();
        auto* window = form.findChild<QWidget*>(text_sets_window::kObjectName);
        for (const QString& text : set) {
            desktop.inputs << text;
            window->findChild<QPushButton*>(text_sets_window::kAddTextButton)->click();
        }
        window->findChild<QPushButton*>(text_sets_window::kExtractButton)->click();
        return form.results().texts();
    }
    QStringList viaCli(QStringList args) {
        QString out, err;
        QTextStream o(&out), e(&err);
        args << program_.filePath("Samples");
        const int status = Cli(o, e).run(args);
        if (status != 0) qWarning() << err;
        return out.split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QCOMPARE(QProcess::execute(CELLGRAIN_MAKE_SAMPLES, {program_.filePath("Samples")}), 0);
    }
    void init() { QFile::remove(SettingsStore::userFile()); }

    // OK stores each option under its key, the dialog opens with them again, Reset clears them;
    // a bad regular expression is refused in the dialog with its error and offset.
    void theDialogAndItsKeys() {
        SettingsStore settings;
        {
            MatchOptionsDialog dialog(settings, [] { return QStringList{"pack"}; });
            choose(dialog, {"WholeWord", "IgnoreAccents"}, " price* ; Sheet? ");
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(stored(main_window::kWholeWordKey), QString("1"));
        QCOMPARE(stored(main_window::kIgnoreAccentsKey), QString("1"));
        QCOMPARE(stored(main_window::kMatchCaseKey), QString("0"));
        QCOMPARE(stored(main_window::kRegexKey), QString("0"));
        QCOMPARE(stored(main_window::kSheetsToReadKey), QString("price*; Sheet?"));
        {
            MatchOptionsDialog dialog(settings, {});
            QVERIFY(dialog.findChild<QCheckBox*>("WholeWord")->isChecked());
            QVERIFY(!dialog.findChild<QCheckBox*>("WholeCell")->isChecked());
            dialog.findChild<QPushButton*>("Reset")->click();
            QVERIFY(!dialog.options().any());
            dialog.findChild<QPushButton*>("OK")->click();
        }
        QCOMPARE(stored(main_window::kWholeWordKey), QString("0"));
        QCOMPARE(stored(main_window::kSheetsToReadKey), QString(""));
        {
            MatchOptionsDialog dialog(settings, [] { return QStringList{"a(b", ""}; });
            choose(dialog, {"RegularExpression"}, "");
            QVERIFY(dialog.result() != int(QDialog::Accepted));
            const QString problem = dialog.findChild<QLabel*>("Problem")->text();
            QVERIFY2(problem.contains("offset 3"), qPrintable(problem));
        }
        QCOMPARE(stored(main_window::kRegexKey), QString("0"));  // refused: nothing stored
    }

    // A search text that is no regular expression under the stored options is refused before the
    // run, in a box that says why; it would otherwise find nothing without a word.
    void aBadPatternAtRunTimeIsTold() {
        SettingsStore settings;
        storeMatchOptions(settings, {.rule = {.regex = true}});
        SampleWindow sample(program_.path());
        const ScriptedDesktop& desktop = sample.desktop;
        using namespace main_window;
        QCOMPARE(sample.run(kExtractContainingButton, kContainingTextBox, "pen("), QStringList());
        QCOMPARE(desktop.messages.size(), std::size_t(1));
        QCOMPARE(desktop.messages[0].title, QString("Match Options"));
        QVERIFY2(desktop.messages[0].text.contains("offset 4"),
                 qPrintable(desktop.messages[0].text));
        // A good pattern then runs.
        QVERIFY(!sample.run(kExtractContainingButton, kContainingTextBox, "pen\\b").isEmpty());
    }

    // The frame tells the options in force in a short line; none, no line.
    void theFramesLine() {
        ScriptedDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        auto* line = form.findChild<QLabel*>(main_window::kMatchOptionsLine);
        QCOMPARE(line->text(), QString());
        storeMatchOptions(settings, {.rule = {.word = true, .ignoreAccents = true}});
        form.showMatchOptionsLine();
        QCOMPARE(line->text(), QString("whole word, ignore accents"));
        // The frame's button opens the dialog; what OK stores shows in the line at once.
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            auto* dialog = dynamic_cast<MatchOptionsDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            opened = true;
            dialog->findChild<QPushButton*>("Reset")->click();
            choose(*dialog, {"WholeCell"}, "Q*");
        });
        form.findChild<QToolButton*>(main_window::kMatchOptionsButton)->click();
        QVERIFY(opened);
        QCOMPARE(line->text(), QString("whole cell, sheets Q*"));
    }

    // Each option in the window gives the companion's rows with that option.
    void eachOptionGivesTheCompanionsRows_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        QTest::newRow("match case") << "--match-case"
                                    << "Pack";
        QTest::newRow("whole word") << "-w"
                                    << "pack";
        QTest::newRow("whole cell") << "-x"
                                    << "pack of 12";
        QTest::newRow("regular expression") << "-E"
                                            << "pen\\b";
        QTest::newRow("ignore accents") << "--ignore-accents"
                                        << "pack";
        QTest::newRow("sheets") << "--sheet"
                                << "pack";
    }
    void eachOptionGivesTheCompanionsRows() {
        QFETCH(QString, option);
        QFETCH(QString, text);
        WindowMatchOptions options;
        QStringList cliOption{option};
        if (option == "--match-case") options.rule.matchCase = true;
        if (option == "-w") options.rule.word = true;
        if (option == "-x") options.rule.wholeCell = true;
        if (option == "-E") options.rule.regex = true;
        if (option == "--ignore-accents") options.rule.ignoreAccents = true;
        if (option == "--sheet") {
            options.sheets = QStringList{"p*"};
            cliOption << "p*";
        }
        SettingsStore settings;
        storeMatchOptions(settings, options);
        using namespace main_window;
        const QStringList containing =
            viaWindow(kExtractContainingButton, kContainingTextBox, text);
        QVERIFY(!containing.isEmpty());
        QCOMPARE(containing, viaCli(QStringList{"containing", text} + cliOption));
        QCOMPARE(viaWindow(kExtractWithoutButton, kWithoutTextBox, text),
                 viaCli(QStringList{"without", text} + cliOption));
        QCOMPARE(viaSetsWindow({text, "PEN"}),
                 viaCli(QStringList{"sets", "--text", text, "--text", "PEN"} + cliOption));
        // The other commands keep the classic rows whatever the options.
        QCOMPARE(viaWindow(kExtractByLocationButton, kLocationsTextBox, "A1, B2"),
                 viaCli({"location", "A1, B2"}));
    }
};

QTEST_MAIN(TestMatchOptions)
#include "tst_match_options.moc"
