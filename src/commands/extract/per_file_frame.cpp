#include "commands/extract/per_file_frame.h"

#include <algorithm>
#include <thread>

#include "commands/command_context.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/read_ahead.h"
#include "commands/lists/row_list.h"
#include "host/model/host.h"

namespace cellgrain {

PerFileFrame::PerFileFrame(const CommandWorld& world, WindowFeedback& window, Procedure& procedure,
                           Steps steps)
    : world_(world),
      window_(window),
      procedure_(procedure),
      steps_(steps),
      openStep_(steps.loop + (steps.title != Title::Kept ? 8 : 6)),
      workbookStep_(openStep_ + 4),
      nextStep_(steps.quit + (steps.title == Title::PerFile ? 6 : 4)),
      files_(steps.loop + 2, steps.after),
      batch_(world.results) {}

PerFileFrame::~PerFileFrame() {
    readAhead_.reset();
    if (progressShown_) window_.showProgress(0, 0);
}

host::Workbook& PerFileFrame::workbook() const { return require(workbook_, "open workbook"); }

std::optional<int> PerFileFrame::handle(int step) {
    const int header = steps_.loop + 4;
    if (step == steps_.loop) {
        fileCount_ = world_.files.count();
        if (world_.readAhead > 0 && fileCount_ > 1) {
            const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
            readAhead_ = std::make_unique<ReadAhead>(world_.files.texts(), world_.readAhead,
                                                     std::min(world_.readAhead, cores));
        }
        return files_.start(1, fileCount_);
    }
    if (step == steps_.loop + 2) {
        // Reading by position after the list shrank would open the previous file again.
        procedure_.onFailureGoTo(nextStep_);
        if (fileCount_ > 1) {
            progressShown_ = true;
            window_.showProgress(static_cast<int>(files_.index()), fileCount_);
        }
        path_ = world_.files.text(static_cast<int>(files_.index() - 1));
        procedure_.setSubject(path_);
        return step + 2;
    }
    if (steps_.title != Title::Kept && step == header) {
        window_.setResultsHeader(QStringLiteral("Results - Looking at: ") + path_);
        return step + 2;
    }
    if (step == openStep_ - 2 || step == openStep_ + 2 || step == workbookStep_ + 2) {
        window_.setPointer(Pointer::Busy);
        return step + 2;
    }
    if (step == openStep_) {
        // A failed open leaves no application and no workbook for this file.
        app_.reset();
        workbook_ = nullptr;
        host::Application::Reader reader;
        if (readAhead_) reader = [this](const QString& path) { return readAhead_->take(path); };
        app_ = openWorkbook(world_.host, path_, std::move(reader));
        return step + 2;
    }
    if (step == workbookStep_) {
        host::Application& app = require(app_.get(), "open workbook");
        workbook_ = &app.workbook(app.workbookCount());
        return step + 2;
    }
    if (step == steps_.quit) {
        require(app_.get(), "spreadsheet host running").quit();
        app_.reset();
        workbook_ = nullptr;
        return step + 2;
    }
    if (step == steps_.quit + 2) {
        window_.setPointer(Pointer::Arrow);
        return step + 2;
    }
    if (steps_.title == Title::PerFile && step == steps_.quit + 4) {
        window_.setResultsHeader(QStringLiteral("Results"));
        return step + 2;
    }
    if (step == nextStep_) return files_.next();
    return std::nullopt;
}

}  // namespace cellgrain
