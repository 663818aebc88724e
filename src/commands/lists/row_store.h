#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "commands/lists/result_origin.h"
#include "commands/lists/text_index.h"
#include "commands/lists/text_set.h"
#include "commands/lists/text_store.h"

namespace cellgrain {

// The rows of a list: each row's text (in a TextStore) and where it came from (an OriginTable's
// source and the cell). Once asked, it keeps a count of each row text beside the rows, so the
// exact-text test answers in constant time with the same answer as a scan of every row. A row
// costs no allocation of its own, and its record (where its text stands and where it came from)
// 24 bytes.
class RowStore {
    struct Row {
        TextPlace text;
        std::uint32_t source;  // into origins_
        std::uint32_t row, column;
    };
    static_assert(sizeof(Row) == 24, "a row's record stays small: a long run holds millions");

public:
    int count() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    // The text of row `index`; throws when there is no such row (a list that changed while a
    // command yielded).
    QString text(int index) const { return texts_.text(at(index).text); }
    // The same without copying it, valid until the rows change; throws as text().
    QStringView textView(int index) const { return texts_.view(at(index).text); }
    QStringList texts() const;
    // Where row `index` came from; unknown for a row without an origin, or no row `index`.
    ResultOrigin origin(int index) const;
    // The same without copying: the workbook and sheet (empty texts for a row without an origin,
    // or no row `index`), valid until the rows change, and the cell's row and column.
    const QString& originFile(int index) const { return origins_.file(sourceAt(index)); }
    const QString& originSheet(int index) const { return origins_.sheet(sourceAt(index)); }
    std::pair<std::uint32_t, std::uint32_t> originCell(int index) const;
    // What made row `index` a result (ResultOrigin::match), valid until the rows change.
    const QString& originMatch(int index) const { return origins_.match(sourceAt(index)); }
    // Whether a row appended since the rows were last cleared tells what made it a result.
    bool hasMatches() const { return origins_.hasMatches(); }

    // The row texts as they stood when taken, whatever happens to the rows later. Taking them
    // copies no text.
    class Texts {
    public:
        qsizetype size() const { return static_cast<qsizetype>(rows_.size()); }
        // Valid as long as this object.
        QStringView operator[](qsizetype index) const {
            return TextStore::view(chunks_, rows_[static_cast<std::size_t>(index)].text);
        }

    private:
        friend class RowStore;
        Texts(std::vector<QString> chunks, std::deque<Row> rows)
            : chunks_(std::move(chunks)), rows_(std::move(rows)) {}
        std::vector<QString> chunks_;
        std::deque<Row> rows_;
    };
    Texts snapshot() const { return Texts(texts_.chunks(), rows_); }

    // A row more; `hash`, when given, is its text's hash for the exact-text test.
    void append(const QString& text, const ResultOrigin& origin, const std::uint32_t* hash);
    // Keeps `text` for the exact-text test without a row, for rows passed on elsewhere, so the
    // test answers as it would over them. Only the test reads such texts: they are kept apart,
    // in a TextSet, more compactly than the rows' texts and index can be.
    void keepForTest(const QString& text, const std::uint32_t* hash);
    void removeAt(int index);
    // Drops every row; a test that has begun goes on counting the rows added later.
    void clear();
    // Keeps only the rows for which `keep` holds, their texts copied into new blocks, and ends
    // the exact-text test until it is asked again. The text `keep` is given is valid only during
    // the call.
    void retain(const std::function<bool(const QString&)>& keep);

    // Whether some row's whole text equals `text`, compared exactly (case, blanks, line breaks).
    bool containsExact(QStringView text) const {
        startCounting();
        if (!passed_.empty()) return containsExact(text, TextIndex::hashOf(text));
        return counts_.contains(text);
    }
    // The same for a text whose hash is `hash` (TextIndex::hashOf).
    bool containsExact(QStringView text, std::uint32_t hash) const {
        startCounting();
        // A list's rows are either kept or passed on: one of the two is empty, and not asked.
        return (counts_.size() != 0 && counts_.contains(text, hash)) ||
               (!passed_.empty() && passed_.contains(text, hash));
    }
    bool exactTestBegun() const { return counting_; }
    // Readies the test of a text of hash `hash` where the texts kept for it are: a list's rows
    // are either all kept or all passed on.
    void prefetchExact(std::uint32_t hash) const {
        if (passed_.empty()) {
            counts_.prefetch(hash);
        } else {
            passed_.prefetch(hash);
        }
    }
    void prefetchExactText(std::uint32_t hash) const {
        if (passed_.empty()) {
            counts_.prefetchText(hash);
        } else {
            passed_.prefetchText(hash);
        }
    }

private:
    // The row `index`; throws when there is none.
    const Row& at(int index) const;
    std::uint32_t sourceAt(int index) const {
        if (index < 0 || index >= count()) return OriginTable::kNoSource;
        return rows_[static_cast<std::size_t>(index)].source;
    }
    // Builds the counts on the first exact-text test.
    void startCounting() const {
        if (!counting_) countRows();
    }
    void countRows() const;
    void countText(const TextPlace& place, const std::uint32_t* hash);

    // Rows in a deque: a long run adds millions, which a vector would copy as it grows.
    std::deque<Row> rows_;
    TextStore texts_;
    OriginTable origins_;
    // How many rows hold each text (views of the rows' own texts, which stay where they are until
    // the rows are cleared or filtered); built on the first exact-text test, so that commands that
    // never test (and the file list) don't pay for it.
    mutable TextIndex counts_{texts_.chunks()};
    mutable bool counting_ = false;
    // The texts kept for the test without a row (keepForTest), until the rows are cleared or
    // filtered, as the counts are.
    TextSet passed_;
};

}  // namespace cellgrain
