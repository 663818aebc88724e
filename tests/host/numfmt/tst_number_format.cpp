// Number-format engine: data-driven vectors, hand-picked Excel quirks, malformed codes, locale.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "host/numfmt/number_format.h"

using namespace cellgrain::host::numfmt;

namespace {

// `value` at `decimals` places after its point moves `scale` places right, from its 15 significant
// digits as "%.14E" writes them, rounded half away from zero on those digits: the whole digits
// (none for less than 1) and exactly `decimals` decimals.
std::pair<std::string, std::string> roundedFifteen(double value, int decimals, int scale) {
    char text[40];
    std::snprintf(text, sizeof text, "%.14E", std::fabs(value));
    const std::string digits = std::string(1, text[0]) + std::string(text + 2, 14);
    const int point = std::atoi(std::strchr(text, 'E') + 1) + 1 + scale;
    const int keep = point + decimals;  // digits up to the last place shown
    std::string units;
    if (keep >= 15) {
        units = digits + std::string(static_cast<std::size_t>(keep - 15), '0');
    } else if (keep >= 0) {
        units = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits[static_cast<std::size_t>(keep)] >= '5') {
            int i = keep - 1;
            while (i >= 0 && units[static_cast<std::size_t>(i)] == '9') {
                units[static_cast<std::size_t>(i--)] = '0';
            }
            if (i < 0) {
                units.insert(0, "1");
            } else {
                ++units[static_cast<std::size_t>(i)];
            }
        }
    }
    const auto count = static_cast<std::size_t>(decimals);
    if (units.size() < count) units.insert(0, count - units.size(), '0');
    std::string whole = units.substr(0, units.size() - count);
    whole.erase(0, whole.find_first_not_of('0'));
    return {whole, units.substr(units.size() - count)};
}

// `digits` with a comma before each group of three from the right, when `grouping`.
std::string grouped(const std::string& digits, bool grouping) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (grouping && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void compareShown(const char16_t* code, double value, const QString& shown,
                  const std::string& expected) {
    if (shown != QLatin1StringView(expected)) {
        QFAIL(qPrintable(QStringLiteral("%1 with %2: %3, expected %4")
                             .arg(QStringView(code))
                             .arg(value, 0, 'g', 17)
                             .arg(shown, QString::fromStdString(expected))));
    }
}

}  // namespace

class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    // Each line of format_vectors.jsonl: {"code", "value" (number, or string for text), "expected"}
    // with optional "date1904" and "note". Lines starting with '#' are comments.
    void vectors_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("expected");
        QFile file(QStringLiteral(NUMFMT_VECTORS_FILE));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        int lineNo = 0, rows = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            ++lineNo;
            if (line.isEmpty() || line.startsWith('#')) continue;
            QJsonParseError error{};
            const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
            QVERIFY2(
                error.error == QJsonParseError::NoError,
                qPrintable(QStringLiteral("line %1: %2").arg(lineNo).arg(error.errorString())));
            QTest::addRow("line %d", lineNo)
                << o.value(u"code").toString() << o.value(u"value").toVariant()
                << o.value(u"date1904").toBool() << o.value(u"expected").toString();
            ++rows;
        }
        QVERIFY2(rows >= 400, "expected at least 400 vectors");
    }
    void vectors() {
        QFETCH(QString, code);
        QFETCH(QVariant, value);
        QFETCH(bool, date1904);
        QFETCH(QString, expected);
        const NumberFormat format(code);
        // The same into a text that holds a longer one from before, whose room is reused, and
        // into one that shares its characters with another, which keeps them.
        QString reused(40, u'x');
        const QString other = QStringLiteral("another text");
        QString shared = other;
        if (value.typeId() == QMetaType::QString) {
            QCOMPARE(format.formatText(value.toString()), expected);
            format.formatText(value.toString(), reused);
            format.formatText(value.toString(), shared);
        } else {
            QCOMPARE(format.format(value.toDouble(), date1904), expected);
            format.format(value.toDouble(), date1904, reused);
            format.format(value.toDouble(), date1904, shared);
        }
        QCOMPARE(reused, expected);
        QCOMPARE(shared, expected);
        QCOMPARE(other, QStringLiteral("another text"));
    }

    // A text section given the text it writes into: "@" reads the text as it was.
    void textSectionIntoItsOwnText() {
        const NumberFormat format(QStringLiteral("0;-0;0;\"[\"@\"]\""));
        QString text = QStringLiteral("abc");
        format.formatText(text, text);
        QCOMPARE(text, QStringLiteral("[abc]"));
    }

    // Fifteen significant digits as the exact binary value rounds them, the same over every
    // magnitude a number shows in: the integer path for the usual ones agrees with C's "%.14E".
    void fifteenDigitsAgreeWithPrintf() {
        const NumberFormat format(QStringLiteral("0.00000000000000E+00"));
        std::uint64_t seed = 88172645463325252ULL;
        QString shown;
        for (int i = 0; i < 20000; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            // Mantissas of every kind over decades from 1e-7 to 1e17, the integer path's bounds
            // among them.
            const double mantissa =
                1.0 + 9.0 * static_cast<double>(seed >> 11) / 9007199254740992.0;
            const double value = mantissa * std::pow(10.0, static_cast<int>(seed % 25) - 7);
            char expected[40];
            std::snprintf(expected, sizeof expected, "%.14E", value);
            format.format(value, false, shown);
            if (shown != QLatin1StringView(expected)) {
                QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                                     .arg(value, 0, 'g', 17)
                                     .arg(shown, QLatin1StringView(expected))));
            }
        }
    }

    // The common codes and General against decimal rounding done on text: the value's 15
    // significant digits from C's "%.14E", rounded half away from zero on those digits. Values
    // over every magnitude, and halves of the last place shown, where rounding goes wrong first.
    void commonCodesRoundTheFifteenDigits() {
        struct Code {
            const char16_t* code;
            int decimals;
            int scale;
            bool grouping;
            const char* suffix;
        };
        const Code codes[] = {{u"0.00", 2, 0, false, ""},
                              {u"#,##0.00", 2, 0, true, ""},
                              {u"#,##0", 0, 0, true, ""},
                              {u"0.0%", 1, 2, false, "%"},
                              {u"0.000 \"kg\"", 3, 0, false, " kg"},
                              {u"#,##0,", 0, -3, true, ""},
                              {u"0.000000000000", 12, 0, false, ""}};
        std::uint64_t seed = 2463534242ULL;
        const auto next = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return seed;
        };
        QString shown;
        for (int i = 0; i < 30000; ++i) {
            const std::uint64_t r = next();
            double value = 0;
            if (i % 3 == 0) {
                value = (1.0 + 9.0 * static_cast<double>(r >> 11) / 9007199254740992.0) *
                        std::pow(10.0, static_cast<int>(r % 24) - 7);
            } else if (i % 3 == 1) {  // a half of some last place: 12.345, 0.0005, 1234.5
                value = (static_cast<double>(r % 200000) + 0.5) / std::pow(10.0, r % 7);
            } else {  // a half of the 11th digit, where General cuts: 123456.78905
                value = (static_cast<double>(r % 10000000000) + 0.5) / std::pow(10.0, r % 14);
            }
            if (r & 1) value = -value;
            for (const Code& c : codes) {
                const auto [whole, decimals] = roundedFifteen(value, c.decimals, c.scale);
                std::string expected = value < 0 ? "-" : "";
                expected += grouped(whole.empty() ? "0" : whole, c.grouping);
                if (c.decimals > 0) expected += "." + decimals;
                expected += c.suffix;
                NumberFormat(QStringView(c.code)).format(value, false, shown);
                compareShown(c.code, value, shown, expected);
            }
            // General: up to 11 digits in all, so 10 minus the whole digits (at least 1) decimals,
            // trailing zeros dropped; beyond that scientific, which the vectors cover.
            char text[40];
            std::snprintf(text, sizeof text, "%.14E", std::fabs(value));
            const int point = std::atoi(std::strchr(text, 'E') + 1) + 1;
            if (point < -3 || point > 11) continue;
            auto [whole, decimals] = roundedFifteen(value, std::max(10 - std::max(point, 1), 0), 0);
            if (whole.size() > 11) continue;
            decimals.erase(decimals.find_last_not_of('0') + 1);
            std::string expected = value < 0 ? "-" : "";
            expected += whole.empty() ? "0" : whole;
            if (!decimals.empty()) expected += "." + decimals;
            NumberFormat().format(value, false, shown);
            compareShown(u"General", value, shown, expected);
        }
    }

    // Cases the vectors do not show well: the Excel quirks this engine reproduces on purpose.
    void quirks_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char16_t* code, double value, const char* expected) {
            QTest::newRow(name) << QString::fromUtf16(code) << value << QString::fromUtf8(expected);
        };
        row("Lotus leap day", u"yyyy-mm-dd ddd", 60, "1900-02-29 Wed");
        row("day zero", u"m/d/yyyy", 0, "1/0/1900");
        row("seconds round up into the next minute", u"h:mm:ss", 59.5 / 86400, "0:01:00");
        row("h:mm after second rounding", u"h:mm", (10 * 3600 + 59 * 60 + 59.6) / 86400, "11:00");
        row("h:mm truncates whole seconds", u"h:mm", (10 * 3600 + 59 * 60 + 30) / 86400.0, "10:59");
        row("elapsed hours past a day", u"[h]:mm", 1.5, "36:00");
        row("elapsed minutes", u"[mm]:ss", 1.0 / 24, "60:00");
        row("m before s is minutes", u"m:ss", 0.5 + 61.0 / 86400, "1:01");
        row("m after h across literal", u"h\" h \"m", 0.5 + 5.0 / 1440, "12 h 5");
        row("month when alone", u"m", 45292 + 31, "2");
        row("12-hour clock midnight", u"hh AM/PM", 0, "12 AM");
        row("grouping pads zeros", u"0,000", 5, "0,005");
        row("scaling and grouping", u"#,##0,", 1234567, "1,235");
        row("percent after rounding", u"0%", 0.125, "13%");
        row("digits beyond placeholders", u"00", 12345, "12345");
        row("engineering exponent", u"##0.00E+0", 0.000123, "123.00E-6");
        row("exponent rounding carries", u"0.0E+00", 9.96, "1.0E+01");
        row("scientific zero", u"0.00E+00", 0, "0.00E+00");
        row("fraction rounds up to whole", u"# ?/?", 1.99, "2    ");
        row("improper fraction", u"?/?", 2.5, "5/2");
        row("fixed denominator", u"# ?/16", 1.5, "1 8/16");
        row("General keyword with text", u"\"n=\"General", 0.5, "n=0.5");
        row("General keyword negative", u"General;(General)", -2, "(2)");
        row("empty negative section", u"0;", -1, "");
        row("minus before literals", u"\"$\"0.00", -1.5, "-$1.50");
        row("negative zero uses zero section", u"0;0;\"z\"", -0.0, "z");
        row("huge value in fixed format", u"0", 1e20, "100000000000000000000");
        row("15 significant digits", u"0", 12345678901234567890.0, "12345678901234600000");
        row("tiny value rounds to zero", u"0.00", 1e-300, "0.00");
        row("date sections ignore colours", u"[Red]yyyy", 45292, "2024");
        row("currency with locale", u"[$€-407]0", 3, "€3");
        row("fill and blank", u"*-0_)", 3, "3 ");
        row("escaped placeholder", u"\\#0", 3, "#3");
    }
    void quirks() {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(NumberFormat(code).format(value, false), expected);
    }

    void dateDetection_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("isDate");
        for (const char* code : {"yyyy-mm-dd", "h:mm", "[h]:mm:ss", "mmss.0", "d-mmm",
                                 "[$-409]m/d/yy", "0;yyyy", "[Red]dd", "AM/PM h"}) {
            QTest::newRow(code) << QString::fromUtf8(code) << true;
        }
        for (const char* code : {"General", "0.00", "\"yyyy\"0", "[Red]0", "@", "0.00E+00", "# ?/?",
                                 "\\d0", "[Magenta]#,##0", "", "\"unterminated"}) {
            QTest::newRow(code[0] ? code : "empty") << QString::fromUtf8(code) << false;
        }
    }
    void dateDetection() {
        QFETCH(QString, code);
        QFETCH(bool, isDate);
        QCOMPARE(NumberFormat(code).isDateTime(), isDate);
    }

    // Codes Excel would refuse render numbers as General and texts unchanged.
    void invalidCodes() {
        for (const char* code :
             {"0;0;0;0;0", "\"abc", "[Foo]0", "[h", "0[", "[<abc]0", "[]0", "[hm]:ss"}) {
            const NumberFormat format{QString::fromUtf8(code)};
            QVERIFY2(format.isInvalid(), code);
            QCOMPARE(format.format(1234.5, false), QStringLiteral("1234.5"));
            QCOMPARE(format.formatText(QStringLiteral("t")), QStringLiteral("t"));
        }
        QVERIFY(!NumberFormat(u"").isInvalid());
        QCOMPARE(NumberFormat(u"").format(0.25, false), QStringLiteral("0.25"));
    }

    // Codes longer than the host accepts show as General, numbers and texts alike, whatever they
    // hold; the check comes before any compiling, so huge codes cost only their reading.
    void overlongCodesShowAsGeneral_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("100000 zeros") << QString(100000, u'0');
        QTest::newRow("100000 ss.0") << QStringLiteral("ss.0").repeated(100000);
        QTest::newRow("100000 ,0") << QStringLiteral(",0").repeated(100000);
        QTest::newRow("100000 E+")
            << QStringLiteral("0") + QStringLiteral("E+").repeated(100000) + QStringLiteral("0");
        QTest::newRow("1000000 semicolons") << QStringLiteral("0") + QString(1000000, u';');
        QTest::newRow("100000 text placeholders") << QString(100000, u'@');
        QTest::newRow("256 characters") << QString(252, u'#') + QStringLiteral("0.00");
    }
    void overlongCodesShowAsGeneral() {
        QFETCH(QString, code);
        const NumberFormat format(code);
        QCOMPARE(format.format(1234.5, false), QStringLiteral("1234.5"));
        QCOMPARE(format.format(-0.25, false), QStringLiteral("-0.25"));
        QCOMPARE(format.formatText(QStringLiteral("t")), QStringLiteral("t"));
        QVERIFY(!format.isDateTime());
    }

    // Up to 255 characters the code is compiled as usual, however many groups it repeats; each
    // group renders as it would alone.
    void repeatedGroupsWithinTheLimit() {
        const QString longest = QString(251, u'#') + QStringLiteral("0.00");
        QCOMPARE(longest.size(), kMaxFormatCodeLength);
        QCOMPARE(NumberFormat(longest).format(3.14159, false), QStringLiteral("3.14"));
        // Fractions of a second after each "ss": 63 groups of "ss.0".
        const double time = (12 * 3600 + 34 * 60 + 56.7) / 86400;
        QCOMPARE(NumberFormat(QStringLiteral("ss.0").repeated(63)).format(time, false),
                 QStringLiteral("56.7").repeated(63));
        // Commas between integer placeholders group; 120 of them in "0,0,0,...".
        QCOMPARE(NumberFormat(QStringLiteral("0,").repeated(120) + u'0').format(1234567, false),
                 QStringLiteral("0") + QStringLiteral(",000").repeated(37) +
                     QStringLiteral(",001,234,567"));
        // Only the first exponent with placeholders after it counts; the others are text, and
        // every zero after it is a digit of the exponent.
        QCOMPARE(NumberFormat(QStringLiteral("0E+0") + QStringLiteral("E+").repeated(100) + u'0')
                     .format(1500, false),
                 QStringLiteral("2E+03") + QStringLiteral("E+").repeated(100));
        // A fifth section makes the code invalid, however many more follow.
        QVERIFY(NumberFormat(QString(250, u';')).isInvalid());
        QVERIFY(!NumberFormat(QStringLiteral("0;0;0;@")).isInvalid());
    }

    void builtins() {
        QCOMPARE(builtinFormatCode(0), QStringLiteral("General"));
        QCOMPARE(builtinFormatCode(13), QStringLiteral("# ?\?/??"));
        QCOMPARE(builtinFormatCode(49), QStringLiteral("@"));
        QVERIFY(builtinFormatCode(50).contains(u"yyyy"));
        QVERIFY(builtinFormatCode(-1).isEmpty());
        QVERIFY(builtinFormatCode(59).isEmpty());
        QVERIFY(builtinFormatCode(164).isEmpty());
        // Every built-in code compiles, and the date ids are exactly the date formats.
        for (int id = 0; id <= 58; ++id) {
            const QString code = builtinFormatCode(id);
            if (code.isEmpty()) continue;
            const NumberFormat format(code);
            QVERIFY2(!format.isInvalid(), qPrintable(code));
            const bool date = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) ||
                              (id >= 45 && id <= 47) || id >= 50;
            QVERIFY2(format.isDateTime() == date, qPrintable(QString::number(id)));
        }
        QCOMPARE(NumberFormat(builtinFormatCode(44)).format(-1234.5, false),
                 QStringLiteral(" $(1,234.50)"));
        QCOMPARE(NumberFormat(builtinFormatCode(44)).format(0, false),
                 QStringLiteral(" $-   "));  // "* " fills, so no blank
    }

    // Copies share the compiled program and stay usable after the original is gone.
    void copiesOutliveTheOriginal() {
        NumberFormat copy;
        {
            const NumberFormat original(u"0.0");
            copy = original;
            QCOMPARE(original.format(2, false), QStringLiteral("2.0"));
        }
        QCOMPARE(copy.format(3, false), QStringLiteral("3.0"));
        QCOMPARE(copy.code(), QStringLiteral("0.0"));
    }

    // Malformed and extreme codes must not crash or hang; the output itself is not checked.
    void mustNotCrash() {
        QStringList codes = {
            QStringLiteral("\""),
            QStringLiteral("\\"),
            QStringLiteral("_"),
            QStringLiteral("*"),
            QStringLiteral("["),
            QStringLiteral("]"),
            QStringLiteral("[h"),
            QStringLiteral("[$"),
            QStringLiteral("[$-"),
            QStringLiteral("[<"),
            QStringLiteral("[>=]"),
            QStringLiteral(";"),
            QStringLiteral(";;;;"),
            QStringLiteral("E+"),
            QStringLiteral("0E+"),
            QStringLiteral("E+0"),
            QStringLiteral("/"),
            QStringLiteral("?/"),
            QStringLiteral("/?"),
            QStringLiteral("0/0"),
            QStringLiteral("# ?/0"),
            QStringLiteral("?/999999999999"),
            QStringLiteral(".0"),
            QStringLiteral("ss.000000"),
            QStringLiteral(".000 s"),
            QStringLiteral("AM/PM"),
            QStringLiteral("A/"),
            QStringLiteral("0.0.0.0"),
            QStringLiteral(",,,,"),
            QStringLiteral("0,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"),
            QStringLiteral("😀0.00😀"),
            QStringLiteral("[😀]0"),
            QStringLiteral("\"😀\"@"),
            QString(QChar(0)) + u'0',
            QStringLiteral("General General"),
            QStringLiteral("@@@;@"),
            QStringLiteral("[hh]:[mm]:[ss].000"),
            QString(5000, u'0'),
            QStringLiteral("0.") + QString(400, u'#'),
            QString(300, u'%') + u'0',
            QStringLiteral("# ") + QString(30, u'?') + u'/' + QString(30, u'?'),
            QStringLiteral("0E+") + QString(500, u'0'),
            QString(300, u';'),
            QStringLiteral("0;").repeated(300),
            QStringLiteral("yyyy").repeated(200),
            QStringLiteral("[Red]").repeated(100) + u'0',
        };
        // Random codes over the format alphabet, with a fixed seed for reproducibility.
        const QString alphabet = QStringLiteral("0#?.,%E+-e/@;\"\\_*[]$<>=hmsdyAMP/: GenralRd123");
        quint32 state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        for (int i = 0; i < 3000; ++i) {
            QString code;
            const int len = static_cast<int>(next() % 24);
            for (int k = 0; k < len; ++k)
                code += alphabet[static_cast<qsizetype>(next() % alphabet.size())];
            codes << code;
        }
        const double values[] = {0,
                                 -0.0,
                                 1,
                                 -1,
                                 0.5,
                                 -1234.5678,
                                 45292.75,
                                 1e15,
                                 -1e-300,
                                 1e308,
                                 -1e308,
                                 2958465.9999999,
                                 2958466,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
        qsizetype total = 0;
        for (const QString& code : codes) {
            const NumberFormat format(code);
            for (double v : values) {
                total += format.format(v, false).size() + format.format(v, true).size();
            }
            total += format.formatText(QStringLiteral("text")).size();
            (void)format.isDateTime();
        }
        QVERIFY(total > 0);
    }

    void localeIndependence() {
        // Run by ctest a second time under LC_ALL=de_DE.UTF-8 (see CMakeLists.txt).
        const bool commaLocale = QLocale::system().decimalPoint() == QStringLiteral(",");
        const bool commaC = std::localeconv()->decimal_point[0] == ',';
        if (!commaLocale && !commaC) qInfo("process locale uses '.', the check is weaker here");
        QCOMPARE(NumberFormat(u"#,##0.00").format(1234567.891, false),
                 QStringLiteral("1,234,567.89"));
        QCOMPARE(NumberFormat(u"0.00E+00").format(12345.678, false), QStringLiteral("1.23E+04"));
        QCOMPARE(NumberFormat(u"0.0%").format(0.1234, false), QStringLiteral("12.3%"));
        QCOMPARE(NumberFormat(u"h:mm:ss.00").format(0.5000001, false),
                 QStringLiteral("12:00:00.01"));
        QCOMPARE(NumberFormat(u"[>=1.5]\"big\";\"small\"").format(1.6, false),
                 QStringLiteral("big"));
        QCOMPARE(NumberFormat(u"General").format(1234567.891, false),
                 QStringLiteral("1234567.891"));
        QCOMPARE(NumberFormat(u"General").format(1.5e-7, false), QStringLiteral("1.5E-07"));
        // Whole numbers show their digits up to 11 of them, and a 12th turns them scientific.
        QCOMPARE(NumberFormat(u"General").format(-99999999999, false),
                 QStringLiteral("-99999999999"));
        QCOMPARE(NumberFormat(u"General").format(1e11, false), QStringLiteral("1E+11"));
        QCOMPARE(NumberFormat(u"General").format(-0.0, false), QStringLiteral("0"));
        // Ids 14 and 22 do follow the locale.
        const QString shortDate = builtinFormatCode(14);
        if (commaLocale) {
            QCOMPARE(shortDate, QStringLiteral("dd.mm.yyyy"));
            QCOMPARE(NumberFormat(shortDate).format(45292, false), QStringLiteral("01.01.2024"));
        }
        QCOMPARE(builtinFormatCode(22), shortDate + QStringLiteral(" h:mm"));
    }
};

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_number_format.moc"
