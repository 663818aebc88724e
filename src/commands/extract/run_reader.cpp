#include "commands/extract/run_reader.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/command_run.h"
#include "commands/extract/read_ahead.h"
#include "commands/search_scope.h"
#include "host/core/file_name.h"
#include "host/core/read_stop.h"
#include "host/open/password_list.h"
#include "host/open/workbook_file.h"

namespace cellgrain {

host::SheetWanted sheetsNamed(const QStringList& sheets) {
    if (sheets.isEmpty()) return {};
    std::vector<QRegularExpression> patterns;
    for (const QString& glob : sheets) patterns.push_back(sheetPattern(glob));
    return [patterns = std::move(patterns)](const QString& name) {
        return std::any_of(patterns.begin(), patterns.end(), [&name](const QRegularExpression& p) {
            // A copy of its own for each match: the reads ahead ask from several threads at
            // once, and one expression is only reentrant, not shared between threads.
            const QRegularExpression own(p.pattern(), p.patternOptions());
            return own.match(name).hasMatch();
        });
    };
}

host::SheetWanted sheetsOfRun(const CommandWorld& world, host::SheetWanted own) {
    host::SheetWanted named =
        world.search ? sheetsNamed(world.search->sheets) : host::SheetWanted();
    if (!named) return own;
    // The cells the command keeps stay its own, whichever sheets are read.
    std::shared_ptr<const host::CellsWanted> cells = own.cells;
    host::SheetWanted both = std::move(named);
    if (own) {
        both = [named = std::move(both), own = std::move(own)](const QString& name) {
            return named(name) && own(name);
        };
    }
    both.cells = std::move(cells);
    return both;
}

host::Application::Reader readerWithPasswords(const CommandWorld& world, host::SheetWanted wanted) {
    return [passwords = world.passwords, runs = world.runs,
            wanted = std::move(wanted)](const QString& path) {
        // Read on the run's own thread: a stop request ends a long search for the password, or a
        // long read, at once, as it ends the waits for the reads ahead.
        const host::ReadStopScope stoppable(runs->stopFlag());
        try {
            return host::readWorkbookFile(path, *passwords, wanted);
        } catch (const host::ReadStopped&) {
            throw RunStopped{};
        }
    };
}

host::Application::Reader askingForPasswords(const CommandWorld& world, CommandRun& run,
                                             host::Application::Reader read,
                                             host::SheetWanted wanted) {
    return [&world, &run, read = std::move(read),
            wanted = std::move(wanted)](const QString& path) -> host::WorkbookData {
        try {
            return read(path);
        } catch (const host::HostError& refusal) {
            if (!refusal.passwordWouldOpen() || !world.desktop.asksForPasswords()) throw;
        }
        const auto keepWaiting = [&run] { return run.turnIfDue(); };
        // A password given at an earlier prompt, which a read ahead of time may not have had.
        if (const std::vector<QString> known = world.passwords->passwords(); !known.empty()) {
            try {
                return ReadAhead::readWhileWaiting(path, keepWaiting, known, wanted);
            } catch (const host::HostError& refusal) {
                if (!refusal.passwordWouldOpen()) throw;
            }
        }
        // Asked again after a wrong password, up to the last try, whose refusal is the
        // workbook's failure.
        const QString name = host::shownText(QFileInfo(path).fileName());
        for (int tries = 1;; ++tries) {
            const PasswordAnswer answer = world.desktop.askPassword(name, tries > 1);
            if (answer.choice != PasswordAnswer::Choice::Open) {
                // Cancel skips this workbook and ends the run after it.
                if (answer.choice == PasswordAnswer::Choice::Cancel) world.runs->requestStop();
                throw host::HostError(host::HostError::Kind::PasswordSkipped, {}).inFile(path);
            }
            try {
                host::WorkbookData data =
                    ReadAhead::readWhileWaiting(path, keepWaiting, {answer.password}, wanted);
                if (answer.forOtherWorkbooks) world.passwords->add(answer.password);
                return data;
            } catch (const host::HostError& refusal) {
                if (!refusal.passwordWouldOpen() || tries >= kPasswordTries) throw;
            }
        }
    };
}

host::Application::Reader readerForRun(const CommandWorld& world, CommandRun& run,
                                       host::Application::Reader read, host::SheetWanted wanted) {
    read = askingForPasswords(world, run, std::move(read), std::move(wanted));
    return world.search ? keepingSheets(world.search->sheets, std::move(read)) : read;
}

host::Application::Reader keepingSheets(const QStringList& sheets, host::Application::Reader read) {
    if (sheets.isEmpty()) return read;
    return [kept = sheetsNamed(sheets), read = std::move(read)](const QString& path) {
        host::WorkbookData data = read(path);
        std::erase_if(data.sheets,
                      [&kept](const host::SheetData& sheet) { return !kept(sheet.name); });
        return data;
    };
}

}  // namespace cellgrain
