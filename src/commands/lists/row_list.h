#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "commands/lists/text_index.h"

namespace cellgrain {

// Whether two texts are the same, at once when they share their characters (a result's file and
// sheet, given again for each cell of a sheet).
inline bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Where a result came from: the workbook, the sheet and the cell (for a text that spans cells,
// the cell where it begins). Kept beside each results row, out of sight of the row's text.
struct ResultOrigin {
    static constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;

    QString file;
    QString sheet;
    std::uint32_t row = kNoCell;  // 0-based
    std::uint32_t column = kNoCell;
    // What made it a result, for the commands that tell it: the text of a set, or the part of the
    // cell a regular expression matched; empty otherwise.
    QString match = {};

    bool isKnown() const { return !file.isEmpty(); }
    // The cell's address, "C2", or the empty text when there is no cell.
    QString cell() const;
    // "Sheet1!C2 in /path/to/book.xlsx", as the results list shows it on hover.
    QString describe() const;
};

// The rows of one of the main window's two lists (the file list or the results list), and the
// model the window shows them through. One text per row; the second column is never filled.
// Once asked, it keeps a count of each row text beside the rows, so the exact-text test answers in
// constant time with the same answer as a scan of every row, and the origin of each result, shown
// as the row's tooltip.
//
// The texts are kept compactly, as a long run holds millions of rows: most are copied into large
// blocks shared by many rows, one text after another; a long one that something else holds too,
// and a very long one, is kept as the QString it came as (sharing its data). A row costs no
// allocation of its own, and its record (where its text stands and where it came from) 24 bytes.
class RowList : public QAbstractTableModel {
    Q_OBJECT

    struct Row {
        std::uint32_t chunk;   // index into chunks_
        std::uint32_t offset;  // where the text begins in its chunk; kWhole: the chunk is the text
        std::uint32_t length;
        // Where it came from: the workbook and sheet as an index into sources_ (rows arrive
        // grouped by file and sheet, so the table stays short), and the cell.
        std::uint32_t source;
        std::uint32_t row, column;
    };

public:
    explicit RowList(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The captions of the two columns.
    void setHeaders(const QString& column1, const QString& column2);
    const QString& header(int column) const { return headers_[column]; }

    int count() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    // The text of row `index`; throws when there is no such row (a list that changed while a
    // command yielded).
    QString text(int index) const;
    // The text of row `index` without copying it, valid until the list changes; throws as text().
    QStringView textView(int index) const;
    QStringList texts() const;
    // Where row `index` came from; unknown for rows that no extraction added.
    ResultOrigin origin(int index) const;
    // The same without copying: the workbook and sheet (empty texts for a row without an origin,
    // or no row `index`), valid until the list changes, and the cell's row and column.
    const QString& originFile(int index) const;
    const QString& originSheet(int index) const;
    std::pair<std::uint32_t, std::uint32_t> originCell(int index) const;
    // What made row `index` a result (ResultOrigin::match), valid until the list changes.
    const QString& originMatch(int index) const;
    // Whether a row appended since the list was last cleared tells what made it a result.
    bool hasMatches() const { return matchedSources_ > 0; }

    // The row texts as they stood when taken, whatever happens to the list later (an export
    // that yields). Taking them copies no text.
    class Texts {
    public:
        qsizetype size() const { return static_cast<qsizetype>(rows_.size()); }
        // Valid as long as this object.
        QStringView operator[](qsizetype index) const {
            return RowList::view(chunks_, rows_[static_cast<std::size_t>(index)]);
        }

    private:
        friend class RowList;
        Texts(std::vector<QString> chunks, std::deque<Row> rows)
            : chunks_(std::move(chunks)), rows_(std::move(rows)) {}
        std::vector<QString> chunks_;
        std::deque<Row> rows_;
    };
    Texts snapshot() const { return Texts(chunks_, rows_); }

    void append(const QString& text, const ResultOrigin& origin = {});
    // The same for a text whose hash for the exact-text test (TextIndex::hashOf) is known.
    void append(const QString& text, const ResultOrigin& origin, std::uint32_t hash);

    // Hands each row appended from now on to `sink` instead of keeping it, for a list whose rows
    // are only passed on as they come (the companion printing them), so that a large run holds
    // none of them. Such a list must not be asked the exact-text test, unless it keeps the texts
    // for it: then each row's text is kept as a row's would be, and counted, but not the row
    // (count() stays 0), so the test answers as it would over the rows passed on.
    using Sink = std::function<void(const QString& text, const ResultOrigin& origin)>;
    enum class SinkKeeps { Nothing, TextsForTest };
    void setSink(Sink sink, SinkKeeps keeps = SinkKeeps::Nothing);

    // While a batch is open, appended rows are the list's at once (count(), text() and the
    // exact-text test see them), but views are told of them in one insertion: when the last
    // batch closes, before any other change of the list, and whenever the event loop runs (a
    // command yielding). So a view does no work for each row of a long run.
    class Batch {
    public:
        explicit Batch(RowList& list) : list_(list) { ++list_.batches_; }
        ~Batch() {
            if (--list_.batches_ == 0) list_.showPending();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        RowList& list_;
    };
    void removeAt(int index);
    void clear();
    // Keeps only the rows for which `keep` holds. The text `keep` is given is valid only during
    // the call.
    void retain(const std::function<bool(const QString&)>& keep);

    // Whether some row's whole text equals `text`, compared exactly (case, blanks, line breaks).
    bool containsExact(const QString& text) const;
    // The same for a text whose hash is `hash` (TextIndex::hashOf).
    bool containsExact(QStringView text, std::uint32_t hash) const;
    // Whether the exact-text test has begun: asking it again allocates nothing and can't fail.
    bool exactTestBegun() const { return counting_; }
    // Readies the exact-text test of a text of hash `hash` that comes soon (see
    // TextIndex::prefetch); a loop over many texts calls it some texts ahead.
    void prefetchExact(std::uint32_t hash) const { counts_.prefetch(hash); }
    // The step after it, a few texts later: readies the text that test will compare with.
    void prefetchExactText(std::uint32_t hash) const { counts_.prefetchText(hash); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static constexpr std::uint32_t kWhole = 0xFFFFFFFFu;
    static_assert(kWhole == TextPlace::kWholeChunk,
                  "the index reads a row's place as the row does");

    static QStringView view(const std::vector<QString>& chunks, const Row& row) {
        const QString& chunk = chunks[row.chunk];
        if (row.offset == kWhole) return chunk;
        return QStringView(chunk.constData() + row.offset, row.length);
    }
    QStringView view(const Row& row) const { return view(chunks_, row); }
    // Keeps `text` for a new row: sets the row's chunk, offset and length. Without `mayShare` the
    // text is copied, whatever its length.
    void store(const QString& text, Row& row, bool mayShare = true);
    // Drops every block (the rows must have gone).
    void forgetBlocks();
    std::uint32_t sourceOf(const ResultOrigin& origin);
    void forget(QStringView text);
    // Builds the counts on the first exact-text test.
    void startCounting() const;
    // Counts the text `row` keeps for the exact-text test; `hash`, when given, is its hash.
    void countText(const Row& row, const std::uint32_t* hash);
    void appendRow(const QString& text, const ResultOrigin& origin, const std::uint32_t* hash);
    // Tells the views of the rows appended in a batch that they don't know yet.
    void showPending();

    QString headers_[2];
    // Rows in a deque: a long run adds millions, which a vector would copy as it grows.
    std::deque<Row> rows_;
    // The blocks the texts stand in. The last block of short texts is filled from `fill_` on.
    std::vector<QString> chunks_;
    char16_t* fill_ = nullptr;
    std::uint32_t fillChunk_ = 0, fillUsed_ = 0, fillRoom_ = 0;
    std::uint32_t whole_ = kWhole;  // the last chunk that is one long text, if any
    // The copies of the long texts stored last, found by where the text stood.
    struct Recent {
        const QChar* text = nullptr;
        std::uint32_t chunk = 0, offset = 0, length = 0;
    };
    static constexpr std::size_t kRecent = 64;
    std::array<Recent, kRecent> recent_{};
    std::vector<std::pair<QString, QString>> sources_;  // file, sheet
    std::vector<QString> sourceMatches_;                // each source's ResultOrigin::match
    std::size_t matchedSources_ = 0;                    // those not empty
    // How many rows hold each text (views of the rows' own texts, which stay where they are until
    // the list is cleared or filtered); built on the first exact-text test, so that commands that
    // never test (and the file list) don't pay for it.
    mutable TextIndex counts_{chunks_};
    mutable bool counting_ = false;
    Sink sink_;
    bool sinkKeepsTexts_ = false;
    int batches_ = 0;
    int shown_ = 0;  // the rows the views were told of: the model's row count
    bool showPosted_ = false;
};

}  // namespace cellgrain
