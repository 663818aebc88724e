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

// Parts larger than this are read as they inflate rather than whole, so that a sheet of many
// millions of cells does not also hold all its XML in memory.
constexpr std::uint64_t kMaxWholePart = 256u << 20;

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
// readPlainXml's calls. The part is inflated whole and read by readPlainXml; when it is not in
// the plain form, `undo()` discards what that attempt read and expat reads it with a new handler.
// A part larger than kMaxWholePart, or than half of what the memory budget has left (the rest is
// for what the part holds), or a damaged one, is read by expat as it inflates.
template <class Make, class Undo>
void readXmlPartWhole(const ZipArchive& zip, const std::string& name, std::size_t cap,
                      const Make& make, const Undo& undo) {
    const MemoryBudget& budget = *zip.budget();
    const std::uint64_t declared = zip.declaredSize(name);
    if (declared > kMaxWholePart || declared > (budget.limit() - budget.used()) / 2) {
        auto handler = make();
        parseXmlPart(zip, name, cap, handler);
        return;
    }
    PartBytes part;
    {
        std::optional<decltype(make())> handler;
        std::optional<XmlStream> stream;
        try {
            part = zip.inflate(name, cap, [&](const char* data, std::size_t size) {
                if (!stream) stream.emplace(handler.emplace(make()), name);
                stream->feed(data, size, false);
            });
            if (part.streamed) {
                if (!stream) stream.emplace(handler.emplace(make()), name);
                stream->feed("", 0, true);
                return;
            }
        } catch (HostError& error) {
            error.inPart(QString::fromStdString(name));
            throw;
        }
    }
    readXmlDocumentWhole(part.view(), name, make, undo);
}

}  // namespace cellgrain::host
