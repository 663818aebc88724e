// How a RowList tells its views of the rows appended at its end: at once, or, while a batch is
// open, in one insertion later.
#include "commands/lists/row_list.h"

namespace cellgrain {

RowList::Batch::Batch(RowList& list) : list_(list) { ++list_.batches_; }

RowList::Batch::~Batch() {
    if (--list_.batches_ == 0) list_.showPending();
}

bool RowList::beginAppend() {
    if (batches_ > 0) {
        if (!showPosted_) {
            // Runs when the event loop next does: a yielding command's rows show as it goes.
            showPosted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { showPending(); }, Qt::QueuedConnection);
        }
        return false;
    }
    showPending();
    const int index = count();
    beginInsertRows({}, index, index);
    return true;
}

void RowList::endAppend(bool told) {
    if (!told) return;
    shown_ = count();
    endInsertRows();
}

void RowList::showPending() {
    showPosted_ = false;
    if (shown_ >= count()) return;
    beginInsertRows({}, shown_, count() - 1);
    shown_ = count();
    endInsertRows();
}

}  // namespace cellgrain
