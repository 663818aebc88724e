#include "windows/pointer_feedback.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace cellgrain {

PointerFeedback::PointerFeedback(QWidget* window, std::function<Pointer()> state,
                                 std::function<void(Pointer)> setState, const QStringList& buttons,
                                 const QStringList& areas)
    : QObject(window), window_(window), state_(std::move(state)), setState_(std::move(setState)) {
    setObjectName(QStringLiteral("PointerFeedback"));
    watch(window, Pointer::Arrow, true);
    for (const QString& name : buttons) {
        if (auto* button = window->findChild<QWidget*>(name)) {
            watch(button, Pointer::Hand, false);
        } else {
            qWarning("PointerFeedback: %s has no control %s", qPrintable(window->objectName()),
                     qPrintable(name));
        }
    }
    for (const QString& name : areas) {
        auto* area = window->findChild<QWidget*>(name);
        if (area == nullptr) {
            qWarning("PointerFeedback: %s has no control %s", qPrintable(window->objectName()),
                     qPrintable(name));
            continue;
        }
        // A list shows its rows in its viewport, beside its header and scroll bars: every part
        // of it is the list.
        const bool list = qobject_cast<QAbstractScrollArea*>(area) != nullptr;
        watch(area, Pointer::Arrow, !list);
        if (list) {
            for (QWidget* part : area->findChildren<QWidget*>()) {
                watch(part, Pointer::Arrow, false);
            }
        }
    }
}

void PointerFeedback::watch(QWidget* widget, Pointer pointer, bool ownSurfaceOnly) {
    // Without tracking, a widget only hears of moves while a mouse button is down.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    targets_.insert(widget, Target{pointer, ownSurfaceOnly});
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { targets_.remove(gone); });
}

bool PointerFeedback::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::CursorChange && watched == window_ && !applying_) {
        // Giving a control a cursor changes the native window's cursor, which reports back here
        // as a change of the window's: not one to answer.
        applying_ = true;
        showWindowCursorOverControls();
        applying_ = false;
    } else if (event->type() == QEvent::MouseMove) {
        const auto target = targets_.constFind(watched);
        if (target != targets_.constEnd()) {
            // A move that a control passed on to its parent is the control's, not the parent's.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const bool onSurface =
                !target->ownSurfaceOnly || static_cast<QWidget*>(watched)->childAt(at) == nullptr;
            if (onSurface && state_() != Pointer::Busy) setState_(target->pointer);
        }
    }
    return false;
}

void PointerFeedback::showWindowCursorOverControls() {
    // A top-level window keeps its "cursor set" mark after unsetCursor(); the arrow it then
    // answers is the default, which leaves every control its own pointer.
    if (window_->cursor().shape() != Qt::ArrowCursor) {
        if (overridden_.empty()) {
            for (QWidget* control : window_->findChildren<QWidget*>()) {
                if (!control->isWindow() && control->testAttribute(Qt::WA_SetCursor)) {
                    overridden_.emplace_back(control, control->cursor());
                }
            }
        }
        for (auto& [control, own] : overridden_) {
            if (control) control->setCursor(window_->cursor());
        }
    } else {
        for (auto& [control, own] : overridden_) {
            if (control) control->setCursor(own);
        }
        overridden_.clear();
    }
}

}  // namespace cellgrain
