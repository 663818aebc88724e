#pragma once

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "commands/command_world.h"
#include "commands/extract/command_run.h"
#include "commands/extract/open_workbook.h"
#include "commands/extract/result_rule.h"
#include "commands/extract/walks.h"
#include "commands/lists/row_list.h"
#include "commands/names/handler_name.h"
#include "commands/procedure.h"
#include "commands/step_table.h"
#include "commands/window_feedback.h"
#include "host/core/read_stop.h"
#include "host/model/host.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;
class ReadAhead;
namespace host {
class Application;
class Workbook;
}  // namespace host

// The steps that every extraction command repeats for each listed workbook, from the command's
// file loop to its next-entry step: open the workbook before the command's own steps for it, quit
// the host after them. Their numbers follow from where the command puts the loop head and its Quit
// step (see Layout). A file that doesn't open leaves no application and no workbook, so each
// later step that needs them fails in turn and is reported under its own number.
// With more than one file listed, the window is told which workbook of how many the command is
// at, and told when it is done (also when it ends early); and the next workbooks of the list are
// read ahead on other threads when the world asks for it (see ReadAhead), which changes no row,
// message or report. The results views are told of the rows in batches (see RowList::Batch).
//
// The frame holds the program's run (see CommandRun): a command started while another runs does
// nothing. It turns to the event loop at every workbook and between steps whenever enough work
// went by, and waits for a workbook read on another thread in such turns. Asked to stop, it ends
// the run after the current step: the rows added so far stay, the pointer shows the arrow, the
// results list is enabled and titled "Results" again, and nothing is reported. A cause that fails
// every remaining workbook alike (the list emptied, the files' disk gone) is reported once, for the
// first, and ends the run as after its last file.
class PerFileFrame {
public:
    // How the command titles the results list's first column while it reads a workbook.
    enum class Title {
        Kept,           // not at all
        PerFile,        // "Results - Looking at: " and the path, then "Results" after each file
        LookingAtOnly,  // the same without the step after each file (the command ends with it)
    };

    // The frame's steps as a command's table numbers them; a step the title doesn't ask for is 0.
    struct Layout {
        int fileLoop;        // loop over the file-list entries 1 to the count read here
        int takePath;        // path := text of the entry (unreadable: on to `nextFile`, or to
                             // `afterLastFile` when the list shrank below it)
        int showLookingAt;   // results header := "Results - Looking at: " and the path
        int busyBeforeOpen;  // pointer := busy
        int openWorkbook;    // host application := open-workbook operation (path)
        int busyAfterOpen;   // pointer := busy
        int takeWorkbook;    // workbook := the application's last workbook
        int busyBeforeWork;  // pointer := busy
        int body;            // the command's own steps for the workbook, which end at `quitHost`
        int quitHost;        // the application's Quit
        int arrowAfterQuit;  // pointer := arrow
        int showResults;     // results header := "Results"
        int nextFile;        // next entry; after the last, `afterLastFile`
        int afterLastFile;   // where the command goes after the last file (the end, unless set)
        Title title;

        friend constexpr bool operator==(const Layout&, const Layout&) = default;
    };

    // The layout of a command whose file loop is at `fileLoop` and whose Quit step is `quitHost`.
    static constexpr Layout layout(int fileLoop, int quitHost, Title title = Title::Kept,
                                   int afterLastFile = Procedure::kEnd) {
        const bool looking = title != Title::Kept;
        const bool perFile = title == Title::PerFile;
        const int open = fileLoop + (looking ? 8 : 6);
        return {.fileLoop = fileLoop,
                .takePath = fileLoop + 2,
                .showLookingAt = looking ? fileLoop + 4 : 0,
                .busyBeforeOpen = open - 2,
                .openWorkbook = open,
                .busyAfterOpen = open + 2,
                .takeWorkbook = open + 4,
                .busyBeforeWork = open + 6,
                .body = open + 8,
                .quitHost = quitHost,
                .arrowAfterQuit = quitHost + 2,
                .showResults = perFile ? quitHost + 4 : 0,
                .nextFile = quitHost + (perFile ? 6 : 4),
                .afterLastFile = afterLastFile,
                .title = title};
    }

    // The layout of a command whose enumeration `Step` names the frame's steps as Layout does,
    // each as `k` and its name (kFileLoop, kTakePath, kShowLookingAt, ... kNextFile), the two the
    // title may leave out (kShowLookingAt, kShowResults) where it asks for them; `body` is the
    // command's first own step.
    template <typename Step>
    static constexpr Layout named(Step body, Title title = Title::Kept,
                                  int afterLastFile = Procedure::kEnd) {
        Layout s{};
        s.fileLoop = Step::kFileLoop;
        s.takePath = Step::kTakePath;
        if constexpr (requires { Step::kShowLookingAt; }) s.showLookingAt = Step::kShowLookingAt;
        s.busyBeforeOpen = Step::kBusyBeforeOpen;
        s.openWorkbook = Step::kOpenWorkbook;
        s.busyAfterOpen = Step::kBusyAfterOpen;
        s.takeWorkbook = Step::kTakeWorkbook;
        s.busyBeforeWork = Step::kBusyBeforeWork;
        s.body = body;
        s.quitHost = Step::kQuitHost;
        s.arrowAfterQuit = Step::kArrowAfterQuit;
        if constexpr (requires { Step::kShowResults; }) s.showResults = Step::kShowResults;
        s.nextFile = Step::kNextFile;
        s.afterLastFile = afterLastFile;
        s.title = title;
        return s;
    }

    // Whether `steps`, a command's layout of the frame written from the names of its table
    // `table`, places the frame's steps as the frame runs them: the opening steps one after
    // another from the file loop to the command's first own step, the closing ones from the Quit
    // step on, each a step of the table and no other step of the table among them.
    template <typename Table>
    static constexpr bool fits(const Table& table, const Layout& steps) {
        const Layout& s = steps;
        return s == layout(s.fileLoop, s.quitHost, s.title, s.afterLastFile) &&
               step_table::formARun(table, {s.fileLoop, s.takePath, s.showLookingAt,
                                            s.busyBeforeOpen, s.openWorkbook, s.busyAfterOpen,
                                            s.takeWorkbook, s.busyBeforeWork, s.body}) &&
               step_table::formARun(table,
                                    {s.quitHost, s.arrowAfterQuit, s.showResults, s.nextFile}) &&
               step_table::holdsAll(table, {s.afterLastFile});
    }

    // The frame of a run of the handler `handler`, which reports its failing steps.
    PerFileFrame(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                 const Layout& layout);
    ~PerFileFrame();

    // Runs the frame's step `step`, answering the next one; nothing when `step` is the command's.
    std::optional<int> handle(int step);

    // Makes `step` of the command, one outside its steps for a workbook, one that shows `text`
    // (OK only) and ends the run.
    void endWith(int step, const QString& text) { endings_.push_back({step, text}); }

    Procedure& procedure() { return procedure_; }

    // Runs the command from `first`: the frame's steps and the rule's, when given, by themselves,
    // every other step by `body`.
    template <typename Body>
    void run(int first, ResultRule* rule, Body&& body) {
        if (!run_.begun()) return;
        try {
            procedure_.run(first, [&](int step) -> int {
                if (!run_.pace()) return stopped();
                return handleStep(step, rule, body);
            });
        } catch (const RunStopped&) {
            stopped();
        }
        afterRun();
    }

    // The step of the value loop `loop` that takes its current value (the loop's body step),
    // with the steps after it run in the same call: `take` does that step's work and answers its
    // next step; each of the rule's steps it leads to, the loop's next-step `nextStep` and, while
    // values remain, the take step again for the next value are then run one after another here,
    // each begun, paced and ended as `run` does its own steps (Procedure::enter), so that what
    // they add, report and go on with is as when each is run by itself. Answers the first step
    // past them (the step after the loop, or one a step goes to instead), which `run` goes on with.
    template <typename Take>
    int valueSteps(StepLoop& loop, int nextStep, ResultRule& rule, Take& take) {
        const int takeStep = loop.bodyStep();
        bool stop = false;
        const auto begin = [&](int step) {
            procedure_.leave();
            procedure_.enter(step);
            stop = !run_.pace();
            return !stop;
        };
        int next = take();
        for (;;) {
            if (rule.holds(next)) {
                if (!begin(next)) return stopped();
                next = rule.through(next, &procedure_, begin);
                if (stop) return stopped();
            }
            if (next != nextStep && next != takeStep) return next;
            if (!begin(next)) return stopped();
            next = next == nextStep ? loop.next() : take();
        }
    }

    // The command's run: its turns to the event loop and its stop.
    CommandRun& commandRun() { return run_; }

    // Has each workbook read ahead walked by `walk` on the thread that read it (see WalkAhead);
    // given before the run. Not when only some sheets are read (readOnly, or a search scope that
    // keeps only some, which it does after the read).
    void walkAhead(WalkAhead walk) { walkAhead_ = std::move(walk); }
    // Reads the cells of only the sheets `wanted` asks for (and of those the search scope keeps),
    // the reads ahead too; given before the run. The others stay in each workbook's sheets, names
    // and all, but walking or looking into one is a fault (see host::Workbook::sheetCells).
    void readOnly(host::SheetWanted wanted) { ownSheets_ = std::move(wanted); }
    // Reads each workbook's sheets one at a time, in workbook order, as the command's walk
    // reaches them, when the search scope stops looking in a workbook after some matching cells
    // (-l, -m): a workbook whose first sheets give them costs only those sheets. Given before the
    // run, by a command whose first own step walks the workbook and counts its matches
    // (countMatches). What a run shows stays as it was: a walk that took fewer cells than it may
    // reads the sheets it did not reach after it, and a sheet whose reading fails fails the
    // workbook's opening, as it did when the workbook was read whole (see lateSheets).
    void readOnDemand() { onDemand_ = true; }
    // The walk of the open workbook made ahead, once; null when it wasn't, and the command walks
    // the workbook itself.
    std::optional<CollectedTexts> walkedAhead();

    const QString& path() const { return path_; }
    // The open workbook; throws the failure of a step that needs one when the file didn't open.
    host::Workbook& workbook() const;
    // The open workbook, or null when the file didn't open.
    host::Workbook* workbookIfOpen() const { return workbook_; }

    // Counts `count` more matching cells of the current workbook, which the search scope's
    // workbookSearched is told of after the workbook's Quit step.
    void countMatches(std::size_t count) { matches_ += count; }
    std::size_t matches() const { return matches_; }
    // Whether the search scope's most matching cells were taken from the current workbook.
    bool matchesFull() const {
        return world_.search && world_.search->maxMatches != 0 &&
               matches_ >= world_.search->maxMatches;
    }

private:
    template <typename Body>
    int handleStep(int step, ResultRule* rule, Body& body) {
        // The command's own steps (those of a workbook's cells) skip the frame's at once.
        if (!isCommandStep(step)) {
            if (const auto next = handle(step)) return *next;
            for (const Ending& ending : endings_) {
                if (ending.step == step) return procedure_.endWithMessage(ending.text);
            }
        }
        if (rule && rule->holds(step)) return rule->run(step, &procedure_);
        if (!wanted_.onDemand || workbook_ == nullptr) return body(step);
        return lateSheets(step, body);
    }

    // A command's step over a workbook whose sheets are read as it looks at them. The reading,
    // on the run's thread, ends at once when the run is asked to stop. The failure of a sheet's
    // reading takes the run back to the open step, which fails with it (see handle): the
    // workbook then fails as it did when read whole, its reports, their steps and what follows
    // them alike, and the walk that met it adds nothing.
    template <typename Body>
    int lateSheets(int step, Body& body) {
        const host::ReadStopScope stoppable(world_.runs->stopFlag());
        try {
            const int next = body(step);
            if (step == steps_.body && !matchesFull() && !run_.stopRequested()) {
                workbook_->readEverySheet();
            }
            return next;
        } catch (const host::LateSheetFailure& failure) {
            lateFailure_ = failure.failure();
            return steps_.openWorkbook;
        } catch (const host::ReadStopped&) {
            throw RunStopped{};
        }
    }

    // Ends the run because it was asked to stop; answers the step runner's end.
    int stopped();
    // What the window is shown when the run ended early.
    void afterRun();
    // The steps between the frame's opening steps and its Quit step, which are the command's.
    bool isCommandStep(int step) const { return step >= steps_.body && step < steps_.quitHost; }

    const CommandWorld& world_;
    WindowFeedback& window_;
    CommandRun run_;
    Procedure procedure_;
    struct Ending {
        int step;
        QString text;
    };
    std::vector<Ending> endings_;
    Layout steps_;
    StepLoop files_;
    int fileCount_ = 0;
    bool progressShown_ = false;
    bool pointerBusy_ = false;  // the frame showed the busy pointer and not yet the arrow
    bool stopped_ = false;
    RestOfListGone restOfListGone_;
    std::unique_ptr<ReadAhead> readAhead_;
    WalkAhead walkAhead_;
    host::SheetWanted ownSheets_;  // the command's own choice of sheets
    host::SheetWanted wanted_;     // the sheets each workbook of the run is read with
    bool onDemand_ = false;        // see readOnDemand
    // The failure of a sheet read late, which the open step fails with when the run is taken
    // back to it.
    std::exception_ptr lateFailure_;
    RowList::Batch batch_;  // the results views catch up in one go, not row by row
    QString path_;
    std::unique_ptr<host::Application> app_;
    host::Workbook* workbook_ = nullptr;
    std::size_t matches_ = 0;  // in the current workbook
};

}  // namespace cellgrain
