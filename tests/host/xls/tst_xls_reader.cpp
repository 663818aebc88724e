#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

#include "host/cfb/compound_file.h"
#include "host/core/host_error.h"
#include "host/model/host.h"
#include "host/numfmt/number_format.h"
#include "host/open/workbook_file.h"
#include "host/refused_or_sound.h"
#include "host/xls/biff.h"
#include "host/xls/compound_builder.h"
#include "host/xls/xls_reader.h"

using namespace cellgrain::host;
using cellgrain::test::buildCompound;

namespace {

std::span<const std::uint8_t> span(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}
QByteArray corpus(const QString& name) {
    QFile f(QStringLiteral(CELLGRAIN_CORPUS_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing corpus file %s", qPrintable(name));
    return f.readAll();
}
QByteArray streamOf(const QByteArray& file, const QString& name) {
    const auto v = cfb::CompoundFile(span(file)).readStream(name);
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

QByteArray pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int k = 0; k < size; ++k) b[k] = char(k * 31 + seed * 7 + k / 251);
    return b;
}

QByteArray le16(unsigned v) { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); }
QByteArray le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
QByteArray f64(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }
QByteArray rec(unsigned type, const QByteArray& data) {
    return le16(type) + le16(data.size()) + data;
}
QByteArray cell(unsigned row, unsigned col, unsigned xf) {
    return le16(row) + le16(col) + le16(xf);
}
QByteArray wide(const QString& s) {
    QByteArray out;
    for (QChar c : s) out += le16(c.unicode());
    return out;
}

struct Sheet {
    QByteArray name;  // BIFF8: Latin-1; BIFF5: bytes in the code page
    std::uint8_t type = 0;
    std::uint8_t state = 0;
    QByteArray records;
};

// A workbook stream: globals (BOF, `globals`, BOUNDSHEETs, EOF), then one substream per sheet.
QByteArray workbook(const QByteArray& globals, const std::vector<Sheet>& sheets, bool biff8 = true,
                    bool wrongPositions = false) {
    const unsigned version = biff8 ? 0x0600 : 0x0500;
    auto bof = [&](unsigned dt) {
        return rec(0x0809, le16(version) + le16(dt) + QByteArray(biff8 ? 12 : 4, '\0'));
    };
    QByteArray out = bof(0x0005) + globals;
    std::vector<qsizetype> positions;
    for (const auto& s : sheets) {
        positions.push_back(out.size() + 4);
        out += rec(0x0085, le32(0) + char(s.state) + char(s.type) + char(s.name.size()) +
                               (biff8 ? QByteArray(1, '\0') : QByteArray()) + s.name);
    }
    out += rec(0x000A, {});
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray pos = le32(wrongPositions ? 7 : std::uint32_t(out.size()));
        out.replace(positions[i], 4, pos);
        out += bof(sheets[i].type == 2 ? 0x20 : 0x10) + sheets[i].records + rec(0x000A, {});
    }
    return out;
}

WorkbookData readStream(const QByteArray& stream) { return xls::readWorkbookStream(span(stream)); }

QString text(const WorkbookData& wb, const CellRecord& c) {
    switch (c.type) {
        case CellRecord::Number:
            return QString::number(c.number, 'g', 17);
        case CellRecord::String:
            return '"' + wb.strings.at(c.string) + '"';
        case CellRecord::Boolean:
            return c.boolean ? "TRUE" : "FALSE";
        case CellRecord::Error:
            return errorText(ErrorCode(c.error));
    }
    return {};
}
// "A1=value" for every cell of a sheet, in order.
QStringList dump(const WorkbookData& wb, std::size_t sheet) {
    QStringList out;
    for (const auto& c : wb.sheets[sheet].cells) {
        out << QString("%1%2=%3").arg(QChar('A' + int(c.col))).arg(c.row + 1).arg(text(wb, c));
    }
    return out;
}

template <typename F>
HostError::Kind failureOf(F&& f, QString* detail = nullptr) {
    try {
        f();
    } catch (const HostError& e) {
        if (detail) *detail = e.detail();
        return e.kind();
    }
    qFatal("expected a HostError");
}

// Empty when `bytes` are refused cleanly as a compound file or open soundly; else the fault.
QString openOrRefuse(const QByteArray& bytes) {
    return cellgrain::test::refusedOrSound([&] { return readCompound(span(bytes)); });
}

}  // namespace

class TestXlsReader : public QObject {
    Q_OBJECT
private slots:
    // Left for later, a sheet's cells are read the first time they are asked for, in the
    // workbook's order, with the strings and formats of the globals read at once: the same cells
    // as read at once, a damaged sheet failing as it failed the whole read, a dialog sheet known
    // as one before its cells are read.
    void sheetsOnDemandAreReadWhenWalked() {
        const QByteArray globals = rec(0x00FC, le32(1) + le32(1) + le16(4) + '\0' + "sst0") +
                                   rec(0x041E, le16(164) + le16(5) + '\0' + "0.000") +
                                   rec(0x00E0, le16(0) + le16(0) + QByteArray(16, '\0')) +
                                   rec(0x00E0, le16(0) + le16(164) + QByteArray(16, '\0'));
        const QByteArray label = rec(0x0204, cell(0, 1, 0) + le16(6) + '\0' + "inline");
        const auto book = [&](bool damaged) {
            return workbook(
                globals,
                {{"One", 0, 0,
                  rec(0x0203, cell(0, 0, 1) + f64(1.5)) + rec(0x00FD, cell(0, 1, 0) + le32(0))},
                 {"Two", 0, 0, rec(0x00FD, cell(0, 0, 0) + le32(damaged ? 5 : 0))},
                 {"Three", 0, 0, rec(0x0203, cell(0, 0, 0) + f64(3)) + label},
                 {"Dialog", 0, 0, rec(0x0081, le16(0x0010)) + label},
                 {"Skipped", 0, 0, label}});
        };
        QTemporaryDir dir;
        const auto write = [&dir](const QString& name, const QByteArray& bytes) {
            const QString path = dir.filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return QString();
            return path;
        };
        const QString damaged = write("damaged.xls", book(true));
        const QString sound = write("sound.xls", book(false));
        QString whole;
        try {
            readWorkbookFile(damaged);
        } catch (const HostError& refusal) {
            whole = refusal.message();
        }
        QVERIFY(whole.contains("shared string"));

        SheetWanted onDemand([](const QString& name) { return name != "Skipped"; });
        onDemand.onDemand = true;
        WorkbookData data = readWorkbookFile(damaged, {}, onDemand);
        QVERIFY(data.heldForLater > 0);
        QStringList listed;
        for (const SheetData& sheet : data.sheets) {
            listed << sheet.name + (sheet.kind == SheetKind::Dialog ? "!" : "") +
                          (sheet.readLater   ? "~"
                           : sheet.cellsRead ? "+"
                                             : "-");
            QVERIFY(sheet.cells.empty());
        }
        QCOMPARE(listed, QStringList({"One~", "Two~", "Three~", "Dialog!~", "Skipped-"}));
        const Workbook late(damaged, std::move(data));
        QCOMPARE(late.worksheetCount(), 4);  // the dialog sheet is none
        QCOMPARE(late.worksheet(1).cell(0, 0).text(), QString("1.500"));
        QCOMPARE(late.worksheet(1).range("B1").value().toText(), QString("sst0"));
        // A sheet whose reading failed is not read twice.
        QCOMPARE(cellgrain::test::lateReadingOf(late.worksheet(2)), whole);
        QCOMPARE(cellgrain::test::lateReadingOf(late.worksheet(2)), QString("asked again"));

        // Read later, every sheet gives what the whole read gives.
        const WorkbookData at = readWorkbookFile(
            sound, {}, SheetWanted([](const QString& name) { return name != "Skipped"; }));
        const Workbook rest(sound, readWorkbookFile(sound, {}, onDemand));
        rest.readEverySheet();
        const Workbook once(sound, WorkbookData(at));
        for (int k = 1; k <= 3; ++k) {
            QStringList a, b;
            for (const StoredCell& c : rest.worksheet(k).storedCells()) a << c.address() + c.text();
            for (const StoredCell& c : once.worksheet(k).storedCells()) b << c.address() + c.text();
            QCOMPARE(a, b);
        }
        QCOMPARE(rest.worksheet(3).range("B1").value().toText(), QString("inline"));
    }

    void compoundFileReadsStreams_data() {
        QTest::addColumn<int>("shift");
        QTest::newRow("512-byte sectors") << 9;
        QTest::newRow("4096-byte sectors") << 12;
    }
    void compoundFileReadsStreams() {
        QFETCH(int, shift);
        // Sizes straddle sector boundaries and the 4096-byte mini stream cutoff.
        const std::vector<std::pair<QString, QByteArray>> streams = {{"Workbook", pattern(9000, 1)},
                                                                     {"tiny", pattern(1, 2)},
                                                                     {"Small", pattern(4095, 3)},
                                                                     {"Exact", pattern(4096, 4)},
                                                                     {"empty", {}}};
        const auto layout = buildCompound(streams, std::uint32_t(shift));
        const cfb::CompoundFile file(span(layout.bytes));
        for (const auto& entry : streams) QVERIFY(file.hasStream(entry.first));
        for (const auto& [name, data] : streams) QCOMPARE(streamOf(layout.bytes, name), data);
        QCOMPARE(streamOf(layout.bytes, "WORKBOOK"), streams[0].second);  // any case
        QVERIFY(!file.hasStream(u"Book"));
        // More than 109 FAT sectors: the rest are listed in DIFAT sectors.
        const auto big = buildCompound({{"Workbook", streams[0].second}}, 9, 128 * 115);
        QVERIFY(big.fatSectors.size() > 109);
        QCOMPARE(streamOf(big.bytes, "Workbook"), streams[0].second);
    }

    void compoundFileRefusesBrokenStructures() {
        const auto good = buildCompound({{"Workbook", pattern(9000, 6)}, {"s", pattern(100, 7)}});
        const std::uint32_t start = good.streamStarts[0];
        auto damaged = [](cellgrain::test::CompoundLayout layout, const char* words) {
            QString detail;
            QCOMPARE(failureOf([&] { readCompound(span(layout.bytes)); }, &detail),
                     HostError::Kind::Damaged);
            QVERIFY2(detail.contains(words), qPrintable(detail));
        };
        auto changed = [&](auto change) {
            auto copy = good;
            change(copy);
            return copy;
        };
        damaged(changed([&](auto& l) { l.setFat(start + 1, start); }), "loops");
        damaged(changed([&](auto& l) { l.setFat(start, 0x00FFFFFF); }), "outside");
        // A chain that ends before the directory's size holds the stream that far.
        QCOMPARE(
            streamOf(changed([&](auto& l) { l.setFat(start + 2, 0xFFFFFFFE); }).bytes, "Workbook"),
            pattern(9000, 6).left(3 * 512));
        damaged(changed([&](auto& l) {  // the stream's size, far beyond the file
                    l.putU32(l.sectorOffset(l.directoryStart) + 128 + 120, 0x7FFFFFFF);
                }),
                "more than the file");
        damaged(changed([&](auto& l) { l.bytes[28] = 0; }), "byte order");
        damaged(changed([&](auto& l) { l.bytes[30] = 10; }), "sector size");
        damaged(changed([&](auto& l) { l.putU32(44, 0xFFFF); }), "FAT sectors");
        // The FAT is cut off: its entries are free, so the directory's chain leads nowhere.
        damaged(changed([&](auto& l) { l.bytes.chop(700); }), "the directory points outside");
        // The small stream's mini chain points at itself.
        const auto miniLoop = changed([&](auto& l) {
            l.putU32(l.sectorOffset(l.miniFatStart) + 4 * l.streamStarts[1], l.streamStarts[1]);
        });
        QCOMPARE(failureOf([&] { streamOf(miniLoop.bytes, "s"); }), HostError::Kind::Damaged);
        // A sibling link back into the directory tree is ignored, not followed.
        const auto dirLoop =
            changed([&](auto& l) { l.putU32(l.sectorOffset(l.directoryStart) + 2 * 128 + 72, 1); });
        const cfb::CompoundFile looped(span(dirLoop.bytes));
        QVERIFY(looped.hasStream(u"Workbook") && looped.hasStream(u"s"));
    }

    void readsCorpusValues() {
        const auto date = readCompound(span(corpus("date.xls")));
        QVERIFY(!date.date1904);
        QCOMPARE(dump(date, 0), QStringList({"A1=44197", "B1=15", "A2=44198", "B2=16",
                                             "A3=10.632060185185185", "B3=17"}));
        QCOMPARE(date.formatCodes[date.sheets[0].cells[0].style], QString("yyyy\\-mm\\-dd"));
        QCOMPARE(date.formatCodes[date.sheets[0].cells[4].style], QString("[hh]:mm:ss"));

        const auto date1904 = readCompound(span(corpus("date_1904.xls")));
        QVERIFY(date1904.date1904);
        QCOMPARE(date1904.sheets[0].cells[0].number, 42735.0);  // 2021-01-01 in 1904 dates

        const auto issues = readCompound(span(corpus("issues.xls")));
        QCOMPARE(issues.sheets.size(), std::size_t(5));
        QCOMPARE(dump(issues, 0), QStringList({"A1=1", "A2=1.5", "A3=\"ab\"", "A4=FALSE",
                                               "A5=\"test\"", "A6=42663"}));
        QCOMPARE(issues.formatCodes[issues.sheets[0].cells[5].style], QString("m/d/yyyy"));

        const auto any = readCompound(span(corpus("any_sheets.xls")));
        QCOMPARE(any.sheets.size(), std::size_t(4));
        QCOMPARE(any.sheets[1].name, QString("Hidden"));
        QVERIFY(!any.sheets[0].hidden && any.sheets[1].hidden && any.sheets[2].hidden);
        QCOMPARE(any.sheets[3].kind, SheetKind::Chart);
        QVERIFY(any.sheets[3].cells.empty());  // a chart's cached series data are no cells

        // The SST goes on in a CONTINUE record that starts with a new string (no flag byte).
        const auto sst = readCompound(span(corpus("sst_continue.xls")));
        QStringList texts;
        for (const auto& c : sst.sheets[0].cells) texts << sst.strings.at(c.string);
        QCOMPARE(texts.size(), 136);
        QCOMPARE(texts[133], QString("This is a long string with a serial number at the end 0134"));
        QCOMPARE(texts.mid(134),
                 QStringList({"This is a long string with a serial num", "New CONTINUE block"}));
        QCOMPARE(readCompound(span(corpus("issue219.xls"))).sheets[0].name, QString("工作表1"));
        QCOMPARE(readCompound(span(corpus("issue343.xls"))).sheets[0].name, QString("Лист1"));
    }

    void readsBiff5Corpus() {
        const auto b5 = readCompound(span(corpus("issue_643_biff5_formula.xls")));
        QCOMPARE(dump(b5, 0),
                 QStringList({"A1=1", "B1=2", "C1=3", "A2=TRUE", "B2=FALSE", "D2=\"sheetjs\"",
                              "A3=\"foo\"", "B3=\"bar\"", "C3=41689.604166666664", "D3=\"0.3\"",
                              "A4=\"baz\"", "B4=1", "C4=\"qux\""}));
        // This file holds the same sheet as BIFF5 ("Book", RSTRING and LABEL records in
        // windows-1252) and as BIFF8 ("WorkBook", an SST).
        const QByteArray file = corpus("biff5-rich-text-string.xls");
        const auto viaBiff5 = readStream(streamOf(file, "Book"));
        const auto viaBiff8 = readStream(streamOf(file, "WorkBook"));
        QCOMPARE(viaBiff5.sheets[0].cells.size(), viaBiff8.sheets[0].cells.size());
        QVERIFY(text(viaBiff8, viaBiff8.sheets[0].cells[0]).contains(QString("CÓRNËTCY")));
        for (std::size_t i = 0; i < viaBiff5.sheets[0].cells.size(); ++i) {
            const QString old = text(viaBiff5, viaBiff5.sheets[0].cells[i]);
            if (!old.contains('?')) QCOMPARE(old, text(viaBiff8, viaBiff8.sheets[0].cells[i]));
        }
    }

    void readsSyntheticBiff8() {
        // SST (MS-XLS 2.4.265) split over CONTINUE records: the character width may change at
        // each split; a string starting a CONTINUE has no extra flag byte; runs and extensions
        // split without one.
        const QByteArray sst =
            rec(0x00FC, le32(4) + le32(4) + le16(3) + '\0' + "abc" + le16(6) + '\0' + "xyz") +
            rec(0x003C, '\x01' + wide(QString("é→Ω"))) +
            rec(0x003C, le16(2) + '\x08' + le16(1) + "hi" + "\x01\x02") +
            rec(0x003C, QByteArray("\x03\x04") + le16(2) + '\x05' + le32(3) + wide("ok") + "ext");
        const QByteArray globals = sst + rec(0x041E, le16(164) + le16(5) + '\0' + "0.000") +
                                   rec(0x00E0, le16(0) + le16(0) + QByteArray(16, '\0')) +
                                   rec(0x00E0, le16(0) + le16(164) + QByteArray(16, '\0')) +
                                   rec(0x00E0, le16(0) + le16(14) + QByteArray(16, '\0')) +
                                   rec(0x00E0, le16(0) + le16(200) + QByteArray(16, '\0')) +
                                   rec(0x0022, le16(1));
        auto formula = [](unsigned row, const QByteArray& value) {
            return rec(0x0006, cell(row, 0, 0) + value + QByteArray(6, '\0'));
        };
        const QByteArray records =
            rec(0x00FD, cell(0, 0, 1) + le32(0)) + rec(0x00FD, cell(0, 1, 0) + le32(1)) +
            rec(0x00FD, cell(0, 2, 0) + le32(2)) + rec(0x00FD, cell(0, 3, 0) + le32(3)) +
            formula(1, QByteArray("\0\0\0\0\0\0\xFF\xFF", 8)) + rec(0x04BC, "shared") +
            rec(0x0207, le16(5) + '\0' + "ab") + rec(0x003C, '\x01' + wide("cde")) +
            formula(2, QByteArray("\x03\0\0\0\0\0\xFF\xFF", 8)) +  // empty string
            formula(3, QByteArray("\0\0\0\0\0\0\xFF\xFF", 8)) + rec(0x0207, le16(0) + '\0') +
            formula(4, QByteArray("\x01\0\x01\0\0\0\xFF\xFF", 8)) +
            formula(5, QByteArray("\x02\0\x07\0\0\0\xFF\xFF", 8)) + formula(6, f64(2.5)) +
            rec(0x0203, cell(7, 0, 99) + f64(-1.25)) +  // style beyond the XFs: General
            rec(0x027E, cell(8, 0, 2) + le32((1234u << 2) | 3)) +
            rec(0x027E, cell(8, 1, 0) + le32(0x3FF80000)) +
            rec(0x00BD, le16(9) + le16(1) + le16(0) + le32((1u << 2) | 2) + le16(0) +
                            le32((2u << 2) | 2) + le16(0) + le32(std::uint32_t(-3) << 2 | 2) +
                            le16(3)) +
            rec(0x0205, cell(10, 0, 0) + '\0' + '\0') +
            rec(0x0205, cell(10, 1, 0) + '\x2A' + '\x01') +
            rec(0x0204, cell(11, 0, 0) + le16(5) + '\x01' + wide("Ωmega")) +
            rec(0x0203, cell(12, 0, 0) + f64(std::numeric_limits<double>::quiet_NaN()));
        const auto wb = readStream(workbook(globals, {{"Data", 0, 0, records}}));
        QVERIFY(wb.date1904);
        QCOMPARE(dump(wb, 0),
                 QStringList({"A1=\"abc\"", "B1=\"xyzé→Ω\"", "C1=\"hi\"", "D1=\"ok\"",
                              "A2=\"abcde\"", "A5=TRUE", "A6=#DIV/0!", "A7=2.5", "A8=-1.25",
                              "A9=12.34", "B9=1.5", "B10=1", "C10=2", "D10=-3", "A11=FALSE",
                              "B11=#N/A", "A12=\"Ωmega\"", "A13=#NUM!"}));
        const QString date = numfmt::builtinFormatCode(14);
        QCOMPARE(QStringList(wb.formatCodes.begin(), wb.formatCodes.end()),
                 QStringList({"General", "0.000", date.isEmpty() ? "General" : date, "General"}));
        QCOMPARE(wb.sheets[0].cells[0].style, 1u);
        QCOMPARE(wb.sheets[0].cells[7].style, 0u);
    }

    // A number format cut short damages only the cells that use it: they show as General, and
    // every other format and cell reads as usual. A record too short to name its format names
    // none.
    // The format holds to no memory limit, yet a gauge set for the reading thread learns what
    // its cells and strings hold, and has it all back once the workbook is gone: a caller
    // reading several at once can weigh an Excel 97 to 2003 workbook as any other.
    void aGaugeLearnsWhatTheWorkbookHolds() {
        struct Counting : MemoryGauge {
            std::int64_t held = 0, most = 0;
            void grew(std::uint64_t bytes) noexcept override {
                held += std::int64_t(bytes);
                most = std::max(most, held);
            }
            void shrank(std::uint64_t bytes) noexcept override { held -= std::int64_t(bytes); }
        };
        const auto gauge = std::make_shared<Counting>();
        constexpr int kCells = 200000;
        QByteArray records;
        for (int i = 0; i < kCells; ++i) records += rec(0x0203, cell(i / 100, i % 100, 0) + f64(i));
        {
            std::optional<WorkbookData> wb;
            {
                const MemoryGauge::Scope scope(gauge);
                wb.emplace(readStream(workbook({}, {{"S", 0, 0, records}})));
            }
            QCOMPARE(wb->sheets[0].cells.size(), std::size_t(kCells));
            QVERIFY(gauge->most + std::int64_t(MemoryGauge::kGaugeStep) >=
                    std::int64_t(kCells * sizeof(CellRecord)));
        }
        QCOMPARE(gauge->held, 0);
        // Read without a gauge, it tells none.
        const std::int64_t most = gauge->most;
        readStream(workbook({}, {{"S", 0, 0, records}}));
        QCOMPARE(gauge->most, most);
    }

    void damagedFormatShowsAsGeneral() {
        for (bool biff8 : {true, false}) {
            const QByteArray count = biff8 ? le16(30) + '\0' : QByteArray(1, char(30));
            const QByteArray good = biff8 ? le16(5) + '\0' + "0.000"
                                          : QByteArray(
                                                "\x05"
                                                "0.000");
            auto xf = [](unsigned format) {
                return rec(0x00E0, le16(0) + le16(format) + QByteArray(16, '\0'));
            };
            const QByteArray globals = rec(0x041E, le16(164) + good) +
                                       rec(0x041E, le16(165) + count + "cut") +
                                       rec(0x041E, "\x01") + xf(164) + xf(165) + xf(14);
            const QByteArray records = rec(0x0203, cell(0, 0, 0) + f64(1)) +
                                       rec(0x0203, cell(0, 1, 1) + f64(1)) +
                                       rec(0x0203, cell(0, 2, 2) + f64(1));
            const auto wb = readStream(workbook(globals, {{"S", 0, 0, records}}, biff8));
            QStringList codes;
            for (const auto& c : wb.sheets[0].cells) codes << wb.formatCodes[c.style];
            QCOMPARE(codes, QStringList({"0.000", "General", numfmt::builtinFormatCode(14)}));
        }
    }

    // A read asked for one sheet passes over the substreams of the others, which keep their names,
    // kinds and places: a damaged one no longer refuses the workbook.
    void sheetsNotWantedAreListedNotRead() {
        const QByteArray number = rec(0x0203, cell(0, 0, 0) + f64(3));
        const QByteArray beyondTheTable = rec(0x00FD, cell(0, 0, 0) + le32(5));  // no SST at all
        const std::vector<Sheet> sheets = {{"One", 0, 0, rec(0x0203, cell(0, 0, 0) + f64(1))},
                                           {"Two", 0, 0, beyondTheTable},
                                           {"Chart", 2, 0, number},
                                           {"Three", 0, 0, number}};
        const QByteArray file = buildCompound({{"Workbook", workbook({}, sheets)}}).bytes;
        try {
            readWorkbook(span(file));
            QFAIL("a workbook with a damaged sheet opened whole");
        } catch (const HostError& error) {
            QCOMPARE(error.kind(), HostError::Kind::Damaged);
        }
        const auto wb = readWorkbook(span(file), {}, [](const QString& n) { return n == "Three"; });
        QStringList listed;
        for (const SheetData& sheet : wb.sheets) {
            listed << QString("%1 %2 %3").arg(sheet.name).arg(int(sheet.kind)).arg(sheet.cellsRead);
        }
        QCOMPARE(listed, QStringList({"One 0 0", "Two 0 0", "Chart 1 0", "Three 0 1"}));
        QCOMPARE(dump(wb, 3), QStringList{"A1=3"});
        QVERIFY(wb.sheets[0].cells.empty());
    }

    void readsSheetKindsAndBiff5() {
        const QByteArray number = rec(0x0203, cell(0, 0, 0) + f64(1));
        const std::vector<Sheet> sheets = {{"Data", 0, 0, number},
                                           {"Dialog", 0, 0, rec(0x0081, le16(0x04D1))},
                                           {"Macro", 1, 1, number},
                                           {"Chart", 2, 2, number}};
        for (bool wrong : {false, true}) {  // with wrong BOF positions, sheets are taken in order
            const auto wb = readStream(workbook({}, sheets, true, wrong));
            QCOMPARE(wb.sheets.size(), std::size_t(4));
            QCOMPARE(wb.sheets[1].kind, SheetKind::Dialog);
            QCOMPARE(wb.sheets[2].kind, SheetKind::Macro);
            QCOMPARE(wb.sheets[3].kind, SheetKind::Chart);
            QVERIFY(!wb.sheets[0].hidden && wb.sheets[2].hidden && wb.sheets[3].hidden);
            QCOMPARE(wb.sheets[2].cells.size(), std::size_t(1));
        }
        // BIFF5: 8-bit strings in the CODEPAGE's encoding; VBA modules are no sheets.
        const QByteArray cyrillic("\xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in windows-1251
        const auto b5 = readStream(
            workbook(rec(0x0042, le16(1251)),
                     {{"\xCB\xE8\xF1\xF2", 0, 0,
                       rec(0x0204, cell(0, 0, 0) + le16(6) + cyrillic) +
                           rec(0x00D6, cell(1, 0, 0) + le16(6) + cyrillic + '\x01' + le16(0))},
                      {"Module1", 6, 0, {}}},
                     false));
        QCOMPARE(b5.sheets.size(), std::size_t(1));
        QCOMPARE(b5.sheets[0].name, QString("Лист"));
        QCOMPARE(dump(b5, 0), QStringList({"A1=\"Привет\"", "A2=\"Привет\""}));
    }

    void refusesDamagedStreams_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("words");
        QByteArray noEof = workbook({}, {});
        noEof.chop(4);
        const QByteArray cutSst = rec(0x00FC, le32(5) + le32(5) + le16(10) + '\0' + "abc");
        QTest::newRow("no BOF") << rec(0x0042, le16(1252)) << "BOF";
        QTest::newRow("no EOF") << noEof << "EOF";
        QTest::newRow("record past the end")
            << workbook({}, {}) + le16(0x0203) + le16(200) + "short"
            << "runs past";
        QTest::newRow("SST cut short") << workbook(cutSst, {}) << "shared string table";
        // A cell the reader can't place or resolve damages the file, as in every other format,
        // and is named by the row and column it was found at.
        const QByteArray oneString = rec(0x00FC, le32(1) + le32(1) + le16(2) + '\0' + "ab");
        QTest::newRow("shared string past the table")
            << workbook(oneString, {{"Data", 0, 0, rec(0x00FD, cell(4, 2, 0) + le32(99))}})
            << "a cell refers to shared string 99 of 1 at row 5, column 3";
        QTest::newRow("cell beyond the last column")
            << workbook({}, {{"Data", 0, 0, rec(0x0203, cell(2, 0xFFFF, 0) + f64(1))}})
            << "a cell lies beyond the sheet's last column at row 3, column 65536";
        QTest::newRow("multiple numbers running past the last column")
            << workbook({}, {{"Data", 0, 0,
                              rec(0x00BD, le16(0) + le16(16383) + le16(0) + le32(2) + le16(0) +
                                              le32(2) + le16(16384))}})
            << "a cell lies beyond the sheet's last column at row 1, column 16385";
        // A cell record too short for its value is damage, not a cell to leave out.
        const struct {
            const char* name;
            unsigned type;
            QByteArray body;
        } cutCells[] = {{"NUMBER", 0x0203, cell(1, 1, 0) + f64(1).left(7)},
                        {"RK", 0x027E, cell(1, 1, 0) + le16(0)},
                        {"LABELSST", 0x00FD, cell(1, 1, 0) + le16(0)},
                        {"BOOLERR", 0x0205, cell(1, 1, 0) + '\1'},
                        {"FORMULA", 0x0006, cell(1, 1, 0) + f64(1).left(4)},
                        {"MULRK", 0x00BD, cell(1, 1, 0) + le16(1)},
                        {"LABEL without its column", 0x0204, le16(1)}};
        for (const auto& cut : cutCells) {
            QTest::newRow(qPrintable(QString(cut.name) + " cut short"))
                << workbook(oneString, {{"Data", 0, 0, rec(cut.type, cut.body)}})
                << (cut.body.size() >= 4 ? "a cell record is cut short at row 2, column 2"
                                         : "a cell record is cut short");
        }
    }
    void refusesDamagedStreams() {
        QFETCH(QByteArray, stream);
        QFETCH(QString, words);
        QString detail;
        QCOMPARE(failureOf([&] { readStream(stream); }, &detail), HostError::Kind::Damaged);
        QVERIFY2(detail.contains(words), qPrintable(detail));
    }
    // A sheet's stream that stops at any record boundary before its EOF has lost the records
    // after the cut: refused, not read as a sheet with fewer cells. So is one whose record length
    // reads 0, its data then taken as a record that swallows the rest, EOF included.
    void refusesSheetsCutAtARecordBoundary() {
        QByteArray cells;
        std::vector<qsizetype> boundaries;
        for (unsigned k = 0; k < 6; ++k) {
            boundaries.push_back(cells.size());
            cells += rec(0x0203, cell(k, 0, 0) + f64(k));
        }
        boundaries.push_back(cells.size());
        const QByteArray whole = workbook({}, {{"Data", 0, 0, cells}, {"Last", 0, 0, cells}});
        QCOMPARE(readStream(whole).sheets[1].cells.size(), std::size_t(6));
        const qsizetype lastSheet = whole.size() - 4 - cells.size();  // after its BOF
        for (const qsizetype at : boundaries) {
            QString detail;
            QCOMPARE(failureOf([&] { readStream(whole.left(lastSheet + at)); }, &detail),
                     HostError::Kind::Damaged);
            QCOMPARE(detail, QString("the sheet \"Last\" is cut short before its EOF record"));
        }
        // Stray bytes short of a record header after the cut change nothing.
        QCOMPARE(failureOf([&] { readStream(whole.left(lastSheet + boundaries[2]) + "ab"); }),
                 HostError::Kind::Damaged);

        const QByteArray rest = cells + rec(0x000A, {});
        const QByteArray zeroed = rec(0x00EF, {}) + le16(0x00EF) + le16(unsigned(rest.size()));
        QString detail;
        QCOMPARE(failureOf(
                     [&] {
                         readStream(workbook({}, {{"Data", 0, 0, zeroed + cells}}));
                     },
                     &detail),
                 HostError::Kind::Damaged);
        QVERIFY2(detail.contains("cut short before its EOF"), qPrintable(detail));
    }

    // MULRK and MULBLANK hold one cell per column from colFirst to colLast: a length that says
    // otherwise is refused, never read as cells made up from the bytes after the record.
    void refusesMultipleCellsAtOddsWithTheirColumns_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("words");
        auto rk = [](std::uint32_t v) { return le16(0) + le32((v << 2) | 2); };
        const QByteArray sixRks = rk(1) + rk(2) + rk(3) + rk(4) + rk(5) + rk(6);
        const QByteArray mulRk =
            "a MULRK record's length disagrees with its columns at row 3, column 2";
        const QByteArray mulBlank =
            "a MULBLANK record's length disagrees with its columns at row 3, column 2";
        QTest::newRow("MULRK longer than its columns")
            << rec(0x00BD, le16(2) + le16(1) + sixRks + le16(3)) << QString(mulRk);
        QTest::newRow("MULRK shorter than its columns")
            << rec(0x00BD, le16(2) + le16(1) + sixRks + le16(37)) << QString(mulRk);
        QTest::newRow("MULRK with a part of a cell")
            << rec(0x00BD, le16(2) + le16(1) + sixRks + "xyz" + le16(6)) << QString(mulRk);
        QTest::newRow("MULRK ending before it starts")
            << rec(0x00BD, le16(2) + le16(1) + rk(1) + le16(0)) << QString(mulRk);
        QTest::newRow("MULBLANK longer than its columns")
            << rec(0x00BE, le16(2) + le16(1) + le16(0) + le16(0) + le16(0) + le16(1))
            << QString(mulBlank);
        QTest::newRow("MULBLANK shorter than its columns")
            << rec(0x00BE, le16(2) + le16(1) + le16(0) + le16(0) + le16(9)) << QString(mulBlank);
        QTest::newRow("MULBLANK cut short")
            << rec(0x00BE, le16(2) + le16(1) + le16(1))
            << QString("a cell record is cut short at row 3, column 2");
    }
    void refusesMultipleCellsAtOddsWithTheirColumns() {
        QFETCH(QByteArray, record);
        QFETCH(QString, words);
        const QByteArray number = rec(0x0203, cell(0, 0, 0) + f64(1));
        QString detail;
        QCOMPARE(failureOf(
                     [&] {
                         readStream(workbook({}, {{"Data", 0, 0, number + record}}));
                     },
                     &detail),
                 HostError::Kind::Damaged);
        QCOMPARE(detail, words);
        // Lengths that agree read every cell; a MULBLANK stores none.
        auto rk = [](std::uint32_t v) { return le16(0) + le32((v << 2) | 2); };
        const auto wb = readStream(
            workbook({}, {{"Data", 0, 0,
                           rec(0x00BD, le16(2) + le16(1) + rk(1) + rk(2) + rk(3) + le16(3)) +
                               rec(0x00BE, le16(3) + le16(0) + le16(0) + le16(0) + le16(1))}}));
        QCOMPARE(dump(wb, 0), QStringList({"B3=1", "C3=2", "D3=3"}));
    }

    void refusesTooManySheets() {
        QByteArray manySheets;
        for (std::size_t i = 0; i < kMaxSheets; ++i)
            manySheets += rec(0x0085, le32(0) + QByteArray("\0\0\x01\0x", 5));
        QCOMPARE(readStream(workbook(manySheets, {})).sheets.size(), kMaxSheets);
        manySheets += rec(0x0085, le32(0) + QByteArray("\0\0\x01\0x", 5));
        QString detail;
        QCOMPARE(failureOf([&] { readStream(workbook(manySheets, {})); }, &detail),
                 HostError::Kind::TooLarge);
        QCOMPARE(detail, QString("the workbook has more than 10000 sheets"));  // as every format
    }

    void decryptsDefaultPasswordRc4() {
        // RC4 known answers.
        auto rc4 = [](const QByteArray& key, QByteArray data) {
            xls::Rc4 cipher(span(key));
            cipher.apply({reinterpret_cast<std::uint8_t*>(data.data()), std::size_t(data.size())});
            return data.toHex();
        };
        QCOMPARE(rc4("Key", "Plaintext"), QByteArray("bbf316e8d940af0ad3"));
        QCOMPARE(rc4("Secret", "Attack at dawn"), QByteArray("45a01f645fc35b383552544b9bf5"));

        // A real file under the default password (RC4, MS-OFFCRYPTO 2.3.6): the decrypted
        // globals and sheet records past several 1024-byte blocks make sense.
        const QByteArray file = corpus("issue_385.xls");
        const auto wb = readCompound(span(file));
        QCOMPARE(wb.sheets.size(), std::size_t(1));
        QCOMPARE(wb.sheets[0].name, QString("Sheet1"));
        const QByteArray stream = streamOf(file, "Workbook");
        std::vector<std::uint8_t> plain(stream.begin(), stream.end());
        const QByteArray filePass = stream.mid(24, 54);
        xls::decryptWorkbookStream(plain, span(filePass), {});
        QMap<unsigned, unsigned> firstValue;  // record type -> first 2 data bytes
        for (std::size_t pos = 0; pos + 4 <= plain.size();) {
            const unsigned type = plain[pos] | plain[pos + 1] << 8;
            const unsigned length = plain[pos + 2] | plain[pos + 3] << 8;
            if (length >= 2 && !firstValue.contains(type)) {
                firstValue[type] = plain[pos + 4] | plain[pos + 5] << 8;
            }
            pos += 4 + length;
        }
        QCOMPARE(firstValue.value(0x0042), 1200u);    // CODEPAGE: UTF-16
        QCOMPARE(firstValue.value(0x0081), 0x04C1u);  // WSBOOL, at offset 15112

        // A wrong verifier means another password; XOR obfuscation is not undone.
        QByteArray wrong = stream;
        wrong[24 + 30] = char(wrong[24 + 30] ^ 1);
        QCOMPARE(failureOf([&] { readStream(wrong); }), HostError::Kind::Encrypted);
        QByteArray xorObfuscated = workbook(rec(0x002F, le16(0) + le16(0x1234) + le16(0x5678)), {});
        QCOMPARE(failureOf([&] { readStream(xorObfuscated); }), HostError::Kind::Encrypted);
    }

    void refusesOtherCompoundFiles() {
        const auto encrypted = buildCompound({{"EncryptionInfo", "x"}, {"EncryptedPackage", "y"}});
        QCOMPARE(failureOf([&] { readCompound(span(encrypted.bytes)); }),
                 HostError::Kind::Encrypted);
        const auto word = buildCompound({{"WordDocument", "x"}});
        QCOMPARE(failureOf([&] { readCompound(span(word.bytes)); }), HostError::Kind::NotAWorkbook);
    }

    void corpusOpensOrFailsCleanly() {
        // Every corpus file opens or is refused with a HostError, quickly; the refusals are these.
        const QMap<QString, HostError::Kind> refused = {
            {"OOM_alloc3.xls", HostError::Kind::Damaged},
            {"too_small.xls", HostError::Kind::NotAWorkbook}};
        const QDir dir(CELLGRAIN_CORPUS_DIR);
        const QStringList files = dir.entryList({"*.xls"}, QDir::Files);
        QVERIFY(files.size() > 30);
        for (const QString& name : files) {
            const QByteArray bytes = corpus(name);
            try {
                readWorkbook(span(bytes));
                QVERIFY2(!refused.contains(name), qPrintable(name));
            } catch (const HostError& e) {
                QVERIFY2(refused.value(name, HostError::Kind::Unreadable) == e.kind(),
                         qPrintable(name + ": " + e.message()));
            }
        }
    }

    // Damaged copies are refused with what failed, or open with every cell in the grid and in
    // order.
    void truncatedAndMutatedFilesFailCleanly() {
        // Cut at many offsets, including around every sector boundary.
        for (const char* name : {"date.xls", "issues.xls", "sst_continue.xls", "biff5_write.xls",
                                 "issue_385.xls", "OOM_alloc.xls"}) {
            const QByteArray bytes = corpus(name);
            std::vector<qsizetype> cuts;
            for (qsizetype k = 0; k < 400; ++k) cuts.push_back(bytes.size() * k / 400);
            for (qsizetype sector = 1; sector < 16; ++sector) {
                for (qsizetype delta : {-1, 1}) cuts.push_back(sector * 512 + delta);
            }
            for (const qsizetype cut : cuts) {
                const QString fault = openOrRefuse(bytes.left(cut));
                if (!fault.isEmpty()) {
                    QFAIL(qPrintable(QString("%1 cut at %2: %3").arg(name).arg(cut).arg(fault)));
                }
            }
        }
        // Random byte changes in the file and in the workbook stream itself.
        std::uint64_t seed = 0x9E3779B97F4A7C15ull;
        auto random = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return seed;
        };
        for (const char* name :
             {"issues.xls", "sst_continue.xls", "biff5_write.xls", "issue_385.xls"}) {
            const QByteArray bytes = corpus(name);
            const QByteArray stream =
                streamOf(bytes, name == QString("biff5_write.xls") ? "Book" : "Workbook");
            for (int round = 0; round < 300; ++round) {
                QByteArray file = bytes, s = stream;
                for (int k = 1 + int(random() % 8); k > 0; --k) {
                    file[qsizetype(random() % std::uint64_t(file.size()))] = char(random());
                    s[qsizetype(random() % std::uint64_t(s.size()))] = char(random());
                }
                const QString fault = openOrRefuse(file);
                if (!fault.isEmpty()) {
                    QFAIL(qPrintable(
                        QString("%1 changed (round %2): %3").arg(name).arg(round).arg(fault)));
                }
                const QString streamFault =
                    cellgrain::test::refusedOrSound([&] { return readStream(s); });
                if (!streamFault.isEmpty()) {
                    QFAIL(qPrintable(QString("%1's stream changed (round %2): %3")
                                         .arg(name)
                                         .arg(round)
                                         .arg(streamFault)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestXlsReader)
#include "tst_xls_reader.moc"
