#pragma once

#include <QCursor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "commands/pointer.h"

class QWidget;

namespace cellgrain {

// A window's pointer feedback, driven only by mouse moves: moving over one of the window's push
// buttons shows the hand; moving over the window's own background, a frame or a list shows the
// arrow. While a command works the pointer is the hourglass (Busy), which moves never replace.
// Controls that are named neither way (text boxes, check boxes, labels, combo boxes) change
// nothing: moving from a button onto a text box keeps the hand.
//
// The state belongs to the window, read and set through `state` and `setState`; the window shows
// it by setting its own cursor. While the window carries a cursor of its own (the hourglass or the
// hand), the controls that bring their own pointer (a text box's I-beam) show the window's
// instead, so the state shows over the whole window; back at the arrow, they show theirs again.
//
// Made once per window, as its child:
//     new PointerFeedback(this, [this] { return pointerState(); },
//                         [this](Pointer p) { setPointerState(p); },
//                         {main_window::kAddFilesButton}, {main_window::kOptionsFrame});
// naming the controls by their object names from the window's table of names.
// The window itself always sets the arrow. Lists (scroll areas) count with everything inside them;
// the window and frames only where no control of theirs lies.
class PointerFeedback : public QObject {
    Q_OBJECT
public:
    PointerFeedback(QWidget* window, std::function<Pointer()> state,
                    std::function<void(Pointer)> setState, const QStringList& buttons,
                    const QStringList& areas);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Target {
        Pointer pointer;
        bool ownSurfaceOnly;  // only where none of its controls lies (the window, frames)
    };

    void watch(QWidget* widget, Pointer pointer, bool ownSurfaceOnly);
    void showWindowCursorOverControls();

    QWidget* window_;
    std::function<Pointer()> state_;
    std::function<void(Pointer)> setState_;
    QHash<QObject*, Target> targets_;
    // Controls showing the window's cursor instead of their own, with their own kept.
    std::vector<std::pair<QPointer<QWidget>, QCursor>> overridden_;
    bool applying_ = false;
};

}  // namespace cellgrain
