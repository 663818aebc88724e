#include "host/core/xml_stream.h"

#include <expat.h>

#include <QString>
#include <cstdint>
#include <cstring>
#include <exception>

#include "host/core/host_error.h"
#include "host/core/read_stop.h"

namespace cellgrain::host {

namespace {
constexpr char kNamespaceSeparator = '\x01';

constexpr std::string_view kWorkbookNamespaces[] = {
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://schemas.openxmlformats.org/package/2006/relationships",
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "http://schemas.openxmlformats.org/presentationml/2006/main",
    "http://purl.oclc.org/ooxml/spreadsheetml/main",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
    "http://purl.oclc.org/ooxml/wordprocessingml/main",
    "http://purl.oclc.org/ooxml/presentationml/main",
    "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
    "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0",
    "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0",
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0",
    "http://www.w3.org/XML/1998/namespace",
    // The descriptor of an encrypted Office Open XML package, and its password key.
    "http://schemas.microsoft.com/office/2006/encryption",
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password",
};

}  // namespace

bool isWorkbookNamespace(std::string_view uri) {
    for (const std::string_view known : kWorkbookNamespaces) {
        if (uri == known) return true;
    }
    return false;
}

namespace {

// The name a handler sees for expat's "uri\x01local" or "local": see XmlStream. `known` holds the
// last namespace found to be a workbook's, as neighbouring names mostly share theirs.
const char* handedName(const char* name, std::string& known) {
    const char* sep = std::strrchr(name, kNamespaceSeparator);
    if (sep == nullptr) return name;
    const std::string_view uri(name, static_cast<std::size_t>(sep - name));
    if (uri == known) return sep + 1;
    if (!isWorkbookNamespace(uri)) return "";
    known.assign(uri);
    return sep + 1;
}

}  // namespace

struct XmlStream::Impl {
    XML_Parser parser = nullptr;
    Handler* handler = nullptr;
    std::string part;
    std::exception_ptr pending;  // an exception thrown by a handler, rethrown after expat returns
    bool sawDoctype = false;
    std::string known;           // the namespace of the last name handed on, when a workbook's
    std::size_t namespaces = 0;  // declarations in force
    // Input held back while expat sits on an unfinished token (a long attribute value or text
    // run): expat scans such a token again from its start on every call, so it is called again
    // only once the input held back is as long as what it already holds, which keeps the work
    // linear in the token's length.
    std::string deferred;
    std::uint64_t fed = 0;         // bytes handed to expat so far
    std::uint64_t unfinished = 0;  // of those, the bytes expat holds in an unfinished token
    // Element starts and pieces of text to pass before the next stop point: a part parsed in
    // one call of expat still gives up soon when its read is asked to stop.
    std::uint32_t untilStopPoint = 1;
    static constexpr std::uint32_t kCallsPerStopPoint = 4096;

    void countTowardsStopPoint() {
        if (--untilStopPoint != 0) return;
        untilStopPoint = kCallsPerStopPoint;
        readStopPoint();
    }

    void parse(const char* data, std::size_t size, bool last);

    static void onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* self = static_cast<Impl*>(data);
        if (self->pending) return;
        try {
            // A stop throws here, inside the handler's try: it waits in `pending`, like a
            // handler's exception, until expat has returned.
            self->countTowardsStopPoint();
            // expat hands attribute names with their namespace; the handler's names replace them
            // in place (the strings stay expat's).
            for (const XML_Char** a = attrs; *a != nullptr; a += 2) {
                *a = handedName(*a, self->known);
            }
            self->handler->startElement(handedName(name, self->known), attrs);
        } catch (...) {
            self->pending = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void onEnd(void* data, const XML_Char* name) {
        auto* self = static_cast<Impl*>(data);
        if (self->pending) return;
        try {
            self->handler->endElement(handedName(name, self->known));
        } catch (...) {
            self->pending = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void onText(void* data, const XML_Char* text, int len) {
        auto* self = static_cast<Impl*>(data);
        if (self->pending) return;
        try {
            self->countTowardsStopPoint();
            self->handler->characters(std::string_view(text, static_cast<std::size_t>(len)));
        } catch (...) {
            self->pending = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    // Namespace declarations in force at once: a workbook part makes a few dozen; a part that
    // nests hundreds of thousands only makes the work grow, and is refused.
    static void onNamespaceStart(void* data, const XML_Char*, const XML_Char*) {
        auto* self = static_cast<Impl*>(data);
        if (self->pending || ++self->namespaces <= kMaxNamespaces) return;
        self->pending = std::make_exception_ptr(HostError(
            HostError::Kind::TooLarge,
            QString("the part declares more than %1 namespaces at once").arg(kMaxNamespaces)));
        XML_StopParser(self->parser, XML_FALSE);
    }
    static void onNamespaceEnd(void* data, const XML_Char*) {
        --static_cast<Impl*>(data)->namespaces;
    }
    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* self = static_cast<Impl*>(data);
        self->sawDoctype = true;
        XML_StopParser(self->parser, XML_FALSE);
    }
};

XmlStream::XmlStream(Handler& handler, std::string partName) : impl_(new Impl) {
    impl_->handler = &handler;
    impl_->part = std::move(partName);
    impl_->parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (impl_->parser == nullptr) {
        delete impl_;
        throw std::bad_alloc();
    }
    XML_SetUserData(impl_->parser, impl_);
    XML_SetElementHandler(impl_->parser, &Impl::onStart, &Impl::onEnd);
    XML_SetCharacterDataHandler(impl_->parser, &Impl::onText);
    XML_SetStartDoctypeDeclHandler(impl_->parser, &Impl::onDoctype);
    XML_SetNamespaceDeclHandler(impl_->parser, &Impl::onNamespaceStart, &Impl::onNamespaceEnd);
}

XmlStream::~XmlStream() {
    XML_ParserFree(impl_->parser);
    delete impl_;
}

void XmlStream::feed(const char* data, std::size_t size, bool last) {
    // An unfinished token shorter than this is cheap to scan again.
    constexpr std::uint64_t kRescanFree = 1u << 20;
    if (impl_->deferred.empty() && (last || impl_->unfinished <= kRescanFree)) {
        impl_->parse(data, size, last);
        return;
    }
    impl_->deferred.append(data, size);
    if (!last && impl_->deferred.size() < impl_->unfinished) return;
    std::string held;
    held.swap(impl_->deferred);
    impl_->parse(held.data(), held.size(), last);
}

void XmlStream::Impl::parse(const char* data, std::size_t size, bool last) {
    // expat takes int lengths; feed large chunks in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    do {
        readStopPoint();
        const std::size_t n = size < kPiece ? size : kPiece;
        const bool final = last && n == size;
        const XML_Status status = XML_Parse(parser, data, static_cast<int>(n), final);
        if (pending) std::rethrow_exception(pending);
        if (sawDoctype) {
            throw HostError::damaged(kDoctypeRefused).inPart(QString::fromStdString(part));
        }
        if (status != XML_STATUS_OK) {
            throw HostError::damaged(
                QString("malformed XML at line %1: %2")
                    .arg(XML_GetCurrentLineNumber(parser))
                    .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)))))
                .inPart(QString::fromStdString(part));
        }
        fed += n;
        data += n;
        size -= n;
    } while (size > 0);
    // After a call, expat's current position is the start of the token it could not finish.
    const XML_Index at = XML_GetCurrentByteIndex(parser);
    unfinished = at >= 0 && static_cast<std::uint64_t>(at) <= fed ? fed - at : 0;
}

const char* XmlStream::attribute(const char** attrs, std::string_view name) {
    for (const char** a = attrs; *a != nullptr; a += 2) {
        if (name == *a) return a[1];
    }
    return nullptr;
}

}  // namespace cellgrain::host
