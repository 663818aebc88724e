#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "commands/lists/result_origin.h"
#include "commands/lists/row_store.h"
#include "commands/lists/text_index.h"
#include "commands/lists/text_store.h"

namespace cellgrain {

// One of the main window's two lists (the file list or the results list), as the model the
// window shows it through: one text per row, the second column never filled, the origin of each
// result as the row's tooltip. The rows, their texts and origins and the exact-text test are a
// RowStore's; this model tells its views of their changes (appended rows in batches, see Batch),
// or hands each row to a sink instead of keeping it.
class RowList : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit RowList(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The captions of the two columns.
    void setHeaders(const QString& column1, const QString& column2);
    const QString& header(int column) const { return headers_[column]; }

    int count() const { return rows_.count(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    // The text of row `index`; throws when there is no such row (a list that changed while a
    // command yielded).
    QString text(int index) const { return rows_.text(index); }
    // The text of row `index` without copying it, valid until the list changes; throws as text().
    QStringView textView(int index) const { return rows_.textView(index); }
    QStringList texts() const { return rows_.texts(); }
    // Where row `index` came from; unknown for rows that no extraction added.
    ResultOrigin origin(int index) const { return rows_.origin(index); }
    // The same without copying: the workbook and sheet (empty texts for a row without an origin,
    // or no row `index`), valid until the list changes, and the cell's row and column.
    const QString& originFile(int index) const { return rows_.originFile(index); }
    const QString& originSheet(int index) const { return rows_.originSheet(index); }
    std::pair<std::uint32_t, std::uint32_t> originCell(int index) const {
        return rows_.originCell(index);
    }
    // What made row `index` a result (ResultOrigin::match), valid until the list changes.
    const QString& originMatch(int index) const { return rows_.originMatch(index); }
    // Whether a row appended since the list was last cleared tells what made it a result.
    bool hasMatches() const { return rows_.hasMatches(); }

    // The row texts as they stood when taken, whatever happens to the list later (an export
    // that yields). Taking them copies no text.
    using Texts = RowStore::Texts;
    Texts snapshot() const { return rows_.snapshot(); }

    void append(const QString& text, const ResultOrigin& origin = {});
    // The same for a text whose hash for the exact-text test (TextIndex::hashOf) is known.
    void append(const QString& text, const ResultOrigin& origin, std::uint32_t hash);

    // Hands each row appended from now on to `sink` instead of keeping it, for a list whose rows
    // are only passed on as they come (the companion printing them), so that a large run holds
    // none of them. Such a list must not be asked the exact-text test, unless it keeps the texts
    // for it: then each row's text is kept as a row's would be, and counted, but not the row
    // (count() stays 0), so the test answers as it would over the rows passed on. With
    // TestsAsked the test answers false, keeping nothing, and lastTested() holds the text it was
    // last asked: one shard of a run passes each row on with the text its rule tested, for the
    // merge to ask of every row of the whole run.
    using Sink = std::function<void(const QString& text, const ResultOrigin& origin)>;
    enum class SinkKeeps { Nothing, TextsForTest, TestsAsked };
    void setSink(Sink sink, SinkKeeps keeps = SinkKeeps::Nothing);
    // With TestsAsked: the text of the last exact-text test, none when none was asked since
    // forgetTested().
    const std::optional<QString>& lastTested() const { return lastTested_; }
    void forgetTested() { lastTested_.reset(); }

    // While a batch is open, appended rows are the list's at once (count(), text() and the
    // exact-text test see them), but views are told of them in one insertion: when the last
    // batch closes, before any other change of the list, and whenever the event loop runs (a
    // command yielding). So a view does no work for each row of a long run.
    class Batch {
    public:
        explicit Batch(RowList& list);
        ~Batch();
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
    bool exactTestBegun() const { return rows_.exactTestBegun(); }
    // Readies the exact-text test of a text of hash `hash` that comes soon (see
    // TextIndex::prefetch); a loop over many texts calls it some texts ahead.
    void prefetchExact(std::uint32_t hash) const { rows_.prefetchExact(hash); }
    // The step after it, a few texts later: readies the text that test will compare with.
    void prefetchExactText(std::uint32_t hash) const { rows_.prefetchExactText(hash); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Throws when the rows were passed on to a sink that keeps nothing for the exact-text test.
    void refuseTestOfPassedRows() const;
    void appendRow(const QString& text, const ResultOrigin& origin, const std::uint32_t* hash);
    // Around a row appended at the end: tells the views at once outside a batch (and answers
    // true), or has the rows of a batch shown when the event loop next runs.
    bool beginAppend();
    void endAppend(bool told);
    // Tells the views of the rows appended in a batch that they don't know yet.
    void showPending();

    QString headers_[2];
    RowStore rows_;
    Sink sink_;
    bool sinkKeepsTexts_ = false;
    bool sinkRecordsTests_ = false;
    mutable std::optional<QString> lastTested_;
    int batches_ = 0;
    int shown_ = 0;  // the rows the views were told of: the model's row count
    bool showPosted_ = false;
};

}  // namespace cellgrain
