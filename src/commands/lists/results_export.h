#pragma once

#include <QSaveFile>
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
// it failed).
class ResultsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString description() const { return QString::fromUtf8(what()); }
};

// The file an export writes: replaced by the new text only when the whole of it has been
// written, and left as it was on any failure. A file name's bytes that aren't UTF-8 are written
// as the replacement character.
class ResultsFile {
public:
    explicit ResultsFile(const QString& path) : file_(path) {}

    // Makes the file that takes the text (beside the target, which stays as it is); throws
    // ResultsWriteError when it can't.
    void create();
    // Writes `text` in UTF-8 and replaces the target with it; throws ResultsWriteError when the
    // file wasn't created or writing or replacing fails.
    void replaceWith(const QString& text);

private:
    [[noreturn]] void fail(const char* what) const;

    QSaveFile file_;
};

// Writes the results in `format` to `path`, as the window's exports do: created, written and
// replaced in one go (see ResultsFile). Throws ResultsWriteError.
void writeResults(const RowList& results, ResultsFormat format, const QString& path,
                  Desktop& desktop);

// "Save Results As Text File": the save dialog, the overwrite question for an existing file, then
// the table text with its header line and one more CR LF, in UTF-8. The file is replaced only
// when the whole text has been written; a failed or cancelled export leaves it as it was.
void saveResultsAsText(const CommandWorld& world, HandlerName handler, WindowFeedback& window);

// "Save As Comma Delimited": the same dialog and question, then the comma-delimited text.
void saveResultsAsCommaDelimited(const CommandWorld& world, HandlerName handler,
                                 WindowFeedback& window);

// "Copy Results To Clipboard": the table text without header line (the clipboard is left alone
// when there are no results), then the message that says how to paste it.
void copyResultsToClipboard(const CommandWorld& world, HandlerName handler);

}  // namespace cellgrain
