/*
 * Keeps the main window's match options in the settings store and puts them to use. They are read
 * back with each call, never cached. withStoredMatchOptions turns them into a search scope on a
 * copy of a command world, and storedMatchOptionsRefuse checks them against the search texts,
 * warning the user when one can't be used. The sheet list is stored as one text, which
 * sheetPatterns splits back into patterns.
 */
#include "commands/window_match_options.h"

#include <memory>

#include "commands/desktop.h"
#include "commands/names/window_settings.h"
#include "commands/search_scope.h"
#include "commands/settings_store.h"

namespace cellgrain {

namespace ws = window_settings;

WindowMatchOptions storedMatchOptions(const SettingsStore& settings) {
    return {.rule = {.matchCase = settings.flag(ws::kMatchCase),
                     .word = settings.flag(ws::kWholeWord),
                     .wholeCell = settings.flag(ws::kWholeCell),
                     .regex = settings.flag(ws::kRegex),
                     .ignoreAccents = settings.flag(ws::kIgnoreAccents)},
            .sheets = sheetPatterns(settings.text(ws::kSheetsToRead))};
}

void storeMatchOptions(SettingsStore& settings, const WindowMatchOptions& options) {
    settings.setFlag(ws::kMatchCase, options.rule.matchCase);
    settings.setFlag(ws::kWholeWord, options.rule.word);
    settings.setFlag(ws::kWholeCell, options.rule.wholeCell);
    settings.setFlag(ws::kRegex, options.rule.regex);
    settings.setFlag(ws::kIgnoreAccents, options.rule.ignoreAccents);
    // Joined with "; " so that sheetPatterns, which splits on ";" and trims, reads the same list
    // back: {"A*", "B"} is stored as "A*; B".
    settings.setText(ws::kSheetsToRead, options.sheets.join(QStringLiteral("; ")));
}

QStringList sheetPatterns(const QString& text) {
    QStringList patterns;
    // Empty parts are dropped, so " A* ;; B " gives {"A*", "B"} and an empty text gives no
    // patterns.
    for (const QString& part : text.split(u';')) {
        const QString pattern = part.trimmed();
        if (!pattern.isEmpty()) patterns << pattern;
    }
    return patterns;
}

QString matchOptionsLine(const WindowMatchOptions& options) {
    QStringList said;
    const MatchRule& rule = options.rule;
    if (rule.matchCase) said << QStringLiteral("match case");
    if (rule.word) said << QStringLiteral("whole word");
    if (rule.wholeCell) said << QStringLiteral("whole cell");
    if (rule.regex) said << QStringLiteral("regular expression");
    if (rule.ignoreAccents) said << QStringLiteral("ignore accents");
    if (!options.sheets.isEmpty()) said << QStringLiteral("sheets ") + options.sheets.join(u' ');
    return said.join(QStringLiteral(", "));
}

std::optional<QString> matchOptionsProblem(const WindowMatchOptions& options,
                                           const QStringList& texts) {
    for (const QString& text : texts) {
        // Blank texts are skipped, so an empty search box is never reported. The first text with a
        // problem is returned before any sheet pattern is checked.
        if (text.isEmpty()) continue;
        if (auto problem = TextMatch::problem(text, options.rule)) return problem;
    }
    for (const QString& glob : options.sheets) {
        if (!sheetPattern(glob).isValid()) {
            return QStringLiteral("the sheet pattern \"%1\" can't be read").arg(glob);
        }
    }
    return std::nullopt;
}

CommandWorld withStoredMatchOptions(const CommandWorld& world) {
    CommandWorld scoped = world;
    const WindowMatchOptions options = storedMatchOptions(world.settings);
    // With no option in force, the copy keeps whatever search scope `world` already had. Otherwise
    // a new scope replaces it.
    if (options.any()) {
        auto scope = std::make_shared<SearchScope>();
        scope->match = options.rule;
        scope->sheets = options.sheets;
        scoped.search = std::move(scope);
    }
    return scoped;
}

bool storedMatchOptionsRefuse(const CommandWorld& world, const QStringList& texts) {
    const auto problem = matchOptionsProblem(storedMatchOptions(world.settings), texts);
    // The warning is shown before returning, so a caller that gets true only has to stop.
    if (problem) {
        world.desktop.message(*problem, QStringLiteral("Match Options"), Desktop::Icon::Warning);
    }
    return problem.has_value();
}

}  // namespace cellgrain
