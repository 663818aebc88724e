#include "windows/window_place.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <utility>

#include "commands/names/window_settings.h"
#include "commands/settings_store.h"

namespace cellgrain {

namespace {

// `wanted` moved and shrunk as little as it takes to lie on the screen's free area, never
// smaller than `least`.
QRect insideScreen(QRect wanted, const QRect& area, QSize least) {
    wanted.setWidth(std::max(least.width(), std::min(wanted.width(), area.width())));
    wanted.setHeight(std::max(least.height(), std::min(wanted.height(), area.height())));
    wanted.moveLeft(std::max(area.left(),
                             std::min(wanted.left(), area.left() + area.width() - wanted.width())));
    wanted.moveTop(
        std::max(area.top(), std::min(wanted.top(), area.top() + area.height() - wanted.height())));
    return wanted;
}

}  // namespace

QMargins frameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    const QMargins known(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    if (!known.isNull()) return known;
    // Not known before the window manager framed the window: a title bar and a border as the
    // style draws them.
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

void WindowPlace::restore() {
    using namespace window_settings;
    int stored[4] = {};
    const Setting* numbers[4] = {&kWindowLeft, &kWindowTop, &kWindowWidth, &kWindowHeight};
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> number = settings_.number(*numbers[i]);
        if (!number) return;  // none stored, or not a number: the designed place
        stored[i] = *number;
    }
    const QRect wanted(stored[0], stored[1], stored[2], stored[3]);
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The whole frame, title bar included, lies on the free area: the client gets the area less
    // the frame's margins, never below the designed size. On a screen smaller than that, the
    // title bar still starts at the area's top left, where it can be taken with the mouse.
    window_.setGeometry(
        insideScreen(wanted, screen->availableGeometry().marginsRemoved(frameMargins(&window_)),
                     window_.minimumSize()));
    fitFrameAfterShow_ = true;
    if (settings_.flag(kWindowMaximized)) {
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    }
}

void WindowPlace::shown() {
    if (!std::exchange(fitFrameAfterShow_, false)) return;
    // Once the window manager has framed the window its own title bar may be taller than the
    // style's: the restored place is fitted again with the frame as it is.
    QTimer::singleShot(0, &window_, [this] {
        QWidget& w = window_;
        if (w.isMaximized() || w.isFullScreen() || w.screen() == nullptr) return;
        const QRect area = w.screen()->availableGeometry().marginsRemoved(frameMargins(&w));
        const QRect fitted = insideScreen(w.geometry(), area, w.minimumSize());
        if (fitted != w.geometry()) w.setGeometry(fitted);
    });
}

void WindowPlace::store() {
    using namespace window_settings;
    // The place it takes when not maximized, so that it comes back there after a restart.
    const QRect normal =
        window_.normalGeometry().isValid() ? window_.normalGeometry() : window_.geometry();
    settings_.setNumber(kWindowLeft, normal.x());
    settings_.setNumber(kWindowTop, normal.y());
    settings_.setNumber(kWindowWidth, normal.width());
    settings_.setNumber(kWindowHeight, normal.height());
    settings_.setFlag(kWindowMaximized, window_.isMaximized());
}

}  // namespace cellgrain
