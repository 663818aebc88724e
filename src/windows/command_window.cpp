/*
 * Holds what the command dialogs share: a fixed-size, application-modal QDialog laid out in twips,
 * and named controls whose text boxes write each change to their setting. It also holds the
 * window's link to the run machinery. feedback_ starts from the main window's feedback, with
 * setPointer and closeWindow bound to this window so that a run acts on it. setExtractButton must
 * be called before runExtraction. closeEvent ties closing to the run: a close during the window's
 * own run stops that run and waits until runExtraction sees it end.
 */
#include "windows/command_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "commands/settings_store.h"
#include "windows/look.h"
#include "windows/run_buttons.h"

namespace cellgrain {

CommandWindow::CommandWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                             QWidget* mainWindow, const char* name, const QString& caption,
                             int clientWidth, int clientHeight)
    : QDialog(mainWindow), world_(world), feedback_(mainFeedback) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setFont(programFont(kWindowPoints));
    setFixedSize(twipsToPixels(this, clientWidth), twipsToPixels(this, clientHeight));
    feedback_.setPointer = [this](Pointer pointer) { setPointerState(pointer); };
    feedback_.closeWindow = [this] {
        // The flag lets closeEvent accept a close the command itself asks for, even while the run
        // goes on, instead of stopping the run and waiting for it.
        closingByCommand_ = true;
        close();
        closingByCommand_ = false;
    };
}

void CommandWindow::setExtractButton(QPushButton* button, const QList<QPushButton*>& greyed) {
    extractButton_ = button;
    // The RunButtons gets the extract button first, followed by the buttons greyed while a run
    // goes on.
    runButtons_ = new RunButtons(*world_.runs, this, QList<QPushButton*>{button} + greyed);
}

bool CommandWindow::runGoesOn() const { return runButtons_ != nullptr && runButtons_->ownsRun(); }

void CommandWindow::runExtraction(const std::function<void()>& command) {
    runButtons_->click(extractButton_, command);
    // This runs once click() returns. If a close was put off and the window no longer owns a run,
    // the close happens now. exchange clears the flag either way, so a put-off close is tried only
    // once.
    if (std::exchange(closeAfterRun_, false) && !runButtons_->ownsRun()) close();
}

void CommandWindow::setPointerState(Pointer pointer) {
    pointer_ = pointer;
    showPointer(this, pointer, handPointer_);
}

void CommandWindow::closeEvent(QCloseEvent* event) {
    if (runGoesOn() && !closingByCommand_) {
        // The run works for this window: it stops first, and the window closes after it.
        runButtons_->stopOwnRun();
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    // Without a mainClosing callback, every other close is accepted. With one, the window is only
    // hidden while the callback answers false.
    if (!mainClosing_ || mainClosing_()) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

void CommandWindow::showEvent(QShowEvent* event) {
    // Texts are fitted on every show, before the base class shows the dialog, so texts set while
    // the window was hidden are fitted too.
    fitTextsToControls(this);
    QDialog::showEvent(event);
}

void CommandWindow::place(QWidget* widget, int left, int top, int width, int height) {
    placeInTwips(this, widget, left, top, width, height);
}

QPushButton* CommandWindow::addButton(const char* name, const QString& caption, int left, int top,
                                      int width, int height) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(programFont(kButtonPoints));
    // The button is not auto-default, so Enter in a text box does not click it.
    button->setAutoDefault(false);
    place(button, left, top, width, height);
    return button;
}

QLabel* CommandWindow::addLabel(const char* name, const QString& caption, int left, int top,
                                int width, int height) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(name));
    place(label, left, top, width, height);
    return label;
}

QLineEdit* CommandWindow::addTextBox(const char* name, const Setting& setting, int left, int top,
                                     int width, int height) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    place(box, left, top, width, height);
    // The setting is captured by address, so it must outlive the window. Every edit, including the
    // setText calls of load(), writes straight through to the settings store.
    connect(box, &QLineEdit::textChanged, this, [this, setting = &setting](const QString& text) {
        world_.settings.setText(*setting, text);
    });
    return box;
}

void CommandWindow::onClick(QPushButton* button, void (CommandWindow::*click)()) {
    connect(button, &QPushButton::clicked, this, click);
}

}  // namespace cellgrain
