/*
 * takeDesign records each direct child that is not a window, with its geometry at the designed
 * size. layOut always starts from that record, so repeated resizes never add up.
 */
#include "windows/two_list_layout.h"

#include <algorithm>

namespace cellgrain {

void TwoListLayout::takeDesign(const QWidget& window, QSize designedSize, const QWidget* left,
                               const QWidget* right) {
    designedSize_ = designedSize;
    left_ = left;
    right_ = right;
    designed_.clear();
    for (QWidget* control : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isWindow()) designed_.emplace_back(control, control->geometry());
    }
}

void TwoListLayout::layOut(QSize size) const {
    // A size below the design gives 0, so every control keeps its designed geometry.
    const int wider = std::max(0, size.width() - designedSize_.width());
    const int taller = std::max(0, size.height() - designedSize_.height());
    // With 101 pixels extra, the left list grows by 50; the right list moves 50 and grows by 51.
    const int leftShare = wider / 2;
    int rightLeft = 0;
    for (const auto& [control, designed] : designed_) {
        if (control == right_) rightLeft = designed.left();
    }
    for (const auto& [control, designed] : designed_) {
        if (!control) continue;
        QRect now = designed;
        if (control == left_) {
            now.adjust(0, 0, leftShare, taller);
        } else if (control == right_) {
            now.adjust(leftShare, 0, wider, taller);
        } else {
            // A control whose designed left edge is at or right of the right list's left edge
            // moves with that list; every control moves down by the extra height.
            now.translate(designed.left() >= rightLeft ? leftShare : 0, taller);
        }
        control->setGeometry(now);
    }
}

}  // namespace cellgrain
