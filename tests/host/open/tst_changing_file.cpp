// A workbook file that another program rewrites while it is read (a file saved again on a share, a
// download replaced) costs that one file a clear refusal at worst: the reader never faults, and
// what it gives is either the whole workbook or an error.
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#include "host/core/host_error.h"
#include "host/formats/zip_entries.h"
#include "host/open/workbook_file.h"

using namespace cellgrain::host;
using cellgrain::test::zipEntries;

namespace {

constexpr int kRows = 100'000;
constexpr int kReads = 40;

// A one-sheet workbook of kRows numbers, stored uncompressed so that it is large and quick to
// build, and takes a while to read.
QByteArray bigWorkbook() {
    QByteArray sheet = "<worksheet><sheetData>";
    for (int r = 1; r <= kRows; ++r) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                 "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return zipEntries(
        {{"_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
              rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" +
              rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/workbook.xml",
          "<workbook xmlns:r=\"" + rel +
              "\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/worksheets/sheet1.xml", sheet}});
}

}  // namespace

class TestChangingFile : public QObject {
    Q_OBJECT
private slots:
    // One thread cuts the file to nothing and writes it again, over and over, while this one reads
    // it. Every read ends with the whole workbook or a refusal, and the process lives on.
    void fileCutShortWhileRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("book.xlsx");
        const QByteArray bytes = bigWorkbook();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), bytes.size()), bytes.size());

        std::atomic<bool> done{false};
        std::thread rewriter([&] {
            while (!done.load()) {
                if (::ftruncate(fd, 0) != 0) break;
                // Written in halves, so that readers also meet a file that is there in part.
                const qsizetype half = bytes.size() / 2;
                if (::pwrite(fd, bytes.constData(), half, 0) != half) break;
                if (::pwrite(fd, bytes.constData() + half, bytes.size() - half, half) !=
                    bytes.size() - half) {
                    break;
                }
            }
        });
        int whole = 0;
        int refused = 0;
        for (int i = 0; i < kReads; ++i) {
            try {
                const WorkbookData data = readWorkbookFile(path);
                QCOMPARE(data.sheets.size(), std::size_t(1));
                QCOMPARE(data.sheets[0].cells.size(), std::size_t(kRows));
                ++whole;
            } catch (const HostError& error) {
                QCOMPARE(error.file(), path);
                ++refused;
            }
        }
        done = true;
        rewriter.join();
        ::close(fd);
        QCOMPARE(whole + refused, kReads);
    }

    // A file that stays as it is reads whole, every time; the check for change refuses nothing
    // that nobody touched.
    void untouchedFileReads() {
        QTemporaryDir dir;
        const QString path = dir.filePath("book.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bigWorkbook());
        file.close();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(readWorkbookFile(path).sheets[0].cells.size(), std::size_t(kRows));
        }
    }
};

QTEST_GUILESS_MAIN(TestChangingFile)
#include "tst_changing_file.moc"
