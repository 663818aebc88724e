#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

#include "host/model/host.h"
#include "support/fixtures.h"

using namespace cellgrain::host;
using cellgrain::testing::XlsxFixture;

namespace {

// C's "%.15G" with an upper-case exponent: what the general conversion of a number must give.
QString fifteenDigitText(double n) {
    if (n == 0) return QString("0");
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 15);
    return QString::fromLatin1(buffer, r.ptr - buffer).replace('e', 'E');
}

}  // namespace

class TestObjectModel : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<Application> app_;

    Workbook& book() { return app_->workbook(app_->workbookCount()); }

private slots:
    void initTestCase() {
        path_ = dir_.filePath("model.xlsx");
        XlsxFixture book(path_);
        book.sheet("Prices")
            .text(0, 0, "apple total")
            .text(0, 2, "Total")
            .number(1, 1, 1250, "#,##0")
            .text(2, 0, "a*b")
            .text(3, 3, "TOTAL due");
        book.sheet("Notes").text(4, 4, "nothing here");
        QVERIFY(book.close());
        app_ = HostFactory().createApplication();
        app_->open(path_);
    }

    void sheetsByIndexAndName() {
        QCOMPARE(book().worksheetCount(), 2);
        QCOMPARE(book().worksheet(2).name(), QString("Notes"));
        QCOMPARE(book().sheet("prices").name(), QString("Prices"));  // letter case ignored
        QVERIFY_THROWS_EXCEPTION(HostError, book().sheet("Missing"));
        QVERIFY_THROWS_EXCEPTION(HostError, book().worksheet(3));
        QVERIFY_THROWS_EXCEPTION(HostError, book().worksheet(0));
    }

    void rangesAndAddresses() {
        const Worksheet ws = book().worksheet(1);
        QCOMPARE(ws.range("C1").value().textValue(), QString("Total"));
        QCOMPARE(ws.range("$C$1").value().textValue(), QString("Total"));
        QCOMPARE(ws.range("c1").value().textValue(), QString("Total"));
        QCOMPARE(ws.range("B2").address(), QString("$B$2"));
        // Reversed corners span the same rectangle.
        const Range block = ws.range("D4", "A1");
        QCOMPARE(block.address(), QString("$A$1:$D$4"));
        QCOMPARE(ws.range("A1:D4").address(), QString("$A$1:$D$4"));
        QVERIFY_THROWS_EXCEPTION(HostError, block.value());  // several cells, no single value
        for (const char* bad : {"", "A", "1", "A0", "ZZZZ1", "A1:", "C 2", "A1048577", "$$A1"}) {
            QVERIFY_THROWS_EXCEPTION(HostError, ws.range(bad));
        }
        int stored = 0;
        block.forEachStoredCell([&](const Cell&) { ++stored; });
        QCOMPARE(stored, 5);
        int all = 0;
        block.forEachCell([&](const Cell&) { ++all; });
        QCOMPARE(all, 16);
        QCOMPARE(ws.usedRange().address(), QString("$A$1:$D$4"));
        QCOMPARE(columnName(0), QString("A"));
        QCOMPARE(columnName(25), QString("Z"));
        QCOMPARE(columnName(26), QString("AA"));
        QCOMPARE(columnName(16383), QString("XFD"));
    }

    void storedCellsWalkRowByRow() {
        const Worksheet ws = book().worksheet(1);
        QStringList walk;
        for (const StoredCell& c : ws.storedCells()) {
            walk << c.address() + ' ' + c.value().toText() + " | " + c.text();
            QCOMPARE(c.address(), ws.cell(c.row(), c.column()).address());
        }
        QCOMPARE(walk, QStringList({"$A$1 apple total | apple total", "$C$1 Total | Total",
                                    "$B$2 1250 | 1,250", "$A$3 a*b | a*b",
                                    "$D$4 TOTAL due | TOTAL due"}));
        // The view works with the standard algorithms, and each sheet walks its own cells.
        static_assert(std::forward_iterator<StoredCells::Iterator>);
        const StoredCells cells = ws.storedCells();
        QCOMPARE(std::ranges::count_if(cells, [](const StoredCell& c) { return c.row() == 0; }), 2);
        QCOMPARE(cells.size(), std::size_t(5));
        const StoredCells notes = book().worksheet(2).storedCells();
        QCOMPARE(notes.size(), std::size_t(1));
        QCOMPARE((*notes.begin()).text(), QString("nothing here"));
    }

    void findSearchesDisplayedTextsByRowsAndWraps() {
        const Worksheet ws = book().worksheet(1);
        // A1 matches too, but the search starts after A1, so A1 comes last.
        auto first = ws.find("total");
        QVERIFY(first);
        QCOMPARE(first->address(), QString("$C$1"));
        auto second = ws.findNext("total", *first);
        QCOMPARE(second->address(), QString("$D$4"));
        auto third = ws.findNext("total", *second);
        QCOMPARE(third->address(), QString("$A$1"));
        QCOMPARE(ws.findNext("total", *third)->address(), QString("$C$1"));
        // The displayed text, not the value: 1250 shows as 1,250.
        QCOMPARE(ws.find("1,250")->address(), QString("$B$2"));
        // Wildcards, and "~" taking the next character literally.
        QCOMPARE(ws.find("app*tot")->address(), QString("$A$1"));
        QCOMPARE(ws.find("t?tal d")->address(), QString("$D$4"));
        QCOMPARE(ws.find("a~*b")->address(), QString("$A$3"));
        QVERIFY(!book().worksheet(2).find("total"));
    }

    void quitReleasesWorkbooks() {
        auto app = HostFactory().createApplication();
        app->open(path_);
        app->open(path_);
        QCOMPARE(app->workbookCount(), 2);
        app->quit();
        QCOMPARE(app->workbookCount(), 0);
        QVERIFY_THROWS_EXCEPTION(HostError, app->workbook(1));
    }

    void generalConversionOfNumbers() {
        QCOMPARE(numberToText(12), QString("12"));
        QCOMPARE(numberToText(0.1 + 0.2), QString("0.3"));
        QCOMPARE(numberToText(1234567.891), QString("1234567.891"));
        QCOMPARE(numberToText(1e20), QString("1E+20"));
        QCOMPARE(numberToText(-1.5e-7), QString("-1.5E-07"));
        QCOMPARE(numberToText(0.0001), QString("0.0001"));
        QCOMPARE(numberToText(-0.0), QString("0"));
        QCOMPARE(numberToText(123456789012345.0), QString("123456789012345"));
        QCOMPARE(dateToText(45366.5, false), QString("3/15/2024 12:00:00 PM"));
        QCOMPARE(dateToText(0.75, false), QString("6:00:00 PM"));
        QCOMPARE(dateToText(0, true), QString("1/1/1904"));
        QCOMPARE(dateToText(-5, false), QString("-5"));
    }

    // The general conversion takes a shortcut through the shortest round-trip digits; it must
    // give what a correctly rounded 15-digit conversion gives, above all where the digits past
    // the fifteenth lie near the rounding midpoint or carry into a new power of ten.
    void generalConversionMatchesFifteenDigitRounding() {
        const auto expected = fifteenDigitText;
        std::mt19937_64 random(20261208);
        std::vector<double> values = {0.1,
                                      1e15,
                                      1e-5,
                                      9.999999999999995e14,
                                      1e-4,
                                      99999.99999999995,
                                      999999999999999.4,
                                      100000000000000.5,
                                      0.00001,
                                      9.99999999999999e-6,
                                      0.30000000000000004,
                                      2.2250738585072014e-308,
                                      5e-324,
                                      1.7976931348623157e308};
        for (int i = 0; i < 200000; ++i) {
            const std::uint64_t bits = random();
            values.push_back(std::bit_cast<double>(bits));
            // Decimals of 15 to 17 digits, many of them close to a 15-digit midpoint.
            const auto digits = std::to_string(bits % 100000000000000000ULL);
            const int scale = static_cast<int>(random() % 40) - 20;
            std::string text = digits.substr(0, 1 + random() % digits.size());
            if (random() % 2 != 0 && text.size() >= 16) text[15] = '5';
            text += "e" + std::to_string(scale);
            double n = 0;
            std::from_chars(text.data(), text.data() + text.size(), n);
            values.push_back(n);
            values.push_back(std::nextafter(n, 0.0));
            values.push_back(-std::nextafter(n, 1e308));
            values.push_back(
                static_cast<double>(static_cast<std::int64_t>(bits >> 11) >> (random() % 53)));
            values.push_back(std::ldexp(static_cast<double>(bits >> 11),
                                        static_cast<int>(random() % 120) - 122));
        }
        for (const double n : values) {
            if (!std::isfinite(n)) continue;
            const QString got = numberToText(n);
            if (got != expected(n))
                QFAIL(qPrintable(
                    QString("%1 gave %2, not %3").arg(n, 0, 'g', 17).arg(got, expected(n))));
        }
    }

    // Whole numbers and decimals of a few places, most of the numbers in workbooks, are written
    // without the library's help; at every magnitude, and where the rounding carries into the
    // next power of ten, they must read as the 15-digit conversion writes them, also when written
    // into a text that another holds.
    void commonNumbersMatchFifteenDigitRounding() {
        std::vector<double> values = {1,
                                      9,
                                      10,
                                      99,
                                      100000,
                                      1e14,
                                      1e15 - 1,
                                      1e15,
                                      1e15 + 2,
                                      999999999999999.4,
                                      999999999999999.5,
                                      99999.999999999999,
                                      0.1,
                                      0.0001,
                                      0.00009,
                                      0.0000999999999999999,
                                      1e-5,
                                      1.5e-5,
                                      123.0001};
        std::mt19937_64 random(20261209);
        for (int i = 0; i < 300000; ++i) {
            const std::uint64_t whole = random() >> (random() % 64);
            values.push_back(static_cast<double>(whole));
            const int places = 1 + static_cast<int>(random() % 9);
            values.push_back(static_cast<double>(whole % 100000000000ULL) / std::pow(10.0, places));
        }
        QString into;
        bool hold = false;
        for (const double magnitude : values) {
            for (const double n : {magnitude, -magnitude}) {
                const QString want = fifteenDigitText(n);
                if (numberToText(n) != want)
                    QFAIL(qPrintable(QString("%1 gave %2, not %3")
                                         .arg(n, 0, 'g', 17)
                                         .arg(numberToText(n), want)));
                hold = !hold;
                const QString held = hold ? into : QString();
                const QString heldText(held.constData(), held.size());
                numberToText(n, into);
                QCOMPARE(into, want);
                QCOMPARE(held, heldText);
            }
        }
    }

    // Dates and times in the user's forms (US English here) as the calendar and clock give them,
    // for every year the host shows, and the days that only the 1900 date system has.
    void datesMatchTheCalendar() {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QDate day0(1899, 12, 30);
        std::mt19937_64 random(20261210);
        QString into;
        for (int i = 0; i < 100000; ++i) {
            const int day = 61 + static_cast<int>(random() % (2958465 - 61 + 1));
            const int second = i % 3 == 0 ? 0 : static_cast<int>(random() % 86400);
            const double serial = day + second / 86400.0;
            const QDateTime at(day0.addDays(day), QTime(0, 0).addSecs(second));
            const QString want =
                us.toString(at, second == 0 ? QString("M/d/yyyy") : QString("M/d/yyyy h:mm:ss AP"));
            QCOMPARE(dateToText(serial, false), want);
            dateToText(serial, false, into);
            QCOMPARE(into, want);
            // The same day counted from 1904.
            if (day >= 1462) QCOMPARE(dateToText(serial - 1462, true), want);
        }
        QCOMPARE(dateToText(60, false), QString("2/29/1900"));
        QCOMPARE(dateToText(1, false), QString("1/1/1900"));
        QCOMPARE(dateToText(0.5, false), QString("12:00:00 PM"));
        QCOMPARE(dateToText(2958465.99999, false), QString("12/31/9999 11:59:59 PM"));
        QCOMPARE(dateToText(2958466, false), QString("2958466"));
    }

    // The walks' shortcuts to a stored cell's text and emptiness say what its value says.
    void storedCellShortcutsAgreeWithTheValue() {
        const QString path = dir_.filePath("kinds.xlsx");
        QVERIFY(XlsxFixture(path)
                    .sheet("S")
                    .text(0, 1, "words")
                    .number(0, 2, 0.25)
                    .number(0, 3, 45366.5, "d-mmm-yy h:mm")
                    .number(0, 4, 45366, "yyyy-mm-dd")
                    .number(0, 5, 1250, "#,##0")
                    .boolean(0, 6, true)
                    .formulaNumber(0, 7, "1/0", 5)
                    .close());
        auto app = HostFactory().createApplication();
        app->open(path);
        QString text;
        int cells = 0;
        for (const StoredCell& cell : app->workbook(1).worksheet(1).storedCells()) {
            const Value value = cell.value();
            cell.valueText(text);
            QCOMPARE(text, value.toText());
            QCOMPARE(cell.isEmptyText(), value.isEmptyText());
            ++cells;
        }
        QCOMPARE(cells, 7);
    }
};

QTEST_GUILESS_MAIN(TestObjectModel)
#include "tst_object_model.moc"
