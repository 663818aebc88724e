#include <QRandomGenerator>
#include <QtTest>

#include "commands/extract/text_match.h"
#include "commands/extract/text_set_search.h"

using namespace cellgrain;

namespace {

// Every rule the search options can make of case, word and whole cell.
QList<MatchRule> everyLiteralRule() {
    QList<MatchRule> rules;
    for (int bits = 0; bits < 8; ++bits) {
        rules.append({.matchCase = (bits & 1) != 0,
                      .word = (bits & 2) != 0,
                      .wholeCell = (bits & 4) != 0,
                      .regex = false});
    }
    return rules;
}

QString ruleName(const MatchRule& rule) {
    return QStringLiteral("case %1 word %2 whole %3 regex %4")
        .arg(rule.matchCase)
        .arg(rule.word)
        .arg(rule.wholeCell)
        .arg(rule.regex);
}

// A text of `length` characters drawn from a small alphabet, so that texts overlap often: words
// and their separators, upper and lower case, and a letter whose lower case is longer.
QString randomText(QRandomGenerator& random, int length) {
    static const QString alphabet = QStringLiteral("abAB _-1İé");
    QString text;
    for (int i = 0; i < length; ++i) text += alphabet[random.bounded(alphabet.size())];
    return text;
}

}  // namespace

class TestTextMatch : public QObject {
    Q_OBJECT

private slots:
    void literalRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("plain");  // plain, matchCase, word, wholeCell, word+case
        QTest::newRow("inside a word") << "subtotal"
                                       << "total"
                                       << "11000";
        QTest::newRow("a word of many") << "Net Total, in EUR"
                                        << "total"
                                        << "10100";
        QTest::newRow("the first place is no word, a later one is") << "subtotal and total"
                                                                    << "total"
                                                                    << "11101";
        QTest::newRow("whole text, other case") << "TOTAL"
                                                << "total"
                                                << "10110";
        QTest::newRow("digits and _ join words") << "total_2 total2"
                                                 << "total"
                                                 << "11000";
        QTest::newRow("a letter beyond ASCII joins words") << "totalé"
                                                           << "total"
                                                           << "11000";
        QTest::newRow("punctuation parts words") << "(total)"
                                                 << "total"
                                                 << "11101";
        QTest::newRow("lowered whole text") << "İSTANBUL"
                                            << "i̇stanbul"
                                            << "10110";
    }
    void literalRules() {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(QString, plain);
        const MatchRule rules[] = {{},
                                   {.matchCase = true},
                                   {.word = true},
                                   {.wholeCell = true},
                                   {.matchCase = true, .word = true}};
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(TextMatch(what, rules[i])(text) == (plain[i] == u'1'),
                     qPrintable(ruleName(rules[i])));
        }
    }

    // A regular expression under each rule; a bad one is told with its place.
    void regularExpressions() {
        const MatchRule regex{.regex = true};
        QVERIFY(TextMatch("^t.t", regex)(u"Total"));
        QVERIFY(!TextMatch("^t.t", {.matchCase = true, .regex = true})(u"Total"));
        QVERIFY(TextMatch("\\w+", {.wholeCell = true, .regex = true})(u"Straße"));
        QVERIFY(!TextMatch("\\w+", {.wholeCell = true, .regex = true})(u"Straße 1"));
        // An alternation stays whole inside the added anchors and word limits.
        QVERIFY(!TextMatch("ab|cd", {.wholeCell = true, .regex = true})(u"abx"));
        QVERIFY(!TextMatch("ab|cd", {.word = true, .regex = true})(u"xcd"));
        QVERIFY(TextMatch("ab|cd", {.word = true, .regex = true})(u"x cd"));
        QVERIFY(!TextMatch::problem("a(", {}));  // taken literally: nothing to check
        const auto problem = TextMatch::problem("a(b", regex);
        QVERIFY(problem && problem->contains("offset 3"));
        QVERIFY(!TextMatch::problem("a(b)", regex));
    }

    // The one-pass set search finds exactly the texts that a search for each in turn finds, with
    // sets whose texts overlap, repeat, nest and are empty.
    void theSetSearchFindsWhatEachTextFinds() {
        QRandomGenerator random(20261208);
        for (const MatchRule& rule : everyLiteralRule()) {
            for (int round = 0; round < 40; ++round) {
                QStringList set;
                const int size = 1 + random.bounded(12);
                for (int i = 0; i < size; ++i) set << randomText(random, random.bounded(4));
                const TextSetSearch search(set, rule);
                std::vector<TextMatch> each;
                for (const QString& what : set) each.emplace_back(what, rule);
                std::vector<std::uint32_t> found;
                for (int t = 0; t < 30; ++t) {
                    const QString text = randomText(random, random.bounded(12));
                    search.find(text, found);
                    std::vector<std::uint32_t> expected;
                    for (std::uint32_t i = 0; i < each.size(); ++i) {
                        if (each[i](text)) expected.push_back(i);
                    }
                    QVERIFY2(found == expected, qPrintable(ruleName(rule) + ": \"" + text +
                                                           "\" in \"" + set.join("\", \"") + '"'));
                }
            }
        }
    }

    void aSetOfRegularExpressions() {
        const TextSetSearch search({"^a", "b$", "[0-9]"}, {.regex = true});
        std::vector<std::uint32_t> found;
        search.find(QStringLiteral("Ab"), found);
        QCOMPARE(found, (std::vector<std::uint32_t>{0, 1}));
        search.find(QStringLiteral("x9"), found);
        QCOMPARE(found, (std::vector<std::uint32_t>{2}));
    }
};

QTEST_GUILESS_MAIN(TestTextMatch)
#include "tst_text_match.moc"
