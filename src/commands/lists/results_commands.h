#pragma once

namespace cellgrain {

struct CommandContext;
enum class FilterMode;

// "Remove Results Containing X" and "Remove Results Not Cont. X": asks for a text and removes the
// results rows that contain it (or don't), letter case ignored, path prefix included. An empty
// list says "There are no results to remove."
void removeResults(CommandContext& ctx, FilterMode mode);

}  // namespace cellgrain
