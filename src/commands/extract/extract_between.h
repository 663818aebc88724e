#pragma once

#include <QString>
#include <memory>

#include "commands/extract/between_text.h"
#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;

// One turn of the between-search: where the start text begins, and the piece it gives, if any.
struct BetweenTurn {
    qsizetype start = -1;        // where the start occurrence begins; -1 ends the search
    qsizetype pieceFrom = 0;     // the piece: `pieceLength` characters from here
    qsizetype pieceLength = -1;  // -1 when the turn has no piece
};

// The between-search over a whole text, one turn at a time, letter case ignored. The search
// looks, at each turn, for the first start occurrence and the first end occurrence after its
// first character; the piece lies between the two. When that end occurrence begins inside the
// start occurrence, the end text is looked for again from the first character after the start
// occurrence. Each turn consumes the start occurrence only, so the search always ends.
class BetweenSearch {
public:
    BetweenSearch(const QString& text, const QString& start, const QString& end);
    // The same over a text the search reads as it goes, which must outlive it.
    BetweenSearch(BetweenText& text, const QString& start, const QString& end);

    // Whether the remaining text still holds both texts: the loop's test.
    bool more();
    // One turn, after more() said there is one: the piece, and the remaining text cut so that it
    // begins after the start occurrence.
    BetweenTurn turn();
    // Where the remaining text begins: no turn looks at the text before it again.
    qsizetype offset() const { return offset_; }

private:
    std::unique_ptr<BetweenText> whole_;  // a text given whole, lowered
    BetweenText* text_;
    QString start_, end_;
    qsizetype offset_ = 0;
    qsizetype nextStart_ = -1, nextEnd_ = -1;
};

// "Extract" of the text-between window: for every listed workbook, every piece of its text (all
// non-empty cell texts, each followed by a blank) between the start text and the next end text,
// letter case ignored, pieces in the workbook's case, under the duplicate rule. The two texts are
// read once, when the run starts; each turn of the search offers the event loop a turn when one
// is due.
void extractBetween(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                    const QString& start, const QString& end);

}  // namespace cellgrain
