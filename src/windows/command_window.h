#pragma once

#include <QCursor>
#include <QDialog>
#include <functional>
#include <optional>

#include "commands/command_world.h"
#include "commands/window_feedback.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cellgrain {

class RunButtons;
class SettingsStore;
struct Setting;

// What the three command windows share: modal over the main window, laid out in twips with the
// program's fonts, text boxes that store their text under a settings key at every change, and a
// pointer of their own. Their commands work on the main window's world and show their feedback on
// the main window's results list, but set this window's pointer.
class CommandWindow : public QDialog {
    Q_OBJECT
public:
    CommandWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                  QWidget* mainWindow, const char* name, const QString& caption, int clientWidth,
                  int clientHeight);

    Pointer pointerState() const { return pointer_; }
    void setPointerState(Pointer pointer);

    // Whether a run started from this window goes on.
    bool runGoesOn() const;

protected:
    // Makes a request to close only hide the window, unless `mainClosing` says the main window
    // is closing: the window keeps its state for the next use.
    void hideOnClose(std::function<bool()> mainClosing) { mainClosing_ = std::move(mainClosing); }
    void closeEvent(QCloseEvent* event) override;
    // Fits each control's text to its place before the window is first seen.
    void showEvent(QShowEvent* event) override;

    QPushButton* addButton(const char* name, const QString& caption, int left, int top, int width,
                           int height = 405);
    QLabel* addLabel(const char* name, const QString& caption, int left, int top, int width,
                     int height);
    // A text box that stores its whole text as `setting` (one of window_settings) at every change.
    QLineEdit* addTextBox(const char* name, const Setting& setting, int left, int top, int width,
                          int height);
    void place(QWidget* widget, int left, int top, int width, int height);
    // Runs `click` whenever the named button is clicked.
    void onClick(QPushButton* button, void (CommandWindow::*click)());
    // Makes `button` the window's extraction button (see RunButtons); `greyed` are the buttons
    // unavailable while any run goes on.
    void setExtractButton(QPushButton* button, const QList<QPushButton*>& greyed = {});
    // Runs the window's extraction command as its run: a click while that run goes on stops it
    // instead. A request to close the window during the run stops the run and closes the window
    // when the run has ended.
    void runExtraction(const std::function<void()>& command);

    const CommandWorld& world_;
    WindowFeedback feedback_;  // the main window's, with this window's pointer
    std::optional<QCursor> handPointer_;

private:
    Pointer pointer_ = Pointer::Arrow;
    std::function<bool()> mainClosing_;
    QPushButton* extractButton_ = nullptr;
    RunButtons* runButtons_ = nullptr;
    bool closeAfterRun_ = false;
    bool closingByCommand_ = false;  // the run's own last step closes the window
};

}  // namespace cellgrain
