#pragma once

#include <QString>
#include <QStringList>

#include "host/model/host.h"

namespace cellgrain {

class CommandRun;
struct CommandWorld;

// The sheets whose name matches one of the wildcard patterns `sheets` (letter case ignored, see
// sheetPattern), as a selection for a workbook's read; with no patterns, none: every sheet. Safe to
// ask from several threads at once, as the reads ahead do.
host::SheetWanted sheetsNamed(const QStringList& sheets);

// The sheets a run over the world reads the cells of: those its search scope names (--sheet) that
// `own`, a command's own choice, wants too; empty when neither chooses.
host::SheetWanted sheetsOfRun(const CommandWorld& world, host::SheetWanted own = {});

// Reads a workbook file there and then, trying the world's passwords on an encrypted one, with
// the cells of the sheets `wanted` asks for only.
host::Application::Reader readerWithPasswords(const CommandWorld& world,
                                              host::SheetWanted wanted = {});

// How many passwords the person may give for one workbook before it fails as a wrong one.
inline constexpr int kPasswordTries = 3;

// Reads as `read` does; when that refuses an encrypted workbook that a password would open and
// the desktop asks for passwords, tries the passwords given since, then asks the person on this
// (the window's) thread. The workbook is then read with the password given, on a thread of its
// own while the run takes its turns, and the password joins the session's when the person says
// so. A password that doesn't fit is asked for again, saying so, up to kPasswordTries passwords;
// the last one's refusal fails the workbook as a wrong password. Skipping the workbook, or
// cancelling, which also asks the run to stop, fails it as "skipped" (PasswordSkipped), which
// the per-file frame passes over unreported. Those reads take the sheets `wanted` asks for, as
// `read` is expected to.
host::Application::Reader askingForPasswords(const CommandWorld& world, CommandRun& run,
                                             host::Application::Reader read,
                                             host::SheetWanted wanted);

// Reads as `read` does, then drops every sheet whose name matches none of the wildcard patterns
// `sheets` (letter case ignored); with no patterns, `read` itself. A command then sees only the
// sheets kept, as if the workbook had no others. `read` need not read the cells of the others:
// give it sheetsNamed(sheets).
host::Application::Reader keepingSheets(const QStringList& sheets, host::Application::Reader read);

// How an extraction run reads each workbook: as `read` does, asking for passwords (see
// askingForPasswords) with the cells of the sheets `wanted` asks for (sheetsOfRun, as `read`
// takes them), and keeping only the sheets the world's search scope names.
host::Application::Reader readerForRun(const CommandWorld& world, CommandRun& run,
                                       host::Application::Reader read, host::SheetWanted wanted);

}  // namespace cellgrain
