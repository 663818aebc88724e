#include <QTemporaryDir>
#include <QtTest>

#include "commands/extract/case_blind_search.h"
#include "commands/extract/command_run.h"
#include "commands/extract/walks.h"
#include "host/model/host.h"
#include "support/command_world.h"
#include "support/fixtures.h"

using namespace cellgrain;
using testing::XlsxFixture;

namespace {

// Texts where mapping character by character and mapping the whole text could part: letters
// whose upper or folded form is longer ("ß", "ŉ", "ﬃ"), whose mapping leaves Latin-1 ("µ", "ÿ")
// or lands in ASCII ("İ", "K" the kelvin sign, "ſ"), Greek sigmas, a surrogate pair, and plain
// ASCII of every kind around them.
const QStringList kTexts = {
    {},
    QString(""),
    "a",
    "ABC def",
    "abc",
    "12.00",
    "K-14924",
    "romeo sierra 92",
    "Straße",
    "STRASSE",
    "strasse",
    "İstanbul",
    "istanbul",
    "i̇stanbul",
    "ISTANBUL",
    "ΣΊΣΥΦΟΣ",
    "σίσυφος",
    "σίσυφοσ",
    "ŉ",
    "ʼN",
    "ﬃ",
    "FFI",
    "µm",
    "μM",
    "ÿ",
    "Ÿ",
    "\u212A",
    "k",
    "ſ",
    "s",
    "É",
    "é",
    "Émile",
    "x\U0001D400y",
    "[k]",
    "@[`{",
    QString(200, u'a') + "B",
    "aab",
    "abab",
    "xAbAbAc",
    // A match among ASCII characters before and after one beyond ASCII.
    "ab ß",
    "ß aB",
    "romeo siérra",
};

const QStringList kNeedles = {
    "",      "a",  "A", "b",    "ab",  "ABC",  "c d",    "k",  "K",         "\u212A",
    "ss",    "SS", "ß", "ẞ",    "i",   "I",    "İ",      "i̇",  "σ",         "Σ",
    "ς",     "µ",  "μ", "ÿ",    "Ÿ",   "ʼn",   "ffi",    "ﬃ",  "é",         "É",
    "ſ",     "s",  "S", "@",    "[",   "`",    "{",      "92", "ROMEO SIE", "\U0001D400",
    "aaaaB", "aB", " ", "-149", "aab", "abac", "ABABAC", "bc",
};

const char* name(CaseMapping mapping) {
    switch (mapping) {
        case CaseMapping::Lower:
            return "lower";
        case CaseMapping::Upper:
            return "upper";
        case CaseMapping::Fold:
            return "fold";
    }
    return "";
}

// The host's own Find and FindNext over a sheet, from the first match round to it.
QList<QPair<std::uint32_t, std::uint32_t>> hostFindOrder(const host::Worksheet& sheet,
                                                         const QString& what) {
    QList<QPair<std::uint32_t, std::uint32_t>> order;
    std::optional<host::Cell> found = sheet.find(what);
    if (!found) return order;
    const auto first = qMakePair(found->row(), found->column());
    do {
        order << qMakePair(found->row(), found->column());
        found = sheet.findNext(what, *found);
    } while (found && qMakePair(found->row(), found->column()) != first);
    return order;
}

}  // namespace

class TestCaseBlindSearch : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Every needle over every text, one search object reused over all texts as the walks reuse
    // it: the same answer as mapping both whole texts and searching.
    void searchAgreesWithWholeTextMapping() {
        for (const CaseMapping mapping :
             {CaseMapping::Lower, CaseMapping::Upper, CaseMapping::Fold}) {
            for (const QString& needle : kNeedles) {
                const CaseBlindSearch search(needle, mapping);
                for (const QString& text : kTexts) {
                    const bool expected =
                        mappedText(text, mapping).contains(mappedText(needle, mapping));
                    if (search.foundIn(text) != expected) {
                        QFAIL(qPrintable(QString("%1: \"%2\" in \"%3\": expected %4")
                                             .arg(name(mapping), needle, text)
                                             .arg(expected)));
                    }
                }
            }
        }
    }

    // The ASCII mapping gives what QString gives for every ASCII character, and refuses a text
    // with any other character.
    void asciiMappingMatchesQString() {
        QString all;
        for (char16_t c = 0; c < 0x80; ++c) all += QChar(c);
        QString into = "longer text kept from before";
        for (const CaseMapping mapping :
             {CaseMapping::Lower, CaseMapping::Upper, CaseMapping::Fold}) {
            QVERIFY(mapAscii(all, mapping, into));
            QCOMPARE(into, mappedText(all, mapping));
            QVERIFY(mapAscii(u"Ab", mapping, into));
            QCOMPARE(into, mappedText("Ab", mapping));
            QVERIFY(!mapAscii(u"ab\u0080", mapping, into));
            QVERIFY(!mapAscii(u"\u00C9", mapping, into));
            QVERIFY(!mapAscii(u"\u212A", mapping, into));
        }
    }

    // The find walk takes in one pass the cells the host's Find and FindNext visit, in their
    // order: A1 last, wildcards as the host reads them, letter case folded.
    void findWalkFollowsTheHostsSearch() {
        const QString path = dir_.filePath("find.xlsx");
        XlsxFixture book(path);
        book.sheet("WithA1")
            .text(0, 0, "Abc")
            .text(0, 1, "xabcx")
            .text(1, 0, "a*c")
            .text(1, 2, "A?C~")
            .number(2, 0, 12.5, "0.00")
            .text(2, 1, "Straße")
            .text(3, 3, "STRASSE")
            .text(4, 0, "\u212Abc")
            .text(5, 5, "ΣΊΣΥΦΟΣ");
        book.sheet("NoA1").text(0, 1, "abc").text(3, 0, "ABC").text(7, 2, "zzz");
        book.sheet("Empty");
        QVERIFY(book.close());
        host::Application app;
        app.open(path);
        const host::Workbook& workbook = app.workbook(1);
        testing::TestWorld<> w;
        CommandRun run(w.world);
        QVERIFY(run.begun());
        const QStringList patterns = {"abc", "ABC", "a*c", "a?c",  "~*",      "~?", "c~",
                                      "*",   "?",   "~",   "12.5", "12.50",   "ß",  "ss",
                                      "k",   "σ",   "ς",   "zzz",  "nothing", "a*", "*c~"};
        for (const QString& what : patterns) {
            QList<QPair<std::uint32_t, std::uint32_t>> expected, walked;
            QStringList expectedSheets, walkedSheets;
            for (int k = 1; k <= workbook.worksheetCount(); ++k) {
                const host::Worksheet sheet = workbook.worksheet(k);
                for (const auto& at : hostFindOrder(sheet, what)) {
                    expected << at;
                    expectedSheets << sheet.name();
                }
            }
            const CollectedCells cells = findWalk(workbook, what, run);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const CollectedCells::Place at = cells.place(i);
                walked << qMakePair(at.cell.row(), at.cell.column());
                walkedSheets << at.sheet;
            }
            QCOMPARE(walked, expected);
            QCOMPARE(walkedSheets, expectedSheets);
        }
    }
};

QTEST_GUILESS_MAIN(TestCaseBlindSearch)
#include "tst_case_blind_search.moc"
