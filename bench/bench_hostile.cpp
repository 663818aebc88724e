// How quickly the workbook host ends on hostile input (the packages of the hostile-input tests):
// the slowest refusal of a package that declares or inflates too much or points many sheets at one
// part, the slowest read of a 32 MB attribute or text run arriving in small pieces, the read of
// 10,000 sheets among 400,000 relationships, and the refusal of a sheet of 300,000 nested
// elements each declaring a namespace.
//   bench_hostile
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "host/core/host_error.h"
#include "host/core/xml_stream.h"
#include "host/open/workbook_file.h"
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

    std::printf("hostile_refusal_ms %.3f\n", slowestRefusal);
    std::printf("many_relationships_ms %.3f\n", relationshipsMs);
    std::printf("nested_namespaces_ms %.3f\n", namespacesMs);
    std::printf("long_token_ms %.3f\n", slowestLongToken);
    return 0;
}
