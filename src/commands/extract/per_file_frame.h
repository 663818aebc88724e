#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "commands/command_context.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;
class ReadAhead;
namespace host {
class Application;
class Workbook;
}  // namespace host

// The steps that every extraction command repeats for each listed workbook, numbered from the
// command's file loop on. With the loop head at L and the command's Quit step at Q:
//   L       loop over the file-list entries, 1 to the entry count read here (after the last: end)
//   L + 2   path := text of the entry; when the entry is gone (the list shrank while the command
//           yielded), the report names this step and the run goes on with the next entry
//  (        results header := "Results - Looking at: " and the path, when the command retitles)
//   then    pointer := hourglass; host application := open-workbook operation (path);
//           pointer := hourglass; workbook := the application's last workbook; pointer := hourglass
//   body()  the command's own steps for the workbook, which end by going to Q
//   Q       the application's Quit
//   Q + 2   pointer := default
//  (Q + 4   results header := "Results", when the command retitles after each file)
//   then    next entry; after the last, the command's `after` step (the end, unless it says)
// A file that doesn't open leaves no application and no workbook, so each later step that needs
// them fails in turn and is reported under its own number.
// With more than one file listed, the window is told which workbook of how many the command is
// at, and told when it is done (also when it ends early); and the next workbooks of the list are
// read ahead on other threads when the world asks for it (see ReadAhead), which changes no row,
// message or report. The results views are told of the rows in batches (see RowList::Batch).
class PerFileFrame {
public:
    // How the command titles the results list's first column while it reads a workbook.
    enum class Title {
        Kept,           // not at all
        PerFile,        // "Results - Looking at: " and the path, then "Results" after each file
        LookingAtOnly,  // the same without the step after each file (the command ends with it)
    };
    struct Steps {
        int loop;  // L
        int quit;  // Q
        Title title = Title::Kept;
        int after = Procedure::kEnd;  // where the command goes after the last file
    };

    PerFileFrame(const CommandWorld& world, WindowFeedback& window, Procedure& procedure,
                 Steps steps);
    ~PerFileFrame();

    // Runs the frame's step `step`, answering the next one; nothing when `step` is the command's.
    std::optional<int> handle(int step);

    // Runs the command from `first`: the frame's steps and the rule's, when given, by themselves,
    // every other step by `body`.
    template <typename Body>
    void run(int first, ResultRule* rule, Body&& body) {
        procedure_.run(first, [&](int step) -> int {
            // The command's own steps (those of a workbook's cells) skip the frame's at once.
            if (!isCommandStep(step)) {
                if (const auto next = handle(step)) return *next;
            }
            if (rule && rule->holds(step)) return rule->run(step, &procedure_);
            return body(step);
        });
    }

    // The first step of the command's own work for a workbook.
    int body() const { return workbookStep_ + 4; }
    int quit() const { return steps_.quit; }

    const QString& path() const { return path_; }
    // The open workbook; throws the failure of a step that needs one when the file didn't open.
    host::Workbook& workbook() const;
    // The open workbook, or null when the file didn't open.
    host::Workbook* workbookIfOpen() const { return workbook_; }

private:
    // The steps between the frame's opening steps and its Quit step, which are the command's.
    bool isCommandStep(int step) const { return step > workbookStep_ + 2 && step < steps_.quit; }

    const CommandWorld& world_;
    WindowFeedback& window_;
    Procedure& procedure_;
    Steps steps_;
    int openStep_, workbookStep_, nextStep_;
    StepLoop files_;
    int fileCount_ = 0;
    bool progressShown_ = false;
    std::unique_ptr<ReadAhead> readAhead_;
    RowList::Batch batch_;  // the results views catch up in one go, not row by row
    QString path_;
    std::unique_ptr<host::Application> app_;
    host::Workbook* workbook_ = nullptr;
};

}  // namespace cellgrain
