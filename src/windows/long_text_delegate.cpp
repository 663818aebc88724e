#include "windows/long_text_delegate.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace cellgrain {

qsizetype LongTextDelegate::paintedLength(const QString& text, int width) {
    // A glyph that takes room is wider than half a pixel, so the cut lies beyond the part the
    // cell shows (only a run of zero-width characters, which shows nothing, gets there sooner).
    qsizetype length = 2 * static_cast<qsizetype>(std::max(width, 0)) + 64;
    if (text.size() <= length) return text.size();
    if (text.at(length - 1).isHighSurrogate()) --length;
    return length;
}

void LongTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    const qsizetype length = paintedLength(shown.text, shown.rect.width());
    if (length < shown.text.size()) {
        shown.text.truncate(length);
        shown.text += QChar(0x2026);
    }
    // As QStyledItemDelegate::paint, with the text cut.
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &shown, painter, widget);
}

}  // namespace cellgrain
