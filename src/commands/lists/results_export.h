#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "commands/names/handler_name.h"

namespace cellgrain {

struct CommandWorld;
struct WindowFeedback;
class Desktop;
class RowList;

// The table text of a list: one line per row (after a header line when `header`), each cell
// padded with blanks to its column's width (counted in characters, that is code points) and
// followed by a TAB, each line ended by CR LF. The rows are those of the list when the call
// begins: rows added or removed while it yields change nothing in the text.
QString tableText(const RowList& list, bool header, Desktop& desktop);

// The comma-delimited text: every row followed by one comma, nothing escaped, then CR LF.
QString commaDelimitedText(const RowList& list, Desktop& desktop);

// The question an export asks before it overwrites the file at `path`.
QString overwriteQuestion(const QString& path);

// The two files the results are saved as.
enum class ResultsFormat {
    TableText,       // the table text with its header line and one more CR LF
    CommaDelimited,  // the comma-delimited text
};

// The text of the results file in `format`, of the list's rows when the call begins (see
// tableText).
QString resultsText(const RowList& results, ResultsFormat format, Desktop& desktop);

// Why a results file couldn't be written: what() and description() say which file and what
// went wrong, as "Can't create "<path>": <reason>" (or "Can't write" when writing or replacing
// it failed); path() and reason() are the two apart.
class ResultsWriteError : public std::runtime_error {
public:
    ResultsWriteError(const char* verb, const QString& path, const QString& reason);
    QString description() const { return QString::fromUtf8(what()); }
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }

private:
    QString path_, reason_;
};

// Refuses a target that saving would destroy, before anything is written: one of `inputs` (the
// very file, however it is reached: a link to it, another hard link), or anything that exists
// but is no regular file (a folder, a pipe, a socket, a device, which replacing would turn into
// a plain file). Throws ResultsWriteError ("Can't create") naming the target.
void refuseUnsafeTarget(const QString& path, const RowList& inputs);

// The file a save to `path` replaces: `path` with its symbolic links followed, also a link that
// leads to no file yet (the save makes that file and keeps the link). As bytes of the file system.
QByteArray replacedFile(const QString& path);

// Whether saves to `a` and `b` would write one file: the same file reached through links, "." and
// ".." or another hard link, or the same place for a file still to be made.
bool sameSaveTarget(const QString& a, const QString& b);

// Whether a spreadsheet that opens a comma-separated file would run `field` as a formula: it
// begins with "=", "+", "-", "@", a tab or a carriage return and is no plain number ("-5", "+3",
// "-1.5e3").
bool runsAsFormula(QStringView field);

// `field` as a spreadsheet shows it as text: after an apostrophe when it would run as a formula
// (see runsAsFormula), as it is otherwise.
QString defusedField(const QString& field);

// The file an export writes: replaced by the new text only when the whole of it has been
// written and flushed to the disk, and left byte for byte as it was on any failure, with no
// other file left behind. A file name's bytes that aren't UTF-8 are written as the replacement
// character.
class ResultsFile {
public:
    // `inputs` are the files the results were read from (the file list), which the file may not
    // be.
    ResultsFile(const QString& path, const RowList& inputs) : path_(path), inputs_(inputs) {}
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;
    // Removes the file made to take the text when it hasn't replaced the target.
    ~ResultsFile();

    // Makes the file that takes the text (beside the target, which stays as it is, with the
    // target's permissions); throws ResultsWriteError when it can't or the target is refused
    // (see refuseUnsafeTarget).
    void create();
    // Writes `text` in UTF-8 and replaces the target with it; throws ResultsWriteError, with the
    // system's reason ("No space left on device"), when the file wasn't created or writing,
    // flushing or replacing fails.
    void replaceWith(const QString& text);

private:
    // Removes the file made to take the text, then throws ResultsWriteError with the system's
    // reason for `error` (an errno value).
    [[noreturn]] void fail(const char* verb, int error);
    void discard();

    QString path_;
    const RowList& inputs_;
    QByteArray target_, temporary_;  // the file replaced and the one written, once created
    int fd_ = -1;
    QString createFailure_;  // why create() failed, told again by replaceWith()
};

// Writes the results in `format` to `path`, as the window's exports do: created, written and
// replaced in one go (see ResultsFile), never over one of `inputs`. Throws ResultsWriteError.
void writeResults(const RowList& results, ResultsFormat format, const QString& path,
                  const RowList& inputs, Desktop& desktop);

// "Save Results As Text File": the save dialog, the overwrite question for an existing file, then
// the table text with its header line and one more CR LF, in UTF-8. The file is replaced only
// when the whole text has been written; a failed or cancelled export leaves it as it was, and a
// file of the file list or one that is no regular file is refused (see refuseUnsafeTarget).
void saveResultsAsText(const CommandWorld& world, HandlerName handler, WindowFeedback& window);

// "Save As Comma Delimited": the same dialog and question, then the comma-delimited text.
void saveResultsAsCommaDelimited(const CommandWorld& world, HandlerName handler,
                                 WindowFeedback& window);

// "Copy Results To Clipboard": the table text without header line (the clipboard is left alone
// when there are no results), then the message that says how to paste it.
void copyResultsToClipboard(const CommandWorld& world, HandlerName handler);

}  // namespace cellgrain
