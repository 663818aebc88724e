#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cellgrain::host {

// A streaming XML reader over expat. Element and attribute names arrive as local names (the
// namespace is dropped), so transitional and strict Office Open XML, and any prefix a writer
// chooses, read alike. No document tree is built. Documents with a DOCTYPE are refused: no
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

// The local part of an expat name "uri\x01local".
std::string_view localName(const char* name);

}  // namespace cellgrain::host
