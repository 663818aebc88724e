#pragma once

#include <QStyledItemDelegate>

namespace cellgrain {

// Paints a list's rows as the standard delegate does, but lays out no more of a long text than
// its cell can show: the style shapes the whole text to elide it, so a row of 15,000 characters
// (a joined cell block) took milliseconds each time it was drawn. The text is cut well past the
// cell's width, where the style would elide it anyway, and ends with the ellipsis it would add.
class LongTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // How many characters of `text` a cell `width` pixels wide paints: every one when that is
    // few enough; otherwise two for each pixel and some over, never splitting a surrogate pair.
    static qsizetype paintedLength(const QString& text, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace cellgrain
