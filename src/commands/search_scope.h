#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

#include "commands/extract/text_match.h"

namespace cellgrain {

// What the companion's search options ask of a run beyond the window's commands: how the
// search commands match their texts, which sheets every command reads, and how many matching
// cells the search commands take from each workbook. The window never sets one.
struct SearchScope {
    MatchRule match;
    // Only the sheets whose name matches one of these wildcard patterns (see sheetPattern) are
    // read; none: every sheet.
    QStringList sheets;
    // The search commands stop looking in a workbook after this many matching cells; 0: never.
    std::size_t maxMatches = 0;
    // Told, after each workbook a search command looked in (one that opened), how many matching
    // cells it took from it.
    std::function<void(const QString& path, std::size_t matches)> workbookSearched;
};

// The wildcard pattern `glob` of --sheet as a regular expression matching whole sheet names,
// letter case ignored as the host compares them: "*" any run of characters, "/" included (a sheet
// name is no path), "?" any one character, "[abc]", "[a-z]" and "[!abc]" one character in or not
// in the set; anything else stands for itself. Invalid for a set the engine refuses ("[z-a]").
QRegularExpression sheetPattern(const QString& glob);

}  // namespace cellgrain
