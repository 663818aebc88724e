#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <utility>
#include <vector>

namespace cellgrain {

// The main window's layout for its size: the two lists side by side take what the window has
// beyond its designed size, and every other control keeps its size and its place beside them.
class TwoListLayout {
public:
    // Takes every control of `window` (its direct children but windows) at its place now as
    // designed for `designedSize`; `left` and `right` are the two lists.
    void takeDesign(const QWidget& window, QSize designedSize, const QWidget* left,
                    const QWidget* right);
    // Lays the controls out for `size`: the left list takes half of the extra width, the right
    // one the rest, and the controls of the right side move right with it; both lists take the
    // extra height, and the controls below them move down.
    void layOut(QSize size) const;

private:
    QSize designedSize_;
    const QWidget* left_ = nullptr;
    const QWidget* right_ = nullptr;
    std::vector<std::pair<QPointer<QWidget>, QRect>> designed_;
};

}  // namespace cellgrain
