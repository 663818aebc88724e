#include "commands/extract/per_file_frame.h"

#include <algorithm>
#include <utility>

#include "commands/command_world.h"
#include "commands/extract/open_workbook.h"
#include "commands/extract/read_ahead.h"
#include "commands/extract/run_reader.h"
#include "commands/extract/walks.h"
#include "commands/lists/row_list.h"
#include "commands/search_scope.h"
#include "commands/window_feedback.h"
#include "host/core/host_error.h"
#include "host/model/host.h"

namespace cellgrain {

PerFileFrame::PerFileFrame(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                           const Layout& layout)
    : world_(world),
      window_(window),
      run_(world),
      procedure_(world.desktop, handler),
      steps_(layout),
      files_(layout.takePath, layout.afterLastFile),
      batch_(world.results) {}

PerFileFrame::~PerFileFrame() {
    readAhead_.reset();
    if (progressShown_) window_.showProgress(0, 0);
}

host::Workbook& PerFileFrame::workbook() const { return require(workbook_, "open workbook"); }

std::optional<CollectedTexts> PerFileFrame::walkedAhead() {
    if (!readAhead_ || workbook_ == nullptr) return std::nullopt;
    std::optional<CollectedTexts> walked = readAhead_->takeWalk();
    if (walked && walked->madeAgain()) walked->rebind(*workbook_);
    return walked;
}

int PerFileFrame::stopped() {
    stopped_ = true;
    run_.markStopped();
    return Procedure::kEnd;
}

void PerFileFrame::afterRun() {
    // The workbook is closed and the reads ahead dropped before the window hears of the end.
    app_.reset();
    workbook_ = nullptr;
    readAhead_.reset();
    if (stopped_) {
        window_.setPointer(Pointer::Arrow);
        window_.enableResults(true);
        if (steps_.title != Title::Kept) window_.setResultsHeader(QStringLiteral("Results"));
    } else if (pointerBusy_) {
        window_.setPointer(Pointer::Arrow);
    }
}

std::optional<int> PerFileFrame::handle(int step) {
    const Layout& at = steps_;
    if (step == at.fileLoop) {
        fileCount_ = world_.files.count();
        wanted_ = sheetsOfRun(world_, ownSheets_);
        wanted_.onDemand = onDemand_ && world_.search && world_.search->maxMatches != 0;
        // A workbook read ahead is walked there only when every sheet is read with it.
        const bool someSheets = wanted_ || wanted_.onDemand;
        readAhead_ = ReadAhead::forRun(world_, someSheets ? WalkAhead() : walkAhead_, wanted_);
        return files_.start(1, fileCount_);
    }
    if (step == at.takePath) {
        const int entry = static_cast<int>(files_.index());
        if (fileCount_ > 1) {
            progressShown_ = true;
            window_.showProgress(entry, fileCount_);
        }
        // Reading by position after the list shrank would open the previous file again. An entry
        // past the list's end means every later one is gone too: told once, and the run ends.
        procedure_.onFailureGoTo(entry > world_.files.count() ? at.afterLastFile : at.nextFile);
        path_ = world_.files.text(entry - 1);
        const int next = at.showLookingAt ? at.showLookingAt : at.busyBeforeOpen;
        procedure_.onFailureGoTo(next);  // the path is taken: on with the file
        procedure_.setSubject(path_);
        return next;
    }
    if (step == at.showLookingAt && step != 0) {
        window_.setResultsHeader(QStringLiteral("Results - Looking at: ") + path_);
        return at.busyBeforeOpen;
    }
    if (step == at.busyBeforeOpen || step == at.busyAfterOpen || step == at.busyBeforeWork) {
        window_.setPointer(Pointer::Busy);
        pointerBusy_ = true;
        return step == at.busyBeforeOpen  ? at.openWorkbook
               : step == at.busyAfterOpen ? at.takeWorkbook
                                          : at.body;
    }
    if (step == at.openWorkbook) {
        // The turn at each workbook, with the hourglass showing; taken once, not again when a
        // sheet read late takes the run back here.
        if (!lateFailure_ && !run_.atWorkbook(static_cast<int>(files_.index()), fileCount_)) {
            return stopped();
        }
        // A failed open leaves no application and no workbook for this file.
        app_.reset();
        workbook_ = nullptr;
        matches_ = 0;
        host::Application::Reader reader;
        if (readAhead_) {
            reader = [this](const QString& path) {
                return readAhead_->take(path, [this] { return run_.turnIfDue(); });
            };
        } else {
            reader = readerWithPasswords(world_, wanted_);
        }
        try {
            // A sheet read late failed: the opening fails with it, as the whole reading did.
            if (lateFailure_) std::rethrow_exception(std::exchange(lateFailure_, nullptr));
            app_ = openWorkbook(world_.host, path_,
                                readerForRun(world_, run_, std::move(reader), wanted_));
        } catch (const host::HostError& error) {
            if (error.kind() == host::HostError::Kind::PasswordSkipped) {
                // The person's own choice, no failure: the workbook is passed over unreported,
                // as after its Quit step.
                run_.countSkipped();
                return at.arrowAfterQuit;
            }
            const int entry = static_cast<int>(files_.index());
            if (error.kind() == host::HostError::Kind::Unreadable &&
                restOfListGone_(world_.files, entry, path_)) {
                // Every workbook left fails alike.
                run_.countUnopened(std::max(1, fileCount_ - entry + 1));
                procedure_.onFailureGoTo(at.afterLastFile);
            } else {
                run_.countUnopened();
            }
            throw;
        } catch (const RunStopped&) {
            throw;
        } catch (...) {
            run_.countUnopened();
            throw;
        }
        return at.busyAfterOpen;
    }
    if (step == at.takeWorkbook) {
        host::Application& app = require(app_.get(), "open workbook");
        workbook_ = &app.workbook(app.workbookCount());
        return at.busyBeforeWork;
    }
    if (step == at.quitHost) {
        require(app_.get(), "spreadsheet host running").quit();
        app_.reset();
        workbook_ = nullptr;
        if (world_.search && world_.search->workbookSearched) {
            world_.search->workbookSearched(path_, matches_);
        }
        return at.arrowAfterQuit;
    }
    if (step == at.arrowAfterQuit) {
        window_.setPointer(Pointer::Arrow);
        pointerBusy_ = false;
        return at.showResults ? at.showResults : at.nextFile;
    }
    if (step == at.showResults && step != 0) {
        window_.setResultsHeader(QStringLiteral("Results"));
        return at.nextFile;
    }
    if (step == at.nextFile) {
        procedure_.onFailureGoTo(at.afterLastFile);  // not into the steps after the loop
        return files_.next();
    }
    return std::nullopt;
}

}  // namespace cellgrain
