#include "commands/extract/extract_between.h"

#include <algorithm>
#include <optional>

#include "commands/command_context.h"
#include "commands/desktop.h"
#include "commands/extract/extraction_run.h"
#include "commands/extract/per_file_frame.h"
#include "commands/lists/folder_walk.h"
#include "commands/procedure.h"

namespace cellgrain {

namespace {

// Lowers character by character, so that every position of the text stays where it was.
QString lowered(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = c.toLower();
    return out;
}

// Walks the turns of the search one at a time.
class BetweenSearch {
public:
    BetweenSearch(const QString& text, const QString& start, const QString& end)
        : text_(lowered(text)), start_(lowered(start)), end_(lowered(end)) {}

    // Whether the remaining text still holds both texts: the loop's test.
    bool more() {
        if (start_.isEmpty() || end_.isEmpty()) return false;
        nextStart_ = text_.indexOf(start_, offset_);
        if (nextEnd_ < offset_) nextEnd_ = text_.indexOf(end_, offset_);
        return nextStart_ >= 0 && nextEnd_ >= 0;
    }

    // One turn, after more() said there is one: the piece, and the remaining text cut so that it
    // begins after the start occurrence.
    BetweenTurn turn() {
        BetweenTurn t;
        t.start = nextStart_;
        const qsizetype after = nextStart_ + start_.size();
        qsizetype endAt = text_.indexOf(end_, nextStart_ + 1);
        // An end occurrence that begins inside the start occurrence: look again after it.
        if (endAt >= 0 && endAt < after) endAt = text_.indexOf(end_, after);
        if (endAt >= 0) {
            t.pieceFrom = after;
            t.pieceLength = endAt - after;
        }
        offset_ = after;
        return t;
    }

private:
    QString text_, start_, end_;
    qsizetype offset_ = 0;
    qsizetype nextStart_ = -1, nextEnd_ = -1;
};

}  // namespace

std::vector<BetweenTurn> betweenTurns(const QString& text, const QString& start,
                                      const QString& end) {
    std::vector<BetweenTurn> turns;
    BetweenSearch search(text, start, end);
    while (search.more()) turns.push_back(search.turn());
    return turns;
}

void extractBetween(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                    const QString& start, const QString& end) {
    Procedure procedure(world.desktop, handler);
    PerFileFrame frame(world, window, procedure,
                       {.loop = 108, .quit = 172, .title = PerFileFrame::Title::PerFile});
    ThrottledYield yield(world.desktop);
    CollectedCells collected;
    std::vector<qsizetype> cellStarts;  // where each collected cell's text begins
    StepLoop cells(130, 136);
    QString remaining;
    std::optional<BetweenSearch> search;
    BetweenTurn turn;
    QString piece;

    // Where a piece begins: the cell whose text (or the blank after it) holds its first character.
    const auto originOf = [&](qsizetype at) {
        const auto it = std::upper_bound(cellStarts.begin(), cellStarts.end(), at);
        if (it == cellStarts.begin()) {
            return ResultOrigin{frame.path(), {}, ResultOrigin::kNoCell, ResultOrigin::kNoCell};
        }
        return collected[static_cast<std::size_t>(it - cellStarts.begin() - 1)].origin(
            frame.path());
    };
    const auto append = [&](bool withPath) {
        procedure.onFailureGoTo(136);
        world.results.append(withPath ? frame.path() + ' ' + piece : piece,
                             originOf(turn.pieceFrom));
        return 136;
    };

    frame.run(100, nullptr, [&](int step) -> int {
        switch (step) {
            case 100:
                collected.clear();
                return 102;
            case 102:
                return start.isEmpty() || end.isEmpty() ? 182 : 104;
            case 104:
                return world.files.isEmpty() ? 180 : 106;
            case 106:
                return hostAlreadyRunning(world) ? Procedure::kEnd : 108;
            case 124:
                collected.clear();  // a walk that fails leaves no texts for this file
                collected = usedRangeWalk(frame.workbook());
                return 126;
            case 126:
                remaining.clear();
                cellStarts.clear();
                search.reset();
                return 128;
            case 128:
                return cells.startOver(collected.size());
            case 130:
                cellStarts.push_back(remaining.size());
                remaining += cells.in(collected).value.toText();
                return 132;
            case 132:
                remaining += u' ';
                return 134;
            case 134:
                procedure.onFailureGoTo(136);
                return cells.next();
            case 136:
                // The search lowers the workbook text once, when its first turn is asked for.
                if (!search) search.emplace(remaining, start, end);
                return search->more() ? 138 : frame.quit();
            case 138:
                yield();
                return 140;
            case 140:
            case 142:
            case 144:
            case 146:
                return step + 2;
            case 148:
                procedure.onFailureGoTo(150);
                piece.clear();
                turn = search->turn();
                piece = turn.pieceLength >= 0 ? remaining.mid(turn.pieceFrom, turn.pieceLength)
                                              : QString();
                return 150;
            case 150:
                return 152;
            case 152:
                return !world.keepDuplicates() ? 154 : 164;
            case 154:
                return world.results.containsExact(piece) ? 136 : 156;
            case 156:
            case 164:
                return piece.isEmpty() ? 136 : step + 2;
            case 158:
            case 166:
                return world.showFilename() ? step + 2 : step + 4;
            case 160:
            case 168:
                return append(true);
            case 162:
            case 170:
                return append(false);
            case 180:
                return procedure.endWithMessage(QStringLiteral("No files in list."));
            case 182:
                return procedure.endWithMessage(
                    QStringLiteral("Fill out starting text (or character) and fill out ending "
                                   "text (or character)."));
            default:
                return procedure.unknownStep(step);
        }
    });
}

}  // namespace cellgrain
