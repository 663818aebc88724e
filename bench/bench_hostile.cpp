// How quickly the workbook host ends on hostile input (the packages of the hostile-input tests):
// the slowest refusal of a package that declares or inflates too much or points many sheets at one
// part, the slowest read of a 32 MB attribute or text run arriving in small pieces, the read of
// 10,000 sheets among 400,000 relationships, the refusal of a sheet of 300,000 nested elements
// each declaring a namespace, and the slowest read and display of a workbook of hostile number
// formats (bench/make_hostile_formats writes the same workbooks as files).
//   bench_hostile
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "host/core/host_error.h"
#include "host/core/xml_stream.h"
#include "host/model/host.h"
#include "host/open/workbook_file.h"
#include "hostile_formats.h"
#include "hostile_packages.h"

using namespace cellgrain;

namespace {

class Counting : public host::XmlStream::Handler {
public:
    void startElement(std::string_view, const char**) override {}
    void endElement(std::string_view) override {}
    void characters(std::string_view text) override { bytes += text.size(); }
    std::size_t bytes = 0;
};

// Milliseconds to read `bytes` to its refusal; -1 when it opens.
double refusalMs(const QByteArray& bytes) {
    QElapsedTimer timer;
    timer.start();
    try {
        host::readWorkbook(test::bytesOf(bytes));
    } catch (const host::HostError&) {
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    return -1;
}

// Milliseconds to read `bytes` and show every cell of its first sheet.
double shownMs(const QByteArray& bytes) {
    QElapsedTimer timer;
    timer.start();
    host::Workbook book(QStringLiteral("hostile"), host::readWorkbook(test::bytesOf(bytes)));
    qsizetype shown = 0;
    for (const host::StoredCell& cell : book.worksheet(1).storedCells()) {
        shown += cell.text().size();
    }
    if (shown == 0) std::fprintf(stderr, "a hostile format book showed nothing\n");
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// `count` cells of `value` in a cell format of the one code given.
test::FormatBook oneCode(const QString& code, int count, double value) {
    test::FormatBook book;
    book.codes = {code};
    book.cellFormats = {-1, 0};
    book.cells.assign(static_cast<std::size_t>(count), {1, value});
    return book;
}

// The workbooks of the hostile number-format probe: each took seconds to minutes, or ran out of
// memory, before codes over 255 characters showed as General, sections were counted as split,
// number formats were compiled once per code and fractions found by continued fractions.
std::vector<std::pair<const char*, QByteArray>> hostileFormatBooks() {
    std::vector<std::pair<const char*, QByteArray>> books;
    books.emplace_back("100000-character code",
                       test::xlsxOf(oneCode(QString(100000, u'0'), 2000, 1.5)));
    test::FormatBook forty;
    forty.cellFormats = {-1};
    for (int i = 0; i < 40; ++i) {
        forty.codes.push_back(QString(65535, u'0'));
        forty.cellFormats.push_back(i);
        for (int k = 0; k < 50; ++k) forty.cells.push_back({std::uint32_t(i + 1), 1.5});
    }
    books.emplace_back("40 FORMAT records of 65535", test::xlsOf(forty));
    books.emplace_back("40 xlsb formats of 65535", test::xlsbOf(forty));
    books.emplace_back("100000 ss.0",
                       test::xlsxOf(oneCode(QStringLiteral("ss.0").repeated(100000), 10, 0.5)));
    books.emplace_back("100000 ,0",
                       test::xlsxOf(oneCode(QStringLiteral(",0").repeated(100000), 10, 1234567)));
    books.emplace_back(
        "100000 E+",
        test::xlsxOf(oneCode(u'0' + QStringLiteral("E+").repeated(100000) + u'0', 10, 1500)));
    books.emplace_back("8 million ;", test::xlsxOf(oneCode(QString(8000000, u';'), 10, 1)));
    test::FormatBook many;
    for (int i = 0; i < 100000; ++i) {
        many.codes.push_back(QString("0.0\"%1\"").arg(i));
        many.cellFormats.push_back(i);
        many.cells.push_back({std::uint32_t(i), 2.5});
    }
    books.emplace_back("100000 codes x 100000 formats", test::xlsxOf(many));
    test::FormatBook fractions = oneCode(QStringLiteral("# ???\?/????"), 0, 0);
    for (int i = 0; i < 200000; ++i) fractions.cells.push_back({1, 1 + i * 0.0001234567});
    books.emplace_back("200000 four-digit fractions", test::xlsxOf(fractions));
    return books;
}

}  // namespace

int main() {
    std::vector<QByteArray> refused;
    for (const test::DeclaredTooLarge& p : test::packagesDeclaringTooMuch())
        refused.push_back(p.bytes);
    refused.push_back(test::sheetInflatingPastItsDeclaredSize());
    refused.push_back(test::packageOfSheetsSharingOnePart(true));
    refused.push_back(test::packageOfSheetsSharingOnePart(false));
    double slowestRefusal = 0;
    for (const QByteArray& bytes : refused) {
        const double ms = refusalMs(bytes);
        if (ms < 0) {
            std::fprintf(stderr, "a hostile package opened\n");
            return 1;
        }
        slowestRefusal = std::max(slowestRefusal, ms);
    }

    double slowestLongToken = 0;
    for (const QByteArray& doc : {test::longAttributeDocument(), test::longTextDocument()}) {
        Counting handler;
        host::XmlStream stream(handler, "long.xml");
        QElapsedTimer timer;
        timer.start();
        test::feedInPieces(stream, doc);
        slowestLongToken = std::max(slowestLongToken, timer.nsecsElapsed() / 1e6);
    }
    const QByteArray book = test::workbookWithLongAttribute();
    QElapsedTimer timer;
    timer.start();
    host::readWorkbook(test::bytesOf(book));
    slowestLongToken = std::max(slowestLongToken, timer.nsecsElapsed() / 1e6);

    const auto readMs = [](const QByteArray& bytes) {
        QElapsedTimer timer;
        timer.start();
        host::readWorkbook(test::bytesOf(bytes));
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    };
    const double relationshipsMs = readMs(test::packageOfManyRelationships(10000, 400000));
    const double namespacesMs =
        refusalMs(test::workbookWithSheetXml(test::sheetOfNestedNamespaces(300000)));
    if (namespacesMs < 0) {
        std::fprintf(stderr, "300,000 nested namespace declarations opened\n");
        return 1;
    }
    double slowestFormat = 0;
    for (const auto& [name, bytes] : hostileFormatBooks()) {
        const double ms = shownMs(bytes);
        std::fprintf(stderr, "%-30s %10.3f ms\n", name, ms);
        slowestFormat = std::max(slowestFormat, ms);
    }

    std::printf("hostile_refusal_ms %.3f\n", slowestRefusal);
    std::printf("many_relationships_ms %.3f\n", relationshipsMs);
    std::printf("nested_namespaces_ms %.3f\n", namespacesMs);
    std::printf("long_token_ms %.3f\n", slowestLongToken);
    std::printf("hostile_format_ms %.3f\n", slowestFormat);
    return 0;
}
