// Reads asked to stop: every format gives up with ReadStopped, never with a refusal of the
// workbook; a large read gives up part way through; the scope of a stop flag is its own thread's
// and nests; the XML readers reach a stop point every few thousand elements.
#include <pthread.h>
#include <time.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "host/core/host_error.h"
#include "host/core/plain_xml.h"
#include "host/core/read_stop.h"
#include "host/core/xml_stream.h"
#include "host/hostile/hostile_formats.h"
#include "host/open/workbook_file.h"
#include "host/xls/early_biff_builder.h"
#include "support/ods_fixture.h"

using namespace cellgrain::host;
using cellgrain::test::FormatBook;

namespace {

// How a read ended.
enum class Outcome { Read, Stopped, Refused };

Outcome readOutcome(const QByteArray& bytes) {
    try {
        readWorkbook({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size())});
        return Outcome::Read;
    } catch (const ReadStopped&) {
        return Outcome::Stopped;
    } catch (const HostError&) {
        return Outcome::Refused;
    }
}

const char* nameOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Read:
            return "read whole";
        case Outcome::Stopped:
            return "stopped";
        case Outcome::Refused:
            return "refused";
    }
    return "";
}

QByteArray corpusFile(const char* name) {
    QFile file(QStringLiteral(CELLGRAIN_CORPUS_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One sheet of `cells` numbers, as FormatBook writers lay them out.
FormatBook numbers(std::size_t cells) {
    FormatBook book;
    book.cellFormats = {-1};
    book.cells.resize(cells);
    for (std::size_t i = 0; i < cells; ++i) book.cells[i].value = double(i % 1000) + 0.25;
    return book;
}

// A comment, which the plain XML reader leaves to expat: expat then reads the whole part in one
// call.
const QByteArray kForExpat = "<!-- for expat -->";

QByteArray odsNumbers(std::size_t cells) {
    using namespace cellgrain::testing;
    constexpr std::size_t kPerRow = 10;
    QByteArray rows;
    for (std::size_t r = 0; r * kPerRow < cells; ++r) {
        QByteArray row;
        for (std::size_t c = 0; c < kPerRow; ++c) row += odsCell("float", QByteArray::number(c));
        rows += odsRow(row);
    }
    return OdsFixture().table("T", rows).bytes();
}

// `count` copies of `record`, each handed to `patch` with its number to make it that cell's:
// large sheets written in a few tens of milliseconds.
QByteArray repeated(const QByteArray& record, std::size_t count,
                    const std::function<void(char*, std::uint32_t)>& patch) {
    QByteArray out(record.size() * qsizetype(count), Qt::Uninitialized);
    for (std::size_t i = 0; i < count; ++i) {
        char* at = out.data() + record.size() * qsizetype(i);
        std::memcpy(at, record.constData(), std::size_t(record.size()));
        patch(at, std::uint32_t(i));
    }
    return out;
}

void put16(char* at, std::uint32_t v) {
    at[0] = char(v & 0xFF);
    at[1] = char((v >> 8) & 0xFF);
}

// Number records whose row and column, 16 bits each, follow the 4-byte record header (BIFF3 to
// BIFF8), 16,384 rows to a column.
QByteArray biffNumbers(const QByteArray& record, std::size_t count) {
    return repeated(record, count, [](char* at, std::uint32_t i) {
        put16(at + 4, i % 16384);
        put16(at + 6, i / 16384);
    });
}

QByteArray numberBody(double value) {
    using namespace cellgrain::test::hostile_formats;
    return le16(0) + le16(0) + le16(0) + f64(value);
}

// An Excel 4.0 worksheet (a bare record stream) of `cells` numbers.
QByteArray excel4Numbers(std::size_t cells) {
    using cellgrain::test::EarlyBiffSheet;
    const QByteArray empty = EarlyBiffSheet(4).bytes();  // BOF, EOF
    return empty.left(empty.size() - 4) +
           biffNumbers(EarlyBiffSheet::rec(0x0203, numberBody(2.5)), cells) + empty.right(4);
}

// An Excel 97 workbook of one sheet of `cells` numbers.
QByteArray xlsNumbers(std::size_t cells) {
    using namespace cellgrain::test::hostile_formats;
    auto bof = [](std::uint32_t kind) {
        return biffRecord(0x0809, le16(0x0600) + le16(kind) + QByteArray(12, '\0'), false);
    };
    QByteArray globals = bof(0x0005);
    const qsizetype sheetEntry = globals.size() + 4;
    globals += biffRecord(0x0085, le32(0) + '\0' + '\0' + char(2) + '\0' + "S1", false);
    globals += biffRecord(0x000A, {}, false);
    globals.replace(sheetEntry, 4, le32(static_cast<std::uint32_t>(globals.size())));
    const QByteArray sheet = bof(0x0010) +
                             biffNumbers(biffRecord(0x0203, numberBody(2.5), false), cells) +
                             biffRecord(0x000A, {}, false);
    return cellgrain::test::buildCompound({{QStringLiteral("Workbook"), globals + sheet}}).bytes;
}

// An xlsb workbook of one sheet of `cells` numbers, one to a row.
QByteArray xlsbNumbers(std::size_t cells) {
    using namespace cellgrain::test;
    using namespace cellgrain::test::hostile_formats;
    // A row header (its row at byte 2), then a number cell in column A.
    const QByteArray cell =
        xlsbRecord(0, le32(0) + QByteArray(21, '\0')) + xlsbRecord(5, le32(0) + le32(0) + f64(2.5));
    const QByteArray rows = repeated(cell, cells, [](char* at, std::uint32_t i) {
        put16(at + 2, i & 0xFFFF);
        put16(at + 4, i >> 16);
    });
    const QByteArray sheet =
        xlsbRecord(129) + xlsbRecord(145) + rows + xlsbRecord(146) + xlsbRecord(130);
    const QByteArray workbook = xlsbRecord(
        156, le32(0) + le32(0) + xlsbWide(QStringLiteral("rId1")) + xlsbWide(QStringLiteral("S1")));
    const QByteArray rels =
        relationshipsXml(relationshipXml("rId1", "worksheet", "worksheets/sheet1.bin"));
    return rawZip({deflatedEntry("xl/workbook.bin", workbook),
                   deflatedEntry("xl/_rels/workbook.bin.rels", rels),
                   deflatedEntry("xl/worksheets/sheet1.bin", sheet)});
}

// An xlsx workbook of one sheet of `cells` numbers, one to a row; `prologue` opens sheetData.
QByteArray xlsxNumbers(std::size_t cells, const QByteArray& prologue = {}) {
    QByteArray rows = prologue;
    rows.reserve(qsizetype(cells) * 48);
    for (std::size_t i = 0; i < cells; ++i) {
        const QByteArray row = QByteArray::number(qulonglong(i + 1));
        rows.append("<row r=\"").append(row).append("\"><c r=\"A").append(row).append("\"><v>");
        rows.append(QByteArray::number(qulonglong(i % 977))).append("</v></c></row>");
    }
    return cellgrain::test::xlsxPackage({}, rows);
}

QByteArray excel2Numbers(std::size_t cells) {
    cellgrain::test::EarlyBiffSheet sheet(2);
    for (std::size_t i = 0; i < cells; ++i) {
        sheet.number(unsigned(i % 16384), unsigned(i / 16384), 0, double(i));
    }
    return sheet.bytes();
}

// The CPU time `thread` has used, in milliseconds.
double cpuMilliseconds(std::thread& thread) {
    clockid_t clock;
    timespec now{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &now) != 0) {
        return 0;
    }
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Counts cells (c elements), and sets `flag` at cell `setAt`; those that pass after it are
// counted too.
struct SettingHandler : XmlStream::Handler {
    std::atomic<bool>& flag;
    std::size_t setAt;
    std::size_t seen = 0;
    std::size_t afterSet = 0;

    SettingHandler(std::atomic<bool>& f, std::size_t at) : flag(f), setAt(at) {}
    void start(std::string_view name) {
        if (name != "c") return;
        if (++seen == setAt) flag = true;
        if (seen > setAt) ++afterSet;
    }
    void startElement(std::string_view name, const char**) override { start(name); }
    void startElement(std::string_view name, const PlainXmlAttributes&) { start(name); }
    void endElement(std::string_view) override {}
    void characters(std::string_view) override {}
};

QByteArray manyCells(std::size_t count) {
    QByteArray doc = "<sheetData>";
    for (std::size_t i = 0; i < count; ++i) doc += "<c r=\"A1\"><v>1</v></c>";
    return doc + "</sheetData>";
}

}  // namespace

class ReadStopTest : public QObject {
    Q_OBJECT

private slots:
    // A read whose flag is set before it starts gives up in every format, through whichever
    // container and path the format takes, as ReadStopped rather than as a refusal.
    void stopsBeforeReading_data() {
        QTest::addColumn<QByteArray>("bytes");
        using namespace cellgrain::test;
        QTest::newRow("xlsx") << xlsxOf(numbers(10));
        QTest::newRow("xlsx read by expat") << xlsxNumbers(10, kForExpat);
        QTest::newRow("xlsb") << xlsbOf(numbers(10));
        QTest::newRow("xls") << xlsOf(numbers(10));
        QTest::newRow("ods") << odsNumbers(10);
        QTest::newRow("Excel 4.0") << excel4Numbers(10);
        QTest::newRow("Excel 2.1") << excel2Numbers(10);
        for (const char* name : {"any_sheets.xlsx", "any_sheets.xlsb", "any_sheets.xls",
                                 "any_sheets.ods", "issue221.xlsm", "biff5_write.xls"}) {
            QTest::newRow(name) << corpusFile(name);
        }
    }
    void stopsBeforeReading() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(nameOf(readOutcome(bytes)), nameOf(Outcome::Read));
        const std::atomic<bool> stop{true};
        const ReadStopScope scope(stop);
        QCOMPARE(nameOf(readOutcome(bytes)), nameOf(Outcome::Stopped));
    }

    // Through a file, whose refusals name it: the stop still arrives as ReadStopped.
    void stopsAFileRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("book.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cellgrain::test::xlsxOf(numbers(10)));
        file.close();
        const std::atomic<bool> stop{true};
        const ReadStopScope scope(stop);
        QVERIFY_THROWS_EXCEPTION(ReadStopped, readWorkbookFile(path));
    }

    // A large read gives up part way through when its flag is set while it runs: the flag is
    // set once the reading thread has spent 2 ms of its own time reading, a small part of what
    // the whole read takes (each of these takes some 20 ms or more), and they are written in a
    // few hundred milliseconds at most.
    void stopsPartWay_data() {
        QTest::addColumn<int>("format");
        QTest::newRow("xlsx") << 0;
        QTest::newRow("xlsx read by expat") << 1;
        QTest::newRow("xlsb") << 2;
        QTest::newRow("xls") << 3;
        QTest::newRow("ods") << 4;
        QTest::newRow("Excel 4.0") << 5;
    }
    void stopsPartWay() {
        QFETCH(int, format);
        using namespace cellgrain::test;
        const QByteArray bytes = format == 0   ? xlsxNumbers(60'000)
                                 : format == 1 ? xlsxNumbers(40'000, kForExpat)
                                 : format == 2 ? xlsbNumbers(120'000)
                                 : format == 3 ? xlsNumbers(250'000)
                                 : format == 4 ? odsNumbers(60'000)
                                               : excel4Numbers(300'000);
        std::atomic<bool> stop{false};
        std::atomic<bool> started{false}, done{false};
        Outcome outcome = Outcome::Read;
        std::thread reader([&] {
            const ReadStopScope scope(stop);
            started = true;
            outcome = readOutcome(bytes);
            done = true;
        });
        while (!started) std::this_thread::yield();
        constexpr double kReadingFor = 2;
        while (!done && cpuMilliseconds(reader) < kReadingFor) std::this_thread::yield();
        stop = true;
        reader.join();
        QCOMPARE(nameOf(outcome), nameOf(Outcome::Stopped));
    }

    // An inner scope's flag is the one that counts while it lives; the outer one's again after.
    void nestedScopeRestoresTheOuterFlag() {
        const QByteArray bytes = cellgrain::test::xlsxOf(numbers(10));
        const std::atomic<bool> set{true}, unset{false};
        {
            const ReadStopScope outer(set);
            {
                const ReadStopScope inner(unset);
                QCOMPARE(nameOf(readOutcome(bytes)), nameOf(Outcome::Read));
            }
            QCOMPARE(nameOf(readOutcome(bytes)), nameOf(Outcome::Stopped));
        }
        QCOMPARE(ReadStopScope::current, nullptr);
        QCOMPARE(nameOf(readOutcome(bytes)), nameOf(Outcome::Read));
    }

    // A set flag stops reads on its own thread only.
    void anotherThreadsFlagLeavesAReadAlone() {
        const QByteArray bytes = cellgrain::test::xlsOf(numbers(1000));
        const std::atomic<bool> set{true};
        std::atomic<bool> scoped{false}, release{false};
        std::thread other([&] {
            const ReadStopScope scope(set);
            scoped = true;
            while (!release) std::this_thread::yield();
        });
        while (!scoped) std::this_thread::yield();
        const Outcome outcome = readOutcome(bytes);
        release = true;
        other.join();
        QCOMPARE(nameOf(outcome), nameOf(Outcome::Read));
    }

    // A sheet whose cells come out of order is sorted in steps that a stop can cut short; what
    // the steps make is what one stable sort made: row-major, the last record of a position kept.
    void sortsInStopSteps() {
        std::vector<CellRecord> cells(200'000);
        std::uint64_t state = 7;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            cells[i].row = std::uint32_t(state >> 50);  // repeats many positions
            cells[i].col = std::uint32_t((state >> 40) % 7);
            cells[i].style = std::uint32_t(i);  // tells which record of a position was kept
        }
        std::vector<CellRecord> expected = cells;
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        std::vector<CellRecord> kept;
        for (const CellRecord& cell : expected) {
            if (!kept.empty() && kept.back().row == cell.row && kept.back().col == cell.col) {
                kept.back() = cell;
            } else {
                kept.push_back(cell);
            }
        }
        {
            std::vector<CellRecord> stopped = cells;
            const std::atomic<bool> stop{true};
            const ReadStopScope scope(stop);
            QVERIFY_THROWS_EXCEPTION(ReadStopped, normalizeCells(stopped));
        }
        normalizeCells(cells);
        QCOMPARE(cells.size(), kept.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].row != kept[i].row || cells[i].col != kept[i].col ||
                cells[i].style != kept[i].style) {
                QFAIL(qPrintable(QString("cell %1 differs").arg(i)));
            }
        }
    }

    // The plain XML reader, reading a document held whole, reaches a stop point within a few
    // thousand elements of the flag being set.
    void plainXmlStopsSoon() {
        const QByteArray doc = manyCells(200'000);
        std::atomic<bool> stop{false};
        const ReadStopScope scope(stop);
        SettingHandler handler(stop, 1000);
        QVERIFY_THROWS_EXCEPTION(ReadStopped, readPlainXml(doc.toStdString(), handler));
        QVERIFY2(handler.afterSet < 10'000, QByteArray::number(qulonglong(handler.afterSet)));
    }

    // So does expat reading a document in one call: the stop comes out of the handler's call as
    // ReadStopped once expat has returned, not as malformed XML.
    void expatStopsSoon() {
        const QByteArray doc = manyCells(200'000);
        std::atomic<bool> stop{false};
        const ReadStopScope scope(stop);
        SettingHandler handler(stop, 1000);
        XmlStream stream(handler, "sheet.xml");
        QVERIFY_THROWS_EXCEPTION(ReadStopped,
                                 stream.feed(doc.constData(), std::size_t(doc.size()), true));
        QVERIFY2(handler.afterSet <= 4096, QByteArray::number(qulonglong(handler.afterSet)));
    }
};

QTEST_GUILESS_MAIN(ReadStopTest)
#include "tst_read_stop.moc"
