#pragma once

#include <QIODevice>
#include <QString>
#include <QStringEncoder>
#include <QTextStream>
#include <string>

namespace cellgrain {

class ProgressLine;
struct ResultOrigin;

// A text as one line of the line-ended records (see RecordWriter), without its end: what
// standard error shows of file names, details and messages too, so that none can break or forge
// a line, or reach the terminal as a control sequence.
QString oneLine(QStringView text);

// A text as a JSON string, quotes included (see appendJsonString).
QString jsonString(const QString& text);

// Writes results to standard output, one record each: the row as one line (or NUL-ended), or a
// JSON object naming file, sheet and cell. With line-ended records a backslash becomes "\\", a
// line feed "\n", a carriage return "\r", every other control character but the tab (C0, DEL
// and C1) "\xHH", and the line and paragraph separators "\u2028" and "\u2029", so every record
// is one line, even to a program that takes those for line ends, and reads back unambiguously. With
// NUL-ended records a row stands as it is, except that a NUL in it becomes U+2400 (the symbol for
// NUL), so no cell can end a record early. Comma-separated records end with a carriage return and
// a line feed, and quote what RFC 4180 quotes.
//
// Rows are gathered and handed on in chunks; a terminal sees each at once. When standard output
// is a device that takes UTF-8 and no terminal, rows go to it as bytes of their own, past the
// stream (the very bytes the stream would write, after whatever the stream held before), plain
// ASCII ones copied eight characters at a time.
class RecordWriter {
public:
    struct Format {
        bool nul = false;     // NUL-ended records
        bool jsonl = false;   // JSON objects
        bool csv = false;     // comma-separated file, sheet, cell and row, RFC 4180 quoting
        bool csvRaw = false;  // comma-separated fields as they are, none defused
        // What made each result one (ResultOrigin::match): a "match" field after the row's in
        // JSON, a "match" column after the row in comma-separated records.
        bool match = false;
    };

    // On a terminal, each record first clears `progress`.
    RecordWriter(QTextStream& out, Format format, bool onTerminal, ProgressLine& progress);

    // Writes one result as one record.
    void write(const QString& text, const ResultOrigin& origin);
    // Writes the header line of comma-separated records: "file,sheet,cell,row" (and ",match").
    void writeCsvHeader();
    // Whether each record tells what made it a result (Format::match), from now on.
    void reportMatches(bool report) { format_.match = report; }
    // Hands the records written so far to standard output; a failed write marks the stream.
    void flush();

private:
    // The same as write(), through the stream (a terminal, JSON, or a stream on no device).
    void writeThroughStream(const QString& text, const ResultOrigin& origin);
    // One field of a comma-separated record, defused and escaped as the format and the terminal
    // ask.
    QString csvRecordField(const QString& text) const;
    // Where the next `size` bytes of rows go, with room for them.
    char* room(std::size_t size) {
        if (bytes_.size() - used_ < size) grow(size);
        return bytes_.data() + used_;
    }
    void grow(std::size_t size);

    QTextStream& out_;
    Format format_;
    bool onTerminal_;
    ProgressLine& progress_;
    // Records written and not yet handed on: to `out_`, or as bytes straight to `device_`.
    QString rows_;
    QIODevice* device_ = nullptr;
    std::string bytes_;  // its first `used_` bytes; the rest is room for the next records
    std::size_t used_ = 0;
    QStringEncoder encoder_{QStringEncoder::Utf8};
    // The start of a JSON record for the file and sheet of the last one written.
    QString jsonFile_, jsonSheet_, jsonPrefix_;
};

}  // namespace cellgrain
