#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <bit>
#include <charconv>
#include <random>
#include <string>

#include "host/core/decimal_text.h"
#include "host/core/string_pool.h"
#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "host/xlsx/xlsx_parts.h"
#include "support/fixtures.h"

using namespace cellgrain::host;
using cellgrain::testing::XlsxFixture;

namespace {

Workbook openBook(const QString& path) { return Workbook(path, readWorkbookFile(path)); }

QString corpus(const char* name) { return QString(CELLGRAIN_CORPUS_DIR) + '/' + name; }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads `bytes`, answering the error message, or "" when the workbook opened.
QString tryRead(const QByteArray& bytes) {
    try {
        readWorkbook({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size())});
        return {};
    } catch (const HostError& e) {
        return e.message();
    }
}

}  // namespace

class TestXlsxReader : public QObject {
    Q_OBJECT

private slots:
    void valuesFromAnIndependentWriter() {
        QTemporaryDir dir;
        const QString path = dir.filePath("values.xlsx");
        XlsxFixture book(path);
        book.sheet("Data")
            .text(0, 0, "Total")
            .number(0, 1, 12, "0.00")
            .number(0, 2, 45366, "yyyy-mm-dd")
            .boolean(1, 0, true)
            .formulaText(1, 1, "=\"\"", "")
            .formulaNumber(1, 2, "=1+1", 2)
            .text(2, 0, " ")
            .number(2, 3, 1234567.891);
        book.sheet("Empty");
        QVERIFY(book.close());

        const Workbook wb = openBook(path);
        QCOMPARE(wb.worksheetCount(), 2);
        const Worksheet ws = wb.worksheet(1);
        QCOMPARE(ws.name(), QString("Data"));
        QCOMPARE(ws.cell(0, 0).value().textValue(), QString("Total"));
        QCOMPARE(ws.cell(0, 1).value().type(), Value::Type::Number);
        QCOMPARE(ws.cell(0, 1).value().toText(), QString("12"));
        QCOMPARE(ws.cell(0, 1).text(), QString("12.00"));
        QCOMPARE(ws.cell(0, 2).value().type(), Value::Type::Date);
        QCOMPARE(ws.cell(0, 2).value().toText(), QString("3/15/2024"));
        QCOMPARE(ws.cell(0, 2).text(), QString("2024-03-15"));
        QCOMPARE(ws.cell(1, 0).value().toText(), QString("True"));
        QCOMPARE(ws.cell(1, 0).text(), QString("TRUE"));
        QVERIFY(ws.cell(1, 1).value().isEmptyText());  // a formula giving the empty text
        QCOMPARE(ws.cell(1, 2).value().toText(), QString("2"));
        QCOMPARE(ws.cell(2, 0).value().textValue(), QString(" "));
        QCOMPARE(ws.cell(2, 3).value().toText(), QString("1234567.891"));
        QCOMPARE(ws.storedCells().size(), std::size_t(7));
        QVERIFY(wb.worksheet(2).storedCells().empty());
    }

    void stringEscapesAndPhoneticRuns() {
        const Workbook x000d = openBook(corpus("has_x000D_.xlsx"));
        QCOMPARE(x000d.worksheet(1).cell(0, 0).value().textValue(), QString("ABC\r\nDEF"));
        QCOMPARE(decodeXstring("a_x005F_x0041_b"), QString("a_x0041_b"));
        QCOMPARE(decodeXstring("_x00e9_t_x00E9_"), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
        QCOMPARE(decodeXstring("_x12_ and _xZZZZ_"), QString("_x12_ and _xZZZZ_"));
        // Phonetic guides (rPh) are not part of the text.
        const Workbook rph = openBook(corpus("rph.xlsx"));
        const QString text = rph.worksheet(1).cell(0, 0).value().textValue();
        QVERIFY2(!text.isEmpty(), "rph.xlsx A1 should hold a text");
    }

    void datesIn1904AndStrictFiles() {
        const Workbook d1904 = openBook(corpus("date_1904.xlsx"));
        QVERIFY(d1904.date1904());
        const Workbook d1900 = openBook(corpus("date.xlsx"));
        // The same calendar dates, whichever system stores them.
        QCOMPARE(d1904.worksheet(1).cell(0, 0).value().toText(),
                 d1900.worksheet(1).cell(0, 0).value().toText());
        const Workbook strict = openBook(corpus("strict_iso_paths.xlsx"));
        QVERIFY(strict.worksheetCount() >= 1);
    }

    void cellReferences() {
        std::uint32_t row = 0, col = 0;
        // Whether `ref` names the cell at `r`, `c` (counted from 0).
        const auto names = [&](const char* ref, std::uint32_t r, std::uint32_t c) {
            return parseCellReference(ref, row, col) && row == r && col == c;
        };
        QVERIFY(names("A1", 0, 0));
        QVERIFY(names("XFD1048576", 1048575, 16383));
        // Letters of either case, and leading zeros.
        QVERIFY(names("xfd0001048576", 1048575, 16383));
        QVERIFY(names("aB12", 11, 27));
        // Past the sheet, out of order, and the bytes beside the letters' ranges or differing
        // from a letter only in the case bit.
        for (const char* bad : {"XFE1", "A1048577", "A0", "1A", "AAAAAAAAAAAAAAAA1", "ZZZ1",
                                "AAAA1", "@1", "[1", "`1", "{1", "A!1",
                                "A\x01"
                                "1",
                                "\xC1"
                                "1"}) {
            QVERIFY2(!parseCellReference(bad, row, col), bad);
        }
    }

    void refusalsSayWhatTheFileIs() {
        QVERIFY(tryRead("").contains("not a workbook"));
        QVERIFY(tryRead("hello, world").contains("not a workbook"));
        const QString encrypted = tryRead(readAll(corpus("pass_protected.xlsx")));
        QVERIFY2(!encrypted.isEmpty(), "an encrypted workbook must not open");
        try {
            readWorkbookFile("/nonexistent/folder/book.xlsx");
            QFAIL("a missing file opened");
        } catch (const HostError& e) {
            QVERIFY(e.message().contains("/nonexistent/folder/book.xlsx"));
        }
    }

    // Cutting a good workbook anywhere gives a clean refusal or a workbook, never a crash.
    void truncatedCopies() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.xlsx");
        XlsxFixture book(path);
        book.sheet("S").text(0, 0, "alpha").number(1, 1, 3.5, "0.0%");
        QVERIFY(book.close());
        const QByteArray whole = readAll(path);
        for (qsizetype cut = 0; cut < whole.size(); cut += 97) {
            tryRead(whole.left(cut));
            QByteArray flipped = whole;
            flipped[cut] = static_cast<char>(flipped[cut] ^ 0x5A);
            tryRead(flipped);
        }
        QCOMPARE(tryRead(whole), QString());
    }

    // Every Office Open XML workbook of the corpus opens or fails with a clear message, and a walk
    // over its stored cells reads what a lookup of each position reads.
    void corpusOpensOrFailsCleanly() {
        QDirIterator it(CELLGRAIN_CORPUS_DIR, {"*.xlsx", "*.xlsm", "*.xltx", "*.xltm"},
                        QDir::Files);
        int opened = 0, failed = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            try {
                const Workbook wb = openBook(path);
                for (int k = 1; k <= wb.worksheetCount(); ++k) {
                    const Worksheet ws = wb.worksheet(k);
                    for (const StoredCell& stored : ws.storedCells()) {
                        const Cell cell = ws.cell(stored.row(), stored.column());
                        QCOMPARE(cell.value().toText(), stored.value().toText());
                        QCOMPARE(cell.text(), stored.text());
                    }
                }
                ++opened;
            } catch (const HostError& e) {
                QVERIFY2(!e.message().isEmpty(), qPrintable(path));
                qInfo("%s", qPrintable(e.message()));
                ++failed;
            }
        }
        QVERIFY(opened > 50);
        qInfo("corpus: %d opened, %d refused", opened, failed);
    }

    // The shortcut for plain decimals must give from_chars's double wherever it answers, and
    // leave every other shape to from_chars.
    // The pool's texts stay where they were put while it grows and after it is cut back, short
    // ones sharing blocks and long ones in blocks of their own; UTF-8 is decoded as fromUtf8
    // decodes it, whether it is plain ASCII or not.
    void stringPoolKeepsItsTexts() {
        StringPool pool;
        std::vector<QString> expected;
        std::vector<QStringView> views;
        std::mt19937 random(7);
        for (int i = 0; i < 20000; ++i) {
            const int length = i % 997 == 0 ? 5000 + i % 3 : int(random() % 40);
            QString text(length, QChar(u'a' + i % 26));
            if (i % 5 == 0) text += QStringLiteral("é€😀");
            const QByteArray utf8 = text.toUtf8();
            if (i % 2 == 0) {
                pool.addUtf8({utf8.constData(), std::size_t(utf8.size())});
            } else {
                pool.add(text);
            }
            expected.push_back(text);
            views.push_back(pool[pool.size() - 1]);
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(views[i], QStringView(expected[i]));
            QCOMPARE(pool[i], QStringView(expected[i]));
        }
        const QByteArray broken("ab\xff\xc3(", 5);
        pool.addUtf8({broken.constData(), std::size_t(broken.size())});
        QCOMPARE(pool.at(pool.size() - 1), QString::fromUtf8(broken));
        const QByteArray nul("a\0b", 3);
        pool.addUtf8({nul.constData(), 3});
        QCOMPARE(pool.at(pool.size() - 1), QString::fromUtf8(nul));

        // Cut back, then grown again: what was kept is untouched, and what is added after it
        // neither overwrites it nor reads what was dropped.
        const std::size_t bytesBefore = pool.bytes();
        pool.truncate(9000);
        QVERIFY(pool.bytes() < bytesBefore);
        for (int i = 0; i < 3000; ++i) pool.add(QStringLiteral("again %1").arg(i));
        pool.add(QString(6000, u'z'));
        for (std::size_t i = 0; i < 9000; ++i) QCOMPARE(pool[i], QStringView(expected[i]));
        QCOMPARE(pool.at(9000), QStringLiteral("again 0"));
        QCOMPARE(pool.at(11999), QStringLiteral("again 2999"));
        QCOMPARE(pool.length(12000), std::size_t(6000));
        // Cut inside the block still being filled: it goes on filling after what it keeps.
        pool.truncate(11000);
        for (int i = 0; i < 500; ++i) pool.add(QStringLiteral("third %1").arg(i));
        QCOMPARE(pool.at(10999), QStringLiteral("again 1999"));
        QCOMPARE(pool.at(11000), QStringLiteral("third 0"));
        QCOMPARE(pool.at(11499), QStringLiteral("third 499"));

        StringPool copy = pool;
        QVERIFY(copy == pool);
        pool.truncate(0);
        QVERIFY(pool.empty());
        pool.add(u"");
        QCOMPARE(pool[0].size(), 0);
        QCOMPARE(copy.at(11499), QStringLiteral("third 499"));
    }

    void shortDecimalsReadAsFromChars() {
        std::mt19937_64 random(20261208);
        int taken = 0;
        for (int i = 0; i < 300000; ++i) {
            std::string text = random() % 4 == 0 ? "-" : "";
            const int length = 1 + static_cast<int>(random() % 21);
            const int point = static_cast<int>(random() % (length + 2)) - 1;
            for (int k = 0; k < length; ++k) {
                if (k == point) text += '.';
                // Runs of nines and zeros, as in 0.8179999999999999, next to any digit.
                const auto pick = random() % 4;
                text += pick == 0 ? '9' : pick == 1 ? '0' : static_cast<char>('0' + random() % 10);
            }
            double fast = 0, reference = 0;
            if (!parseShortDecimal(text, fast)) continue;
            ++taken;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), reference);
            QVERIFY2(r.ec == std::errc() && r.ptr == text.data() + text.size(), text.c_str());
            QVERIFY2(std::bit_cast<std::uint64_t>(fast) == std::bit_cast<std::uint64_t>(reference),
                     text.c_str());
        }
        QVERIFY(taken > 100000);
        double n = 0;
        for (const char* text : {"", "-", ".", "1e5", "1.2.3", "+1", " 1", "12345678901234567890",
                                 "9007199254740993", "1.00000000000000000000001"}) {
            QVERIFY2(!parseShortDecimal(text, n), text);
        }
        QVERIFY(parseShortDecimal("9007199254740992", n) && n == 9007199254740992.0);
        QVERIFY(parseShortDecimal("-0.8179999999999999", n) && n == -0.8179999999999999);
    }
};

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsx_reader.moc"
