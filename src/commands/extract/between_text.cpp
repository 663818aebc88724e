#include "commands/extract/between_text.h"

#include <algorithm>

namespace cellgrain {

void appendLowered(QString& to, QStringView text) {
    const qsizetype at = to.size();
    to.resize(at + text.size());
    QChar* out = to.data() + at;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *out++ =
                QChar(static_cast<char16_t>(u + (static_cast<char16_t>(u - u'A') < 26 ? 32 : 0)));
        } else {
            *out++ = c.toLower();
        }
    }
}

CollectedCellsText::CollectedCellsText(const CollectedCells& cells, std::size_t count,
                                       bool blankAfterLast, Sizes sizes)
    : cells_(cells), count_(count), blankAfterLast_(blankAfterLast), sizes_(sizes) {}

qsizetype CollectedCellsText::indexOf(QStringView needle, qsizetype from) {
    if (from < from_) rewindTo(from);
    if (from >= heldEnd()) extend(from, from);
    for (;;) {
        if (from < heldEnd()) {
            const qsizetype found = QStringView(lowered_).indexOf(needle, from - from_);
            if (found >= 0) return from_ + found;
        }
        // Nothing up to the end of what is held: go on from where the needle could still begin,
        // and let go of what lies before it.
        const qsizetype resume = std::max(from, heldEnd() - needle.size() + 1);
        if (!extend(std::max(resume, heldEnd()), resume)) return -1;
        from = resume;
    }
}

QString CollectedCellsText::mid(qsizetype from, qsizetype length) {
    if (from < from_) rewindTo(from);
    extend(length > 0 ? from + length - 1 : from - 1, from);
    return text_.mid(from - from_, length);
}

std::size_t CollectedCellsText::cellAt(qsizetype at) {
    // The first cell begins the text: a turn without a piece names it.
    if (at == 0) return 0;
    if (at < from_) rewindTo(at);
    extend(at, at);
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), at);
    return first_ + static_cast<std::size_t>(it - starts_.begin()) - 1;
}

bool CollectedCellsText::extend(qsizetype to, qsizetype keepFrom) {
    dropBefore(keepFrom);
    if (heldEnd() > to) return false;
    const qsizetype target = std::max(to + 1, heldEnd() + sizes_.chunk);
    std::size_t next = first_ + starts_.size();
    const std::size_t before = next;
    for (; next < count_ && heldEnd() < target; ++next) {
        if (next % kMarkStride == 0 && next / kMarkStride == marks_.size()) {
            marks_.emplace_back(next, heldEnd());
        }
        starts_.push_back(heldEnd());
        const CollectedCells::Place at = cells_.place(next);
        const QString* text = at.cell.storedText();
        if (!text) {
            at.cell.valueText(spare_);
            text = &spare_;
        }
        text_ += *text;
        appendLowered(lowered_, *text);
        if (next + 1 < count_ || blankAfterLast_) {
            text_ += u' ';
            lowered_ += u' ';
        }
        dropBefore(keepFrom);
    }
    return next != before;
}

void CollectedCellsText::rewindTo(qsizetype at) {
    // The first mark is the first cell's, at 0: some mark lies at or before any position.
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), at,
                                 [](qsizetype a, const auto& m) { return a < m.second; });
    --mark;
    first_ = mark->first;
    from_ = mark->second;
    text_.truncate(0);
    lowered_.truncate(0);
    starts_.clear();
}

void CollectedCellsText::dropBefore(qsizetype at) {
    const qsizetype behind = std::min(at, heldEnd()) - from_;
    if (behind < sizes_.mostBehind || 2 * behind < text_.size()) return;
    if (at >= heldEnd()) {
        first_ += starts_.size();
        from_ = heldEnd();
        text_.truncate(0);
        lowered_.truncate(0);
        starts_.clear();
        return;
    }
    // Keeps the cell that holds `at`, so that the text held still begins with a cell.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), at) - 1;
    const auto cells = it - starts_.begin();
    const qsizetype cut = *it - from_;
    text_.remove(0, cut);
    lowered_.remove(0, cut);
    starts_.erase(starts_.begin(), it);
    first_ += static_cast<std::size_t>(cells);
    from_ += cut;
}

}  // namespace cellgrain
