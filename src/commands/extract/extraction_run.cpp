#include "commands/extract/extraction_run.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/extract/command_run.h"
#include "commands/extract/read_ahead.h"
#include "commands/lists/folder_walk.h"
#include "commands/lists/row_list.h"
#include "commands/lists/text_index.h"
#include "commands/search_scope.h"
#include "host/core/file_name.h"
#include "host/core/read_stop.h"
#include "host/open/password_list.h"
#include "host/open/workbook_file.h"

namespace cellgrain {

bool hostAlreadyRunning(const CommandWorld& world) {
    std::optional<QString> name;
    try {
        name = world.host.runningInstanceName();
    } catch (...) {
        return false;  // asking failed: no host is running
    }
    if (!name || *name != QLatin1String("Microsoft Excel")) return false;
    const auto answer = world.desktop.message(
        QStringLiteral("Excel may be open. It is recommended that you close Excel first.\r"
                       "Use Ctrl+Alt+Del > Task Manager > EXCEL.EXE if necessary.\r\n\r\n"
                       "Would you like to proceed anyway?"),
        {}, Desktop::Icon::None, Desktop::Buttons::YesNo);
    return answer != Desktop::Answer::Yes;
}

host::Application::Reader readerWithPasswords(const CommandWorld& world) {
    return [passwords = world.passwords, runs = world.runs](const QString& path) {
        // Read on the run's own thread: a stop request ends a long search for the password, or a
        // long read, at once, as it ends the waits for the reads ahead.
        const host::ReadStopScope stoppable(runs->stopFlag());
        try {
            return host::readWorkbookFile(path, *passwords);
        } catch (const host::ReadStopped&) {
            throw RunStopped{};
        }
    };
}

host::Application::Reader askingForPasswords(const CommandWorld& world, CommandRun& run,
                                             host::Application::Reader read) {
    return [&world, &run, read = std::move(read)](const QString& path) -> host::WorkbookData {
        try {
            return read(path);
        } catch (const host::HostError& refusal) {
            if (!refusal.passwordWouldOpen() || !world.desktop.asksForPasswords()) throw;
        }
        const auto keepWaiting = [&run] { return run.turnIfDue(); };
        // A password given at an earlier prompt, which a read ahead of time may not have had.
        if (const std::vector<QString> known = world.passwords->passwords(); !known.empty()) {
            try {
                return ReadAhead::readWhileWaiting(path, keepWaiting, known);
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
                    ReadAhead::readWhileWaiting(path, keepWaiting, {answer.password});
                if (answer.forOtherWorkbooks) world.passwords->add(answer.password);
                return data;
            } catch (const host::HostError& refusal) {
                if (!refusal.passwordWouldOpen() || tries >= kPasswordTries) throw;
            }
        }
    };
}

std::unique_ptr<host::Application> openWorkbook(host::HostFactory& factory, const QString& path,
                                                host::Application::Reader reader) {
    std::unique_ptr<host::Application> app = factory.createApplication();
    if (!app) {
        throw host::HostError(host::HostError::Kind::NoObject,
                              QStringLiteral("the spreadsheet host could not be created"));
    }
    if (reader) app->setReader(std::move(reader));
    // A template opens like any workbook, and no alert needs switching off: the built-in host
    // never writes and never asks.
    app->open(path);
    return app;
}

bool RestOfListGone::operator()(const RowList& files, int entry, const QString& path) {
    const auto gone = [](const QString& file) {
        struct stat st {};
        return ::stat(host::fileNameToBytes(file).constData(), &st) != 0 && errno != EACCES;
    };
    // Its folder gone as well (a disk, a share or a folder removed), and a workbook after it.
    const int count = files.count();
    if (entry >= count || presentAfter_ > entry || !gone(path) ||
        !gone(QFileInfo(path).absolutePath())) {
        return false;
    }
    for (int after = entry + 1; after <= count; ++after) {
        if (!gone(files.text(after - 1))) {
            presentAfter_ = after;
            return false;
        }
    }
    return true;
}

ResultOrigin CollectedCell::origin(const QString& file) const { return {file, sheet, row, column}; }

void CollectedCells::clear() {
    sheets_.clear();
    cells_.clear();
    atValid_ = false;
}

CollectedCell CollectedCells::operator[](size_type index) const {
    const Place at = place(index);
    return {at.cell.value(), at.sheet, at.cell.row(), at.cell.column()};
}

CollectedCells::Place CollectedCells::search(size_type index) const {
    const std::uint32_t place = cells_.at(index);
    if (!atValid_ || index < sheetBegin_ || index >= sheetEnd_) {
        // Another sheet than the last cell's: found by search, and walked from its first cell.
        const auto after =
            std::upper_bound(sheets_.begin(), sheets_.end(), index,
                             [](size_type i, const Sheet& sheet) { return i < sheet.first; });
        sheet_ = static_cast<std::size_t>(after - sheets_.begin()) - 1;
        sheetBegin_ = sheets_[sheet_].first;
        sheetEnd_ = sheet_ + 1 < sheets_.size() ? sheets_[sheet_ + 1].first : cells_.size();
        atValid_ = true;
    }
    at_ = sheets_[sheet_].cells.begin() + place;
    atPlace_ = place;
    return {*at_, sheets_[sheet_].name};
}

CollectedCells usedRangeWalk(const host::Workbook& workbook, CommandRun* run) {
    CollectedCells collected;
    std::size_t stored = 0;
    for (int k = 1; k <= workbook.worksheetCount(); ++k)
        stored += workbook.worksheet(k).storedCells().size();
    collected.cells_.reserve(stored);
    for (int k = 1; k <= workbook.worksheetCount(); ++k) {
        // The walk visits stored cells only, row by row; positions never written are empty.
        const host::Worksheet sheet = workbook.worksheet(k);
        QString name = sheet.name();
        const host::StoredCells cells = sheet.storedCells();
        const std::size_t first = collected.cells_.size();
        std::uint32_t place = 0;
        for (const host::StoredCell& cell : cells) {
            if (run != nullptr && !run->pace()) break;  // the run ends after this step
            if (!cell.isEmptyText()) collected.cells_.push_back(place);
            ++place;
        }
        if (collected.cells_.size() > first) {
            collected.sheets_.push_back({std::move(name), cells, first});
        }
    }
    return collected;
}

FindMatch::FindMatch(const QString& what)
    : pattern_(u'*' + what.toCaseFolded() + u'*'),
      wildcards_(QStringView(pattern_).mid(1, pattern_.size() - 2).indexOf(u'*') >= 0 ||
                 pattern_.indexOf(u'?') >= 0 || pattern_.indexOf(u'~') >= 0),
      literal_(what, CaseMapping::Fold) {}

bool FindMatch::operator()(QStringView shown) const {
    // Without wildcards the pattern holds the folded text between two runs of anything: the
    // folded shown text holds it.
    if (!wildcards_) return literal_.foundIn(shown);
    if (!mapAscii(shown, CaseMapping::Fold, folded_)) folded_ = shown.toString().toCaseFolded();
    return host::findWildcardMatch(pattern_, folded_);
}

template <typename Test>
CollectedCells findWalkWith(const host::Workbook& workbook, CommandRun& run, std::size_t limit,
                            Test& test) {
    CollectedCells collected;
    QString shown;  // each cell's shown text in turn, in one room
    for (int k = 1; k <= workbook.worksheetCount(); ++k) {
        const host::Worksheet sheet = workbook.worksheet(k);
        const host::StoredCells cells = sheet.storedCells();
        const std::size_t first = collected.cells_.size();
        bool stopped = false, a1Matches = false, full = false;
        std::uint32_t place = 0;
        for (const host::StoredCell& cell : cells) {
            if (!run.pace()) {
                stopped = true;
                break;
            }
            if (test(cell, cell.text(shown))) {
                // The cells are in row order, so A1, when stored, is the first.
                if (place == 0 && cell.row() == 0 && cell.column() == 0) {
                    a1Matches = true;
                } else {
                    collected.cells_.push_back(place);
                }
                // A1 comes last in the find order: a walk full before the sheet's end leaves it.
                if (limit != 0 && collected.cells_.size() >= limit) {
                    full = true;
                    break;
                }
            }
            ++place;
        }
        if (a1Matches && !stopped && !full) {
            collected.cells_.push_back(0);
            full = limit != 0 && collected.cells_.size() >= limit;
        }
        if (collected.cells_.size() > first) {
            collected.sheets_.push_back({sheet.name(), cells, first});
        }
        if (stopped || full) break;
    }
    return collected;
}

CollectedCells findWalk(const host::Workbook& workbook, const QString& what, CommandRun& run,
                        const SearchScope* scope) {
    if (scope == nullptr) {
        const FindMatch matches(what);
        auto test = [&](const host::StoredCell&, QStringView shown) { return matches(shown); };
        return findWalkWith(workbook, run, 0, test);
    }
    QString value;  // each matching cell's value as a text in turn, in one room
    if (scope->match.isPlain()) {
        // Find's test, then the command's own on the value.
        const FindMatch matches(what);
        const CaseBlindSearch inValue(what, CaseMapping::Lower);
        auto test = [&](const host::StoredCell& cell, QStringView shown) {
            if (!matches(shown)) return false;
            cell.valueText(value);
            return inValue.foundIn(value);
        };
        return findWalkWith(workbook, run, scope->maxMatches, test);
    }
    const TextMatch matches(what, scope->match);
    auto test = [&](const host::StoredCell& cell, QStringView shown) {
        if (!matches(shown)) return false;
        cell.valueText(value);
        return matches(value);
    };
    return findWalkWith(workbook, run, scope->maxMatches, test);
}

void CollectedTexts::clear() {
    texts_.clear();
    cells_.clear();
    sheets_.clear();
}

template <typename Test, typename Pace>
CollectedTexts withoutTextWalkWith(const host::Workbook& workbook, const Pace& pace,
                                   std::size_t limit, Test& holds) {
    CollectedTexts collected;
    QString room;  // the shown texts formatted in turn, in one room
    for (int k = 1; k <= workbook.worksheetCount(); ++k) {
        const host::Worksheet sheet = workbook.worksheet(k);
        const auto sheetIndex = static_cast<std::uint32_t>(collected.sheets_.size());
        collected.sheets_.push_back(sheet.name());
        const host::StoredCells cells = sheet.storedCells();
        // Most cells are collected, up to the limit; their texts are short.
        const std::size_t expected =
            limit == 0 ? cells.size() : std::min(cells.size(), limit - collected.cells_.size());
        collected.cells_.reserve(collected.cells_.size() + expected);
        collected.texts_.reserve(collected.texts_.size() + 8 * expected);
        for (const host::StoredCell& cell : cells) {
            if (!pace()) return collected;
            const QStringView text = cell.text(room);
            if (!text.isEmpty() && !holds(text)) {
                collected.cells_.push_back({static_cast<qsizetype>(collected.texts_.size()),
                                            cell.row(), cell.column(), sheetIndex,
                                            TextIndex::hashOf(text)});
                collected.texts_.insert(collected.texts_.end(), text.utf16(),
                                        text.utf16() + text.size());
                if (limit != 0 && collected.cells_.size() >= limit) return collected;
            }
        }
    }
    return collected;
}

namespace {

template <typename Pace>
CollectedTexts withoutTextWalkPaced(const host::Workbook& workbook, const QString& what,
                                    const Pace& pace, const SearchScope* scope) {
    if (scope == nullptr || scope->match.isPlain()) {
        const CaseBlindSearch search(what, CaseMapping::Upper);
        auto holds = [&search](QStringView text) { return search.foundIn(text); };
        return withoutTextWalkWith(workbook, pace, scope ? scope->maxMatches : 0, holds);
    }
    const TextMatch holds(what, scope->match);
    return withoutTextWalkWith(workbook, pace, scope->maxMatches, holds);
}

}  // namespace

CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what, CommandRun& run,
                               const SearchScope* scope) {
    return withoutTextWalkPaced(
        workbook, what, [&run] { return run.pace(); }, scope);
}

CollectedTexts withoutTextWalk(const host::Workbook& workbook, const QString& what,
                               const std::atomic<bool>& stop, const SearchScope* scope) {
    return withoutTextWalkPaced(
        workbook, what, [&stop] { return !stop.load(std::memory_order_relaxed); }, scope);
}

host::Application::Reader readerForRun(const CommandWorld& world, CommandRun& run,
                                       host::Application::Reader read) {
    read = askingForPasswords(world, run, std::move(read));
    return world.search ? keepingSheets(world.search->sheets, std::move(read)) : read;
}

namespace {

// `c` as a character of a regular expression that stands for itself: ASCII other than letters and
// digits behind a backslash; anything else (surrogates included) as it is.
void appendLiteral(QString& pattern, QChar c) {
    if (c.unicode() == 0) {
        pattern += QLatin1String("\\x{0}");
        return;
    }
    if (c.unicode() < 0x80 && !c.isLetterOrNumber()) pattern += u'\\';
    pattern += c;
}

}  // namespace

QRegularExpression sheetPattern(const QString& glob) {
    // Converted by hand: QRegularExpression::fromWildcard takes a path, whose "*" stops at "/".
    QString pattern = QStringLiteral("\\A(?:");
    const qsizetype n = glob.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = glob[i];
        if (c == u'*') {
            pattern += QLatin1String(".*");
        } else if (c == u'?') {
            pattern += u'.';
        } else if (c == u'[') {
            // A set up to its "]", "!" first for the characters not in it, a "]" first (after
            // any "!") for itself; without its "]", a "[" stands for itself.
            qsizetype from = i + 1;
            const bool negated = from < n && glob[from] == u'!';
            if (negated) ++from;
            qsizetype end = from < n && glob[from] == u']' ? from + 1 : from;
            while (end < n && glob[end] != u']') ++end;
            if (end >= n) {
                appendLiteral(pattern, c);
                continue;
            }
            pattern += negated ? QLatin1String("[^") : QLatin1String("[");
            for (qsizetype k = from; k < end; ++k) {
                const QChar member = glob[k];
                if (member == u'\\' || member == u'[' || member == u']' || member == u'^') {
                    pattern += u'\\';
                }
                pattern += member;
            }
            pattern += u']';
            i = end;
        } else {
            appendLiteral(pattern, c);
        }
    }
    pattern += QLatin1String(")\\z");
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

host::Application::Reader keepingSheets(const QStringList& sheets, host::Application::Reader read) {
    if (sheets.isEmpty()) return read;
    std::vector<QRegularExpression> patterns;
    for (const QString& glob : sheets) patterns.push_back(sheetPattern(glob));
    return [patterns = std::move(patterns), read = std::move(read)](const QString& path) {
        host::WorkbookData data = read(path);
        std::erase_if(data.sheets, [&patterns](const host::SheetData& sheet) {
            return std::none_of(patterns.begin(), patterns.end(),
                                [&sheet](const auto& p) { return p.match(sheet.name).hasMatch(); });
        });
        return data;
    };
}

}  // namespace cellgrain
