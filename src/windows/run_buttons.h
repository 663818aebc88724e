#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QPushButton;
class QShortcut;
class QWidget;

namespace cellgrain {

class RunControl;

// Shows the program's one extraction run on a window. While any run goes on, the window's
// extraction buttons and those that change the lists are greyed, except the button that started
// the run, which reads "Stop" and stops it; Escape in the window stops the run it started.
class RunButtons : public QObject {
public:
    // `greyed`: the buttons unavailable while a run goes on (the run's own button excepted).
    RunButtons(RunControl& runs, QWidget* window, QList<QPushButton*> greyed);

    // What a click on the extraction button `button` does: when no run goes on, runs `command`
    // as this window's run; when this window's run from `button` goes on, asks it to stop; else
    // nothing.
    void click(QPushButton* button, const std::function<void()>& command);

    // Whether a run goes on, from any window.
    bool running() const;
    // Whether the run going on was started from this window.
    bool ownsRun() const { return !own_.isNull(); }
    // Asks this window's run to stop, when it has one going.
    void stopOwnRun();

private:
    void showRunning(bool running);

    RunControl& runs_;
    QList<QPointer<QPushButton>> greyed_;
    QPointer<QPushButton> own_;  // the button whose run goes on
    QString ownCaption_;         // its caption before it read "Stop"
    QShortcut* escape_;
};

}  // namespace cellgrain
