#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "commands/command_world.h"
#include "commands/extract/extract_all_cells.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/extract_by_location.h"
#include "commands/extract/extract_cell_block.h"
#include "commands/extract/extract_containing.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/extract/extract_without.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/procedure.h"
#include "host/model/host.h"
#include "support/command_world.h"
#include "support/fixtures.h"

using namespace cellgrain;
using testing::XlsxFixture;

namespace {

// A host that says whether another instance runs.
class Host : public host::HostFactory {
public:
    std::optional<QString> running;
    std::optional<QString> runningInstanceName() override { return running; }
};

using World = testing::TestWorld<ScriptedDesktop, Host>;

enum class Files { Two, MissingFirst, None };

// One row: the step that fails and where the handler goes on, over inputs that reach it.
struct Case {
    Case() = default;
    Case(int failing, int goesOn) : step(failing), next(goesOn) {}

    int step = 0;
    int next = 0;       // the step run right after the failing one; 0 when the handler ends with it
    int run = 1;        // which run of the step fails
    bool keep = false;  // "Keep duplicate results"
    bool show = false;  // "Show filename next to results"
    Files files = Files::Two;  // the first workbook, the second (without "Sheet1")
    bool hostRunning = false;  // another host runs, and the person answers No
    bool emptyInput = false;   // the command's own text (or set) is empty
    // When not empty, nothing is injected: the first workbook is missing, so its open step fails
    // by itself, and the reports begin with these steps.
    QList<int> reports;

    Case onRun(int n) const {
        return with([n](Case& c) { c.run = n; });
    }
    Case keeping() const {
        return with([](Case& c) { c.keep = true; });
    }
    Case showing() const {
        return with([](Case& c) { c.show = true; });
    }
    Case hostAnsweredNo() const {
        return with([](Case& c) { c.hostRunning = true; });
    }
    Case noFiles() const {
        return with([](Case& c) { c.files = Files::None; });
    }
    Case emptied() const {
        return with([](Case& c) { c.emptyInput = true; });
    }
    Case missingFirst(QList<int> steps) const {
        return with([&steps](Case& c) {
            c.files = Files::MissingFirst;
            c.reports = std::move(steps);
        });
    }

private:
    template <typename Change>
    Case with(Change change) const {
        Case c = *this;
        change(c);
        return c;
    }
};

// The handler's reports as "<handler> at line <step>", in order.
QStringList reportsOf(const ScriptedDesktop& desktop) {
    static const QRegularExpression line(QStringLiteral("in Gleanbook\\.(\\S+) at line (\\d+)\r"));
    QStringList reports;
    for (const auto& m : desktop.messages) {
        const auto match = line.match(m.text);
        if (match.hasMatch()) reports << match.captured(1) + ' ' + match.captured(2);
    }
    return reports;
}

QString nameOf(HandlerName name) {
    return QString::fromLatin1(name.window) + '.' + QString::fromLatin1(name.handler);
}

}  // namespace

Q_DECLARE_METATYPE(Case)

// Every step of every extraction command's table made to fail, one row a step: the report names
// the step and the handler, and the handler goes on where its table says a failing step goes on.
// A failing test goes into the branch taken when it holds, a failing loop head into the loop's
// body, the last step of a branch or body to the loop's next-step, a failing next-file step or
// message step ends the handler. The inputs reach every step: two workbooks (the second without
// "Sheet1"), cells that match and cells that don't, both options on and off, another host running,
// an empty file list and empty inputs. No step of these tables is out of reach.
class TestStepFailures : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString first_, second_, missing_;

    // Runs `command` over the row's inputs with its step failing, and checks the report and the
    // step after it.
    template <typename Command>
    void check(HandlerName handler, Command&& command) {
        QFETCH(Case, c);
        World w;
        w.keep = c.keep;
        w.show = c.show;
        if (c.files == Files::Two) w.files.append(first_);
        if (c.files == Files::MissingFirst) w.files.append(missing_);
        if (c.files != Files::None) w.files.append(c.files == Files::Two ? second_ : first_);
        if (c.hostRunning) {
            w.host.running = QStringLiteral("Microsoft Excel");
            w.desktop.answers.enqueue(Desktop::Answer::No);
        }
        Procedure::TestHook hook;
        if (c.reports.isEmpty()) {
            hook.failStep = c.step;
            hook.failOnRun = c.run;
        }
        command(w, c.emptyInput);

        const QStringList reports = reportsOf(w.desktop);
        QVERIFY2(!reports.isEmpty(), "no step failed");
        QCOMPARE(reports.front(), nameOf(handler) + ' ' + QString::number(c.step));
        if (c.reports.isEmpty()) {
            const auto report = std::find_if(
                w.desktop.messages.begin(), w.desktop.messages.end(),
                [](const ScriptedDesktop::Shown& m) { return m.text.contains(" at line "); });
            QVERIFY(report->text.startsWith("Injected failure\r\nin Gleanbook."));
        } else {
            QStringList begin;
            for (const int step : c.reports) begin << nameOf(handler) + ' ' + QString::number(step);
            QCOMPARE(reports.mid(0, begin.size()), begin);
        }
        // The step run after the failing run.
        int seen = 0;
        std::optional<int> after;
        for (std::size_t i = 0; i < hook.stepsRun.size(); ++i) {
            if (hook.stepsRun[i] == c.step && ++seen == c.run) {
                after = i + 1 < hook.stepsRun.size() ? hook.stepsRun[i + 1] : 0;
                break;
            }
        }
        QVERIFY2(after.has_value(), "the step didn't run that often");
        QCOMPARE(*after, c.next);
    }

    // Steps `from` to `to` (not included), each going on at the one after it.
    static std::vector<Case> inTurn(int from, int to) {
        std::vector<Case> cases;
        for (int step = from; step < to; step += 2) cases.emplace_back(step, step + 2);
        return cases;
    }

    static void rows(std::initializer_list<std::vector<Case>> groups) {
        QTest::addColumn<Case>("c");
        for (const std::vector<Case>& cases : groups) {
            for (const Case& c : cases) addRow(c);
        }
    }
    static void addRow(const Case& c) {
        QByteArray name = QByteArray::number(c.step);
        if (c.run != 1) name += " run " + QByteArray::number(c.run);
        if (c.keep) name += " keep";
        if (c.show) name += " show";
        if (c.hostRunning) name += " host running";
        if (c.files == Files::None) name += " no files";
        if (c.emptyInput) name += " empty input";
        if (!c.reports.isEmpty()) name += " missing workbook";
        QTest::newRow(name.constData()) << c;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        first_ = dir_.filePath("first.xlsx");
        XlsxFixture first(first_);
        first.sheet("Sheet1")
            .text(0, 0, "apple [one]")
            .text(1, 0, "pear")
            .text(1, 1, "apple pie [] [two]");
        first.sheet("Sheet2").text(0, 0, "plum");
        QVERIFY(first.close());
        second_ = dir_.filePath("second.xlsx");
        XlsxFixture second(second_);
        second.sheet("Other").text(0, 0, "apple [one]").text(1, 0, "kiwi");
        QVERIFY(second.close());
        missing_ = dir_.filePath("missing.xlsx");
    }

    // "Extract All Cells From File".
    void allCells_data() {
        rows({inTurn(100, 106),
              {Case(104, 106).hostAnsweredNo()},
              inTurn(106, 110),
              {Case(108, 110).onRun(2)},
              inTurn(110, 114),
              {Case(112, 114).missingFirst({112, 116, 120, 134})},
              inTurn(114, 128),
              {Case(128, 132).showing(), Case(130, 132), Case(130, 132).onRun(3)},
              // A later cell's steps, which run one after another in the take step's call.
              {Case(124, 126).onRun(2), Case(126, 128).onRun(3), Case(128, 132).showing().onRun(2),
               Case(132, 134).onRun(2)},
              inTurn(132, 138),
              {Case(138, 0), Case(140, 0).hostAnsweredNo(), Case(142, 0).noFiles()}});
    }
    void allCells() {
        check(main_window::kExtractAll, [](World& w, bool) {
            extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
        });
    }

    // "Extract All Cells Containing This Text:".
    void containing_data() {
        rows({inTurn(100, 108),
              {Case(106, 108).hostAnsweredNo()},
              inTurn(108, 116),
              {Case(114, 116).missingFirst({114, 118, 122, 148})},
              inTurn(116, 132),
              {Case(132, 134).keeping(), Case(134, 146).keeping().showing(),
               Case(136, 146).keeping(), Case(138, 140),
               Case(138, 140).onRun(3),  // the second workbook's "apple [one]" is listed already
               Case(140, 142), Case(142, 146).showing()},
              inTurn(144, 152),
              {Case(152, 0), Case(154, 0).noFiles(), Case(156, 0).emptied()}});
    }
    void containing() {
        check(main_window::kExtractContaining, [](World& w, bool empty) {
            const QString text = empty ? QString() : QStringLiteral("APPLE");
            extractCellsContaining(w.world, main_window::kExtractContaining, w.window,
                                   [text] { return text; });
        });
    }

    // "Extract All Cells Without This Text:".
    void without_data() {
        rows({inTurn(100, 108),
              {Case(106, 108).hostAnsweredNo()},
              inTurn(108, 116),
              {Case(114, 116).missingFirst({114, 118, 122, 146})},
              inTurn(116, 130),
              {Case(130, 132).keeping(), Case(132, 144).keeping().showing(),
               Case(134, 144).keeping()},
              inTurn(136, 140),
              {Case(140, 144).showing()},
              // A later cell's steps, run one after another in the take step's call.
              {Case(126, 128).onRun(2), Case(128, 130).onRun(2), Case(134, 144).keeping().onRun(2),
               Case(136, 138).onRun(2), Case(138, 140).onRun(2), Case(142, 144).onRun(2),
               Case(144, 146).onRun(2)},
              inTurn(142, 150),
              {Case(150, 0), Case(152, 0).noFiles(), Case(154, 0).emptied()}});
    }
    void without() {
        check(main_window::kExtractWithout, [](World& w, bool empty) {
            extractCellsWithout(w.world, main_window::kExtractWithout, w.window,
                                empty ? QString() : QStringLiteral("pear"));
        });
    }

    // "Extract Cells By Location".
    void byLocation_data() {
        rows({inTurn(100, 106),
              {Case(104, 106).hostAnsweredNo()},
              inTurn(106, 130),
              {// The host application exists, the workbook doesn't: each step that reads the
               // workbook fails, the worksheet loop's head going into its body.
               Case(128, 130).missingFirst({128, 130, 134, 144, 150})},
              inTurn(130, 138),
              {Case(138, 140).keeping(), Case(140, 152).keeping().showing(),
               Case(142, 152).keeping()},
              inTurn(144, 148),
              {Case(148, 152).showing()},
              inTurn(150, 162),
              {Case(162, 0), Case(164, 0).noFiles(), Case(166, 0).hostAnsweredNo(),
               Case(168, 0).emptied()}});
    }
    void byLocation() {
        check(main_window::kExtractByLocation, [](World& w, bool empty) {
            extractCellsByLocation(w.world, main_window::kExtractByLocation, w.window,
                                   empty ? QString() : QStringLiteral("A1, B 2"));
        });
    }

    // The cell block window's "Extract", over the block A1:B2 of "Sheet1", which only the first
    // workbook has.
    void cellBlock_data() {
        rows({inTurn(100, 108),
              {Case(106, 108).hostAnsweredNo()},
              inTurn(108, 116),
              {// No workbook: its sheet doesn't exist either (a message, not a report), and the
               // Quit step fails.
               Case(114, 116).missingFirst({114, 118, 156})},
              inTurn(116, 124),
              {// The second workbook, without the sheet: into the block read, which then fails.
               Case(122, 124).onRun(2), Case(124, 128)},
              inTurn(126, 142),
              {Case(142, 144).keeping(), Case(144, 156).keeping().showing(),
               Case(146, 156).keeping()},
              inTurn(148, 152),
              {Case(152, 156).showing()},
              inTurn(154, 160),
              {Case(160, 0), Case(162, 0).hostAnsweredNo(), Case(164, 0).noFiles(),
               Case(166, 0).emptied()}});
    }
    void cellBlock() {
        check(cell_block_window::kExtract, [](World& w, bool empty) {
            extractCellBlock(w.world, cell_block_window::kExtract, w.window, "A1", "B2",
                             empty ? QString() : QStringLiteral("Sheet1"));
        });
    }

    // The text-between window's "Extract", between "[" and "]".
    void between_data() {
        rows({inTurn(100, 108),
              {Case(106, 108).hostAnsweredNo()},
              inTurn(108, 118),
              {Case(116, 118).missingFirst({116, 120, 124, 172})},
              inTurn(118, 160),
              {Case(160, 136).showing(), Case(162, 136), Case(164, 166).keeping(),
               Case(166, 168).keeping(), Case(168, 136).keeping().showing(),
               Case(170, 136).keeping()},
              inTurn(172, 178),
              {Case(178, 0), Case(180, 0).noFiles(), Case(182, 0).emptied()}});
    }
    void between() {
        check(between_window::kExtract, [](World& w, bool empty) {
            extractBetween(w.world, between_window::kExtract, w.window, empty ? "" : "[", "]");
        });
    }

    // The text-sets window's "Start Extracting", with the set "apple", "PIE". Its steps in the
    // order of its run: the file-list test, the hourglass, the set test, the file loop (path,
    // results header, hourglass, open, hourglass, workbook, hourglass, walk), the value loop
    // (text, yield, results disabled, the loop over the set's texts with its add, results
    // enabled), Quit, the arrow, the next file; then the arrow, the header "Results" and the
    // window closed. A failing step goes on with the step after it; the message of an empty set
    // goes on with the arrow after the file loop, as the message itself does.
    void textSets_data() {
        rows({inTurn(100, 116),
              {Case(114, 116).missingFirst({114, 118, 122, 142})},
              inTurn(116, 152),
              {Case(152, 0), Case(154, 0).noFiles(), Case(156, 148).emptied()}});
    }
    void textSets() {
        check(text_sets_window::kExtract, [](World& w, bool empty) {
            extractTextSets(w.world, text_sets_window::kExtract, w.window,
                            empty ? QStringList() : QStringList({"apple", "PIE"}));
        });
    }

    // A handler without a table: the hook fails a guarded statement after it ran, on the run
    // asked for, and the handler goes on with the statement after it.
    void plainStatementsFailOnTheRunAsked() {
        ScriptedDesktop desktop;
        Procedure procedure(desktop, main_window::kSaveResultsAsText);
        int done = 0;
        {
            Procedure::TestHook hook;
            hook.failStep = 102;
            hook.failOnRun = 2;
            for (int i = 0; i < 3; ++i) {
                QVERIFY(procedure.step(100, [&] { ++done; }));
                QCOMPARE(procedure.step(102, [&] { ++done; }), i != 1);
            }
            QCOMPARE(hook.stepsRun, std::vector<int>({100, 102, 100, 102, 100, 102}));
        }
        QCOMPARE(done, 6);  // the failing statement ran
        QCOMPARE(reportsOf(desktop), QStringList({"Form1.PushButton6_Click 102"}));
        // Once the hook is gone, nothing fails.
        QVERIFY(procedure.step(102, [] {}));
    }
};

QTEST_GUILESS_MAIN(TestStepFailures)
#include "tst_step_failures.moc"
