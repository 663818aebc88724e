// Hostile number formats, read through each format's style sheet and shown through the object
// model: codes far longer than the host accepts, codes of millions of section separators, and
// style sheets of very many formats. Sizes are kept small enough to run quickly while still
// showing the behaviour; bench_hostile times the large ones.
#include <QTest>

#include "host/model/host.h"
#include "host/numfmt/number_format.h"
#include "host/open/workbook_file.h"
#include "hostile_formats.h"

using namespace cellgrain;
using test::FormatBook;

namespace {

enum class Kind { Xlsx, Xls, Xlsb };

QByteArray written(Kind kind, const FormatBook& book) {
    switch (kind) {
        case Kind::Xlsx:
            return test::xlsxOf(book);
        case Kind::Xls:
            return test::xlsOf(book);
        case Kind::Xlsb:
            return test::xlsbOf(book);
    }
    return {};
}

// The text each stored cell of the first sheet shows.
QStringList shownTexts(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    host::Workbook book(QStringLiteral("hostile"),
                        host::readWorkbook({data, static_cast<std::size_t>(bytes.size())}));
    QStringList out;
    for (const host::StoredCell& cell : book.worksheet(1).storedCells()) out << cell.text();
    return out;
}

void addKinds() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("xlsx") << Kind::Xlsx;
    QTest::newRow("xls") << Kind::Xls;
    QTest::newRow("xlsb") << Kind::Xlsb;
}

}  // namespace

class TestHostileFormats : public QObject {
    Q_OBJECT
private slots:
    // A code longer than 255 characters shows as General, whatever it holds and in every format;
    // one of exactly 255 is still compiled.
    void overlongCodesShowAsGeneral_data() { addKinds(); }
    void overlongCodesShowAsGeneral() {
        QFETCH(Kind, kind);
        const QString longest = QString(251, u'#') + QStringLiteral("0.00");
        FormatBook book;
        book.codes = {QString(65535, u'0'), QStringLiteral("ss.0").repeated(2000),
                      QStringLiteral("0") + QString(5000, u';'), longest,
                      QStringLiteral("\"x\"") + QString(300, u'@')};
        book.cellFormats = {-1, 0, 1, 2, 3, 4};
        book.cells = {{1, 1234.5}, {2, 0.25}, {3, -7}, {4, 3.14159}, {5, 2}, {5, 0.5}};
        QCOMPARE(shownTexts(written(kind, book)),
                 QStringList({"1234.5", "0.25", "-7", "3.14", "2", "0.5"}));
    }

    // Many cell formats over many custom codes: each cell shows its own code, and formats that
    // share a code share its compiled form.
    void manyFormatsEachShowTheirCode_data() { addKinds(); }
    void manyFormatsEachShowTheirCode() {
        QFETCH(Kind, kind);
        constexpr int kCodes = 2000;
        FormatBook book;
        for (int i = 0; i < kCodes; ++i) book.codes.push_back(QString("\"%1:\"0").arg(i));
        for (int i = 0; i < 3 * kCodes; ++i) book.cellFormats.push_back((i * 7) % kCodes);
        QStringList expected;
        for (std::uint32_t f = 0; f < book.cellFormats.size(); f += 97) {
            book.cells.push_back({f, 5});
            expected << QString("%1:5").arg(book.cellFormats[f]);
        }
        QCOMPARE(shownTexts(written(kind, book)), expected);
    }

    // The same number-format id defined twice in styles.xml: the last definition wins.
    void redefinedIdTakesTheLastCode() {
        const QByteArray styles =
            "<numFmts><numFmt numFmtId='164' formatCode='0.0'/>"
            "<numFmt numFmtId='164' formatCode='0.000'/>"
            "<numFmt numFmtId='2' formatCode='&quot;two&quot;'/></numFmts>"
            "<cellXfs><xf numFmtId='164'/><xf numFmtId='2'/></cellXfs>";
        const QByteArray rows =
            "<row r='1'><c r='A1' s='0'><v>2</v></c><c r='B1' s='1'><v>2</v></c></row>";
        QCOMPARE(shownTexts(test::xlsxPackage(styles, rows)), QStringList({"2.000", "two"}));
    }
};

QTEST_GUILESS_MAIN(TestHostileFormats)
#include "tst_hostile_formats.moc"
