#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/cli.h"
#include "commands/lists/row_list.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/scripted_desktop.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"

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
        Form1 form(desktop, settings, host, program_.path());
        desktop.answers << Desktop::Answer::No;  // don't open the samples folder
        form.PushButton21_Click();
        form.findChild<QLineEdit*>(box)->setText(text);
        form.findChild<QCheckBox*>("Check14")->setChecked(show);
        form.findChild<QPushButton*>(button)->click();
        return form.results().texts();
    }

    QStringList viaCli(const QString& command, const QString& text, bool show) {
        return viaCli(QStringList{command, text}, show);
    }
    QStringList viaCli(QStringList args, bool show) {
        QString out, err;
        QTextStream o(&out), e(&err);
        if (show) args << "--show-filename";
        args << program_.filePath("Samples");
        const int status = Cli(o, e).run(args);
        if (status == 2) qWarning() << err;
        return out.split('\n', Qt::SkipEmptyParts);
    }

    // Loads the samples into a main window, opens a command window with `open`, fills its
    // boxes, adds the set's texts, and clicks its button.
    QStringList viaCommandWindow(void (Form1::*open)(), const char* window,
                                 const QList<std::pair<const char*, QString>>& boxes,
                                 const QStringList& set, const char* button, bool show) {
        ScriptedDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        Form1 form(desktop, settings, host, program_.path());
        desktop.answers << Desktop::Answer::No;
        form.PushButton21_Click();
        form.findChild<QCheckBox*>("Check14")->setChecked(show);
        (form.*open)();
        auto* dialog = form.findChild<QWidget*>(window);
        for (const auto& [name, text] : boxes) dialog->findChild<QLineEdit*>(name)->setText(text);
        for (const QString& text : set) {
            desktop.inputs << text;
            dialog->findChild<QPushButton*>("PushButton2")->click();
        }
        dialog->findChild<QPushButton*>(button)->click();
        return form.results().texts();
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QCOMPARE(QProcess::execute(CELLGRAIN_MAKE_SAMPLES, {program_.filePath("Samples")}), 0);
    }

    void sameRows_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("containing") << "containing"
                                    << "PushButton2"
                                    << "Text1"
                                    << "pack";
        QTest::newRow("without") << "without"
                                 << "PushButton16"
                                 << "Text6"
                                 << "e";
        QTest::newRow("location") << "location"
                                  << "PushButton8"
                                  << "Text2"
                                  << "A1, b2,C3";
    }
    void sameRows() {
        QFETCH(QString, command);
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, text);
        for (const bool show : {false, true}) {
            const QStringList window = viaWindow(qPrintable(button), qPrintable(box), text, show);
            QVERIFY(window.size() >= 3);
            QCOMPARE(viaCli(command, text, show), window);
        }
    }

    void sameRowsFromTheCommandWindows() {
        for (const bool show : {false, true}) {
            const QStringList block = viaCommandWindow(
                &Form1::PushButton4_Click, "Form4",
                {{"Text3", "a2"}, {"Text4", "B4"}, {"Text5", "prices"}}, {}, "PushButton4", show);
            QVERIFY(!block.isEmpty());
            QCOMPARE(viaCli({"block", "a2", "B4", "prices"}, show), block);

            const QStringList between =
                viaCommandWindow(&Form1::PushButton17_Click, "Form2",
                                 {{"Text3", "ball"}, {"Text4", ","}}, {}, "PushButton4", show);
            QVERIFY(!between.isEmpty());
            QCOMPARE(viaCli({"between", "ball", ","}, show), between);

            const QStringList sets = viaCommandWindow(&Form1::PushButton18_Click, "Form3", {},
                                                      {"PEN", "pack"}, "PushButton4", show);
            QVERIFY(sets.size() >= 3);
            QCOMPARE(viaCli({"sets", "--text", "PEN", "--text", "pack"}, show), sets);
        }
    }
};

QTEST_MAIN(TestWindowCliParity)
#include "tst_window_cli_parity.moc"
