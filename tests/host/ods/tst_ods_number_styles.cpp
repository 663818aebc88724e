// Displayed texts of ods cells from their number styles: each style element as the classic host
// shows it, the ways a cell comes by its style, the cells that keep their stored text, hostile
// styles, and the share of corpus cells that show through their styles.
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "host/core/host_error.h"
#include "host/model/host.h"
#include "host/ods/ods_reader.h"
#include "host/open/workbook_file.h"
#include "host/refused_or_sound.h"
#include "host/zip/zip_archive.h"
#include "support/ods_fixture.h"

using namespace cellgrain::host;
using cellgrain::testing::odsCell;
using cellgrain::testing::OdsFixture;
using cellgrain::testing::odsRow;

namespace {

// Words for a fallback reason, for the figures this suite prints.
const char* odsFallbackName(OdsFallback reason) {
    // The switch has no default label, so a value outside the eight listed reasons leaves it and
    // reaches the return after it.
    switch (reason) {
        case OdsFallback::None:
            return "none";
        case OdsFallback::NoNumberStyle:
            return "date, time or percentage without a number style";
        case OdsFallback::MissingStyle:
            return "number style not defined";
        case OdsFallback::UnsupportedElement:
            return "element without an Excel code";
        case OdsFallback::Conditions:
            return "conditions beyond Excel's sections";
        case OdsFallback::Currency:
            return "currency symbol of an unknown locale";
        case OdsFallback::TooLong:
            return "code longer than 255 characters";
        case OdsFallback::StyleChain:
            return "cell style inheritance too deep or circular";
    }
    // Reached only for a value no case names, such as an index that corpusFigures casts to
    // OdsFallback.
    return "unknown";
}

// The stored text of every cell written here: a cell showing it did not render through its style.
constexpr const char* kStored = "stored";

// Hands the bytes to readWorkbook as a pointer and a length. Any HostError thrown while reading
// passes straight to the caller, and hostileStyles relies on that to see the cap on number styles.
WorkbookData read(const QByteArray& bytes) {
    return readWorkbook(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
}

// Displayed text of every stored cell of the first sheet, in walk order.
QStringList texts(const OdsFixture& ods) {
    // Only the suffix of the name is a file name; the bytes come from the fixture. Sheets count
    // from 1 here, so worksheet(1) is the single table the fixture wrote.
    const Workbook book(QStringLiteral("t.ods"), read(ods.bytes()));
    QStringList out;
    // cell.text() is the displayed text: the value through its number style when that renders,
    // else the text written inside the cell, which the helpers here set to kStored.
    for (const StoredCell& cell : book.worksheet(1).storedCells()) out << cell.text();
    return out;
}

// `style`'s number styles in content.xml, the one named N1 linked from cell style ce1, and one
// cell of that style.
QString shown(const QByteArray& style, const QByteArray& type, const QByteArray& value) {
    // A fresh fixture on each call, so no style from one data row is left over for the next.
    OdsFixture ods;
    ods.automaticStyles(
           style +
           R"(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>)")
        .table("S", odsRow(odsCell(type, value, "ce1", kStored)));
    // A result of more or fewer than one cell comes back as a count such as "0 cells" rather than
    // an error, so QCOMPARE prints a readable mismatch against the expected text.
    const QStringList t = texts(ods);
    return t.size() == 1 ? t[0] : QString("%1 cells").arg(t.size());
}

// Neither argument is escaped, so body goes in as raw XML. The default name N1 is the one that
// shown's cell style ce1 points at.
QByteArray numberStyle(const QByteArray& body, const QByteArray& name = "N1") {
    return "<number:number-style style:name=\"" + name + "\">" + body + "</number:number-style>";
}

}  // namespace

// Each private slot is a test function. QtTest calls elements_data first and then runs elements
// once for each row it added.
class TestOdsNumberStyles : public QObject {
    Q_OBJECT
private slots:
    // The four columns are the number styles, the office:value-type, the stored value and the
    // displayed text that the row expects.
    void elements_data() {
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        // The values streamed into a row must follow the order and the types of the four addColumn
        // calls, which is why type and value are made into QByteArray.
        auto add = [](const char* name, const QByteArray& style, const char* type,
                      const char* value, const QString& expected) {
            QTest::newRow(name) << style << QByteArray(type) << QByteArray(value) << expected;
        };
        // Shared by two rows: two decimals, at least one integer digit, and thousands grouping;
        // 1234567.891 rounds to 1,234,567.89.
        const QByteArray twoPlaces = numberStyle(
            R"(<number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>)");
        add("decimals and grouping", twoPlaces, "float", "1234567.891", "1,234,567.89");
        add("negative keeps its minus", twoPlaces, "float", "-1500", "-1,500.00");
        // With min-integer-digits at 0, the 0 before the point goes: 0.5 shows as .50.
        add("no integer digit",
            numberStyle(
                R"(<number:number number:decimal-places="2" number:min-integer-digits="0"/>)"),
            "float", "0.5", ".50");
        // Three decimal places, only one of them required: 2.5 shows as 2.5, and the two optional
        // zeros are dropped.
        add("optional decimals",
            numberStyle(
                R"(<number:number number:decimal-places="3" number:min-decimal-places="1" number:min-integer-digits="1"/>)"),
            "float", "2.5", "2.5");
        // Five required integer digits pad 42 with three zeros to 00042.
        add("leading zeros",
            numberStyle(
                R"(<number:number number:decimal-places="0" number:min-integer-digits="5"/>)"),
            "float", "42", "00042");
        // display-factor divides before rounding: 12345 / 1000 = 12.345, one decimal gives 12.3,
        // and the text k follows.
        add("thousands factor",
            numberStyle(
                R"(<number:number number:decimal-places="1" number:min-integer-digits="1" number:display-factor="1000"/><number:text>k</number:text>)"),
            "float", "12345", "12.3k");
        // The embedded text's position counts integer digits from the right: the dash goes after
        // four digits, so 5551234 shows as 555-1234.
        add("embedded text",
            numberStyle(
                R"(<number:number number:decimal-places="0" number:min-integer-digits="7"><number:embedded-text number:position="4">-</number:embedded-text></number:number>)"),
            "float", "5551234", "555-1234");
        // With no decimal-places attribute the number shows in General, which here cuts the value
        // to 0.333333333.
        add("without decimal places: General",
            numberStyle(R"(<number:number number:min-integer-digits="1"/>)"), "float",
            "0.333333333333333", "0.333333333");
        // The double quote inside the text must come through as a plain character in the displayed
        // text, next to the blanks around it.
        add("texts around, a quote mark among them",
            numberStyle(
                "<number:text>a\"b </number:text><number:number number:decimal-places=\"0\" "
                "number:min-integer-digits=\"1\"/><number:text> %</number:text>"),
            "float", "7", "a\"b 7 %");
        // The fill character is a blank, so it adds nothing visible. The trailing text blank
        // stays: 1500 shows as "1,500 ".
        add("fill character and padding blank",
            numberStyle(
                R"(<number:fill-character> </number:fill-character><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text>)"),
            "float", "1500", "1,500 ");
        // min-integer-digits 0 puts a whole part before the fraction: 2.75 is 2 and 0.75, and 0.75
        // is 3/4 with a one-digit denominator.
        add("fraction with whole part",
            numberStyle(
                R"(<number:fraction number:min-integer-digits="0" number:min-numerator-digits="1" number:min-denominator-digits="1"/>)"),
            "float", "2.75", "2 3/4");
        // max-denominator-value 99 allows two denominator digits, so 0.3125 is exactly 5/16. There
        // is no whole part to show, so a blank takes the integer place.
        add("fraction, two-digit denominator",
            numberStyle(
                R"(<number:fraction number:min-integer-digits="0" number:min-numerator-digits="1" number:min-denominator-digits="1" number:max-denominator-value="99"/>)"),
            "float", "0.3125", " 5/16");
        // Without min-integer-digits there is no whole part, so 1.25 becomes the improper fraction
        // 5/4.
        add("fraction without whole part",
            numberStyle(
                R"(<number:fraction number:min-numerator-digits="1" number:min-denominator-digits="1"/>)"),
            "float", "1.25", "5/4");
        // With a fixed denominator of 8, 1.3 is 1 and 0.3; 0.3 × 8 = 2.4 rounds to 2, giving 1
        // 2/8, not reduced.
        add("fraction of a fixed denominator",
            numberStyle(
                R"(<number:fraction number:min-integer-digits="0" number:min-numerator-digits="1" number:denominator-value="8"/>)"),
            "float", "1.3", "1 2/8");
        // 12345 is 1.2345 × 10^4; two decimals and two exponent digits give 1.23E+04.
        add("scientific",
            numberStyle(
                R"(<number:scientific-number number:decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2"/>)"),
            "float", "12345", "1.23E+04");
        // -0.000123 is -1.23 × 10^-4; the minus stays and the exponent pads to 04.
        add("scientific, small",
            numberStyle(
                R"(<number:scientific-number number:decimal-places="2" number:min-integer-digits="1" number:min-exponent-digits="2"/>)"),
            "float", "-0.000123", "-1.23E-04");
        // exponent-interval 3 keeps the exponent at a multiple of three: 12345 = 12.345 × 10^3,
        // one decimal gives 12.3, and the exponent has one digit: 12.3E+3.
        add("engineering",
            numberStyle(
                R"(<number:scientific-number number:decimal-places="1" number:min-integer-digits="1" number:min-exponent-digits="1" number:exponent-interval="3"/>)"),
            "float", "12345", "12.3E+3");
        // The percentage style scales by 100 before formatting: 0.1234 becomes 12.34, one decimal
        // gives 12.3, and the % text follows.
        add("percentage",
            R"(<number:percentage-style style:name="N1"><number:number number:decimal-places="1" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>)",
            "percentage", "0.1234", "12.3%");
        // A symbol written inside currency-symbol is used as it stands, after a text blank: 1234.5
        // gives 1,234.50 €.
        add("currency symbol written",
            R"(<number:currency-style style:name="N1"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text><number:currency-symbol number:language="de" number:country="DE">€</number:currency-symbol></number:currency-style>)",
            "currency", "1234.5", "1,234.50 €");
        // An empty currency-symbol takes its symbol from the style's own language and country,
        // en-GB giving £. The row with language xx further down shows an unknown locale keeping
        // the stored text.
        add("currency symbol of the style's locale",
            R"(<number:currency-style style:name="N1" number:language="en" number:country="GB"><number:currency-symbol/><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:currency-style>)",
            "currency", "123", "£123");

        // Sections from style:map.
        const QByteArray redNegative =
            numberStyle(
                R"(<number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text>)",
                "N1P0") +
            numberStyle(
                "<style:text-properties fo:color=\"#ff0000\"/>"
                R"(<number:text>(</number:text><number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/><number:text>)</number:text><style:map style:condition="value()&gt;=0" style:apply-style-name="N1P0"/>)");
        // N1 is the layout for negatives, with parentheses and no minus; its single map sends
        // value()>=0 to N1P0. The colour in its text properties does not reach the displayed text,
        // so only the parentheses tell the sections apart.
        add("positive section", redNegative, "float", "1500", "1,500 ");
        add("negative in a red section", redNegative, "float", "-1500", "(1,500)");
        // Zero meets >=0, so it takes N1P0 and keeps the trailing blank: "0 ".
        add("zero goes with the positives", redNegative, "float", "0", "0 ");
        const QByteArray fourWay =
            numberStyle(
                R"(<number:text>+</number:text><number:number number:decimal-places="1" number:min-integer-digits="1"/>)",
                "N1P0") +
            numberStyle(
                R"(<number:text>neg </number:text><number:number number:decimal-places="1" number:min-integer-digits="1"/>)",
                "N1P1") +
            numberStyle(R"(<number:text>nil</number:text>)", "N1P2") +
            R"(<number:text-style style:name="N1"><number:text>[</number:text><number:text-content/><number:text>]</number:text>)"
            R"(<style:map style:condition="value()&gt;0" style:apply-style-name="N1P0"/><style:map style:condition="value()&lt;0" style:apply-style-name="N1P1"/><style:map style:condition="value()=0" style:apply-style-name="N1P2"/></number:text-style>)";
        // The maps on the text style pick N1P0, N1P1 and N1P2 for >0, <0 and =0. A string cell
        // matches none of them and shows the text style's own brackets around text-content.
        add("four sections: positive", fourWay, "float", "2", "+2.0");
        // In the negative section the minus is not shown, only the prefix neg: -2 shows as neg
        // 2.0.
        add("four sections: negative", fourWay, "float", "-2", "neg 2.0");
        // N1P2 holds only text, so zero shows as nil with no digits.
        add("four sections: zero", fourWay, "float", "0", "nil");
        add("four sections: text", fourWay, "string", "abc", "[abc]");
        const QByteArray threshold =
            numberStyle(
                R"(<number:text>big </number:text><number:number number:decimal-places="0" number:min-integer-digits="1"/>)",
                "N1P0") +
            numberStyle(
                R"(<number:number number:decimal-places="2" number:min-integer-digits="1"/><style:map style:condition="value() &gt;= 100" style:apply-style-name="N1P0"/>)");
        // Blanks inside the condition still parse. 250 meets >= 100 and shows as big 250; 25 does
        // not, so it falls to N1's own two decimals: 25.00.
        add("condition met", threshold, "float", "250", "big 250");
        add("condition not met", threshold, "float", "25", "25.00");

        // Dates and times.
        const QByteArray isoDate =
            R"(<number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>)";
        // Each part in long style is padded, so 2021-03-04 comes back as written.
        add("date", isoDate, "date", "2021-03-04", "2021-03-04");
        // A date style on a float reads the number as a day count: 44197 shows as 2021-01-01.
        add("date style on a number", isoDate, "float", "44197", "2021-01-01");
        // With no number:style each part is short: the day 4 is unpadded, the textual month is
        // Mar, the year has two digits (21), and the weekday is Thu.
        add("short parts and names",
            R"(<number:date-style style:name="N1"><number:day-of-week/><number:text> </number:text><number:day/><number:text> </number:text><number:month number:textual="true"/><number:text> </number:text><number:year/></number:date-style>)",
            "date", "2021-03-04", "Thu 4 Mar 21");
        // The long style spells out names and pads the day: Thursday and March, then 04.
        add("long names",
            R"(<number:date-style style:name="N1"><number:day-of-week number:style="long"/><number:text>, </number:text><number:month number:textual="true" number:style="long"/><number:text> </number:text><number:day number:style="long"/></number:date-style>)",
            "date", "2021-03-04", "Thursday, March 04");
        // am-pm turns the hours to a 12-hour clock, so 22:05 shows as 10:05 PM. Short hours, month
        // and day drop their padding.
        add("date and time, 12-hour clock",
            R"(<number:date-style style:name="N1"><number:month/><number:text>/</number:text><number:day/><number:text>/</number:text><number:year number:style="long"/><number:text> </number:text><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text> </number:text><number:am-pm/></number:date-style>)",
            "date", "2021-01-01T22:05:00", "1/1/2021 10:05 PM");
        const QByteArray clock =
            R"(<number:time-style style:name="N1"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long" number:decimal-places="2"/></number:time-style>)";
        // Seconds with decimal-places 2 show 10.123456 as 10.12.
        add("time with hundredths", clock, "time", "PT10H10M10.123456S", "10:10:10.12");
        // Unless truncate-on-overflow is false, hours wrap at a day: 34 hours show as 10.
        add("clock hours past a day", clock, "time", "PT34H0M0S", "10:00:00.00");
        const QByteArray elapsed =
            R"(<number:time-style style:name="N1" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>)";
        // With truncate-on-overflow false, elapsed hours go past 24: 34:05:06.
        add("duration", elapsed, "time", "PT34H5M6S", "34:05:06");
        // Elapsed minutes take in the hours: 1 h 2 min is 62 minutes, then 03 seconds.
        add("elapsed minutes",
            R"(<number:time-style style:name="N1" number:truncate-on-overflow="false"><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>)",
            "time", "PT1H2M3S", "62:03");

        // Booleans and text.
        const QByteArray boolean =
            R"(<number:boolean-style style:name="N1"><number:boolean/></number:boolean-style>)";
        // A boolean value shows in capitals.
        add("boolean", boolean, "boolean", "false", "FALSE");
        // On a number, any value other than zero shows TRUE, -3 included, and zero shows FALSE.
        add("boolean style on a number", boolean, "float", "-3", "TRUE");
        add("boolean style on zero", boolean, "float", "0", "FALSE");
        const QByteArray textStyle =
            R"(<number:text-style style:name="N1"><number:text>Ref: </number:text><number:text-content/></number:text-style>)";
        // text-content puts the cell's string after the Ref: text.
        add("text style", textStyle, "string", "A-17", "Ref: A-17");
        // A text style on a number leaves the number's own text without the Ref: prefix.
        add("text style on a number", textStyle, "float", "3.5", "3.5");

        // What no Excel code expresses keeps the stored text.
        add("week of year",
            R"(<number:date-style style:name="N1"><number:week-of-year/></number:date-style>)",
            "date", "2021-03-04", kStored);
        // Week of year, in the row above, and quarter have no code to convert to, so both keep the
        // stored text.
        add("quarter",
            R"(<number:date-style style:name="N1"><number:quarter/></number:date-style>)", "date",
            "2021-03-04", kStored);
        // A map naming a style that is not defined makes the whole style keep the stored text; the
        // map is not just dropped.
        add("map to a style not defined",
            numberStyle(
                R"(<number:number number:decimal-places="0"/><style:map style:condition="value()&gt;=0" style:apply-style-name="nowhere"/>)"),
            "float", "1", kStored);
        // A condition on cell-content() instead of value() doesn't parse, and the style falls
        // back.
        add("condition that doesn't parse",
            numberStyle(
                R"(<number:number number:decimal-places="0"/><style:map style:condition="cell-content()&gt;=0" style:apply-style-name="N1"/>)"),
            "float", "1", kStored);
        // An empty style string leaves ce1 pointing at an N1 that is not defined.
        add("number style not defined", {}, "float", "1", kStored);
        add("currency of an unknown locale",
            R"(<number:currency-style style:name="N1" number:language="xx"><number:currency-symbol/><number:number number:decimal-places="0"/></number:currency-style>)",
            "currency", "1", kStored);
    }
    // shown builds a one-cell workbook for each row, and the row's expected text is compared with
    // that cell's displayed text.
    void elements() {
        QFETCH(QByteArray, style);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QCOMPARE(shown(style, type, value), expected);
    }

    // The style a cell shows through: its own, else its row's default, else its column's, else
    // the default cell style; inherited from parent styles; common styles in styles.xml.
    void howCellsComeByTheirStyle() {
        // Three, One, Base and Child go in styles.xml, and Two with the cell styles two, inherits,
        // loop1 and loop2 in content.xml, so lookups cross both parts. loop1 and loop2 name each
        // other as parent.
        OdsFixture ods;
        ods.commonStyles(
               numberStyle(
                   R"(<number:number number:decimal-places="3" number:min-integer-digits="1"/>)",
                   "Three") +
               numberStyle(
                   R"(<number:number number:decimal-places="1" number:min-integer-digits="1"/>)",
                   "One") +
               R"(<style:default-style style:family="table-cell" style:data-style-name="One"/>)"
               R"(<style:style style:name="Base" style:family="table-cell" style:data-style-name="Three"/>)"
               R"(<style:style style:name="Child" style:family="table-cell" style:parent-style-name="Base"/>)")
            .automaticStyles(
                numberStyle(
                    R"(<number:number number:decimal-places="2" number:min-integer-digits="1"/>)",
                    "Two") +
                R"(<style:style style:name="two" style:family="table-cell" style:data-style-name="Two"/>)"
                R"(<style:style style:name="inherits" style:family="table-cell" style:parent-style-name="Child"/>)"
                R"(<style:style style:name="loop1" style:family="table-cell" style:parent-style-name="loop2"/>)"
                R"(<style:style style:name="loop2" style:family="table-cell" style:parent-style-name="loop1"/>)")
            .table(
                "S",
                R"(<table:table-column table:number-columns-repeated="2"/>)"
                R"(<table:table-column table:default-cell-style-name="two" table:number-columns-repeated="3"/>)" +
                    odsRow(odsCell("float", "1", "inherits", kStored) +
                           odsCell("float", "1", {}, kStored) + odsCell("float", "1", {}, kStored) +
                           odsCell("float", "1", "no such style", kStored) +
                           odsCell("float", "1", "loop1", kStored)) +
                    R"(<table:table-row table:default-cell-style-name="Base">)" +
                    odsCell("float", "2", {}, kStored) + odsCell("float", "2", {}, kStored) +
                    odsCell("float", "2", {}, kStored) + "</table:table-row>");
        // Row one: inherits reaches Three through Child and Base (1.000). Column 2 has no default,
        // so One applies (1.0). Column 3 defaults to two (1.00). A style that is not defined also
        // falls to column two (1.00), and the loop keeps stored. Row two's Base wins over the
        // column, so every cell shows 2.000.
        QCOMPARE(texts(ods),
                 QStringList({"1.000", "1.0", "1.00", "1.00", kStored, "2.000", "2.000", "2.000"}));
    }

    // A cell that keeps its stored text still holds its value as a date, number or text.
    void fallbackKeepsTheValue() {
        // A date whose style is only week of year, a percentage with no style, and a date cell
        // with no text written inside it.
        OdsFixture ods;
        ods.automaticStyles(
               R"(<number:date-style style:name="W"><number:week-of-year/></number:date-style>)"
               R"(<style:style style:name="w" style:family="table-cell" style:data-style-name="W"/>)")
            .table(
                "S",
                odsRow(
                    odsCell("date", "2021-03-04", "w", "week 9") +
                    odsCell("percentage", "0.5", {}, "50 %") +
                    R"(<table:table-cell office:value-type="date" office:date-value="2021-03-04"/>)"));
        // Each line gives the value type as an int, the value as text, and the displayed text.
        const Workbook book("t.ods", read(ods.bytes()));
        QStringList out;
        for (const StoredCell& c : book.worksheet(1).storedCells()) {
            out << QString("%1 %2 %3").arg(int(c.value().type())).arg(c.value().toText(), c.text());
        }
        // 44259 is 44197 (2021-01-01 above) plus 31 days of January, 28 of February and 3 more:
        // 2021-03-04.
        const Value date = Value::date(44259, false);
        const Value number = Value::number(0.5);
        // The percentage without a number style keeps its written 50 %, yet its value is still the
        // number 0.5. The cell with no text shows 2021-03-04 through no style at all.
        QCOMPARE(out, QStringList(
                          {QString("%1 %2 week 9").arg(int(date.type())).arg(date.toText()),
                           QString("%1 0.5 50 %").arg(int(number.type())),
                           QString("%1 %2 2021-03-04").arg(int(date.type())).arg(date.toText())}));
    }

    // Hostile styles stay bounded: a style count past the cap is refused as too large; maps
    // without end, parents without end and texts without end make a style fall back, not grow.
    void hostileStyles() {
        // 65537 elements, one past 65536. All of them share the name n, and the test expects the
        // read to be refused all the same.
        QByteArray many;
        for (int i = 0; i <= 65536; ++i) many += "<number:number-style style:name=\"n\"/>";
        OdsFixture tooMany;
        tooMany.automaticStyles(many).table("S", odsRow(odsCell("float", "1")));
        // read must throw. Only HostError is caught, so any other exception also fails the test.
        try {
            read(tooMany.bytes());
            QFAIL("a workbook past the cap on number styles opened");
        } catch (const HostError& error) {
            QCOMPARE(error.kind(), HostError::Kind::TooLarge);
        }

        // A thousand maps, each sending value()>=0 back to N1 itself. The style must fall back
        // rather than follow them.
        QByteArray maps;
        for (int i = 0; i < 1000; ++i) {
            maps += R"(<style:map style:condition="value()&gt;=0" style:apply-style-name="N1"/>)";
        }
        QCOMPARE(
            shown(numberStyle("<number:number number:decimal-places=\"0\"/>" + maps), "float", "1"),
            QString(kStored));
        // 5000 characters of text give a code far past the 255 characters the fallback reasons
        // allow.
        QCOMPARE(shown(numberStyle("<number:text>" + QByteArray(5000, 'x') + "</number:text>"),
                       "float", "1"),
                 QString(kStored));
        // A decimal-places count past the range of a 32-bit int falls back to the stored text like
        // the others.
        QCOMPARE(shown(numberStyle(R"(<number:number number:decimal-places="99999999999"/>)"),
                       "float", "1"),
                 QString(kStored));

        // c0 to c99 each name the next as parent, ending at c100, which carries N. From c0 that is
        // 100 parent steps, and from c90 only 10. The expected texts put the depth limit between
        // the two: stored, then 1.0.
        QByteArray chain;
        for (int i = 0; i < 100; ++i) {
            chain +=
                QString(
                    R"(<style:style style:name="c%1" style:family="table-cell" style:parent-style-name="c%2"/>)")
                    .arg(i)
                    .arg(i + 1)
                    .toUtf8();
        }
        chain +=
            R"(<style:style style:name="c100" style:family="table-cell" style:data-style-name="N"/>)" +
            numberStyle(R"(<number:number number:decimal-places="1"/>)", "N");
        OdsFixture deep;
        deep.automaticStyles(chain).table("S", odsRow(odsCell("float", "1", "c0", kStored) +
                                                      odsCell("float", "1", "c90", kStored)));
        QCOMPARE(texts(deep), QStringList({kStored, "1.0"}));
    }

    // styles.xml cut short or with bytes overwritten: refused with what failed, or read soundly.
    void damagedStylesPart() {
        // date.ods from the corpus is unpacked; its styles.xml is changed and the archive is
        // packed and read again, 64 times in all.
        QFile file(QString(CELLGRAIN_CORPUS_DIR) + "/date.ods");
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::vector<cellgrain::test::ZipEntry> entries =
            cellgrain::test::unzipEntries(file.readAll());
        const auto styles = std::find_if(entries.begin(), entries.end(),
                                         [](const auto& e) { return e.name == "styles.xml"; });
        QVERIFY(styles != entries.end());
        const QByteArray original = styles->data;
        // A fixed seed and a linear congruential step make the same bytes overwritten on every
        // run.
        std::uint32_t seed = 7;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        // Copies 0 to 23 cut styles.xml to k/24 of its length, and copy 0 leaves it empty. Copies
        // 24 to 63 overwrite four bytes each, taking the top byte of the next step.
        for (int k = 0; k < 64; ++k) {
            // The original is put back first, so each copy carries only its own damage.
            styles->data = original;
            if (k < 24) {
                styles->data.truncate(original.size() * k / 24);
            } else {
                for (int n = 0; n < 4; ++n)
                    styles->data[next() % original.size()] = char(next() >> 24);
            }
            const QByteArray copy = cellgrain::test::zipEntries(entries);
            // An empty fault means the read was refused or read soundly. Otherwise the fault names
            // what went wrong and is printed with the copy number.
            const QString fault = cellgrain::test::refusedOrSound([&] { return read(copy); });
            QVERIFY2(fault.isEmpty(), qPrintable(QString("copy %1: %2").arg(k).arg(fault)));
        }
    }

    // Over the corpus: the share of ods cells that show through their number styles, and the
    // cells that keep their stored text, by reason.
    void corpusFigures() {
        // readOds adds each file's counts into figures: the cells rendered, and the cells with
        // stored text by reason. files counts only the files read without HostError.
        OdsTextFigures figures;
        int files = 0;
        QDirIterator it(QString(CELLGRAIN_TEST_DATA_DIR) + "/corpus", {"*.ods"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            try {
                const ZipArchive zip({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      std::size_t(bytes.size())});
                // Every file adds to the same OdsTextFigures, so the counts are the corpus totals.
                readOds(zip, {}, &figures);
                ++files;
            } catch (const HostError&) {
                // Encrypted and damaged files hold no cells to count.
            }
        }
        std::size_t stored = 0;
        // Cells kept as stored text, over every reason.
        for (const std::size_t n : figures.stored) stored += n;
        const std::size_t total = figures.rendered + stored;
        QVERIFY(total > 0);
        // For example, 990 rendered of 1000 cells is 99.00 %, just meeting the bar below.
        const double share = 100.0 * double(figures.rendered) / double(total);
        qDebug().noquote() << QString("%1 ods files, %2 cells: %3 % shown through their styles")
                                  .arg(files)
                                  .arg(total)
                                  .arg(share, 0, 'f', 2);
        // Index 0 is left out. Reasons with no cells print nothing.
        for (int i = 1; i < kOdsFallbackKinds; ++i) {
            if (figures.stored[std::size_t(i)] == 0) continue;
            qDebug().noquote() << QString("  stored text kept: %1 (%2)")
                                      .arg(figures.stored[std::size_t(i)])
                                      .arg(odsFallbackName(OdsFallback(i)));
        }
        // The test fails if the share shown through styles drops under 99 %, even though every
        // file read.
        QVERIFY2(share >= 99.0, "more than 1% of ods cells keep their stored text");
    }
};

// Runs the slots with no GUI application object; the moc include below supplies the meta-object
// for Q_OBJECT.
QTEST_GUILESS_MAIN(TestOdsNumberStyles)
#include "tst_ods_number_styles.moc"
