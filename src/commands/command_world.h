#pragma once

#include <functional>
#include <memory>

#include "commands/run_control.h"
#include "commands/search_scope.h"
#include "host/open/password_list.h"

namespace cellgrain {

class Desktop;
class RowList;
class SettingsStore;
namespace host {
class HostFactory;
}

// How many workbooks the extraction commands read ahead of the one they work on, unless told.
inline constexpr int kDefaultReadAhead = 3;

// What every user command works on, whichever window it runs from: the two lists, the two options
// (read afresh at each use, as the user may change them while a command yields), the settings,
// the host and the person at the screen. The main window, the command-line companion and the
// tests each build one.
struct CommandWorld {
    Desktop& desktop;
    RowList& files;
    RowList& results;
    SettingsStore& settings;
    host::HostFactory& host;
    std::function<bool()> keepDuplicates;  // "Keep duplicate results"
    std::function<bool()> showFilename;    // "Show filename next to results"
    // How many workbooks the extraction commands read ahead on other threads while they work on
    // one (the files are still opened one by one, in list order); 0 reads each at its turn.
    int readAhead = kDefaultReadAhead;
    // The program's one extraction run at a time, shared by every copy of the world.
    std::shared_ptr<RunControl> runs = std::make_shared<RunControl>();
    // The passwords given for encrypted workbooks, in memory for the session only.
    std::shared_ptr<host::PasswordList> passwords = std::make_shared<host::PasswordList>();
    // The companion's search options, when any is given; the window's commands run without.
    std::shared_ptr<const SearchScope> search = nullptr;
};

}  // namespace cellgrain
