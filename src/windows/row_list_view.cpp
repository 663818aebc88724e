/*
 * Builds the table views used for the main window's lists: read-only, selecting whole rows, one at
 * a time, with no row numbers. Every row gets the same fixed height, measured from the style for
 * one line of text in the view's font.
 */
#include "windows/row_list_view.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "commands/lists/row_list.h"
#include "windows/long_text_delegate.h"
#include "windows/look.h"

namespace cellgrain {

void fitRowsToOneLine(QTableView* view) {
    // Polishing first applies the style, so the measurement below uses the look the view will be
    // shown with.
    view->ensurePolished();
    QStyleOptionViewItem item;
    item.initFrom(view);
    item.font = view->font();
    item.fontMetrics = QFontMetrics(item.font);
    item.features = QStyleOptionViewItem::HasDisplay;
    // A one-character sample; only the height of a single line is wanted.
    item.text = QStringLiteral("X");
    // Together with the Fixed resize mode, every row takes this height and none is measured on its
    // own.
    view->verticalHeader()->setDefaultSectionSize(
        view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), view).height());
}

QTableView* makeRowListView(QWidget* parent, const char* name, RowList* model,
                            const char* tooltip) {
    // A table view and not a tree view: a tree view lays out a record of every row whenever rows
    // are added, which for millions of results costs more than reading them.
    auto* view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setItemDelegate(new LongTextDelegate(view));
    view->setShowGrid(false);
    view->setWordWrap(false);
    // Tab moves the focus out of the list instead of between its cells.
    view->setTabKeyNavigation(false);
    view->setCornerButtonEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setToolTip(QString::fromUtf8(tooltip));
    // Set before `fitRowsToOneLine`, which measures with the view's font.
    view->setFont(programFont(kWindowPoints));
    QHeaderView* columns = view->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(false);
    QHeaderView* rows = view->verticalHeader();
    rows->hide();
    // Lets the fixed row height be as small as the height measured from the style.
    rows->setMinimumSectionSize(0);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    fitRowsToOneLine(view);
    return view;
}

}  // namespace cellgrain
