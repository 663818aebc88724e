#include "host/core/xml_stream.h"

#include <expat.h>

#include <QString>
#include <cstdint>
#include <cstring>
#include <exception>

#include "host/core/host_error.h"

namespace cellgrain::host {

namespace {
constexpr char kNamespaceSeparator = '\x01';
}

std::string_view localName(const char* name) {
    const char* sep = std::strrchr(name, kNamespaceSeparator);
    return sep != nullptr ? std::string_view(sep + 1) : std::string_view(name);
}

struct XmlStream::Impl {
    XML_Parser parser = nullptr;
    Handler* handler = nullptr;
    std::string part;
    std::exception_ptr pending;  // an exception thrown by a handler, rethrown after expat returns
    bool sawDoctype = false;
    // Input held back while expat sits on an unfinished token (a long attribute value or text
    // run): expat scans such a token again from its start on every call, so it is called again
    // only once the input held back is as long as what it already holds, which keeps the work
    // linear in the token's length.
    std::string deferred;
    std::uint64_t fed = 0;         // bytes handed to expat so far
    std::uint64_t unfinished = 0;  // of those, the bytes expat holds in an unfinished token

    void parse(const char* data, std::size_t size, bool last);

    static void onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
        auto* self = static_cast<Impl*>(data);
        if (self->pending) return;
        try {
            // expat hands attribute names with their namespace; strip them in place by
            // advancing each name pointer past the separator (the strings stay expat's).
            for (const XML_Char** a = attrs; *a != nullptr; a += 2) {
                if (const char* sep = std::strrchr(*a, kNamespaceSeparator)) *a = sep + 1;
            }
            self->handler->startElement(localName(name), attrs);
        } catch (...) {
            self->pending = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void onEnd(void* data, const XML_Char* name) {
        auto* self = static_cast<Impl*>(data);
        if (self->pending) return;
        try {
            self->handler->endElement(localName(name));
        } catch (...) {
            self->pending = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
    }
    static void onText(void* data, const XML_Char* text, int len) {
        auto* self = static_cast<Impl*>(data);
        if (self->pending) return;
        try {
            self->handler->characters(std::string_view(text, static_cast<std::size_t>(len)));
        } catch (...) {
            self->pending = std::current_exception();
            XML_StopParser(self->parser, XML_FALSE);
        }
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
        const std::size_t n = size < kPiece ? size : kPiece;
        const bool final = last && n == size;
        const XML_Status status = XML_Parse(parser, data, static_cast<int>(n), final);
        if (pending) std::rethrow_exception(pending);
        if (sawDoctype) {
            throw HostError::damaged("the part declares a document type, which workbooks never do")
                .inPart(QString::fromStdString(part));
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
