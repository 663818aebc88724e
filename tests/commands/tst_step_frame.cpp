/*
 * Tests the step-numbered machinery that the commands' tables run on. A Procedure calls a handler
 * with each step number and follows the number it returns; when a step throws, it reports the
 * failure to a ScriptedDesktop and resumes at the next step, or at the one named with
 * onFailureGoTo. A StepLoop fixes its bounds when it is entered. A PerFileFrame walks the world's
 * file list around a body step, and a ResultRule decides whether a result row is added and how.
 * Each test owns its desktop or TestWorld, and initTestCase must run first so that the shared
 * two-sheet workbook exists.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "commands/command_world.h"
#include "commands/extract/per_file_frame.h"
#include "commands/extract/result_rule.h"
#include "commands/procedure.h"
#include "support/command_world.h"
#include "support/fixtures.h"

using namespace cellgrain;

namespace {

using World = testing::TestWorld<>;

using testing::reportedSteps;

}  // namespace

// The pieces every command's table is built from: the step runner, the per-file frame and the
// rule of adding a result.
class TestStepFrame : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString book_;

private slots:
    void initTestCase() {
        // Points the config location into the temporary directory, so settings read or written
        // while the commands run stay out of the user's own configuration.
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        book_ = dir_.filePath("two.xlsx");
        // The workbook holds two worksheets, and frameStepsAndTheirReports expects that count back
        // from its body step.
        QVERIFY(testing::writeTwoSheetExample(book_));
    }

    void failuresResumeWhereTheFailingStepSays() {
        ScriptedDesktop desktop;
        Procedure procedure(desktop, {"Form9", "PushButton1_Click"});
        QList<int> visited;
        // The handler gets each step number and returns the next one. run catches a throw, reports
        // it and resumes at step + 2 unless onFailureGoTo named another step, as the visit order
        // 100, 102, 108 shows.
        procedure.run(100, [&](int step) -> int {
            visited << step;
            switch (step) {
                case 100:
                    throw std::runtime_error("first");  // goes on with 102
                case 102:
                    // Set before throwing, so this failure resumes at 108 and steps 104 and 106
                    // never run.
                    procedure.onFailureGoTo(108);
                    throw std::runtime_error("second");  // skips 104 and 106
                case 104:
                case 106:
                    return step + 2;
                case 108:
                    return Procedure::kEnd;
                default:
                    return procedure.unknownStep(step);
            }
        });
        QCOMPARE(visited, QList<int>({100, 102, 108}));
        QCOMPARE(procedure.failures(), 2);
        // The report names the form and method and gives the failing step number as its line.
        QCOMPARE(desktop.messages.front().text,
                 QString("first\r\nin Gleanbook.Form9.PushButton1_Click at line 100\r\r"
                         "Please email screenshot of this message to support@cellgrain.app"));
        // Only the two steps that threw are reported; the steps the run resumed at are not.
        QCOMPARE(reportedSteps(desktop), QList<int>({100, 102}));
    }

    void unknownStepIsAFaultOfTheProgramNotAReport() {
        ScriptedDesktop desktop;
        Procedure procedure(desktop, {"Form1", "PushButton3_Click"});
        bool thrown = false;
        try {
            procedure.run(100, [&](int step) -> int {
                if (step == 100) return 103;  // a typo in a table
                // unknownStep throws UnknownStep instead of returning a number, so a bad step in a
                // table stops the run instead of being shown as a failure.
                return procedure.unknownStep(step);
            });
        } catch (const Procedure::UnknownStep& fault) {
            thrown = true;
            QCOMPARE(QString(fault.what()), QString("Form1.PushButton3_Click has no step 103"));
        }
        QVERIFY(thrown);
        // No message appears, because the fault leaves run instead of going through the failure
        // report.
        QVERIFY(desktop.messages.empty());
    }

    void plainStatementsGoOnAfterAFailure() {
        ScriptedDesktop desktop;
        Procedure procedure(desktop, {"Form1", "PushButton6_Click"});
        QStringList done;
        // step runs one statement under a step number and returns false when it threw, after
        // reporting it; the caller simply goes on with the next statement.
        QVERIFY(!procedure.step(104, [] { throw std::runtime_error("disk full"); }));
        QVERIFY(procedure.step(106, [&] { done << "next"; }));
        QCOMPARE(done, QStringList({"next"}));
        QCOMPARE(reportedSteps(desktop), QList<int>({104}));
        QVERIFY(desktop.messages.front().text.startsWith("disk full\r\n"));
    }

    void loopBoundsAreReadOnceAtTheHead() {
        StepLoop loop(110, 130);
        // A count from 1 to 0 is empty, so start returns the exit step 130 without entering the
        // body.
        QCOMPARE(loop.start(1, 0), 130);  // nothing to do
        // Trace for the count 1 to 2: start enters the body at index 1; the first next moves to 2,
        // still in range, and returns 110; the second moves past 2 and returns 130.
        QCOMPARE(loop.start(1, 2), 110);
        QCOMPARE(loop.next(), 110);
        QCOMPARE(loop.index(), 2);
        QCOMPARE(loop.next(), 130);
    }

    // The frame numbered as a command that retitles the results list, over a workbook that
    // opens and one that doesn't: every step that needs the workbook fails under its own number.
    void frameStepsAndTheirReports() {
        World w;
        w.files.append(book_);
        w.files.append(dir_.filePath("missing.xlsx"));
        // For a frame starting at 108, with quitHost at 172 and a title per file, the frame places
        // its own steps around the body, so the body lands at 124 and the next-file step at 178.
        constexpr PerFileFrame::Layout layout =
            PerFileFrame::layout(108, 172, PerFileFrame::Title::PerFile);
        // layout is constexpr, so this check runs at compile time and a change to the layout
        // arithmetic stops the build here.
        static_assert(layout.body == 124 && layout.nextFile == 178);
        PerFileFrame frame(w.world, {"Form2", "PushButton1_Click"}, w.window, layout);
        Procedure& procedure = frame.procedure();
        QStringList sheets;
        procedure.run(108, [&](int step) -> int {
            // handle answers the frame's own steps and returns nullopt for any other step; the
            // test treats those as the body.
            if (const auto next = frame.handle(step)) return *next;
            if (step != layout.body) return procedure.unknownStep(step);
            // Any failure inside the body jumps to quitHost, so a workbook that did not open skips
            // the rest of the body.
            procedure.onFailureGoTo(layout.quitHost);
            // This throws for the missing file, so only the readable file adds a count.
            sheets << QString::number(frame.workbook().worksheetCount());
            return layout.quitHost;
        });
        QCOMPARE(sheets, QStringList({"2"}));
        // The readable file reports nothing; steps 116, 120, the body at 124 and 172 each fail
        // under their own number.
        QCOMPARE(reportedSteps(w.desktop), QList<int>({116, 120, 124, 172}));
        // Each file retitles the list with its own path, and the title goes back to the bare one
        // after that file.
        QCOMPARE(w.headers, QStringList({"Results - Looking at: " + book_, "Results",
                                         "Results - Looking at: " + dir_.filePath("missing.xlsx"),
                                         "Results"}));
        // Hourglass three times and the arrow once per file.
        QCOMPARE(w.pointers, std::vector<Pointer>({Pointer::Busy, Pointer::Busy, Pointer::Busy,
                                                   Pointer::Arrow, Pointer::Busy, Pointer::Busy,
                                                   Pointer::Busy, Pointer::Arrow}));
    }

    // The rule's steps as the tables number them: which row is added, and which steps ran.
    void resultRuleFollowsBothOptions_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QString>("added");
        // Trace of "kept, bare": step 130 tests keep and goes to 132, which tests show; with show
        // off it goes to 136, the bare add.
        QTest::newRow("kept, bare") << true << false << true << QList<int>{130, 132, 136} << "x";
        QTest::newRow("kept, shown") << true << true << true << QList<int>{130, 132, 134} << "p x";
        QTest::newRow("tested, new")
            << false << false << false << QList<int>{130, 138, 140, 144} << "x";
        QTest::newRow("tested, new, shown")
            << false << true << false << QList<int>{130, 138, 140, 142} << "p x";
        // When the text is present and duplicates are not kept, the duplicate test at 138 goes
        // straight to 146, so nothing is added even with show on.
        QTest::newRow("tested, present")
            << false << true << true << QList<int>{130, 138} << QString();
    }
    void resultRuleFollowsBothOptions() {
        QFETCH(bool, keep);
        QFETCH(bool, show);
        QFETCH(bool, present);
        QFETCH(QList<int>, steps);
        QFETCH(QString, added);
        World w;
        w.keep = keep;
        w.show = show;
        if (present) w.results.append("x");
        const int before = w.results.count();
        // The rule is laid out from 130 and leaves at 146, the step on which the handler ends the
        // run.
        ResultRule rule(w.world, ResultRule::withDuplicateTest(130, 146));
        rule.set("p", "x", "x");
        QList<int> ran;
        Procedure procedure(w.desktop, {"Form1", "PushButton2_Click"});
        procedure.run(130, [&](int step) -> int {
            if (step == 146) return Procedure::kEnd;
            ran << step;
            return rule.handle(step, &procedure).value_or(-1);
        });
        QCOMPARE(ran, steps);
        // Exactly one row is added when a text is expected, and none otherwise.
        QCOMPARE(w.results.count() - before, added.isEmpty() ? 0 : 1);
        if (!added.isEmpty()) QCOMPARE(w.results.text(w.results.count() - 1), added);

        // Without the duplicate test the rule is the show-filename branch alone.
        World all;
        all.show = show;
        // Laid out from 126 to 132: step 126 tests show, 128 adds the path with the text, 130 adds
        // the bare text, and both adds go on to 132.
        ResultRule append(all.world, ResultRule::withoutDuplicateTest(126, 132));
        append.set("p", "x", "x");
        QCOMPARE(append.handle(126), std::optional<int>(show ? 128 : 130));
        QCOMPARE(append.handle(show ? 128 : 130), std::optional<int>(132));
        QCOMPARE(all.results.texts(), QStringList({show ? "p x" : "x"}));
        // 132 is the exit and lies outside the rule, so handle has no next step for it.
        QCOMPARE(append.handle(132), std::nullopt);
    }

    // A rule laid out by hand, as the text-between command numbers it: each branch first tests
    // for an empty text, and the kept branch comes after the other.
    void resultRuleWithEmptyTestsInItsOwnOrder() {
        // The steps are out of number order: the keep test at 152 branches to the kept steps 164
        // to 170, which sit after the tested steps 154 to 162.
        constexpr ResultRule::Layout layout{.testKeepDuplicates = 152,
                                            .kept = {164, 166, 168, 170},
                                            .testDuplicate = 154,
                                            .added = {156, 158, 160, 162},
                                            .next = 136};
        for (const bool keep : {false, true}) {
            World w;
            w.keep = keep;
            w.show = true;
            ResultRule rule(w.world, layout);
            QCOMPARE(rule.first(), 152);
            // Here holds covers 152 through 170 and excludes both neighbours.
            QVERIFY(rule.holds(170) && !rule.holds(172) && !rule.holds(150));
            const QString path = "p";
            const ResultOrigin origin;
            QString piece;
            // refer binds the rule to the caller's variables, so the later change of piece to "x"
            // is seen without calling refer again.
            rule.refer(path, piece, piece, origin);
            QList<int> ran;
            for (int step = rule.first(); step != 136; step = *rule.handle(step)) ran << step;
            // With an empty piece, the empty test of either branch (164 or 156) goes straight to
            // step 136.
            QCOMPARE(ran, keep ? QList<int>({152, 164}) : QList<int>({152, 154, 156}));
            QCOMPARE(w.results.count(), 0);  // an empty piece is never added

            piece = "x";
            ran.clear();
            for (int step = rule.first(); step != 136; step = *rule.handle(step)) ran << step;
            // With a piece and show on, the kept branch adds with the path at 168 and the tested
            // branch at 160; the bare adds at 170 and 162 are passed over.
            QCOMPARE(ran, keep ? QList<int>({152, 164, 166, 168})
                               : QList<int>({152, 154, 156, 158, 160}));
            QCOMPARE(w.results.texts(), QStringList({"p x"}));
        }
    }
};

// Builds a main that runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStepFrame)
#include "tst_step_frame.moc"
