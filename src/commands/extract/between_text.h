#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <utility>
#include <vector>

#include "commands/extract/collected.h"

namespace cellgrain {

// The text a between-search runs over, lowered character by character, so that every position
// stays where it is in the text as the workbook has it.
class BetweenText {
public:
    virtual ~BetweenText() = default;
    // Where `needle` stands first from `from` on, or -1.
    virtual qsizetype indexOf(QStringView needle, qsizetype from) = 0;
};

// Appends `text` lowered character by character: ASCII letters by arithmetic, any other
// character as QChar lowers it.
void appendLowered(QString& to, QStringView text);

// The text of a workbook's collected cells as the text-between search reads it: each cell's
// text followed by a blank, but the last cell's blank when `blankAfterLast` is false. It is made
// as the search reads it and held only around where the search stands and around a piece being
// taken: the text of a sheet of twenty million cells is never held whole, nor twice. Any part of
// it is made again from the cells when asked for once more, from a mark a few cells before it;
// the cells must stay as they are while this lives.
class CollectedCellsText final : public BetweenText {
public:
    // How the text held grows and shrinks: each extension appends at least `chunk` characters,
    // and a search that has passed more than `mostBehind` characters (and more than half of what
    // is held) lets go of them.
    struct Sizes {
        qsizetype chunk = 4096;
        qsizetype mostBehind = 64 * 1024;
    };

    CollectedCellsText(const CollectedCells& cells, std::size_t count, bool blankAfterLast,
                       Sizes sizes);
    CollectedCellsText(const CollectedCells& cells, std::size_t count, bool blankAfterLast)
        : CollectedCellsText(cells, count, blankAfterLast, Sizes()) {}

    qsizetype indexOf(QStringView needle, qsizetype from) override;
    // The `length` characters from `from`, in the workbook's letter case; they must lie in the
    // text.
    QString mid(qsizetype from, qsizetype length);
    // The cell whose text or blank holds the character at `at`, which must lie in the text.
    std::size_t cellAt(qsizetype at);

    // The characters held now, in each of the two cases: for tests of the bound.
    qsizetype held() const { return static_cast<qsizetype>(text_.size()); }

private:
    // Makes the text held reach past `to` (or the end): appends cells after the last one held,
    // letting go of what lies before `keepFrom` as it goes (see dropBefore). Answers whether it
    // holds more than before.
    bool extend(qsizetype to, qsizetype keepFrom);
    // Makes the text held begin at or before `at`, from the last mark at or before it.
    void rewindTo(qsizetype at);
    // Drops the cells held that end at or before `at`, when they are more than `mostBehind`
    // characters and most of what is held.
    void dropBefore(qsizetype at);
    qsizetype heldEnd() const { return from_ + held(); }

    const CollectedCells& cells_;
    std::size_t count_;
    bool blankAfterLast_;
    Sizes sizes_;
    QString spare_;  // a cell's value as text, when the workbook doesn't keep it as one

    // The text held: cells from first_ on, the first beginning at from_, in the workbook's case
    // and lowered; and where each of them begins.
    std::size_t first_ = 0;
    qsizetype from_ = 0;
    std::vector<char16_t> text_, lowered_;
    std::vector<qsizetype> starts_;
    // Every kMarkStride-th cell and where it begins, as far as the text was ever made.
    static constexpr std::size_t kMarkStride = 256;
    std::vector<std::pair<std::size_t, qsizetype>> marks_;
};

}  // namespace cellgrain
