// Hostile packages, each rebuilt from a description of an attack: every one must end with a
// refusal that names what was refused (the part, the limit), never exhaust memory. How quickly
// they end is measured by the benchmarks (bench/bench_hostile.cpp), over the same packages.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "host/core/host_error.h"
#include "host/core/xml_stream.h"
#include "host/ods/ods_reader.h"
#include "host/open/workbook_file.h"
#include "host/xlsx/xlsx_reader.h"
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

    // An archive that gives back the bytes it has read reads every entry as one that keeps
    // them, in pieces or whole, damaged ones failing alike; what it gives back is the inside of
    // the bodies it read, never the bytes of an entry not yet read.
    void spentBytesAreGivenBackAndNothingElse() {
        // Bytes that deflate hardly at all, so that each body spans many pages.
        QByteArray noise(3 << 20, '\0');
        std::uint64_t state = 5;
        for (char& c : noise) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            c = static_cast<char>(state >> 56);
        }
        const QByteArray other = noise.right(2 << 20) + noise.left(1 << 20);
        RawEntry damaged = deflatedEntry("damaged.xml", noise);
        damaged.crc ^= 1;
        const std::vector<RawEntry> entries = {deflatedEntry("pieces.xml", noise),
                                               deflatedEntry("whole.xml", other), damaged,
                                               deflatedEntry("last.xml", QByteArray("end"))};
        const QByteArray package = rawZip(entries);
        const auto failureOf = [](const ZipArchive& zip, const std::string& name) {
            try {
                zip.read(name, kMaxDataPart);
            } catch (const HostError& e) {
                return e.message();
            }
            return QString("read");
        };
        const ZipArchive kept(bytesOf(package));
        const QString damagedKept = failureOf(kept, "damaged.xml");
        QVERIFY2(damagedKept.contains("damaged.xml is damaged"), qPrintable(damagedKept));

        QByteArray bytes = package;  // a copy of its own, which the archive gives back
        bytes.detach();
        // Found after the entry's own name: the damaged entry's body is the first one's.
        const auto bodyAt = [&](int entry) {
            const RawEntry& e = entries[static_cast<std::size_t>(entry)];
            return package.indexOf(e.body, package.indexOf(QByteArray::fromStdString(e.name)));
        };
        const auto zeroed = [&](int entry) {
            const qsizetype from = bodyAt(entry);
            const QByteArray middle = bytes.mid(from + (1 << 20), 4096);
            return middle == QByteArray(4096, '\0');
        };
        const ZipArchive zip(bytesOf(bytes), kMaxInflatedPerPackage, kMaxWorkbookMemory,
                             ZipArchive::SpentBytes::GivenBack);
        QByteArray pieces;
        zip.stream("pieces.xml", kMaxDataPart, [&pieces](const char* data, std::size_t size) {
            pieces.append(data, static_cast<qsizetype>(size));
        });
        QCOMPARE(pieces, noise);
        QVERIFY(zeroed(0));
        QVERIFY(!zeroed(1) && !zeroed(2));
        // Read by the fast inflater, a body is given back only once the reading took it all.
        QByteArray whole;
        bool keptWhileRead = true;
        QVERIFY(
            zip.inflatePieces("whole.xml", kMaxDataPart, [&](const char* data, std::size_t size) {
                keptWhileRead = keptWhileRead && !zeroed(1);
                if (data) whole.append(data, static_cast<qsizetype>(size));
                return true;
            }));
        QCOMPARE(whole, other);
        QVERIFY(keptWhileRead);
        QVERIFY(zeroed(1));
        QVERIFY(!zeroed(2));
        // A damaged body is kept for the read in pieces, which fails as it always did.
        QVERIFY(!zip.inflatePieces("damaged.xml", kMaxDataPart,
                                   [](const char*, std::size_t) { return true; }));
        QVERIFY(!zeroed(2));
        QCOMPARE(failureOf(zip, "damaged.xml"), damagedKept);
        QCOMPARE(zip.read("last.xml", kMaxDataPart), std::string("end"));
        // The pages outside every body it read are as they were.
        const qsizetype lastAt = package.indexOf("last.xml");
        QCOMPARE(bytes.mid(lastAt - 30), package.mid(lastAt - 30));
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
        QCOMPARE(data.strings.toVector(), std::vector<QString>{"kept"});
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
        QCOMPARE(readWorkbook(bytesOf(withStrings)).strings.toVector(),
                 (std::vector<QString>{"a", "b"}));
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

    // Where the archive can refill what it gives back, the fast inflater gives the body back as
    // it reads it; a read that must be made again (the reading stopped wanting it) refills the
    // pages first, and the second read gives every byte. A refill that fails is a refusal.
    void givenBackBytesAreRefilledForASecondRead() {
        QByteArray noise(3 << 20, '\0');
        std::uint64_t state = 17;
        for (char& c : noise) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            c = static_cast<char>(state >> 56);
        }
        const RawEntry entry = deflatedEntry("big.xml", noise);
        const QByteArray package = rawZip({entry, deflatedEntry("next.xml", QByteArray("n"))});
        const qsizetype bodyAt = package.indexOf(entry.body);
        for (const bool refillFails : {false, true}) {
            QByteArray bytes = package;
            bytes.detach();
            int refills = 0;
            const ZipArchive zip(
                bytesOf(bytes), kMaxInflatedPerPackage, kMaxWorkbookMemory,
                ZipArchive::SpentBytes::GivenBack, [&](std::uint64_t from, std::uint64_t to) {
                    ++refills;
                    if (refillFails) throw HostError::damaged("the bytes are gone");
                    std::memcpy(bytes.data() + from, package.constData() + from, to - from);
                });
            QVERIFY(zip.refills());
            bool givenBackWhileRead = false;
            int pieces = 0;
            const auto read = [&] {
                return zip.inflatePieces("big.xml", kMaxDataPart, [&](const char*, std::size_t) {
                    givenBackWhileRead =
                        givenBackWhileRead ||
                        bytes.mid(bodyAt + (1 << 20), 4096) == QByteArray(4096, '\0');
                    return ++pieces < 10;  // some 2.5 MB: most of the body is read by then
                });
            };
            if (refillFails) {
                QVERIFY_THROWS_EXCEPTION(HostError, read());
                QCOMPARE(refills, 1);
                continue;
            }
            QVERIFY(read());
            QVERIFY(givenBackWhileRead);
            QCOMPARE(refills, 1);
            QCOMPARE(bytes, package);  // every page given back is as it was
            QByteArray again;
            zip.stream("big.xml", kMaxDataPart, [&again](const char* data, std::size_t size) {
                again.append(data, static_cast<qsizetype>(size));
            });
            QCOMPARE(again, noise);
            QCOMPARE(zip.read("next.xml", kMaxDataPart), std::string("n"));
        }
    }

    // A sheet the plain reader leaves only near its end (a comment there), long after the first
    // pages of the file's bytes were given back, is read again by expat from what the file
    // refills: the same cells as the sheet without the comment gives.
    void sheetLeftLateIsReadAgainFromTheFile() {
        QByteArray rows;
        std::uint64_t state = 23;
        for (int r = 1; r <= 40000; ++r) {
            rows += "<row r=\"" + QByteArray::number(r) + "\">";
            for (int c = 0; c < 10; ++c) {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                rows += "<c><v>" + QByteArray::number(qulonglong(state >> 12)) + "</v></c>";
            }
            rows += "</row>";
            if (r == 39990) rows += "<!-- late -->";
        }
        const auto sheetOf = [](const QByteArray& data) {
            return rawZip(oneSheetPackage(deflatedEntry(
                "xl/worksheets/sheet1.xml",
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                "<sheetData>" +
                    data + "</sheetData></worksheet>")));
        };
        const QByteArray late = sheetOf(rows);
        QVERIFY(late.size() > (2 << 20));  // the comment lies past the first megabytes
        const WorkbookData plain =
            readWorkbook(bytesOf(sheetOf(QByteArray(rows).replace("<!-- late -->", ""))));
        QTemporaryDir dir;
        const QString path = dir.filePath("late.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(late) == late.size());
        file.close();
        const WorkbookData read = readWorkbookFile(path, {});
        QCOMPARE(read.sheets.at(0).cells.size(), std::size_t(400000));
        QCOMPARE(read.sheets[0].cells.size(), plain.sheets.at(0).cells.size());
        for (std::size_t i = 0; i < plain.sheets[0].cells.size(); i += 997) {
            QCOMPARE(read.sheets[0].cells[i].number, plain.sheets[0].cells[i].number);
            QCOMPARE(read.sheets[0].cells[i].row, plain.sheets[0].cells[i].row);
        }
    }

    // The fast inflater gives the bytes libzip gives, piece by piece, each counted against the
    // budget only while the reading holds it: a part larger than the whole budget (lowered here
    // to 1 MB) reads. An entry it can't read so (stored, cut short, its checksum wrong, or one
    // whose reading stopped wanting it or didn't take it at the end) is left as not read: read
    // in pieces by libzip afterwards, it gives its bytes or fails as it always did.
    void fastInflaterGivesLibzipsBytesOrLeavesTheEntry() {
        QByteArray data(1200 << 10, 'x');
        std::uint64_t state = 9;
        for (qsizetype i = 0; i < data.size(); i += 7) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            data[i] = static_cast<char>('a' + (state >> 60));
        }
        RawEntry badSum = deflatedEntry("bad-sum.xml", data);
        badSum.crc ^= 1;
        RawEntry cut = deflatedEntry("cut.xml", data);
        cut.body.chop(cut.body.size() / 2);
        const std::vector<RawEntry> entries = {deflatedEntry("read.xml", data),
                                               storedEntry("stored.xml", data),
                                               badSum,
                                               cut,
                                               deflatedEntry("stopped.xml", data),
                                               deflatedEntry("untaken.xml", data),
                                               deflatedEntry("empty.xml", QByteArray())};
        const QByteArray package = rawZip(entries);
        const ZipArchive kept(bytesOf(package));
        const auto afterwards = [](const ZipArchive& zip, const std::string& name) {
            try {
                return QString::fromStdString(zip.read(name, kMaxDataPart));
            } catch (const HostError& e) {
                return e.message();
            }
        };
        QStringList libzip;
        for (const RawEntry& e : entries) libzip << afterwards(kept, e.name);
        QCOMPARE(libzip[0], QString::fromLatin1(data));
        QVERIFY(libzip[2].contains("CRC error"));

        const ZipArchive zip(bytesOf(package), kMaxInflatedPerPackage, 1u << 20);
        const auto fast = [&zip](const std::string& name, int wantedPieces, bool takes,
                                 QByteArray& into) {
            int pieces = 0;
            return zip.inflatePieces(name, kMaxDataPart, [&](const char* bytes, std::size_t size) {
                if (!bytes) return takes;
                into.append(bytes, static_cast<qsizetype>(size));
                return ++pieces != wantedPieces;
            });
        };
        QByteArray read, stored, bad, shortened, stopped, untaken, empty;
        QVERIFY(fast("read.xml", 0, true, read));
        QCOMPARE(read, data);
        QCOMPARE(zip.budget()->used(), std::uint64_t(0));
        QVERIFY(!fast("stored.xml", 0, true, stored));
        QVERIFY(stored.isEmpty());
        QVERIFY(!fast("bad-sum.xml", 0, true, bad));
        QCOMPARE(bad, data);  // every piece went to the sink before the checksum told
        QVERIFY(!fast("cut.xml", 0, true, shortened));
        QVERIFY(fast("stopped.xml", 1, true, stopped));
        QVERIFY(stopped.size() < data.size());
        QVERIFY(fast("untaken.xml", 0, false, untaken));
        QVERIFY(fast("empty.xml", 0, true, empty) && empty.isEmpty());
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const QString again = afterwards(zip, entries[i].name);
            // What was taken counts as read; anything else reads as it did.
            QCOMPARE(again, i == 6 ? QString("damaged workbook: more than one sheet or part of "
                                             "the workbook points at this part (in empty.xml)")
                                   : libzip[qsizetype(i)]);
        }
        QVERIFY(afterwards(zip, "read.xml").contains("points at this part"));
    }

    // Every piece inflated and every string kept counts against the same budget: a sheet too
    // large to be read whole in it is read in pieces, and texts that would pass it are refused in
    // the words of the other caps.
    void memoryBudgetRefusesTooLarge_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("part");
        const QByteArray cell =
            "<c t=\"inlineStr\"><is><t>" + QByteArray(100 << 10, 'x') + "</t></is></c>";
        const QByteArray big = sheetXml(cell.repeated(12));
        QTest::newRow("deflated sheet of 1.2 MB")
            << rawZip(oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", big)))
            << "xl/worksheets/sheet1.xml";
        QTest::newRow("stored sheet of 1.2 MB")
            << rawZip(oneSheetPackage(storedEntry("xl/worksheets/sheet1.xml", big)))
            << "xl/worksheets/sheet1.xml";
        // Each of these parts fits, but their strings, as the pool holds them, do not.
        const RawEntry strings =
            deflatedEntry("xl/sharedStrings.xml",
                          "<sst><si><t>" + QByteArray(300 << 10, 's') + "</t></si><si><t>" +
                              QByteArray(300 << 10, 't') + "</t></si></sst>");
        QTest::newRow("shared strings of 600 KB")
            << rawZip(oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml({})),
                                      &strings))
            << "";
        const RawEntry oneString =
            deflatedEntry("xl/sharedStrings.xml",
                          "<sst><si><t>" + QByteArray(600 << 10, 's') + "</t></si></sst>");
        QTest::newRow("one shared string of 600 KB")
            << rawZip(oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml({})),
                                      &oneString))
            << "";
        QTest::newRow("inline strings of 600 KB")
            << rawZip(oneSheetPackage(
                   deflatedEntry("xl/worksheets/sheet1.xml", sheetXml(cell.repeated(6)))))
            << "";
        QTest::newRow("ods texts of 600 KB")
            << odsPackage(
                   odsRow("office:value-type=\"string\"", QByteArray(200 << 10, 'y')).repeated(3))
            << "";
    }
    void memoryBudgetRefusesTooLarge() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, part);
        ZipArchive zip(bytesOf(bytes), kMaxInflatedPerPackage, 1u << 20);
        try {
            if (zip.contains("content.xml")) {
                readOds(zip);
            } else {
                readXlsx(zip);
            }
            QFAIL("read past the budget");
        } catch (const HostError& e) {
            QCOMPARE(e.kind(), HostError::Kind::TooLarge);
            QCOMPARE(e.detail(), QString("the workbook needs more than 1 MB of memory"));
            if (!part.isEmpty()) QCOMPARE(e.part(), part);
        }
        // What a refusal gives back is counted no more, and the workbook under its default
        // budget reads.
        const WorkbookData data = readWorkbook(bytesOf(bytes));
        QVERIFY(!data.sheets.empty());
    }

    // A part read whole and then again by expat (it is not in the plain form) counts once, and
    // the strings of the first attempt, undone, count no more.
    void memoryBudgetCountsPartsReadTwiceOnce() {
        const QByteArray text(200 << 10, 'c');
        const QByteArray sheet =
            sheetXml("<c t=\"inlineStr\"><is><t>" + text + "</t></is></c><!-- left to expat -->");
        const QByteArray bytes =
            rawZip(oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheet)));
        ZipArchive zip(bytesOf(bytes), kMaxInflatedPerPackage, 1u << 20);
        const WorkbookData data = readXlsx(zip);
        QCOMPARE(data.strings.at(0).size(), text.size());
        QCOMPARE(zip.budget()->used(),
                 kStringOverhead + 2 * std::uint64_t(text.size()) + sizeof(CellRecord));
    }

    // Each sheet finds its relationship among many by its id, the last of two with one id
    // counting; sheets whose relationship or part is missing keep their place.
    void sheetsFindTheirRelationshipsAmongMany() {
        const WorkbookData data = readWorkbook(bytesOf(packageOfManyRelationships(300, 3000)));
        QCOMPARE(data.sheets.size(), std::size_t(300));
        QCOMPARE(data.sheets.at(0).cells.size(), std::size_t(1));
        QCOMPARE(data.sheets.at(299).name, QString("S300"));
        QVERIFY(data.sheets.at(299).cells.empty());

        const QByteArray rels = relationship("rId1", "worksheet", "worksheets/none.xml") +
                                relationship("rId1", "chartsheet", "worksheets/sheet1.xml");
        auto entries =
            oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml("<c><v>1</v></c>")));
        entries[2] = deflatedEntry("xl/_rels/workbook.xml.rels", relationships(rels));
        QCOMPARE(readWorkbook(bytesOf(rawZip(entries))).sheets.at(0).kind, SheetKind::Chart);
    }

    // Elements nested deep, each declaring a namespace, read as a sheet with few: the plain
    // reader leaves the many to expat, and both find the cell. Past the cap of declarations in
    // force at once, the part is refused.
    void nestedNamespaceDeclarations() {
        for (const int depth : {3, 1000, int(XmlStream::kMaxNamespaces) - 1}) {
            const WorkbookData data =
                readWorkbook(bytesOf(workbookWithSheetXml(sheetOfNestedNamespaces(depth))));
            QCOMPARE(data.sheets.at(0).cells.size(), std::size_t(1));
        }
        const HostError error = refusalOf(
            workbookWithSheetXml(sheetOfNestedNamespaces(int(XmlStream::kMaxNamespaces))));
        QCOMPARE(error.kind(), HostError::Kind::TooLarge);
        QCOMPARE(error.message(),
                 QString("workbook too large: the part declares more than 10000 namespaces at "
                         "once (in xl/worksheets/sheet1.xml)"));
    }

    // Elements and attributes count by their namespace and local name: the same names in a
    // namespace of no workbook format are not a workbook's, whether the plain reader or expat
    // reads them; names in no namespace, as some writers leave them, still read.
    void namesMatchInTheirNamespaceOnly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("cells");
        const QByteArray other = " xmlns:o=\"urn:example:other\"";
        const QByteArray main =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        QTest::newRow("cells in another namespace")
            << workbookWithSheetXml(main + other +
                                    "><sheetData><row><o:c><o:v>1</o:v></o:c><c><v>2</v></c>"
                                    "</row></sheetData></worksheet>")
            << 1 << 1;
        QTest::newRow("the same left to expat")
            << workbookWithSheetXml(main + other +
                                    "><!-- expat --><sheetData><row><o:c><o:v>1</o:v></o:c>"
                                    "<c><v>2</v></c></row></sheetData></worksheet>")
            << 1 << 1;
        QTest::newRow("a default namespace of another kind")
            << workbookWithSheetXml(
                   "<worksheet xmlns=\"urn:example:other\"><sheetData><row><c><v>1</v></c>"
                   "</row></sheetData></worksheet>")
            << 1 << 0;
        QTest::newRow("an attribute in another namespace")
            << workbookWithSheetXml(main + other +
                                    "><sheetData><row><c o:t=\"b\"><v>7</v></c></row>"
                                    "</sheetData></worksheet>")
            << 1 << 1;
        QTest::newRow("no namespace") << workbookWithSheetXml(
                                             "<worksheet><sheetData><row><c><v>2</v></c></row>"
                                             "</sheetData></worksheet>")
                                      << 1 << 1;
        QTest::newRow("a sheet in another namespace")
            << workbookWithSheetXml(sheetXml("<c><v>1</v></c>"),
                                    "<o:sheet" + other + " name=\"S\" r:id=\"rId1\"/>")
            << 0 << 0;
        QTest::newRow("ods cell in another namespace")
            << odsPackage("<table:table-row><o:table-cell" + other +
                          " office:value-type=\"float\" office:value=\"1\"/>"
                          "<table:table-cell office:value-type=\"float\" office:value=\"2\"/>"
                          "</table:table-row>")
            << 1 << 1;
    }
    void namesMatchInTheirNamespaceOnly() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, sheets);
        QFETCH(int, cells);
        const WorkbookData data = readWorkbook(bytesOf(bytes));
        QCOMPARE(int(data.sheets.size()), sheets);
        if (sheets == 0) return;
        const auto& read = data.sheets.at(0).cells;
        QCOMPARE(int(read.size()), cells);
        // The one cell read is the one in the workbook's namespace, a number whatever an
        // attribute of another namespace says.
        if (cells == 1) {
            QCOMPARE(read[0].type, CellRecord::Number);
            QVERIFY(read[0].number == 2 || read[0].number == 7);
        }
    }

    // A workbook part in a namespace of no workbook format is refused, not read as a workbook
    // without sheets.
    void workbookPartInAnotherNamespaceRefused() {
        auto entries = oneSheetPackage(deflatedEntry("xl/worksheets/sheet1.xml", sheetXml({})));
        entries[1] = deflatedEntry("xl/workbook.xml",
                                   "<workbook xmlns=\"urn:example:other\"><sheets>"
                                   "<sheet name=\"S\" id=\"rId1\"/></sheets></workbook>");
        const HostError error = refusalOf(rawZip(entries));
        QCOMPARE(error.kind(), HostError::Kind::Unsupported);
    }

    // An OpenDocument manifest that declares a document type is refused as any other part that
    // does; a manifest merely damaged still does not keep the content from being read.
    void odsManifestDocumentTypeRefused() {
        const QByteArray rows = odsRow("office:value-type=\"string\"", "a");
        const HostError error = refusalOf(odsPackage(
            rows, "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e \"x\">]>" + kOdsManifest));
        QCOMPARE(error.kind(), HostError::Kind::Damaged);
        QCOMPARE(error.detail(), QString(XmlStream::kDoctypeRefused));
        QCOMPARE(error.part(), QString("META-INF/manifest.xml"));
        QCOMPARE(readWorkbook(bytesOf(odsPackage(rows, "<manifest"))).sheets.at(0).cells.size(),
                 std::size_t(1));
    }

    // A date the calendar does not have is no date: the cell shows the text the file stores for
    // it, as any value that does not parse. Leap days read where the calendar has them.
    void odsInvalidDatesShowTheirText_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("date");
        QTest::newRow("31 February") << QByteArray("2021-02-31") << false;
        QTest::newRow("31 April") << QByteArray("2021-04-31T10:00:00") << false;
        QTest::newRow("29 February of a common year") << QByteArray("2100-02-29") << false;
        QTest::newRow("29 February of a leap year") << QByteArray("2024-02-29") << true;
        QTest::newRow("29 February of 2000") << QByteArray("2000-02-29") << true;
        QTest::newRow("31 December") << QByteArray("2021-12-31") << true;
    }
    void odsInvalidDatesShowTheirText() {
        QFETCH(QByteArray, value);
        QFETCH(bool, date);
        const WorkbookData data = readWorkbook(bytesOf(odsPackage(odsRow(
            "office:value-type=\"date\" office:date-value=\"" + value + "\"", "as written"))));
        const CellRecord& cell = data.sheets.at(0).cells.at(0);
        if (date) {
            QCOMPARE(cell.type, CellRecord::Number);
        } else {
            QCOMPARE(cell.type, CellRecord::String);
            QCOMPARE(data.strings.at(cell.string), QString("as written"));
        }
    }
};

QTEST_APPLESS_MAIN(HostileInput)
#include "tst_hostile_input.moc"
