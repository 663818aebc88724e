#include <QtTest>
#include <stdexcept>

#include "cli/console_desktop.h"
#include "cli/failure_log.h"
#include "cli/progress_line.h"
#include "commands/error_report.h"
#include "commands/procedure.h"
#include "host/core/host_error.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;
using Kind = host::HostError::Kind;

namespace {

constexpr HandlerName kHandler{"Window", "Handler_Click"};

// The report a step gives when `statement` throws, with the file the handler is on.
ErrorReport reportOf(const std::function<void()>& statement,
                     const QString& subject = QStringLiteral("on.xlsx")) {
    ScriptedDesktop desktop;
    ErrorReport caught;
    desktop.onErrorReport = [&caught](const ErrorReport& report) { caught = report; };
    Procedure procedure(desktop, kHandler);
    procedure.setSubject(subject);
    procedure.step(104, statement);
    return caught;
}

// A console desktop writing into `err`, with a progress line that is always shown.
struct Console {
    QString err;
    QTextStream stream{&err};
    ProgressLine progress{stream, true};
    FailureLog log{stream, progress};
    ConsoleDesktop desktop{log};
};

}  // namespace

// Error reports carry what the reader said as fields; the companion's failure lines are made
// from them, one a failure, each naming the program and the file.
class TestFailureLines : public QObject {
    Q_OBJECT

private slots:
    void reportsCarryTheReadersFields() {
        const ErrorReport damaged = reportOf([] {
            throw host::HostError(Kind::Damaged, "a tag is cut short")
                .inPart("xl/worksheets/sheet1.xml")
                .inFile("book.xlsx");
        });
        QCOMPARE(damaged.kind, std::optional(Kind::Damaged));
        QCOMPARE(damaged.file, QString("book.xlsx"));
        QCOMPARE(damaged.subject, QString("on.xlsx"));
        QCOMPARE(damaged.detail,
                 QString("damaged workbook: a tag is cut short (in xl/worksheets/sheet1.xml)"));
        QCOMPARE(damaged.description, "Can't open \"book.xlsx\": " + damaged.detail);
        QCOMPARE(damaged.step, 104);

        // A refusal that names no file, and a failure that isn't the reader's: the detail is the
        // whole description.
        const ErrorReport address =
            reportOf([] { throw host::HostError(Kind::BadAddress, "A1:B2 is not one cell"); });
        QCOMPARE(address.kind, std::optional(Kind::BadAddress));
        QVERIFY(address.file.isEmpty());
        QCOMPARE(address.detail, QString("A1:B2 is not one cell"));
        QCOMPARE(address.description, address.detail);
        const ErrorReport other = reportOf([] { throw std::runtime_error("no room"); });
        QVERIFY(!other.kind);
        QCOMPARE(other.detail, QString("no room"));
        QCOMPARE(other.description, QString("no room"));
    }

    // The window shows the same report text as ever: the full description, handler and step.
    void theWindowsReportTextIsUnchanged() {
        ScriptedDesktop desktop;
        Procedure procedure(desktop, kHandler);
        procedure.setSubject("book.xlsx");
        procedure.step(
            104, [] { throw host::HostError(Kind::NotAWorkbook, "text").inFile("book.xlsx"); });
        QCOMPARE(desktop.texts(),
                 QStringList{"Can't open \"book.xlsx\": not a workbook: text\r\nin "
                             "Gleanbook.Window.Handler_Click at line 104\r\rPlease email "
                             "screenshot of this message to support@cellgrain.app"});
        ErrorReport plain;
        plain.description = "plain";
        plain.window = "W";
        plain.handler = "H";
        plain.step = 7;
        desktop.errorReport(plain);
        QCOMPARE(desktop.messages.back().title, QString("Application Error"));
    }

    void failureLinesNameProgramAndFile() {
        Console console;
        ErrorReport report = reportOf([] {
            throw host::HostError(Kind::Damaged, "bad\r\nzip").inPart("p").inFile("book.xlsx");
        });
        console.desktop.errorReport(report);
        console.desktop.errorReport(report);  // the same failure again: not told twice
        report.followOn = true;
        report.detail = "no workbook";
        console.desktop.errorReport(report);  // follows from the first: not told
        // A failure naming no file is told under the file the handler was on.
        console.desktop.errorReport(
            reportOf([] { throw host::HostError(Kind::BadAddress, "bad address"); }));
        QCOMPARE(console.err, QString("cellgrain-cli: book.xlsx: damaged workbook: bad zip (in p)\n"
                                      "cellgrain-cli: on.xlsx: bad address\n"));
        QCOMPARE(console.log.failures(), 4);
    }

    // A message shown while a workbook is read is that workbook's failure; any other message
    // stands as it is, and a question is shown, answered No and is no failure.
    void messagesAndQuestions() {
        Console console;
        QCOMPARE(console.desktop.message("Fill out the boxes.", {}, Desktop::Icon::None,
                                         Desktop::Buttons::Ok),
                 Desktop::Answer::Ok);
        console.desktop.setSubject("book.xlsx");
        console.desktop.message("Sheet does not exist", {}, Desktop::Icon::None,
                                Desktop::Buttons::Ok);
        console.desktop.setSubject({});
        QCOMPARE(console.desktop.message("Overwrite?\rReally?", {}, Desktop::Icon::None,
                                         Desktop::Buttons::YesNo),
                 Desktop::Answer::No);
        QCOMPARE(console.err, QString("Fill out the boxes.\n"
                                      "cellgrain-cli: book.xlsx: Sheet does not exist\n"
                                      "Overwrite?\nReally?\n"));
        QCOMPARE(console.log.failures(), 2);
        QVERIFY(console.desktop.saveFile("Save", "*.txt").isEmpty());
        QVERIFY(console.desktop.inputBox("Text?", "x").isEmpty());
    }

    // A failure line first clears the progress line, so that it stands on a line of its own.
    void linesClearTheProgressLine() {
        Console console;
        console.progress.show(1, 2);
        console.log.fileFailure("pipe", "not a regular file");
        QCOMPARE(console.err, QString("\rcellgrain-cli: 1 of 2 workbooks\r" + QString(31, ' ') +
                                      "\rcellgrain-cli: pipe: not a regular file\n"));
    }
};

QTEST_GUILESS_MAIN(TestFailureLines)
#include "tst_failure_lines.moc"
