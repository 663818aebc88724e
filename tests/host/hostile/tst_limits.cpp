// The workbook limits the README's table states, each taken one past its value by a file as
// small as it can be made: the workbook is refused as too large, in the words of the limit.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "host/core/host_error.h"
#include "host/open/workbook_file.h"
#include "host/xls/biff.h"
#include "hostile_packages.h"

using namespace cellgrain::host;
using namespace cellgrain::test;

namespace {

void putLe16(QByteArray& out, unsigned v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
void putLe32(QByteArray& out, std::uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}
void putRecord(QByteArray& out, unsigned type, const QByteArray& data) {
    putLe16(out, type);
    putLe16(out, unsigned(data.size()));
    out += data;
}
QByteArray bof(unsigned kind) {
    QByteArray data;
    putLe16(data, 0x0600);
    putLe16(data, kind);
    return data + QByteArray(12, '\0');
}

// A BIFF8 workbook stream: `globals`, one worksheet holding `sheet`'s records.
QByteArray workbookStream(const QByteArray& globals, const QByteArray& sheet) {
    QByteArray out;
    putRecord(out, 0x0809, bof(0x0005));
    out += globals;
    const qsizetype position = out.size() + 4;
    putRecord(out, 0x0085, QByteArray("\0\0\0\0\0\0\x01\0S", 9));
    putRecord(out, 0x000A, {});
    const auto at = std::uint32_t(out.size());
    for (int k = 0; k < 4; ++k) out[position + k] = char(at >> (8 * k));
    putRecord(out, 0x0809, bof(0x0010));
    out += sheet;
    putRecord(out, 0x000A, {});
    return out;
}

// `cells` number cells in MULRK records of whole rows of 1,360 cells.
QByteArray mulRkCells(std::size_t cells) {
    constexpr unsigned kPerRecord = 1360;
    QByteArray out;
    out.reserve(qsizetype(cells / kPerRecord + 1) * (4 + 6 + 6 * kPerRecord));
    for (std::uint32_t row = 0; cells > 0; ++row) {
        const unsigned n = unsigned(std::min<std::size_t>(cells, kPerRecord));
        cells -= n;
        QByteArray data;
        data.reserve(6 + 6 * int(n));
        putLe16(data, row);
        putLe16(data, 0);
        for (unsigned k = 0; k < n; ++k) {
            putLe16(data, 0);
            putLe32(data, (k << 2) | 2);  // the whole number k
        }
        putLe16(data, n - 1);
        putRecord(out, 0x00BD, data);
    }
    return out;
}

// An SST of `count` empty strings, split over CONTINUE records as a writer splits it.
QByteArray emptyStrings(std::uint32_t count) {
    constexpr int kMaxRecord = 8224;
    QByteArray out, data;
    putLe32(data, count);
    putLe32(data, count);
    unsigned type = 0x00FC;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (data.size() + 3 > kMaxRecord) {
            putRecord(out, type, data);
            data.clear();
            type = 0x003C;
        }
        data.append("\0\0\0", 3);
    }
    putRecord(out, type, data);
    return out;
}

QString refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const HostError& e) {
        return e.message();
    }
    return "read whole";
}

QString readStreamRefusal(const QByteArray& stream) {
    return refusal([&] {
        xls::readWorkbookStream({reinterpret_cast<const std::uint8_t*>(stream.constData()),
                                 std::size_t(stream.size())});
    });
}

}  // namespace

class TestLimits : public QObject {
    Q_OBJECT
private slots:
    void storedCellsPastTheirCap() {
        QCOMPARE(readStreamRefusal(workbookStream({}, mulRkCells(32'000'001))),
                 QString("workbook too large: the workbook has more than 32000000 cells"));
    }

    void stringsPastTheirCap() {
        QCOMPARE(readStreamRefusal(workbookStream(emptyStrings(8'000'001), {})),
                 QString("workbook too large: the workbook has more than 8000000 strings"));
    }

    void cellFormatsPastTheirCap() {
        QByteArray xfs;
        xfs.reserve(6 * 1'000'001);
        for (int k = 0; k < 1'000'001; ++k) xfs += "<xf/>";
        const QByteArray styles =
            R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
            "<cellXfs>" +
            xfs + "</cellXfs></styleSheet>";
        auto entries = oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml({})));
        entries[2] =
            deflatedEntry("xl/_rels/workbook.xml.rels",
                          relationships(relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                                        relationship("rId2", "styles", "styles.xml")));
        entries.push_back(deflatedEntry("xl/styles.xml", styles));
        const QByteArray zip = rawZip(entries);
        QCOMPARE(refusal([&] { readWorkbook(bytesOf(zip)); }),
                 QString("workbook too large: the style sheet lists more than 1000000 cell "
                         "formats (in xl/styles.xml)"));
    }

    // A file past 2 GB is refused by its size, before any of it is read: the sparse file takes
    // no disk and the refusal no memory.
    void fileLargerThanTwoGigabytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize((qint64(2048) << 20) + 1));
        file.close();
        const QString message = refusal([&] { readWorkbookFile(path); });
        QVERIFY2(message.endsWith("workbook too large: the file is larger than 2 GB"),
                 qPrintable(message));
    }
};

QTEST_APPLESS_MAIN(TestLimits)
#include "tst_limits.moc"
