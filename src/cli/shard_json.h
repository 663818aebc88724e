#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace cellgrain {

// The JSON the companion writes (its --jsonl records, dump's, shard records) and the shard
// records' reading, fast: a shard of a large run holds millions of rows. A text is written as a
// JSON string whose every UTF-16 unit reads back as it was: a quote, a backslash and every
// control character escaped (DEL, the C1 controls and the line and paragraph separators too,
// which a terminal takes for control sequences and some programs for line ends), and so is a
// surrogate that isn't half of a pair (which UTF-8 can't carry), so that a row that holds one
// merges as the run wrote it.
void appendJsonString(QString& to, QStringView text);
// Appends a whole number without a string of its own.
void appendNumber(QString& to, qint64 number);

// One record line: a flat JSON object whose values are texts, whole numbers, true, false, null
// or an array of whole numbers (a cell's row and column), its fields found by name.
class RecordLine {
public:
    enum Field {
        kRow,
        kTest,
        kFile,
        kSheet,
        kCell,
        kPath,
        kFail,
        kOnce,
        kW,
        kEnd,
        kFailures,
        kMatch
    };

    // Reads `line`; false when it isn't such an object (a damaged record).
    bool parse(QByteArrayView line);

    bool has(Field field) const { return kinds_[field] != Kind::None; }
    bool isText(Field field) const { return kinds_[field] == Kind::Text; }
    bool isNull(Field field) const { return kinds_[field] == Kind::Null; }
    const QString& text(Field field) const { return texts_[field]; }
    // A number, true (1) or false (0); for kCell, the first number.
    qint64 number(Field field) const { return numbers_[field]; }
    qint64 cellColumn() const { return column_; }

private:
    enum class Kind : std::uint8_t { None, Text, Number, Null, Cell };
    static constexpr int kFields = kMatch + 1;

    std::array<Kind, kFields> kinds_{};
    std::array<QString, kFields> texts_;
    std::array<qint64, kFields> numbers_{};
    qint64 column_ = 0;
};

}  // namespace cellgrain
