/*
 * Table-driven test of csvField, which takes a text and a delimiter and returns the field as it is
 * written to delimited output. The rows expect quoting only when the text holds the delimiter, a
 * double quote, a CR or an LF, with each inner quote doubled. Leading and trailing blanks, other
 * control characters, non-ASCII text and formula-like text all pass through untouched. The
 * tab-delimited rows show that the delimiter decides whether a tab or a comma forces quoting.
 */
#include <QtTest>

#include "commands/lists/csv_text.h"

using namespace cellgrain;

// The one quoting of delimited fields, which the comma-separated file with places, the lines
// copied with places and the companion's --csv records all write through.
class TestCsvText : public QObject {
    Q_OBJECT

private slots:
    // Rows pair cases that quote with near cases that don't: "a\tb" stays bare with a comma
    // delimiter but is quoted with a tab delimiter.
    void quotesWhatRfc4180Quotes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QString>("field");
        const QChar comma(u','), tab(u'\t');
        QTest::newRow("plain") << "total" << comma << "total";
        QTest::newRow("empty") << "" << comma << "";
        QTest::newRow("blanks at either end") << "  a b  " << comma << "  a b  ";
        QTest::newRow("comma") << "1,5" << comma << "\"1,5\"";
        QTest::newRow("lone comma") << "," << comma << "\",\"";
        // Worked example: say "hi" becomes "say ""hi""", with each inner quote doubled and the
        // whole field wrapped once.
        QTest::newRow("quotes doubled") << "say \"hi\"" << comma << "\"say \"\"hi\"\"\"";
        // A lone quote becomes four quote characters: the opening quote, the doubled inner one and
        // the closing quote.
        QTest::newRow("lone quote") << "\"" << comma << "\"\"\"\"";
        QTest::newRow("CR LF") << "a\r\nb" << comma << "\"a\r\nb\"";
        QTest::newRow("LF") << "a\nb" << comma << "\"a\nb\"";
        // A CR alone, or at the very end, forces quoting just as CR LF and LF do.
        QTest::newRow("lone CR") << "a\rb" << comma << "\"a\rb\"";
        QTest::newRow("CR at the end") << "a\r" << comma << "\"a\r\"";
        QTest::newRow("tab in a comma field") << "a\tb" << comma << "a\tb";
        // Control characters other than CR and LF, NUL included, stay unquoted and unchanged.
        QTest::newRow("other controls") << QString("a") + QChar(0x1B) + QChar(0) << comma
                                        << QString("a") + QChar(0x1B) + QChar(0);
        QTest::newRow("non-ASCII") << QString::fromUtf16(u"café \U0001F600 \u2028") << comma
                                   << QString::fromUtf16(u"café \U0001F600 \u2028");
        QTest::newRow("non-ASCII quoted")
            << QString::fromUtf16(u"é,\u00A0") << comma << QString::fromUtf16(u"\"é,\u00A0\"");
        // csvField leaves a leading "=" alone, so it does not defuse formulas by itself.
        QTest::newRow("a formula stands") << "=1+1" << comma << "=1+1";
        // Delimited by tabs, a tab is quoted and a comma is not.
        QTest::newRow("tab delimited: tab") << "a\tb" << tab << "\"a\tb\"";
        QTest::newRow("tab delimited: comma") << "1,5" << tab << "1,5";
        QTest::newRow("tab delimited: quote") << "\"q\"" << tab << "\"\"\"q\"\"\"";
        QTest::newRow("tab delimited: line break") << "a\nb" << tab << "\"a\nb\"";
    }
    void quotesWhatRfc4180Quotes() {
        QFETCH(QString, text);
        QFETCH(QChar, delimiter);
        QFETCH(QString, field);
        // The comparison is exact, so any extra or missing quote fails the row.
        QCOMPARE(csvField(text, delimiter), field);
    }
};

QTEST_GUILESS_MAIN(TestCsvText)
#include "tst_csv_text.moc"
