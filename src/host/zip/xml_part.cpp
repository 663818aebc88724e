/*
 * Feeds XML through an XmlStream handler, either a zip part streamed as it inflates or a document
 * already in memory; a HostError raised while reading is tagged with the part's name and rethrown.
 */
#include "host/zip/xml_part.h"

#include <QString>

#include "host/core/host_error.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

void parseXmlPart(const ZipArchive& zip, const std::string& name, std::size_t cap,
                  XmlStream::Handler& handler) {
    XmlStream stream(handler, name);
    try {
        zip.stream(name, cap,
                   [&](const char* data, std::size_t size) { stream.feed(data, size, false); });
        // The empty, final feed ends the document once every chunk has been fed.
        stream.feed("", 0, true);
    } catch (HostError& error) {
        error.inPart(QString::fromStdString(name));
        throw;
    }
}

void parseXmlDocument(std::string_view doc, const std::string& name, XmlStream::Handler& handler) {
    XmlStream stream(handler, name);
    try {
        stream.feed(doc.data(), doc.size(), true);
    } catch (HostError& error) {
        error.inPart(QString::fromStdString(name));
        throw;
    }
}

}  // namespace cellgrain::host
