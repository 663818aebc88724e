#include <QRandomGenerator>
#include <QtTest>
#include <numeric>

#include "commands/extract/text_match.h"
#include "commands/extract/text_set_search.h"
#include "commands/search_scope.h"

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

    // Held to whole words or the whole cell, a pattern stays the one given: an unended \Q, a
    // comment of the extended syntax and the settings PCRE2 takes only first.
    void wrappedPatternsStayValid() {
        const MatchRule whole{.wholeCell = true, .regex = true};
        const MatchRule word{.word = true, .regex = true};
        QVERIFY(TextMatch("\\Qa.b", whole)(u"A.B"));
        QVERIFY(!TextMatch("\\Qa.b", whole)(u"a.bc"));
        QVERIFY(TextMatch("(*UCP)cat", word)(u"a cat"));
        QVERIFY(!TextMatch("(*UCP)cat", word)(u"cats"));
        QVERIFY(TextMatch("(?x) c a t # the animal", word)(u"a cat"));
        QVERIFY(!TextMatch("(?x) c a t # the animal", word)(u"cats"));
        for (const char* pattern : {"\\Qa.b", "(*UCP)cat", "(?x)cat # comment"}) {
            QVERIFY2(!TextMatch::problem(pattern, word), pattern);
            QVERIFY2(!TextMatch::problem(pattern, whole), pattern);
        }
    }

    // A match that needs more backtracking than PCRE2 allows is no "no match".
    void aRegexThatGivesUpThrows() {
        QString text = QStringLiteral("x error ");
        for (int i = 0; i < 3000; ++i) text += QStringLiteral("word ");
        const TextMatch match("(\\w+\\s?)+:|error", {.regex = true});
        QVERIFY_THROWS_EXCEPTION(TextMatch::GaveUp, match(text));
        QVERIFY(match(u"plain error"));
    }

    // A letter beyond the basic plane joins a word as any letter does.
    void wordsBeyondTheBasicPlane() {
        const MatchRule word{.word = true};
        for (const QString& text :
             {QStringLiteral("cat\U00020000"), QStringLiteral("\U0001D400cat")}) {
            QVERIFY2(!TextMatch("cat", word)(text), qPrintable(text));
            QVERIFY2(!TextMatch("cat", {.word = true, .regex = true})(text), qPrintable(text));
            std::vector<std::uint32_t> found;
            TextSetSearch({"cat"}, word).find(text, found);
            QVERIFY2(found.empty(), qPrintable(text));
        }
        QVERIFY(TextMatch("cat", word)(u"cat \U00020000"));
        QVERIFY(TextMatch("cat", word)(u"\U0001F600cat"));  // an emoji is no letter
    }

    // Texts that end in one another are all found, once each, under every rule that finds them.
    void nestedTexts() {
        QStringList set;
        for (int k = 1; k <= 300; ++k) set << QString(k, u'a');
        std::vector<std::uint32_t> all(300);
        std::iota(all.begin(), all.end(), 0u);
        std::vector<std::uint32_t> found;
        TextSetSearch(set, {}).find(QString(1000, u'a'), found);
        QCOMPARE(found, all);
        TextSetSearch(set, {.word = true}).find(QString(1000, u'a'), found);
        QVERIFY(found.empty());
        TextSetSearch(set, {.word = true})
            .find(QString(300, u'a') + " " + QString(10, u'a'), found);
        QCOMPARE(found, (std::vector<std::uint32_t>{9, 299}));
        // Word texts, each a suffix of the next, in a text of many words.
        QStringList words;
        for (int k = 1; k <= 200; ++k) words << QStringList(k, QStringLiteral("a")).join(' ');
        const QString text = QStringList(500, QStringLiteral("a")).join(' ');
        TextSetSearch(words, {.word = true}).find(text, found);
        QCOMPARE(found.size(), std::size_t{200});
        TextSetSearch(words, {.word = true}).find(u"ba a", found);
        QCOMPARE(found, (std::vector<std::uint32_t>{0}));
    }

    // The automaton is held in proportion to its texts.
    void theSetIsHeldInProportion() {
        QRandomGenerator random(7);
        QStringList set;
        qsizetype characters = 0;
        for (int i = 0; i < 20000; ++i) {
            QString text;
            for (int k = 0; k < 16; ++k) text += QChar(u'a' + random.bounded(26));
            characters += text.size();
            set << text;
        }
        const std::size_t textBytes = static_cast<std::size_t>(characters) * 2;
        QVERIFY(TextSetSearch(set, {}).footprint() < 8 * textBytes + 300 * 1024);
        QVERIFY(TextSetSearch(set, {.word = true}).footprint() < 10 * textBytes + 300 * 1024);
    }

    // Sheet wildcards take sheet names, not paths.
    void sheetWildcards() {
        const auto matches = [](const char* glob, const char* name) {
            return sheetPattern(QString::fromUtf8(glob)).match(QString::fromUtf8(name)).hasMatch();
        };
        QVERIFY(matches("*", "a/b"));
        QVERIFY(matches("a?b", "a/b"));
        QVERIFY(matches("*/*", "2024/Q1"));
        QVERIFY(matches("sheet[12]", "Sheet2"));
        QVERIFY(!matches("sheet[12]", "Sheet3"));
        QVERIFY(matches("[!a]*", "Budget"));
        QVERIFY(!matches("[!a]*", "Annual"));
        QVERIFY(matches("[]x]", "]"));
        QVERIFY(matches("a[b", "A[B"));
        QVERIFY(matches("(1)+$", "(1)+$"));
        QVERIFY(!matches("Sheet", "Sheet1"));
        QVERIFY(!sheetPattern(QStringLiteral("[z-a]")).isValid());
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
