#pragma once

#include <QString>
#include <QStringList>

#include "host/model/host.h"

namespace cellgrain {

class CommandRun;
struct CommandWorld;

// Reads a workbook file there and then, trying the world's passwords on an encrypted one.
host::Application::Reader readerWithPasswords(const CommandWorld& world);

// How many passwords the person may give for one workbook before it fails as a wrong one.
inline constexpr int kPasswordTries = 3;

// Reads as `read` does; when that refuses an encrypted workbook that a password would open and
// the desktop asks for passwords, tries the passwords given since, then asks the person on this
// (the window's) thread. The workbook is then read with the password given, on a thread of its
// own while the run takes its turns, and the password joins the session's when the person says
// so. A password that doesn't fit is asked for again, saying so, up to kPasswordTries passwords;
// the last one's refusal fails the workbook as a wrong password. Skipping the workbook, or
// cancelling, which also asks the run to stop, fails it as "skipped" (PasswordSkipped), which
// the per-file frame passes over unreported.
host::Application::Reader askingForPasswords(const CommandWorld& world, CommandRun& run,
                                             host::Application::Reader read);

// Reads as `read` does, then drops every sheet whose name matches none of the wildcard patterns
// `sheets` (letter case ignored); with no patterns, `read` itself. A command then sees only the
// sheets kept, as if the workbook had no others.
host::Application::Reader keepingSheets(const QStringList& sheets, host::Application::Reader read);

// How an extraction run reads each workbook: as `read` does, asking for passwords (see
// askingForPasswords), and keeping only the sheets the world's search scope names.
host::Application::Reader readerForRun(const CommandWorld& world, CommandRun& run,
                                       host::Application::Reader read);

}  // namespace cellgrain
