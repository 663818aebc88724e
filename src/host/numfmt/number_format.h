#pragma once

#include <QString>
#include <QStringView>
#include <memory>

namespace cellgrain::host::numfmt {

namespace detail {
struct Program;
}

// A compiled Excel number-format code: compile once, render many values. Copies share the
// compiled program.
//
// Format codes use the invariant notation stored in workbooks ('.' decimal point, ',' grouping);
// output never depends on the process locale. Columns are taken as wide enough: a number never
// turns into the "####" of a narrow column, and General shows up to 11 characters, as in a wide
// one. The only hashes the engine renders are the "########" of a value a date section can't
// show, which Excel shows at any width.
class NumberFormat {
public:
    NumberFormat();  // General
    // Never throws; an invalid code, or one longer than kMaxFormatCodeLength, renders as General.
    explicit NumberFormat(QStringView code);
    ~NumberFormat();
    NumberFormat(const NumberFormat&);
    NumberFormat& operator=(const NumberFormat&);
    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;

    // True when the code shows dates or times (Excel's "is a date format" test).
    bool isDateTime() const;
    // True when the code failed to compile and renders as General.
    bool isInvalid() const;
    const QString& code() const { return code_; }

    // Displayed text of a numeric cell. A value a date section cannot show (negative, or past
    // 9999-12-31) renders as "########", the row of hashes Excel shows whatever the column width.
    // Non-finite values render as "#NUM!".
    QString format(double value, bool date1904) const;
    // The same into `into`, reusing its room: formatting many cells allocates only as the longest
    // text grows.
    void format(double value, bool date1904, QString& into) const;
    // Displayed text of a text cell: the text section (4th section, or a section with "@") applied;
    // the text unchanged when the code has no text section.
    QString formatText(const QString& text) const;
    // The same into `into`; the text unchanged is shared, not copied.
    void formatText(const QString& text, QString& into) const;
    // Whether formatText() changes a text: the code has a text section.
    bool hasTextSection() const;

private:
    QString code_;
    std::shared_ptr<const detail::Program> program_;
};

// The longest format code the host takes, in characters. A longer code shows as General, whatever
// it holds: NumberFormat treats it so, and the readers store "General" in its place, so that a
// hostile code costs nothing past reading it.
constexpr qsizetype kMaxFormatCodeLength = 255;

// `code` as a cell format stores it: "General" when it is longer than kMaxFormatCodeLength.
inline QString storedFormatCode(QString code) {
    return code.size() > kMaxFormatCodeLength ? QStringLiteral("General") : code;
}

// Code of Excel's built-in format `id` (0-49, and the CJK date ids 50-58 rendered as dates); empty
// for unknown ids. Ids 14 and 22 follow the system locale's short date with a four-digit year.
QString builtinFormatCode(int id);

}  // namespace cellgrain::host::numfmt
