// Excel 2.x, 3.0 and 4.0 files (BIFF2, BIFF3, BIFF4 and the Excel 4.0 workbook), written record by
// record here, read through the same workbook data and number-format engine as every format.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "host/core/host_error.h"
#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "host/refused_or_sound.h"
#include "host/xls/early_biff_builder.h"

using namespace cellgrain::host;
using cellgrain::test::EarlyBiffSheet;
using cellgrain::test::earlyBiffWorkbook;

namespace {

WorkbookData read(const QByteArray& bytes) {
    return readWorkbook({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())});
}

// "Sheet!A1 type value | text" for every stored cell of every worksheet, as the commands see it.
QStringList cells(WorkbookData data) {
    const Workbook book("test", std::move(data));
    QStringList out;
    for (int k = 1; k <= book.worksheetCount(); ++k) {
        const Worksheet sheet = book.worksheet(k);
        for (const StoredCell& c : sheet.storedCells()) {
            const Value v = c.value();
            const char* types = "ETNDBX";
            out << QString("%1!%2%3 %4 %5 | %6")
                       .arg(sheet.name(), columnName(c.column()))
                       .arg(c.row() + 1)
                       .arg(QChar(types[int(v.type())]))
                       .arg(v.toText(), c.text());
        }
    }
    return out;
}

HostError refusalOf(const QByteArray& bytes) {
    try {
        read(bytes);
    } catch (const HostError& e) {
        return e;
    }
    qFatal("expected a refusal");
}

// The format list Excel 2 and 3 write first in every file, then `extra`.
EarlyBiffSheet withBuiltins(int version, const QList<QByteArray>& extra = {}) {
    EarlyBiffSheet sheet(version);
    const QList<QByteArray> builtins = {"General",
                                        "0",
                                        "0.00",
                                        "#,##0",
                                        "#,##0.00",
                                        "\"$\"#,##0_);(\"$\"#,##0)",
                                        "\"$\"#,##0_);[Red](\"$\"#,##0)",
                                        "\"$\"#,##0.00_);(\"$\"#,##0.00)",
                                        "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)",
                                        "0%",
                                        "0.00%",
                                        "0.00E+00",
                                        "m/d/yy",
                                        "d-mmm-yy",
                                        "d-mmm",
                                        "mmm-yy",
                                        "h:mm AM/PM",
                                        "h:mm:ss AM/PM",
                                        "h:mm",
                                        "h:mm:ss",
                                        "m/d/yy h:mm"};
    for (const QByteArray& code : builtins + extra) sheet.format(code);
    return sheet;
}

QByteArray result(std::uint8_t type, std::uint8_t value) {
    QByteArray r(8, '\0');
    r[0] = char(type);
    r[2] = char(value);
    r[6] = r[7] = char(0xFF);
    return r;
}

}  // namespace

class TestEarlyBiff : public QObject {
    Q_OBJECT
private slots:
    // BIFF2 cells carry their number format in their attributes; every value kind, and the
    // built-in date format shown as the other formats show Excel's built-in short date.
    void biff2Worksheet() {
        const QByteArray text("ab\xE9", 3);  // windows-1252
        const QByteArray formulaText("xyz");
        const QByteArray empty;
        EarlyBiffSheet s = withBuiltins(2, {"yyyy\\-mm\\-dd"});
        s.record(0x0042, EarlyBiffSheet::u16(1252))
            .integer(0, 0, 0, 7)
            .number(0, 1, 2, 1.5)
            .number(0, 2, 12, 44197)
            .number(0, 3, 21, 44197.5)
            .label(1, 0, 0, text)
            .boolErr(1, 1, 0, 1, false)
            .boolErr(1, 2, 0, 0x07, true)
            .formula(2, 0, 0, EarlyBiffSheet::f64(2.25))
            .formula(2, 1, 0, result(0, 0), &formulaText)
            .formula(2, 2, 0, result(0, 0), &empty)  // the empty text: no cell
            .formula(2, 3, 0, result(1, 1))
            .formula(2, 4, 0, result(3, 0));  // the empty text, stored as such
        const WorkbookData data = read(s.bytes());
        QVERIFY(data.sheetNamedAfterFile);
        QCOMPARE(
            cells(data),
            QStringList(
                {"Sheet1!A1 N 7 | 7", "Sheet1!B1 N 1.5 | 1.50", "Sheet1!C1 D 1/1/2021 | 1/1/2021",
                 "Sheet1!D1 D 1/1/2021 12:00:00 PM | 2021-01-01", "Sheet1!A2 T abé | abé",
                 "Sheet1!B2 B True | TRUE", "Sheet1!C2 X #DIV/0! | #DIV/0!",
                 "Sheet1!A3 N 2.25 | 2.25", "Sheet1!B3 T xyz | xyz", "Sheet1!D3 B True | TRUE"}));
    }

    // BIFF3 and BIFF4 cells refer to XF records; RK numbers; the 1904 date system; a file that
    // leaves the built-in formats out still means them (BIFF4's list has the fractions).
    void biff3And4Worksheets_data() {
        QTest::addColumn<int>("version");
        QTest::newRow("BIFF3") << 3;
        QTest::newRow("BIFF4") << 4;
    }
    void biff3And4Worksheets() {
        QFETCH(int, version);
        const QByteArray formulaText("f");
        EarlyBiffSheet s(version);
        s.record(0x0022, EarlyBiffSheet::u16(1))
            .xf(0)
            .xf(2)
            .xf(version == 4 ? 14 : 12)
            .xf(12)
            .rk(0, 0, 1, (123u << 2) | 0x3)
            .number(0, 1, 2, 0)
            .number(0, 2, 3, 1.5)
            .number(0, 3, 9, 4)  // no such XF: General
            .label(1, 0, 0, "label")
            .formula(1, 1, 0, result(0, 0), &formulaText)
            .formula(1, 2, 0, result(2, 0x2A));
        const WorkbookData data = read(s.bytes());
        QVERIFY(data.date1904);
        const QString third = version == 4 ? "1 1/2" : "1/2/1904 12:00:00 PM | 1/2/1904";
        QCOMPARE(cells(data),
                 QStringList({"Sheet1!A1 N 1.23 | 1.23", "Sheet1!B1 D 1/1/1904 | 1/1/1904",
                              version == 4 ? "Sheet1!C1 N 1.5 | 1 1/2" : "Sheet1!C1 D " + third,
                              "Sheet1!D1 N 4 | 4", "Sheet1!A2 T label | label", "Sheet1!B2 T f | f",
                              "Sheet1!C2 X #N/A | #N/A"}));
    }

    // An Excel 4.0 workbook: sheets named in its globals, each stream after its header, with
    // formats of its own; a chart sheet; a named sheet whose stream is missing has no cells.
    void biff4Workbook() {
        EarlyBiffSheet first(4);
        first.format("General").format("0.0").xf(0).xf(1).number(0, 0, 1, 2);
        EarlyBiffSheet second(4);
        second.format("General").format("0.000").xf(1).number(1, 1, 0, 2);
        EarlyBiffSheet chart(4, 0x0020);
        chart.number(0, 0, 0, 9);  // a chart's series data, not cells
        const WorkbookData data = read(earlyBiffWorkbook(
            EarlyBiffSheet::rec(0x0022, EarlyBiffSheet::u16(1)), {"One", "Two", "Graph", "Lost"},
            {first.bytes(), second.bytes(), chart.bytes()}));
        QVERIFY(!data.sheetNamedAfterFile);
        QVERIFY(data.date1904);
        QCOMPARE(data.sheets.size(), std::size_t(4));
        QCOMPARE(data.sheets[2].kind, SheetKind::Chart);
        QVERIFY(data.sheets[2].cells.empty());
        QCOMPARE(data.sheets[3].name, QString("Lost"));
        QCOMPARE(data.sheets[3].kind, SheetKind::Worksheet);
        QCOMPARE(cells(data), QStringList({"One!A1 N 2 | 2.0", "Two!B2 N 2 | 2.000"}));
    }

    // Opened by path, a one-sheet file's sheet takes the file's name, as the classic host names
    // it; a workbook keeps its own names.
    void singleSheetIsNamedAfterTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Prices 1993.xls");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(EarlyBiffSheet(3).number(0, 0, 0, 1).bytes());
        file.close();
        QCOMPARE(readWorkbookFile(path).sheets.at(0).name, QString("Prices 1993"));
    }

    // A damaged format record damages only the cells that use it: they show as General.
    void damagedFormatShowsAsGeneral() {
        EarlyBiffSheet s(4);
        s.format("General")
            .format("0.00")
            .record(0x041E, EarlyBiffSheet::u16(0) + "\x09" + "0.0")
            .xf(1)
            .xf(2)
            .number(0, 0, 0, 1)
            .number(0, 1, 1, 1);
        QCOMPARE(cells(read(s.bytes())),
                 QStringList({"Sheet1!A1 N 1 | 1.00", "Sheet1!B1 N 1 | 1"}));
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<HostError::Kind>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("password") << EarlyBiffSheet(4).record(0x002F, "\1\2\3\4").bytes()
                                  << HostError::Kind::Encrypted << "password";
        QByteArray cut = EarlyBiffSheet(3).label(0, 0, 0, "abcdef").bytes();
        cut.chop(6);
        QTest::newRow("record past the end") << cut << HostError::Kind::Damaged << "past its end";
        QTest::newRow("label without the characters its count gives")
            << EarlyBiffSheet(2).record(0x0004, QByteArray(7, '\0') + "\x09").bytes()
            << HostError::Kind::Damaged << "text cell is cut short";
        QTest::newRow("Excel 3 workspace")
            << EarlyBiffSheet(3, 0x0100).bytes() << HostError::Kind::NotAWorkbook << "workspace";
        QTest::newRow("workbook without its EOF")
            << earlyBiffWorkbook({}, {"A"}, {}).chopped(4) << HostError::Kind::Damaged << "EOF";
        // A one-sheet file is that sheet's stream: stopping at a record boundary before its EOF
        // loses the records after the cut.
        for (int version : {2, 3, 4}) {
            EarlyBiffSheet six(version);
            for (unsigned row = 0; row < 6; ++row) six.number(row, 0, 0, row);
            const QByteArray whole = six.bytes();
            const qsizetype number = version == 2 ? 4 + 15 : 4 + 14;
            for (int kept : {6, 2, 0}) {
                QTest::newRow(qPrintable(
                    QString("Excel %1 sheet cut after %2 of 6 cells").arg(version).arg(kept)))
                    << whole.chopped(4 + (6 - kept) * number) << HostError::Kind::Damaged
                    << "the sheet is cut short before its EOF record";
            }
        }
        QTest::newRow("sheet header without a sheet")
            << earlyBiffWorkbook({}, {"A"}, {EarlyBiffSheet::rec(0x0203, QByteArray(14, '\0'))})
            << HostError::Kind::Damaged << "no sheet follows";
        QTest::newRow("cell beyond the last column")
            << EarlyBiffSheet(4).number(6, 0xFFFF, 0, 1).bytes() << HostError::Kind::Damaged
            << "a cell lies beyond the sheet's last column at row 7, column 65536";
        // A cell record too short for its value, in each version's records: damage, not a cell
        // to leave out. Row 3, column 2 is where each says it is.
        const QByteArray head2 = QByteArray("\2\0\1\0", 4) + QByteArray(3, '\0');
        const QByteArray head34 = QByteArray("\2\0\1\0", 4) + QByteArray(2, '\0');
        const struct {
            const char* name;
            int version;
            unsigned type;
            QByteArray body;
        } cutCells[] = {{"INTEGER", 2, 0x0002, head2 + '\1'},
                        {"NUMBER (Excel 2)", 2, 0x0003, head2 + QByteArray(7, '\0')},
                        {"BOOLERR (Excel 2)", 2, 0x0005, head2 + '\1'},
                        {"FORMULA (Excel 2)", 2, 0x0006, head2 + QByteArray(7, '\0')},
                        {"NUMBER", 3, 0x0203, head34 + QByteArray(7, '\0')},
                        {"RK", 4, 0x027E, head34 + QByteArray(3, '\0')},
                        {"BOOLERR", 3, 0x0205, head34 + '\1'},
                        {"FORMULA", 4, 0x0406, head34 + QByteArray(7, '\0')},
                        {"NUMBER without its format", 3, 0x0203, QByteArray("\2\0\1\0", 4)}};
        for (const auto& cut : cutCells) {
            QTest::newRow(qPrintable(QString(cut.name) + " cut short"))
                << EarlyBiffSheet(cut.version).record(cut.type, cut.body).bytes()
                << HostError::Kind::Damaged << "a cell record is cut short at row 3, column 2";
        }
    }
    void refusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(HostError::Kind, kind);
        QFETCH(QString, words);
        const HostError error = refusalOf(bytes);
        QCOMPARE(error.kind(), kind);
        QVERIFY2(error.detail().contains(words), qPrintable(error.detail()));
    }

    // Cut at every length and changed at random, every version's file is refused with what
    // failed or opens soundly.
    void damagedCopiesFailCleanly() {
        const QByteArray biff2 = withBuiltins(2).label(0, 0, 3, "text").number(1, 1, 12, 5).bytes();
        const QByteArray biff3 = EarlyBiffSheet(3).xf(2).rk(0, 0, 0, 6).label(2, 2, 0, "t").bytes();
        const QByteArray biff4 = earlyBiffWorkbook(
            {}, {"A", "B"},
            {EarlyBiffSheet(4).format("0.0").xf(0).number(3, 3, 0, 1).bytes(), biff3});
        std::uint64_t seed = 0x2545F4914F6CDD1Dull;
        auto random = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return seed;
        };
        // These files seed the fuzz target early_biff_fuzz: CELLGRAIN_FUZZ_SEEDS names a folder.
        if (const QString seeds = qEnvironmentVariable("CELLGRAIN_FUZZ_SEEDS"); !seeds.isEmpty()) {
            int n = 0;
            for (const QByteArray& file : {biff2, biff3, biff4}) {
                QFile out(QString("%1/early_biff_%2.xls").arg(seeds).arg(++n));
                QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
            }
        }
        for (const QByteArray& file : {biff2, biff3, biff4}) {
            for (qsizetype cut = 0; cut < file.size(); ++cut) {
                const QString fault =
                    cellgrain::test::refusedOrSound([&] { return read(file.left(cut)); });
                QVERIFY2(fault.isEmpty(), qPrintable(QString("cut at %1: %2").arg(cut).arg(fault)));
            }
            for (int round = 0; round < 2000; ++round) {
                QByteArray changed = file;
                for (int k = 1 + int(random() % 4); k > 0; --k) {
                    changed[qsizetype(random() % std::uint64_t(file.size()))] = char(random());
                }
                const QString fault =
                    cellgrain::test::refusedOrSound([&] { return read(changed); });
                QVERIFY2(fault.isEmpty(), qPrintable(changed.toHex() + ": " + fault));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestEarlyBiff)
#include "tst_early_biff.moc"
