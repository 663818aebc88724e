#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>
#include <clocale>

#include "commands/extract/text_fold.h"
#include "commands/extract/text_match.h"
#include "commands/extract/text_set_search.h"

using namespace cellgrain;

namespace {

const FoldRule kComposed{};
const FoldRule kCase{.caseBlind = true};
const FoldRule kAccents{.accents = true};
const FoldRule kBoth{.caseBlind = true, .accents = true};

}  // namespace

// The folding the search options compare by, and the matches it makes.
class TestTextFold : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The C locale, where a locale-bound mapping would still fold "I" to "i" but might
        // otherwise differ: the folding must not depend on it.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void folding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rule");  // 0 composed, 1 case, 2 accents, 3 both
        QTest::addColumn<QString>("folded");
        // Precomposed and decomposed forms are one text under every rule.
        QTest::newRow("precomposed ü stays") << u"M\u00fcller"_qs << 0 << u"M\u00fcller"_qs;
        QTest::newRow("decomposed ü composed") << u"Mu\u0308ller"_qs << 0 << u"M\u00fcller"_qs;
        QTest::newRow("decomposed, case folded") << u"MU\u0308LLER"_qs << 1 << u"m\u00fcller"_qs;
        QTest::newRow("ü without its mark") << u"M\u00fcller"_qs << 2 << u"Muller"_qs;
        QTest::newRow("Å and ö without marks") << u"\u00c5ngstr\u00f6m"_qs << 3 << u"angstrom"_qs;
        QTest::newRow("É of CAFÉ") << u"CAF\u00c9"_qs << 3 << u"cafe"_qs;
        QTest::newRow("marks stacked out of order")
            << u"a\u0323\u0302"_qs << 2 << u"a"_qs;  // ậ typed as a, dot below, circumflex
        // Full case folding: ß is ss, the capital ẞ too; kept under match case.
        QTest::newRow("ß folds to ss") << u"stra\u00dfe"_qs << 1 << u"strasse"_qs;
        QTest::newRow("SS folds to ss") << u"STRASSE"_qs << 1 << u"strasse"_qs;
        QTest::newRow("capital ẞ folds to ss") << u"\u1e9e"_qs << 1 << u"ss"_qs;
        QTest::newRow("ß is no accented letter") << u"stra\u00dfe"_qs << 2 << u"stra\u00dfe"_qs;
        // The Turkish i's, whatever the locale: dotted İ is i with a dot above, dotless ı stays.
        QTest::newRow("I folds to i") << u"I"_qs << 1 << u"i"_qs;
        QTest::newRow("İ folds to i and a dot") << u"\u0130"_qs << 1 << u"i\u0307"_qs;
        QTest::newRow("İ without its dot") << u"\u0130stanbul"_qs << 3 << u"istanbul"_qs;
        QTest::newRow("dotless ı stays") << u"\u0131"_qs << 3 << u"\u0131"_qs;
        // Letters with their mark inside; þ and ð are letters of their own.
        QTest::newRow("ø") << u"S\u00f8ren"_qs << 2 << u"Soren"_qs;
        QTest::newRow("Ø folded") << u"\u00d8RSTED"_qs << 3 << u"orsted"_qs;
        QTest::newRow("æ") << u"C\u00e6sar"_qs << 2 << u"Caesar"_qs;
        QTest::newRow("Æ under match case") << u"\u00c6GIR"_qs << 2 << u"AEGIR"_qs;
        QTest::newRow("œ") << u"c\u0153ur"_qs << 3 << u"coeur"_qs;
        QTest::newRow("ł and đ") << u"\u0141\u00f3d\u017a \u0111"_qs << 3 << u"lodz d"_qs;
        QTest::newRow("þ and ð stay") << u"\u00de\u00f0"_qs << 3 << u"\u00fe\u00f0"_qs;
        // Greek and Cyrillic marks, decomposed and precomposed.
        QTest::newRow("Greek tonos and breathing")
            << u"\u1f08\u03b8\u1fc6\u03bd\u03b1\u03b9"_qs << 3
            << u"\u03b1\u03b8\u03b7\u03bd\u03b1\u03b9"_qs;
        QTest::newRow("Greek decomposed") << u"\u0391\u0301"_qs << 1 << u"\u03ac"_qs;
        QTest::newRow("Cyrillic ё and й")
            << u"\u0401\u043b\u043a\u0430 \u0439"_qs << 3 << u"\u0435\u043b\u043a\u0430 \u0438"_qs;
        QTest::newRow("Cyrillic decomposed") << u"\u0435\u0308"_qs << 0 << u"\u0451"_qs;
        // Scripts whose marks are parts of their letters stay as they are.
        QTest::newRow("CJK untouched") << u"\u6771\u4eac\u90fd"_qs << 3 << u"\u6771\u4eac\u90fd"_qs;
        QTest::newRow("kana voicing kept") << u"\u304c"_qs << 3 << u"\u304c"_qs;
        QTest::newRow("Hangul kept") << u"\ud55c\uad6d"_qs << 3 << u"\ud55c\uad6d"_qs;
        QTest::newRow("Hangul jamo composed") << u"\u1112\u1161\u11ab"_qs << 0 << u"\ud55c"_qs;
        // What case folding decomposes is composed again.
        QTest::newRow("ǰ composed after folding") << u"\u01f0"_qs << 1 << u"\u01f0"_qs;
    }
    void folding() {
        QFETCH(QString, text);
        QFETCH(int, rule);
        QFETCH(QString, folded);
        const FoldRule rules[] = {kComposed, kCase, kAccents, kBoth};
        QCOMPARE(foldedText(text, rules[rule]), folded);
        // The same in a Turkish locale: the folding is Unicode's default, bound to none.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(foldedText(text, rules[rule]), folded);
        QLocale::setDefault(QLocale::c());
    }

    // Under any match option both sides are folded: forms, case and (when asked) accents, with
    // whole words and whole cells judged on the folded texts.
    // The shortcuts (ASCII lowered, the table of the characters below U+0300) fold every text
    // as ICU folds it: each such character alone, and texts of them mixed with ASCII, where a
    // character folded alone must fold as it does beside others.
    void theShortcutsFoldAsIcuDoes() {
        QRandomGenerator random(20261209);
        QString fast, slow;
        for (const FoldRule& rule : {kComposed, kCase, kAccents, kBoth}) {
            for (char16_t c = 0; c < 0x300; ++c) {
                const QStringView one(&c, 1);
                foldText(one, rule, fast);
                foldTextThroughIcu(one, rule, slow);
                QVERIFY2(fast == slow, qPrintable(QString("U+%1").arg(int(c), 4, 16, QChar('0'))));
            }
            for (int n = 0; n < 2000; ++n) {
                QString text;
                const int length = int(random.bounded(1, 12));
                for (int k = 0; k < length; ++k) {
                    text += QChar(char16_t(random.bounded(2) ? random.bounded(0x20, 0x80)
                                                             : random.bounded(0x80, 0x300)));
                }
                foldText(text, rule, fast);
                foldTextThroughIcu(text, rule, slow);
                QCOMPARE(fast, slow);
            }
        }
    }

    void matching_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("wholeCell");
        QTest::addColumn<bool>("accents");
        QTest::addColumn<bool>("matches");
        QTest::newRow("Muller finds decomposed Müller")
            << "Muller" << u"Mu\u0308ller"_qs << false << false << false << true << true;
        QTest::newRow("Muller misses Müller without the option")
            << "Muller" << u"M\u00fcller"_qs << false << true << false << false << false;
        QTest::newRow("Cafe finds CAFÉ")
            << "Cafe" << u"CAF\u00c9"_qs << false << true << false << true << true;
        QTest::newRow("Angstrom finds Ångström")
            << "Angstrom" << u"\u00c5ngstr\u00f6m"_qs << false << false << true << true << true;
        QTest::newRow("precomposed finds decomposed, case kept")
            << u"M\u00fcller"_qs << u"Mu\u0308ller"_qs << true << false << false << false << true;
        QTest::newRow("decomposed whole cell")
            << u"Mu\u0308ller"_qs << u"M\u00fcller"_qs << false << false << true << false << true;
        QTest::newRow("a mark after the text joins the word")
            << "cafe" << u"cafe\u0301 noir"_qs << false << true << false << false << false;
        QTest::newRow("STRASSE finds straße as a word")
            << "STRASSE" << u"Stra\u00dfe 5"_qs << false << true << false << false << true;
        QTest::newRow("straße whole cell of STRASSE")
            << u"stra\u00dfe"_qs << "STRASSE" << false << false << true << false << true;
        QTest::newRow("ß is no ss under match case")
            << "strasse" << u"stra\u00dfe"_qs << true << false << false << true << false;
        QTest::newRow("dotless ı is no i")
            << "i" << u"\u0131"_qs << false << true << false << true << false;
        QTest::newRow("istanbul finds İSTANBUL without accents")
            << "istanbul" << u"\u0130STANBUL"_qs << false << true << false << true << true;
        QTest::newRow("Soren finds Søren")
            << "Soren" << u"S\u00f8ren"_qs << false << true << false << true << true;
        QTest::newRow("ae in a word of æ")
            << "Caesar" << u"C\u00e6sar"_qs << false << true << false << true << true;
    }
    void matching() {
        QFETCH(QString, what);
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, word);
        QFETCH(bool, wholeCell);
        QFETCH(bool, accents);
        QFETCH(bool, matches);
        const MatchRule rule{
            .matchCase = matchCase, .word = word, .wholeCell = wholeCell, .ignoreAccents = accents};
        QCOMPARE(TextMatch(what, rule)(text), matches);
        const TextSetSearch set({QStringLiteral("zzz"), what}, rule);
        std::vector<std::uint32_t> found;
        set.find(text, found);
        QCOMPARE(found == std::vector<std::uint32_t>{1}, matches);
    }

    // A regular expression under --ignore-accents matches the text without its diacritics, and
    // tells the part of the cell as the cell has it.
    void regexOnTheFoldedText() {
        const MatchRule rule{.regex = true, .ignoreAccents = true};
        QStringView part;
        QVERIFY(TextMatch("^Mul+er$", rule).find(u"Mu\u0308ller", &part));
        QCOMPARE(part.toString(), u"Mu\u0308ller"_qs);
        QVERIFY(TextMatch("M[a-z]l", rule).find(u"Herr M\u00fcller", &part));
        QCOMPARE(part.toString(), u"M\u00fcl"_qs);
        QVERIFY(TextMatch("u", rule).find(u"Mu\u0308ller", &part));
        QCOMPARE(part.toString(), u"u\u0308"_qs);  // the whole character, mark and all
        // A pattern with accents matches plain letters; without the option it doesn't.
        QVERIFY(TextMatch(u"M\u00fcl+er"_qs, rule)(u"MULLER"));
        QVERIFY(!TextMatch(u"^Mul"_qs, {.regex = true})(u"M\u00fcller"));
        // Without the option the part is the cell's own, composed or not.
        QVERIFY(TextMatch("\\d+", {.regex = true}).find(u"Rechnung 4711 vom", &part));
        QCOMPARE(part.toString(), u"4711"_qs);
    }

    // The part of a text a part of its folded form came from, over texts of every kind: the
    // whole folded text comes from a part that folds to it (a leading mark that folds away left
    // out), and each character from whole characters that hold it.
    void originsMapBackToWholeCharacters() {
        static const QStringList pieces = {u"a"_qs,
                                           u"\u00df"_qs,
                                           u"e\u0301"_qs,
                                           u"\u0130"_qs,
                                           u"\u1112"_qs,
                                           u"\u1161"_qs,
                                           u"\u01f0"_qs,
                                           u" "_qs,
                                           u"\u00c6"_qs,
                                           u"\u0308"_qs,
                                           u"\U0001F600"_qs,
                                           QString(QChar(0xDC00)),
                                           QString(QChar(0xD800))};
        QRandomGenerator random(7);
        for (const FoldRule& rule : {kComposed, kCase, kAccents, kBoth}) {
            for (int round = 0; round < 300; ++round) {
                QString text;
                for (int i = random.bounded(8); i > 0; --i) {
                    text += pieces[random.bounded(pieces.size())];
                }
                const QString folded = foldedText(text, rule);
                const std::vector<FoldOrigin> origins = foldOrigins(text, rule);
                QCOMPARE(static_cast<qsizetype>(origins.size()), folded.size() + 1);
                QCOMPARE(foldedText(unfoldedPart(text, rule, 0, folded.size()), rule), folded);
                for (qsizetype k = 0; k < folded.size(); ++k) {
                    const QString from = unfoldedPart(text, rule, k, k + 1).toString();
                    QVERIFY(!from.isEmpty());
                    QVERIFY2(foldedText(from, rule).contains(folded[k]), qPrintable(text));
                }
            }
        }
    }

    // Of overlapping texts of a set found in one cell, the longest is reported ("anna" of "ann"
    // and "anna" in "Joanna"), the set's first among those as long; a pattern reports the part of
    // the cell it matched.
    void theReportedText() {
        const TextSetSearch set({"ann", "Jo", "anna", "Anna"}, {});
        std::vector<std::uint32_t> found;
        set.find(u"Joanna", found);
        QCOMPARE(found, (std::vector<std::uint32_t>{0, 1, 2, 3}));
        QCOMPARE(set.reported(found), 2u);
        QCOMPARE(set.matched(u"Joanna", set.reported(found)), QString("anna"));
        const TextSetSearch accents({u"M\u00fcller"_qs}, {.ignoreAccents = true});
        accents.find(u"MULLER", found);
        QCOMPARE(set.matched(u"MULLER", 0), QString("ann"));  // the set's text, as given
        QCOMPARE(accents.matched(u"MULLER", found.at(0)), u"M\u00fcller"_qs);
        const TextSetSearch patterns({"INV-\\d+", "PO-\\d{2}"}, {.regex = true});
        patterns.find(u"po-12 / inv-3", found);
        QCOMPARE(found.size(), std::size_t{2});
        QCOMPARE(patterns.matched(u"po-12 / inv-3", 1), QString("po-12"));
        QCOMPARE(patterns.matched(u"po-12 / inv-3", 0), QString("inv-3"));
    }
};

QTEST_GUILESS_MAIN(TestTextFold)
#include "tst_text_fold.moc"
