#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cellgrain::host {

// A streaming XML reader over expat. Element and attribute names arrive as local names when they
// are in a namespace of the workbook formats (isWorkbookNamespace) or in none, so transitional
// and strict Office Open XML, and any prefix a writer chooses, read alike; a name in any other
// namespace arrives empty, so that no reader takes it for one of its own. No document tree is
// built. Documents with a DOCTYPE are refused: no
// workbook part needs one, and refusing them closes the door on entity tricks.
class XmlStream {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // `attrs` is expat's null-terminated list of name/value pairs (local names).
        virtual void startElement(std::string_view name, const char** attrs) = 0;
        virtual void endElement(std::string_view name) = 0;
        virtual void characters(std::string_view text) = 0;
    };

    XmlStream(Handler& handler, std::string partName);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Feeds the next chunk; throws HostError (damaged) on malformed XML or when a handler threw.
    void feed(const char* data, std::size_t size, bool last);

    // Namespace declarations a document may hold in force at once; more are refused as too large.
    static constexpr std::size_t kMaxNamespaces = 10'000;

    // The detail of the refusal of a document that declares a document type.
    static constexpr const char* kDoctypeRefused =
        "the part declares a document type, which workbooks never do";

    // The value of attribute `name` (a local name), or nullptr.
    static const char* attribute(const char** attrs, std::string_view name);

private:
    struct Impl;
    Impl* impl_;
};

// The attributes expat hands a handler, looked up by local name like PlainXmlAttributes.
struct ExpatAttributes {
    const char** attrs;
    // The value of attribute `name`, or a view whose data() is null.
    std::string_view operator[](std::string_view name) const {
        const char* value = XmlStream::attribute(attrs, name);
        return value != nullptr ? std::string_view(value) : std::string_view();
    }
};

// Whether `uri` is a namespace of the elements and attributes the workbook readers read: Office
// Open XML's (transitional and strict), OpenDocument's and LibreOffice's extensions to it, and
// XML's own.
bool isWorkbookNamespace(std::string_view uri);

}  // namespace cellgrain::host
