/*
 * Ties a window's buttons to the run state held by `RunControl`. `click` runs a command and
 * remembers the button that started it for as long as the command runs. On each `runningChanged`,
 * the greyed buttons are disabled or enabled again, and that button reads "Stop" while staying
 * clickable. Escape stops the run only while a run is going and `ownsRun()` holds.
 */
#include "windows/run_buttons.h"

#include <QPushButton>
#include <QShortcut>
#include <QWidget>
#include <utility>

#include "commands/run_control.h"

namespace cellgrain {

RunButtons::RunButtons(RunControl& runs, QWidget* window, QList<QPushButton*> greyed)
    : QObject(window), runs_(runs), escape_(new QShortcut(Qt::Key_Escape, window)) {
    // Kept as guarded pointers, so buttons destroyed since are skipped in `showRunning`.
    for (QPushButton* button : greyed) greyed_ << button;
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);  // Escape keeps its usual meaning outside this window's run
    connect(escape_, &QShortcut::activated, this, [this] { stopOwnRun(); });
    connect(&runs_, &RunControl::runningChanged, this,
            [this](bool running) { showRunning(running); });
    // A run already going when this is made shows at once.
    if (runs_.running()) showRunning(true);
}

bool RunButtons::running() const { return runs_.running(); }

void RunButtons::stopOwnRun() {
    if (ownsRun() && runs_.running()) runs_.requestStop();
}

void RunButtons::click(QPushButton* button, const std::function<void()>& command) {
    if (runs_.running()) {
        // During a run, only the button that started it does anything: it asks the run to stop.
        if (button != nullptr && button == own_) stopOwnRun();
        return;
    }
    own_ = button;
    ownCaption_ = button != nullptr ? button->text() : QString();
    command();
    // A command that ended before taking the run (one that only told what was missing) left
    // the button as it was.
    if (own_ && !runs_.running() && own_->text() != ownCaption_) own_->setText(ownCaption_);
    // `own_` is set only while `command()` runs, so only changes in run state during that call
    // treat the button as the run's own.
    own_ = nullptr;
}

void RunButtons::showRunning(bool running) {
    for (const QPointer<QPushButton>& button : greyed_) {
        // The starting button is left out so that it can still be clicked as Stop.
        if (button && button != own_) button->setEnabled(!running);
    }
    if (own_) {
        own_->setText(running ? QStringLiteral("Stop") : ownCaption_);
        own_->setEnabled(true);
    }
    escape_->setEnabled(running && ownsRun());
}

}  // namespace cellgrain
