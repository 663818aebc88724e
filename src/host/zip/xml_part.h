#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/host_error.h"
#include "host/core/plain_xml.h"
#include "host/core/xml_stream.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

// Streams the zip part `name` through `handler` as it inflates, failing when it inflates beyond
// `cap` bytes. A refusal names the part.
void parseXmlPart(const ZipArchive& zip, const std::string& name, std::size_t cap,
                  XmlStream::Handler& handler);

// The largest part the plain reader reads from a package that can't refill the bytes it gives
// back (a decrypted one, see ZipArchive::Refill): it keeps the part's compressed body until the
// part is read, should expat have to read it again. Expat reads a larger one there, its body
// given back as it goes.
constexpr std::uint64_t kMaxPartBodyKept = 256u << 20;

// Reads the document `doc` of the part `name` through `handler`. A refusal names the part.
void parseXmlDocument(std::string_view doc, const std::string& name, XmlStream::Handler& handler);

// Reads the document `doc` of the part `name`, held whole in memory, through a handler `make()`
// gives, which takes both XmlStream's and readPlainXml's calls: by readPlainXml, and when the
// document is not in the plain form, `undo()` discards what that attempt read and expat reads it
// with a new handler.
template <class Make, class Undo>
void readXmlDocumentWhole(std::string_view doc, const std::string& name, const Make& make,
                          const Undo& undo) {
    {
        auto handler = make();
        try {
            if (readPlainXml(doc, handler)) return;
        } catch (HostError& error) {
            error.inPart(QString::fromStdString(name));
            throw;
        }
    }
    undo();
    auto handler = make();
    parseXmlDocument(doc, name, handler);
}

// Reads the XML part `name` through a handler `make()` gives, which takes both XmlStream's and
// readPlainXml's calls. The part is read by the plain reader as it inflates, a piece at a time, so
// that a sheet's XML is never held whole; when the part is not in the plain form, or proves
// damaged, `undo()` discards what that attempt read and expat reads it again, as it inflates
// through libzip, with a new handler (which words any fault). A refusal of the handler stands
// only once the part proved whole: a damaged part fails as expat and libzip find it. See
// kMaxPartBodyKept for the one part expat reads at once.
template <class Make, class Undo>
void readXmlPart(const ZipArchive& zip, const std::string& name, std::size_t cap, const Make& make,
                 const Undo& undo) {
    if (zip.refills() || zip.declaredSize(name) <= kMaxPartBodyKept) {
        auto handler = make();
        plain_xml::Reader<decltype(handler)> reader(handler);
        bool plain = true;
        std::optional<HostError> refused;
        bool whole = false;
        try {
            // Each piece inflates into the reader's own bytes, after what it has not read yet.
            whole = zip.inflatePieces(
                name, cap,
                [&](const char* data, std::size_t size) {
                    try {
                        plain = data ? reader.fed(size) : reader.finish();
                    } catch (HostError& error) {
                        refused = std::move(error);
                    }
                    return plain && !refused;
                },
                [&](std::size_t size) { return reader.room(size); });
            if (whole && refused) throw *refused;
            if (whole && plain) return;
        } catch (HostError& error) {
            error.inPart(QString::fromStdString(name));
            throw;
        }
        undo();
    }
    auto handler = make();
    parseXmlPart(zip, name, cap, handler);
}

}  // namespace cellgrain::host
