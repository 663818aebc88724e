// Hostile packages, each rebuilt from a description of an attack: every one must end with a
// refusal that names what was refused (the part, the limit), never exhaust memory. How quickly
// they end is measured by the benchmarks (bench/bench_hostile.cpp), over the same packages.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "host/core/host_error.h"
#include "host/core/xml_stream.h"
#include "host/open/workbook_file.h"
#include "host/zip/zip_archive.h"
#include "hostile_packages.h"

using namespace cellgrain::host;
using namespace cellgrain::test;

namespace {

// What reading `bytes` refuses with; fails the test when it opens.
HostError refusalOf(const QByteArray& bytes) {
    try {
        readWorkbook(bytesOf(bytes));
    } catch (const HostError& error) {
        return error;
    }
    qFatal("expected a refusal");
}

class HandlerCounting : public XmlStream::Handler {
public:
    void startElement(std::string_view, const char** attrs) override {
        for (const char** a = attrs; *a != nullptr; a += 2)
            longest = std::max(longest, strlen(a[1]));
    }
    void endElement(std::string_view) override {}
    void characters(std::string_view text) override { textBytes += text.size(); }
    std::size_t longest = 0;
    std::size_t textBytes = 0;
};

}  // namespace

class HostileInput : public QObject {
    Q_OBJECT
private slots:
    // A file whose size says nothing and that no one may read (the process's own memory at its
    // start, unreadable even to root) is refused as unreadable, not as an empty file.
    void fileThatCantBeReadIsNotEmpty() {
        try {
            readWorkbookFile("/proc/self/mem");
            QFAIL("opened");
        } catch (const HostError& e) {
            QCOMPARE(e.kind(), HostError::Kind::Unreadable);
            QVERIFY2(e.message().startsWith("Can't open \"/proc/self/mem\": ") &&
                         !e.message().contains("empty"),
                     qPrintable(e.message()));
        }
    }

    // A part whose zip headers honestly declare more than a part may hold is refused before any
    // of it is inflated, naming the part and the limit, and the file when opened by path.
    void partsDeclaringMoreThanTheirCap_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("part");
        for (const DeclaredTooLarge& p : packagesDeclaringTooMuch())
            QTest::newRow(p.name) << p.bytes << p.part;
    }
    void partsDeclaringMoreThanTheirCap() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, part);
        const HostError error = refusalOf(bytes);
        QCOMPARE(error.kind(), HostError::Kind::TooLarge);
        QVERIFY2(
            error.message().contains(part) && error.message().contains("the limit for one part"),
            qPrintable(error.message()));
        const QString limit = part.endsWith("rels") ? "64 MB" : "1024 MB";
        QVERIFY2(error.message().contains(limit), qPrintable(error.message()));

        QTemporaryDir dir;
        const QString path = dir.filePath("bomb.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        try {
            readWorkbookFile(path);
            QFAIL("opened");
        } catch (const HostError& e) {
            QVERIFY2(e.message().startsWith("Can't open \"" + path + "\": workbook too large: "),
                     qPrintable(e.message()));
        }
    }

    // A part that inflates past the size both its headers declare is damaged: it is stopped
    // there, not read on to the part's cap.
    void partInflatingPastItsDeclaredSize() {
        const HostError error = refusalOf(sheetInflatingPastItsDeclaredSize());
        QCOMPARE(error.kind(), HostError::Kind::Damaged);
        QCOMPARE(error.message(), QString("damaged workbook: it inflates beyond the 637 bytes its "
                                          "zip header declares (in xl/worksheets/sheet1.xml)"));
    }

    // Entries that share their bytes or repeat a name are refused when the container opens.
    void entriesSharingBytesOrNames_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detail");
        auto entries = oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml({})));
        auto sharing = entries;
        RawEntry body = deflatedEntry("d/", QByteArray(1 << 20, ' '));
        sharing.push_back(body);
        const int first = static_cast<int>(sharing.size()) - 1;
        for (int i = 1; i < 200; ++i) {
            RawEntry again = body;
            again.name = "d" + std::to_string(i) + "/";
            again.sharesBodyOf = first;
            sharing.push_back(again);
        }
        QTest::newRow("200 directory entries on one body")
            << rawZip(sharing) << "the zip entries d/ and d1/ share their bytes";
        auto twice = entries;
        twice.push_back(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml("<c><v>2</v></c>")));
        QTest::newRow("one name twice")
            << rawZip(twice)
            << "the zip container holds two entries named xl/worksheets/sheet1.xml";
    }
    void entriesSharingBytesOrNames() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detail);
        const HostError error = refusalOf(bytes);
        QCOMPARE(error.kind(), HostError::Kind::Damaged);
        QCOMPARE(error.detail(), detail);
    }

    // Ten thousand sheets pointing at one part, through one relationship or through many, are
    // refused at the second: the part is read once, not once per sheet.
    void sheetsSharingOnePart_data() {
        QTest::addColumn<bool>("oneRelationship");
        QTest::newRow("one relationship") << true;
        QTest::newRow("a relationship per sheet") << false;
    }
    void sheetsSharingOnePart() {
        QFETCH(bool, oneRelationship);
        const HostError error = refusalOf(packageOfSheetsSharingOnePart(oneRelationship));
        QCOMPARE(error.kind(), HostError::Kind::Damaged);
        QCOMPARE(error.message(), QString("damaged workbook: more than one sheet or part of the "
                                          "workbook points at this part (in "
                                          "xl/worksheets/sheet1.xml)"));
    }

    // The container's own rules, with caps lowered through its parameters: a part's cap, the
    // total for the package, one read per entry.
    void containerCapsAndSingleReads() {
        const QByteArray data(600 << 10, 'x');
        const QByteArray bytes =
            rawZip({deflatedEntry("a.xml", data), deflatedEntry("b.xml", data)});
        ZipArchive zip(bytesOf(bytes), 1u << 20);
        QCOMPARE(zip.read("a.xml", 1u << 20), data.toStdString());
        try {
            zip.read("b.xml", 1u << 20);
            QFAIL("read past the package's total");
        } catch (const HostError& e) {
            QCOMPARE(e.kind(), HostError::Kind::TooLarge);
            QCOMPARE(e.message(), QString("workbook too large: the parts inflate beyond 1 MB "
                                          "together, the limit for one workbook (in b.xml)"));
        }
        ZipArchive again(bytesOf(bytes));
        try {
            again.read("a.xml", 512u << 10);
            QFAIL("read past the part's cap");
        } catch (const HostError& e) {
            QCOMPARE(e.detail(),
                     QString("it inflates beyond 524288 bytes, the limit for one part"));
        }
        try {
            again.read("A.XML", 1u << 20);  // the same entry, found by its folded name
            QFAIL("read twice");
        } catch (const HostError& e) {
            QCOMPARE(e.kind(), HostError::Kind::Damaged);
            QVERIFY2(e.message().endsWith("points at this part (in A.XML)"),
                     qPrintable(e.message()));
        }
    }

    // A part inflated whole is held to its zip headers as one inflated in pieces: a body that
    // does not match its checksum or is not a deflate stream is damaged; a stored body reads.
    void partsInflatedWholeKeepTheirChecks() {
        const QByteArray xml = sheetXml("<c t=\"inlineStr\"><is><t>kept</t></is></c>");
        RawEntry badSum = deflatedEntry("xl/worksheets/sheet1.xml", xml);
        badSum.crc ^= 1;
        QCOMPARE(refusalOf(rawZip(oneSheetPackage(badSum))).message(),
                 QString("damaged workbook: the part xl/worksheets/sheet1.xml is damaged (CRC "
                         "error) (in xl/worksheets/sheet1.xml)"));
        RawEntry garbled = deflatedEntry("xl/worksheets/sheet1.xml", xml);
        garbled.body.fill('\xFF');
        const HostError error = refusalOf(rawZip(oneSheetPackage(garbled)));
        QCOMPARE(error.kind(), HostError::Kind::Damaged);
        QVERIFY2(error.message().contains("xl/worksheets/sheet1.xml is damaged"),
                 qPrintable(error.message()));
        RawEntry stored = deflatedEntry("xl/worksheets/sheet1.xml", xml);
        stored.body = xml;
        stored.deflated = false;
        const QByteArray bytes = rawZip(oneSheetPackage(stored));
        const WorkbookData data = readWorkbook(bytesOf(bytes));
        QCOMPARE(data.strings, std::vector<QString>{"kept"});
    }

    // A sheet the fast reader leaves to expat part way through (here at a comment) reads as if
    // expat had read it alone: no cell or string of the first attempt is left behind.
    void sheetsLeftToExpatReadOnce() {
        const QByteArray cells =
            "<c r=\"A1\" t=\"inlineStr\"><is><t>one</t></is></c><c r=\"B1\"><v>2</v></c>";
        const auto read = [](const QByteArray& xml) {
            const QByteArray bytes =
                rawZip(oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", xml)));
            return readWorkbook(bytesOf(bytes));
        };
        const WorkbookData plain = read(sheetXml(cells + "<c r=\"C1\"><v>3</v></c>"));
        const WorkbookData unusual = read(sheetXml(cells + "<!-- x --><c r=\"C1\"><v>3</v></c>"));
        QCOMPARE(unusual.strings, plain.strings);
        QCOMPARE(unusual.sheets.at(0).cells.size(), std::size_t(3));
        QCOMPARE(plain.sheets.at(0).cells.size(), std::size_t(3));
        // So do shared strings.
        const RawEntry strings = deflatedEntry(
            "xl/sharedStrings.xml", "<sst><si><t>a</t></si><!-- x --><si><t>b</t></si></sst>");
        const QByteArray withStrings = rawZip(oneSheetPackage(
            deflatedEntry("xl/worksheets/sheet1.xml", sheetXml("<c t=\"s\"><v>1</v></c>")),
            &strings));
        QCOMPARE(readWorkbook(bytesOf(withStrings)).strings, (std::vector<QString>{"a", "b"}));
        // Expat's refusal stays expat's, naming the part.
        const HostError error = refusalOf(rawZip(oneSheetPackage(
            deflatedEntry("xl/worksheets/sheet1.xml", sheetXml(cells + "<c><v>1</v></d>")))));
        QVERIFY2(error.message().startsWith("damaged workbook: malformed XML at line 1: "
                                            "mismatched tag (in xl/worksheets/sheet1.xml)"),
                 qPrintable(error.message()));
    }

    // Very long attribute values and text runs, arriving in the small pieces a part inflates
    // in, are read whole: the attribute, the text, and the same attribute on a cell of a
    // workbook, inflated in pieces by the zip reader.
    void longTokensAreReadWhole() {
        for (const QByteArray& doc : {longAttributeDocument(), longTextDocument()}) {
            HandlerCounting handler;
            XmlStream stream(handler, "long.xml");
            feedInPieces(stream, doc);
            QCOMPARE(std::max(handler.longest, handler.textBytes), kLongToken);
        }
        const QByteArray bytes = workbookWithLongAttribute();
        const WorkbookData data = readWorkbook(bytesOf(bytes));
        QCOMPARE(data.sheets.at(0).cells.size(), std::size_t(1));
        QCOMPARE(data.strings.at(data.sheets[0].cells[0].string), QString("long"));
    }
};

QTEST_APPLESS_MAIN(HostileInput)
#include "tst_hostile_input.moc"
