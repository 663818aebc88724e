#pragma once

namespace cellgrain {

// A guarded handler as its error report names it: "in Gleanbook.<window>.<handler> at line N".
// These names, like the windows' object names and settings keys, are fixed texts that reports,
// stored settings and tests rely on; each window keeps its own in one table of names.
struct HandlerName {
    const char* window;
    const char* handler;
};

}  // namespace cellgrain
