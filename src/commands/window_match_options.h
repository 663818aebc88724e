#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "commands/command_world.h"
#include "commands/extract/text_match.h"

namespace cellgrain {

class SettingsStore;

// The match options the main window gives "containing", "without" and the text sets, as its
// settings remember them: the match rule and the sheets to read. None in force: the classic
// commands.
struct WindowMatchOptions {
    MatchRule rule;
    QStringList sheets = {};  // wildcard patterns, as --sheet takes them

    bool any() const { return !rule.isPlain() || !sheets.isEmpty(); }
};

WindowMatchOptions storedMatchOptions(const SettingsStore& settings);
void storeMatchOptions(SettingsStore& settings, const WindowMatchOptions& options);

// The sheet patterns of the dialog's text, parted by ";", blanks around each dropped.
QStringList sheetPatterns(const QString& text);

// The short line that tells which options are in force, "whole word, ignore accents"; empty
// when none is.
QString matchOptionsLine(const WindowMatchOptions& options);

// What is wrong with the options for `texts` (the window's search texts): a text that isn't a
// regular expression, with its error and offset, or a sheet pattern that can't be read.
std::optional<QString> matchOptionsProblem(const WindowMatchOptions& options,
                                           const QStringList& texts);

// `world` for one of the three commands the options apply to: with the stored options as its
// search scope when any is in force, as it is otherwise.
CommandWorld withStoredMatchOptions(const CommandWorld& world);

// Whether the stored options refuse one of `texts` (the search texts a command is about to use),
// as matchOptionsProblem finds: a text that is no regular expression under them, or a sheet
// pattern edited into the settings by hand that can't be read. The person is told which and why, in
// a warning box titled "Match Options", and the command is not to run: without the check such a
// text would silently find nothing.
bool storedMatchOptionsRefuse(const CommandWorld& world, const QStringList& texts);

}  // namespace cellgrain
