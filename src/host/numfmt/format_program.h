#pragma once
// Compiled form of a number-format code, shared by the compiler and the renderer. Internal header.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellgrain::host::numfmt::detail {

enum class Tok : std::uint8_t {
    Literal,      // text shown as is
    Digit,        // 0 # ? placeholder (ch holds which)
    Point,        // decimal point
    Comma,        // grouping/scaling comma, resolved at compile time
    Percent,      // % (multiplies by 100)
    Exponent,     // E+ E- e+ e- (ch is '+' or '-')
    Slash,        // fraction bar
    Denominator,  // fixed fraction denominator, value in width
    Text,         // @
    General,      // the word General inside a section
    Year,         // width 2 or 4
    Month,        // width 1 2 (number) 3 (Jan) 4 (January) 5 (J)
    Day,          // width 1 2 (number) 3 (Mon) 4 (Monday)
    Hour,         // width 1 2
    Minute,       // width 1 2
    Second,       // width 1 2
    SubSecond,    // width 1-3 digits after the seconds
    AmPm,         // text holds the two markers, e.g. "AMPM", "ap"
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    BuddhistYear,  // b/bb (2 digits) bbb/bbbb (4 digits): Gregorian year + 543
};

struct Token {
    Tok kind = Tok::Literal;
    char16_t ch = 0;  // placeholder character or exponent sign
    int width = 0;
    QString text;
};

enum class Cond : std::uint8_t { None, Lt, Le, Gt, Ge, Eq, Ne };

enum class Layout : std::uint8_t { Number, Scientific, Fraction, Date, Text, General, Literal };

inline constexpr int kMaxPlainIntegerDigits = 30;
inline constexpr int kMaxPlainFractionDigits = 15;
// The longest text a plain section shows: a sign, its texts (kMaxPlainText characters at most),
// and its digits, separators and pads.
inline constexpr int kMaxPlainText = 400;
inline constexpr int kMaxPlainNumberText =
    1 + kMaxPlainText + 4 * kMaxPlainIntegerDigits + kMaxPlainFractionDigits;

struct Section {
    std::vector<Token> tokens;
    Cond cond = Cond::None;
    double limit = 0;
    Layout layout = Layout::Literal;

    // Number layouts
    int scale = 0;               // power of ten applied before rendering (percent +2, comma -3)
    bool grouping = false;       // thousands separators in the integer part
    int intDigits = 0;           // placeholders before the point (mantissa in scientific)
    int fracDigits = 0;          // placeholders after the point
    int expIndex = -1;           // token index of the exponent
    int numeratorStart = -1;     // fraction: first numerator placeholder token index
    int slashIndex = -1;         // fraction: token index of the bar
    int denominatorDigits = 0;   // placeholders of a variable denominator
    int fixedDenominator = 0;    // e.g. 8 in "?/8"
    bool fractionWhole = false;  // fraction has a whole-number part
    // The common number layouts ("0.00", "#,##0", "0.0%", "#,##0.00 \"kg\""): one run of 1 to
    // kMaxPlainIntegerDigits integer placeholders, at most one run of up to kMaxPlainFractionDigits
    // after the point, and only text and percent signs around them.
    bool plain = false;
    // A plain section as five pieces: the texts around and between its two runs of placeholders,
    // and the placeholder characters of each run ('0', '#' or '?').
    struct PlainPieces {
        QString before, between, after;
        QString integer, fraction;
    } pieces;

    // Date layouts
    int subsecondDigits = 0;
    bool hour12 = false;
    bool elapsed = false;
};

struct Program {
    std::vector<Section> sections;  // at most 4
    int numericCount = 0;           // sections used for numbers
    int textSection = -1;           // index of the text section, -1 when none
    bool invalid = false;
    bool isDate = false;
};

Program compile(QStringView code);

// Room for the General layout's text: a sign, 11 digits, a point and 10 decimals at most.
inline constexpr std::size_t kMaxGeneralText = 40;
// Writes `value` with the General layout, in ASCII, at `text`; answers its length.
std::size_t generalText(double value, char (&text)[kMaxGeneralText]);
}  // namespace cellgrain::host::numfmt::detail
