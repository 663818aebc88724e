#include "commands/extract/between_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace cellgrain {

namespace {

char16_t lowerAscii(char16_t u) {
    return static_cast<char16_t>(u + (static_cast<char16_t>(u - u'A') < 26 ? 32 : 0));
}

// Lowers [p, end) in place as appendLowered says: ASCII letters four at a time while the text
// is ASCII (a letter of each 16-bit lane gains 32: bit 7 of a lane tells whether it reaches 'A',
// and another whether it passes 'Z'), any other character as QChar lowers it.
void lowerInPlace(char16_t* p, char16_t* end) {
    constexpr std::uint64_t kLanes = 0x0001000100010001ull;
    for (; end - p >= 4; p += 4) {
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        if (x & (0xFF80 * kLanes)) break;  // a character beyond ASCII: the general loop
        const std::uint64_t fromA = x + (0x80 - 'A') * kLanes;
        const std::uint64_t pastZ = x + (0x80 - 'Z' - 1) * kLanes;
        x += ((fromA & ~pastZ) & (0x80 * kLanes)) >> 2;
        std::memcpy(p, &x, sizeof x);
    }
    for (; p < end; ++p) *p = *p < 0x80 ? lowerAscii(*p) : QChar(*p).toLower().unicode();
}

}  // namespace

void appendLowered(QString& to, QStringView text) {
    const qsizetype at = to.size();
    to.append(text);
    char16_t* const begin = reinterpret_cast<char16_t*>(to.data());
    lowerInPlace(begin + at, begin + to.size());
}

CollectedCellsText::CollectedCellsText(const CollectedCells& cells, std::size_t count,
                                       bool blankAfterLast, Sizes sizes)
    : cells_(cells), count_(count), blankAfterLast_(blankAfterLast), sizes_(sizes) {}

qsizetype CollectedCellsText::indexOf(QStringView needle, qsizetype from) {
    if (from < from_) rewindTo(from);
    if (from >= heldEnd()) extend(from, from);
    for (;;) {
        if (from < heldEnd()) {
            const QStringView held(lowered_.data(), static_cast<qsizetype>(lowered_.size()));
            const qsizetype found = held.indexOf(needle, from - from_);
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
    // An empty piece is an empty text, not a null one, as QString::mid gives it.
    static constexpr char16_t kNone = 0;
    return QString(
        reinterpret_cast<const QChar*>(length > 0 ? text_.data() + (from - from_) : &kNone),
        length);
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
        QStringView text;
        if (const std::optional<QStringView> stored = at.cell.storedText()) {
            text = *stored;
        } else {
            at.cell.valueText(spare_);
            text = spare_;
        }
        const char16_t* chars = text.utf16();
        const std::size_t begins = text_.size();
        text_.insert(text_.end(), chars, chars + text.size());
        lowered_.insert(lowered_.end(), chars, chars + text.size());
        lowerInPlace(lowered_.data() + begins, lowered_.data() + lowered_.size());
        if (next + 1 < count_ || blankAfterLast_) {
            text_.push_back(u' ');
            lowered_.push_back(u' ');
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
    text_.clear();
    lowered_.clear();
    starts_.clear();
}

void CollectedCellsText::dropBefore(qsizetype at) {
    const qsizetype behind = std::min(at, heldEnd()) - from_;
    if (behind < sizes_.mostBehind || 2 * behind < held()) return;
    if (at >= heldEnd()) {
        first_ += starts_.size();
        from_ = heldEnd();
        text_.clear();
        lowered_.clear();
        starts_.clear();
        return;
    }
    // Keeps the cell that holds `at`, so that the text held still begins with a cell.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), at) - 1;
    const auto cells = it - starts_.begin();
    const qsizetype cut = *it - from_;
    text_.erase(text_.begin(), text_.begin() + cut);
    lowered_.erase(lowered_.begin(), lowered_.begin() + cut);
    starts_.erase(starts_.begin(), it);
    first_ += static_cast<std::size_t>(cells);
    from_ += cut;
}

}  // namespace cellgrain
