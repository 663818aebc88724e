#include "commands/extract/per_file_frame.h"

#include <algorithm>
#include <thread>

#include "commands/command_world.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/read_ahead.h"
#include "commands/lists/row_list.h"
#include "commands/window_feedback.h"
#include "host/model/host.h"

namespace cellgrain {

PerFileFrame::PerFileFrame(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                           const Layout& layout)
    : world_(world),
      window_(window),
      procedure_(world.desktop, handler),
      steps_(layout),
      files_(layout.takePath, layout.afterLastFile),
      batch_(world.results) {}

PerFileFrame::~PerFileFrame() {
    readAhead_.reset();
    if (progressShown_) window_.showProgress(0, 0);
}

host::Workbook& PerFileFrame::workbook() const { return require(workbook_, "open workbook"); }

std::optional<int> PerFileFrame::handle(int step) {
    const Layout& at = steps_;
    if (step == at.fileLoop) {
        fileCount_ = world_.files.count();
        if (world_.readAhead > 0 && fileCount_ > 1) {
            const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
            readAhead_ = std::make_unique<ReadAhead>(world_.files.texts(), world_.readAhead,
                                                     std::min(world_.readAhead, cores));
        }
        return files_.start(1, fileCount_);
    }
    if (step == at.takePath) {
        // Reading by position after the list shrank would open the previous file again.
        procedure_.onFailureGoTo(at.nextFile);
        if (fileCount_ > 1) {
            progressShown_ = true;
            window_.showProgress(static_cast<int>(files_.index()), fileCount_);
        }
        path_ = world_.files.text(static_cast<int>(files_.index() - 1));
        procedure_.setSubject(path_);
        return at.showLookingAt ? at.showLookingAt : at.busyBeforeOpen;
    }
    if (step == at.showLookingAt && step != 0) {
        window_.setResultsHeader(QStringLiteral("Results - Looking at: ") + path_);
        return at.busyBeforeOpen;
    }
    if (step == at.busyBeforeOpen || step == at.busyAfterOpen || step == at.busyBeforeWork) {
        window_.setPointer(Pointer::Busy);
        return step == at.busyBeforeOpen  ? at.openWorkbook
               : step == at.busyAfterOpen ? at.takeWorkbook
                                          : at.body;
    }
    if (step == at.openWorkbook) {
        // A failed open leaves no application and no workbook for this file.
        app_.reset();
        workbook_ = nullptr;
        host::Application::Reader reader;
        if (readAhead_) reader = [this](const QString& path) { return readAhead_->take(path); };
        app_ = openWorkbook(world_.host, path_, std::move(reader));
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
        return at.arrowAfterQuit;
    }
    if (step == at.arrowAfterQuit) {
        window_.setPointer(Pointer::Arrow);
        return at.showResults ? at.showResults : at.nextFile;
    }
    if (step == at.showResults && step != 0) {
        window_.setResultsHeader(QStringLiteral("Results"));
        return at.nextFile;
    }
    if (step == at.nextFile) return files_.next();
    return std::nullopt;
}

}  // namespace cellgrain
