#include <QtTest>
#include <algorithm>
#include <vector>

#include "commands/extract/between_text.h"
#include "commands/extract/extract_between.h"
#include "commands/extract/walks.h"
#include "host/model/host.h"

using namespace cellgrain;

namespace {

// A workbook of two sheets whose cells hold words of both cases, letters beyond ASCII, numbers
// and a few long texts, with the start texts of the searches below in rare and common places.
host::Workbook sampleWorkbook() {
    host::WorkbookData data;
    data.strings = {
        QString(), "Alpha",       "bEta",     "ÄRGER über",
        "x",       "Quarter-End", "İstanbul", QString(300, u'm') + "Qz" + QString(200, u'n'),
        "e",       "AE",          "[start]",  "end]"};
    data.formatCodes = {QString("General")};
    std::uint64_t state = 11;
    const auto next = [&state](std::uint64_t below) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % below;
    };
    for (const char* name : {"First", "Second"}) {
        data.sheets.emplace_back();
        host::SheetData& sheet = data.sheets.back();
        sheet.name = name;
        for (std::uint32_t r = 0; r < 400; ++r) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                host::CellRecord rec;
                rec.row = r;
                rec.col = c;
                const std::uint64_t pick = next(60);
                if (pick < 8) {
                    rec.setNumber(static_cast<double>(next(100000)) / 7.0);
                } else {
                    rec.type = host::CellRecord::String;
                    // The long text, "[start]" and "end]" only now and then; no empty texts.
                    rec.string = static_cast<std::uint32_t>(pick < 50    ? 1 + pick % 6
                                                            : pick == 50 ? 7
                                                            : pick == 51 ? 10
                                                                         : 8 + pick % 4);
                }
                sheet.cells.push_back(rec);
            }
        }
    }
    return host::Workbook("between.xlsx", std::move(data));
}

// The text of the first `count` cells as the between search reads it, built whole, and where each
// cell begins.
QString wholeText(const CollectedCells& cells, std::size_t count, bool blankAfterLast,
                  std::vector<qsizetype>& starts) {
    QString text, spare;
    for (std::size_t i = 0; i < count; ++i) {
        starts.push_back(text.size());
        const host::StoredCell cell = cells.place(i).cell;
        cell.valueText(spare);
        text += spare;
        if (i + 1 < count || blankAfterLast) text += u' ';
    }
    return text;
}

}  // namespace

class TestBetweenText : public QObject {
    Q_OBJECT

private slots:
    // The search over the text made from the cells as it reads gives the turns, pieces and
    // origins the search over the whole text gives, with the text held in small windows that let
    // go of what lies behind and are made again for a piece that begins there: rare and common
    // texts, texts that overlap, an end text that is never met, one piece across nearly the whole
    // workbook, letters beyond ASCII in either case, the last cell's blank there or not.
    void searchOverCellsAsTheyAreMadeMatchesSearchOverWholeText_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("blankAfterLast");
        QTest::addColumn<int>("count");
        QTest::newRow("common a to e") << "a"
                                       << "e" << true << 3200;
        QTest::newRow("same text") << "e"
                                   << "E" << true << 3200;
        QTest::newRow("end inside start") << "ae"
                                          << "e" << true << 3200;
        QTest::newRow("end never met") << "a"
                                       << "nowhere" << true << 3200;
        QTest::newRow("across the workbook") << "[START]"
                                             << "Qz" << true << 3200;
        QTest::newRow("beyond ascii") << "är"
                                      << "İ" << false << 3200;
        QTest::newRow("long runs") << "mmmm"
                                   << "nnn" << true << 3200;
        QTest::newRow("brackets") << "["
                                  << "]" << false << 3200;
        QTest::newRow("few cells") << "l"
                                   << "a" << false << 3;
        QTest::newRow("no cells") << "a"
                                  << "e" << true << 0;
    }
    void searchOverCellsAsTheyAreMadeMatchesSearchOverWholeText() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, blankAfterLast);
        QFETCH(int, count);
        const host::Workbook workbook = sampleWorkbook();
        const CollectedCells cells = usedRangeWalk(workbook);
        const auto n = static_cast<std::size_t>(count);
        std::vector<qsizetype> starts;
        const QString whole = wholeText(cells, n, blankAfterLast, starts);

        BetweenSearch expected(whole, start, end);
        CollectedCellsText text(cells, n, blankAfterLast, {16, 200});
        BetweenSearch search(text, start, end);
        int turns = 0;
        qsizetype mostHeld = 0, longestPiece = 0;
        while (expected.more()) {
            QVERIFY(search.more());
            const BetweenTurn want = expected.turn();
            const BetweenTurn got = search.turn();
            QCOMPARE(got.start, want.start);
            QCOMPARE(got.pieceFrom, want.pieceFrom);
            QCOMPARE(got.pieceLength, want.pieceLength);
            if (want.pieceLength >= 0) {
                QCOMPARE(text.mid(got.pieceFrom, got.pieceLength),
                         whole.mid(want.pieceFrom, want.pieceLength));
                longestPiece = std::max(longestPiece, want.pieceLength);
            }
            const auto cell = std::upper_bound(starts.begin(), starts.end(), want.pieceFrom);
            QCOMPARE(text.cellAt(got.pieceFrom),
                     static_cast<std::size_t>(cell - starts.begin()) - 1);
            mostHeld = std::max(mostHeld, text.held());
            ++turns;
        }
        QVERIFY(!search.more());
        if (n < 100) return;
        QCOMPARE(turns > 0, whole.contains(start, Qt::CaseInsensitive) &&
                                whole.contains(end, Qt::CaseInsensitive));
        // What is held stays within the longest piece taken, the marks' stride of cells it is
        // made again from, what may lie behind the search twice over, and one extension with a
        // cell: never the whole text, unless a piece is most of it.
        qsizetype markSpan = 0, longestCell = 0;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const qsizetype endAt = i + 1 < starts.size() ? starts[i + 1] : whole.size();
            longestCell = std::max(longestCell, endAt - starts[i]);
            const std::size_t after = std::min(i + 256, starts.size() - 1);
            markSpan = std::max(markSpan, starts[after] - starts[i]);
        }
        QVERIFY2(mostHeld <= longestPiece + markSpan + 2 * 200 + 16 + longestCell,
                 qPrintable(QString::number(mostHeld)));
        QVERIFY(mostHeld < whole.size() / 2 || longestPiece > whole.size() / 3);
    }

    // The search's lowering keeps every character where it stands, each as QChar lowers it:
    // every ASCII character around the letters' edges, characters beyond ASCII at each place of a
    // group of four, and texts of every length up to a few groups.
    void loweringIsCharacterByCharacter() {
        QString ascii;
        for (char16_t u = 0; u < 0x80; ++u) ascii += QChar(u);
        QStringList texts = {ascii, ascii.mid(60, 7), "@AZ[`az{", "ÄRGER über", "İSTANBUL ΣΑΣ"};
        for (int at = 0; at < 9; ++at) {
            QString mixed = QStringLiteral("ABCDEFGHIJ");
            mixed[at] = QChar(u'\u00C9');
            texts << mixed << mixed.left(at + 1);
        }
        for (const QString& text : texts) {
            QString expected;
            for (const QChar c : text) expected += c.toLower();
            QString lowered = QStringLiteral("Kept ");
            appendLowered(lowered, text);
            QCOMPARE(lowered, "Kept " + expected);
        }
    }

    // A piece asked for again, or a cell before the text held, is made again from the cells:
    // asked out of order, backwards and at random, each answer is the whole text's.
    void anyPartIsMadeAgainWhenAskedOnceMore() {
        const host::Workbook workbook = sampleWorkbook();
        const CollectedCells cells = usedRangeWalk(workbook);
        std::vector<qsizetype> starts;
        const QString whole = wholeText(cells, cells.size(), true, starts);
        CollectedCellsText text(cells, cells.size(), true, {16, 200});
        QString lowered;
        appendLowered(lowered, whole);
        QCOMPARE(text.indexOf(u"qz", 0), lowered.indexOf(u"qz"));
        QCOMPARE(text.indexOf(u"i", 9000), lowered.indexOf(u"i", 9000));
        QCOMPARE(text.indexOf(u"never", 0), qsizetype(-1));
        std::uint64_t state = 3;
        for (int k = 0; k < 300; ++k) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const auto from = static_cast<qsizetype>((state >> 33) % whole.size());
            const qsizetype length = std::min<qsizetype>((state >> 20) % 700, whole.size() - from);
            QCOMPARE(text.mid(from, length), whole.mid(from, length));
            const auto cell = std::upper_bound(starts.begin(), starts.end(), from);
            QCOMPARE(text.cellAt(from), static_cast<std::size_t>(cell - starts.begin()) - 1);
        }
        QCOMPARE(text.mid(whole.size() - 5, 5), whole.right(5));
    }
};

QTEST_GUILESS_MAIN(TestBetweenText)
#include "tst_between_text.moc"
