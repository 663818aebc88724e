#pragma once

// A fast reader for XML documents held whole in memory that keep to the plain form workbook
// writers use: elements, attributes, text, the five predefined entities, character references,
// and namespace declarations (a default namespace of the workbook formats, and up to 64 prefixes
// in scope). Anything else (comments, processing instructions, CDATA sections, a document type,
// other default namespaces, more prefixes, names beyond ASCII) makes it give up, and the caller
// reads the document with XmlStream instead, which then also words any fault. Names reach the
// handler as XmlStream hands them: local names, or empty for one in a namespace of no workbook
// format. What it does accept, it checks as strictly as expat: names and nesting,
// quoting, references, characters XML forbids, UTF-8, prefixes, repeated attributes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/read_stop.h"
#include "host/core/xml_stream.h"

namespace cellgrain::host {

// One attribute of an element: its local name and its value with references resolved.
struct PlainXmlAttribute {
    std::string_view name;
    std::string_view value;
};

// The attributes of one element, looked up by local name; the first of a name wins, as with
// XmlStream::attribute.
class PlainXmlAttributes {
public:
    PlainXmlAttributes(const PlainXmlAttribute* attrs, std::size_t count)
        : attrs_(attrs), count_(count) {}
    // Attributes each named by one letter from A to z, each letter once: bit `c - 'A'` of `named`
    // is set for the letters they have, and `places[c - 'A']` is where the attribute of letter c
    // stands among them (read only for a letter they have). Asking for a one-letter name costs
    // no search.
    PlainXmlAttributes(const PlainXmlAttribute* attrs, std::size_t count, std::uint64_t named,
                       const std::uint8_t* places)
        : attrs_(attrs), count_(count), named_(named), places_(places) {}
    // The value of attribute `name`, or a view whose data() is null.
    template <std::size_t N>
    std::string_view operator[](const char (&name)[N]) const {
        if constexpr (N == 2) {
            if (places_ != nullptr) {
                const auto offset = static_cast<unsigned>(name[0] - 'A');
                if (offset >= 64 || (named_ >> offset & 1) == 0) return {};
                return attrs_[places_[offset]].value;
            }
        }
        for (std::size_t i = 0; i < count_; ++i) {
            const std::string_view n = attrs_[i].name;
            if (n.size() == N - 1 && std::memcmp(n.data(), name, N - 1) == 0) {
                return attrs_[i].value;
            }
        }
        return {};
    }
    const PlainXmlAttribute* begin() const { return attrs_; }
    const PlainXmlAttribute* end() const { return attrs_ + count_; }

private:
    const PlainXmlAttribute* attrs_;
    std::size_t count_;
    std::uint64_t named_ = 0;
    const std::uint8_t* places_ = nullptr;  // null: the names are looked for one by one
};

// Hands `handler` a leaf element read in one go as the general path hands it: its start, its
// child's start, text and end (when it has a child), and its end. For a handler's leafElement,
// where it does not take the element in a way of its own.
template <class Handler>
void leafOneByOne(Handler& handler, std::string_view name, const PlainXmlAttributes& attrs,
                  std::string_view child, std::string_view text) {
    handler.startElement(name, attrs);
    if (!child.empty()) {
        handler.startElement(child, PlainXmlAttributes(nullptr, 0));
        if (!text.empty()) handler.characters(text);
        handler.endElement(child);
    }
    handler.endElement(name);
}

namespace plain_xml {

// Byte classes: what a run of text or an attribute value stops at.
enum : std::uint8_t { kPlain = 0, kStop = 1 };
constexpr std::uint8_t kColon = 2;               // in the name table
constexpr std::uint8_t kLetter = 1, kDigit = 2;  // in the word table

struct Tables {
    std::uint8_t text[256];   // '<', '&', '\r', ']', other controls, non-ASCII
    std::uint8_t value[256];  // quotes, '<', '&', '\t', '\n', '\r', other controls, non-ASCII
    std::uint8_t name[256];   // ASCII name characters (':' included)
    bool nameStart[256];      // what an ASCII name may start with
    std::uint8_t word[256];   // kLetter, kDigit or 0: the bytes of a leaf read quickest
    constexpr Tables() : text(), value(), name(), nameStart(), word() {
        for (int c = 0; c < 256; ++c) {
            const bool control = c < 0x20 && c != '\t' && c != '\n';
            text[c] = control || c >= 0x80 || c == '<' || c == '&' || c == '\r' || c == ']';
            value[c] = c < 0x20 || c >= 0x80 || c == '<' || c == '&' || c == '"' || c == '\'';
            name[c] = c == ':' ? kColon
                      : (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'
                          ? 1
                          : 0;
            nameStart[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
            word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? kLetter
                      : c >= '0' && c <= '9'                           ? kDigit
                                                                       : 0;
        }
    }
};
inline constexpr Tables kTables{};

// Compares two short names inline, by words that may overlap: a library call costs more than
// the comparison.
[[gnu::always_inline]] inline bool sameName(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    const auto same = [x, y](std::size_t at, auto word) {
        decltype(word) u, v;
        std::memcpy(&u, x + at, sizeof u);
        std::memcpy(&v, y + at, sizeof v);
        return u == v;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (!same(i, std::uint64_t())) return false;
        }
        return same(n - 8, std::uint64_t());
    }
    if (n >= 4) return same(0, std::uint32_t()) && same(n - 4, std::uint32_t());
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of the well-formed UTF-8 sequence of an XML character at `p`, or 0: no overlong
// forms, no surrogates, nothing past U+10FFFF, and not U+FFFE or U+FFFF.
inline std::size_t utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned c = p[0];
    const auto tail = [&](std::size_t at) { return p + at < end && (p[at] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!tail(1) || !tail(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] > 0x9F) return 0;
        if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!tail(1) || !tail(2) || !tail(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

// The scanner's state that does not depend on the handler.
class Scanner {
public:
    explicit Scanner(std::string_view doc)
        : p_(reinterpret_cast<const unsigned char*>(doc.data())),
          end_(p_ + doc.size()),
          begin_(p_) {}

protected:
    // Reads a reference after its '&' and appends what it stands for; false when it is not one of
    // the predefined entities or a character reference to an XML character.
    bool reference(std::string& out);

    // The XML declaration, when the document has one: version 1.0, UTF-8, standalone or not.
    bool declaration();

    // Where a name's colon stands: kNoColon when it has none, kColons when it has more than one.
    static constexpr std::size_t kNoColon = SIZE_MAX;
    static constexpr std::size_t kColons = SIZE_MAX - 1;

    // Reads an ASCII name; empty when there is none. Non-ASCII names are left to expat.
    // `colon` tells where its colon stands (kNoColon, kColons). The scan runs on a local
    // pointer: the bytes it reads could, for all the compiler knows, be p_ itself.
    [[gnu::always_inline]] std::string_view name(std::size_t& colon) {
        const unsigned char* const from = p_;
        const unsigned char* p = from;
        const unsigned char* const end = end_;
        colon = kNoColon;
        if (p < end && kTables.nameStart[*p]) {
            while (p < end && kTables.name[*p] == 1) ++p;
            if (p < end && *p == ':') {
                colon = static_cast<std::size_t>(p - from);
                ++p;
                while (p < end && kTables.name[*p] == 1) ++p;
                if (p < end && *p == ':') {
                    colon = kColons;
                    while (p < end && kTables.name[*p] != 0) ++p;
                }
            }
        }
        p_ = p;
        return {reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from)};
    }
    std::string_view name() {
        std::size_t colon = kNoColon;
        return name(colon);
    }

    // Splits "prefix:local" at the colon name() found; false when the colons do not make a
    // qualified name.
    static bool split(std::string_view qname, std::size_t colon, std::string_view& prefix,
                      std::string_view& local) {
        if (colon == kNoColon) {
            prefix = {};
            local = qname;
            return true;
        }
        if (colon == kColons) return false;
        prefix = qname.substr(0, colon);
        local = qname.substr(colon + 1);
        // Both parts are names of their own: the local part starts as a name does.
        return !prefix.empty() && !local.empty() &&
               ((local[0] >= 'a' && local[0] <= 'z') || (local[0] >= 'A' && local[0] <= 'Z') ||
                local[0] == '_');
    }

    // The first byte from `p` on that `table` stops at, or the end.
    const unsigned char* skipPlain(const std::uint8_t (&table)[256], const unsigned char* p) const {
        const unsigned char* const end = end_;
        // Four bytes to a bound check: values and texts are mostly short, but not that short.
        while (end - p >= 4) {
            if (table[p[0]] != kPlain) return p;
            if (table[p[1]] != kPlain) return p + 1;
            if (table[p[2]] != kPlain) return p + 2;
            if (table[p[3]] != kPlain) return p + 3;
            p += 4;
        }
        while (p < end && table[*p] == kPlain) ++p;
        return p;
    }

    // How a start tag ends at `p`, before `end`: `>` opens the element, `/>` makes it empty, a
    // `/` without `>` breaks it; anything else ends nothing. An end moves `p` past it.
    enum class TagEnd { None, Open, Empty, Broken };
    [[gnu::always_inline]] static TagEnd tagEnd(const unsigned char*& p, const unsigned char* end) {
        if (*p == '>') {
            ++p;
            return TagEnd::Open;
        }
        if (*p != '/') return TagEnd::None;
        if (end - p < 2 || p[1] != '>') return TagEnd::Broken;
        p += 2;
        return TagEnd::Empty;
    }

    [[gnu::always_inline]] bool skipSpace() {
        const unsigned char* const from = p_;
        const unsigned char* p = from;
        while (p < end_ && isSpace(static_cast<char>(*p))) ++p;
        p_ = p;
        return p != from;
    }

    // After an attribute's name: `=` and the opening quote, with spaces around `=`.
    bool equalsAndQuote(unsigned char& quote) {
        if (end_ - p_ >= 2 && p_[0] == '=' && (p_[1] == '"' || p_[1] == '\'')) {
            quote = p_[1];  // the usual `="`, without spaces
            p_ += 2;
            return true;
        }
        skipSpace();
        if (p_ == end_ || *p_ != '=') return false;
        ++p_;
        skipSpace();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) return false;
        quote = *p_++;
        return true;
    }

    const unsigned char* p_;
    const unsigned char* end_;
    // Where the bytes held begin, and how much of the document lies before them: a document read
    // in pieces holds only what it has not read yet.
    const unsigned char* begin_;
    std::size_t base_ = 0;
    std::string scratch_;  // decoded text and attribute values
};

template <class Handler>
class Reader : Scanner {
public:
    Reader(std::string_view doc, Handler& handler) : Scanner(doc), handler_(handler) {}
    // A reader of a document given in pieces: feed() each, then finish(). The document's start is
    // read once `firstBytes` of it have come.
    explicit Reader(Handler& handler, std::size_t firstBytes = kFirstBytes)
        : Scanner({}), handler_(handler), firstBytes_(firstBytes) {}

    bool read() { return begin() && body(end_) && rootDone_; }

    // Reads what the document's pieces so far hold up to the last `<` in them; the rest waits for
    // the next piece. False when the document is not in the plain form (or is not well formed).
    bool feed(const char* data, std::size_t size) {
        char* to = room(size);
        if (size > 0) std::memcpy(to, data, size);
        return fed(size);
    }
    // Room for `size` more bytes of the document after those not read yet, which stay; fed()
    // then reads the bytes written there, as feed() would. The bytes held may move: the names
    // kept as views into them are forgotten.
    char* room(std::size_t size) {
        const auto read = static_cast<std::size_t>(p_ - begin_);
        const auto unread = static_cast<std::size_t>(end_ - p_);
        base_ += read;
        if (unread + size > capacity_) {
            // Room for what is unread to grow to twice its size, should a long run of text or a
            // long value span many pieces.
            capacity_ = 2 * unread + size + 4096;
            auto larger = std::make_unique_for_overwrite<char[]>(capacity_);
            if (unread > 0) std::memcpy(larger.get(), p_, unread);
            buffer_ = std::move(larger);
        } else if (read > 0 && unread > 0) {
            std::memmove(buffer_.get(), p_, unread);
        }
        begin_ = p_ = reinterpret_cast<const unsigned char*>(buffer_.get());
        end_ = p_ + unread;
        forgetNames();
        return buffer_.get() + unread;
    }
    bool fed(std::size_t size) {
        end_ += size;
        if (!begun_) {
            if (static_cast<std::size_t>(end_ - p_) < firstBytes_) return true;
            if (!begin()) return false;
        }
        // Every element, text and reference before the last `<` ends before it: the reader's
        // bounds checks meet the end of the bytes held only past it, where a leaf element read in
        // one go may run out and is then read by the general path.
        const void* last = memrchr(p_, '<', static_cast<std::size_t>(end_ - p_));
        return last == nullptr || body(static_cast<const unsigned char*>(last));
    }
    // After the last piece: reads the rest; false as read() is.
    bool finish() {
        if (!begun_ && !begin()) return false;
        return body(end_) && rootDone_;
    }

private:
    struct Binding {
        std::string prefix, uri;
        std::size_t depth;  // of the element that declared it
        bool known;         // the namespace is a workbook format's
    };
    // A name read in a leaf element, with its local part and the binding of its prefix.
    struct LeafAttribute {
        std::string_view qname, local;
        const Binding* binding = nullptr;  // null for a name without prefix
    };

    // The XML declaration, when the document has one, and the root element's start.
    bool begin() {
        begun_ = true;
        if (!declaration()) return false;
        skipSpace();
        return p_ != end_ && *p_ == '<';
    }

    // Reads up to `limit`, which stands before the document's end only where a `<` does.
    bool body(const unsigned char* limit) {
        while (p_ < limit) {
            stopPoint();
            if (*p_ != '<') {
                if (open_.empty()) {
                    // Only white space may stand outside the root element.
                    if (!skipSpace()) return false;
                    continue;
                }
                if (!text()) return false;
                continue;
            }
            ++p_;
            if (p_ == end_) return false;
            if constexpr (requires { Handler::kLeafElement; }) {
                if (!open_.empty()) {
                    if constexpr (!kNamesKept) {
                        if (quickLeaf(Handler::kLeafElement)) continue;
                    }
                    if (leaf(Handler::kLeafElement)) continue;
                }
            }
            if (*p_ == '/') {
                ++p_;
                if (!endTag()) return false;
                if (open_.empty()) rootDone_ = true;
            } else {
                if (rootDone_ || *p_ == '!' || *p_ == '?') return false;
                if (!startTag()) return false;
                if (open_.empty()) rootDone_ = true;
            }
        }
        return true;
    }

    // A stop point every kStopStride bytes of the document: a cell takes at least 15 bytes, so
    // no more than some 9,000 cells pass between two.
    void stopPoint() {
        const std::size_t at = base_ + static_cast<std::size_t>(p_ - begin_);
        if (at < nextStop_) return;
        nextStop_ = at + kStopStride;
        readStopPoint();
    }

    bool text() {
        const unsigned char* from = p_;
        bool plain = true;
        scratch_.clear();
        for (;;) {
            const unsigned char* run = p_;
            p_ = skipPlain(kTables.text, p_);
            if (!plain) scratch_.append(reinterpret_cast<const char*>(run), p_ - run);
            if (p_ == end_) return false;  // the root element never ends
            const unsigned char c = *p_;
            if (c == '<') break;
            if (plain) {
                scratch_.assign(reinterpret_cast<const char*>(from), p_ - from);
                plain = false;
            }
            if (c == ']') {
                if (end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>') return false;
                scratch_ += ']';
                ++p_;
            } else if (c == '&') {
                ++p_;
                if (!reference(scratch_)) return false;
            } else if (c == '\r') {
                ++p_;
                if (p_ < end_ && *p_ == '\n') ++p_;
                scratch_ += '\n';
            } else if (c >= 0x80) {
                if (!copyUtf8()) return false;
            } else {
                return false;  // a control character XML forbids
            }
        }
        if (plain) {
            handler_.characters(
                {reinterpret_cast<const char*>(from), static_cast<std::size_t>(p_ - from)});
        } else if (!scratch_.empty()) {
            handler_.characters(scratch_);
        }
        return true;
    }

    // Copies the UTF-8 sequence at p_ to scratch_; false when it isn't valid.
    bool copyUtf8() {
        const std::size_t n = utf8Length(p_, end_);
        if (n == 0) return false;
        scratch_.append(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    // An attribute value after its opening quote; its text goes to scratch_ when it needs
    // decoding, and `value` views it either there (from `offset`) or in the document.
    bool attributeValue(unsigned char quote, std::size_t& offset, std::string_view& value,
                        bool& decoded) {
        const unsigned char* from = p_;
        decoded = false;
        for (;;) {
            const unsigned char* run = p_;
            p_ = skipPlain(kTables.value, p_);
            if (decoded) scratch_.append(reinterpret_cast<const char*>(run), p_ - run);
            if (p_ == end_) return false;
            const unsigned char c = *p_;
            if (c == quote) break;
            if (!decoded) {
                offset = scratch_.size();
                scratch_.append(reinterpret_cast<const char*>(from), p_ - from);
                decoded = true;
            }
            if (c == '"' || c == '\'') {
                scratch_ += static_cast<char>(c);
                ++p_;
            } else if (c == '&') {
                ++p_;
                if (!reference(scratch_)) return false;
            } else if (c == '\t' || c == '\n' || c == '\r') {
                // Line ends and tabs in a value read as spaces; a CR LF pair as one.
                ++p_;
                if (c == '\r' && p_ < end_ && *p_ == '\n') ++p_;
                scratch_ += ' ';
            } else if (c >= 0x80) {
                if (!copyUtf8()) return false;
            } else {
                return false;  // '<' or a control character
            }
        }
        if (!decoded) {
            value = {reinterpret_cast<const char*>(from), static_cast<std::size_t>(p_ - from)};
        }
        ++p_;
        return true;
    }

    // The common shape of a small element read in one go: `<E attrs>`, then either nothing or
    // one child `<F>text</F>` with plain text and no attributes, then `</E>` (or `<E attrs/>`),
    // where E is `expected` as the document writes it, values and text need no decoding, and
    // every prefix (of E, F and the attributes) is bound already, none declared here. The
    // handler sees the same calls as from the general path, or one call of its own,
    // leafElement(E, attrs, F or "", text), that must do what they would do, with the local
    // names the general path gives. Anything else, the general path reads from the same place:
    // nothing has been reported yet, and nothing else changed.
    bool leaf(std::string_view expected) {
        const unsigned char* const from = p_;
        const auto fail = [&] { return p_ = from, false; };
        if (!at(expected)) return false;
        std::string_view element = expected;
        if (const std::size_t c = expected.find(':'); c != std::string_view::npos) {
            // An element in a namespace of no workbook format takes the general path.
            const Binding* binding = bindingOf(expected.substr(0, c));
            if (binding == nullptr || !binding->known) return fail();
            element = expected.substr(c + 1);
        }
        std::size_t count = 0;
        bool selfClosing = false;
        for (;;) {
            const bool spaced = skipSpace();
            if (p_ == end_) return fail();
            if (const TagEnd ends = tagEnd(p_, end_); ends != TagEnd::None) {
                if (ends == TagEnd::Broken) return fail();
                selfClosing = ends == TagEnd::Empty;
                break;
            }
            if (!spaced || count == kMaxLeafAttributes) return fail();
            LeafAttribute& a = leafAttrs_[count];
            if constexpr (kNamesKept) {
                if (!knownName(a) && !prefixedName(a)) return fail();
            } else if (!unprefixedName(a)) {
                return fail();
            }
            const std::string_view attr = a.qname;
            unsigned char quote = 0;
            if (!equalsAndQuote(quote)) return fail();
            for (std::size_t i = 0; i < count; ++i) {
                // Repeated, by name or by namespace and local name.
                const LeafAttribute& b = leafAttrs_[i];
                if (sameName(b.qname, attr)) return fail();
                if (a.binding != nullptr && b.binding != nullptr && sameName(b.local, a.local) &&
                    (b.binding == a.binding || b.binding->uri == a.binding->uri)) {
                    return fail();
                }
            }
            const unsigned char* value = p_;
            p_ = skipPlain(kTables.value, p_);
            if (p_ == end_ || *p_ != quote) return fail();
            const bool known = a.binding == nullptr || a.binding->known;
            attrs_[count++] = {known ? a.local : std::string_view(),
                               view(value, static_cast<std::size_t>(p_ - value))};
            ++p_;
        }
        std::string_view childName, child, text;
        if (!selfClosing) {
            if (end_ - p_ < 2 || p_[0] != '<') return fail();
            if (p_[1] != '/') {
                ++p_;
                LeafAttribute c;
                if constexpr (kNamesKept) {
                    if (!lastChild(c)) {
                        if (!prefixedName(c)) return fail();
                        lastChild_ = c;
                    }
                } else if (!unprefixedName(c)) {
                    return fail();
                }
                // A child in a namespace of no workbook format takes the general path.
                if (c.binding != nullptr && !c.binding->known) return fail();
                childName = c.qname;
                child = c.local;
                skipSpace();
                if (p_ == end_ || *p_ != '>') return fail();
                const unsigned char* run = ++p_;
                p_ = skipPlain(kTables.text, p_);
                if (p_ == end_ || *p_ != '<') return fail();
                text = view(run, static_cast<std::size_t>(p_ - run));
                if (!closes(childName) || p_ == end_ || *p_ != '<') return fail();
            }
            if (!closes(expected)) return fail();
        }
        deliverLeaf(element, PlainXmlAttributes(attrs_, count), child, text);
        return true;
    }

    // The commonest leaf element of all, `<c r="B2" s="1" t="s"><v>7</v></c>`, read without
    // leaf()'s general steps: its name unprefixed; attributes named by one ASCII letter each,
    // each letter once, after one space each, their values letters and digits in double quotes;
    // then nothing, or one child named by one letter, its text needing no decoding. Such an
    // element is well formed as it stands and means what leaf() makes of it. Anything else
    // leaf() reads from the same place: nothing has been reported, and nothing changed.
    bool quickLeaf(std::string_view expected) {
        const auto letter = [](unsigned char c) { return kTables.word[c] == kLetter; };
        const unsigned char* p = p_;
        const unsigned char* const end = end_;
        const std::size_t n = expected.size();
        if (static_cast<std::size_t>(end - p) <= n || std::memcmp(p, expected.data(), n) != 0) {
            return false;
        }
        p += n;
        std::size_t count = 0;
        std::uint64_t named = 0;  // a bit for each letter that named an attribute
        bool selfClosing = false;
        for (;;) {
            if (p == end) return false;
            if (const TagEnd ends = tagEnd(p, end); ends != TagEnd::None) {
                if (ends == TagEnd::Broken) return false;
                selfClosing = ends == TagEnd::Empty;
                break;
            }
            if (*p != ' ' || count == kMaxLeafAttributes || end - p < 4 || !letter(p[1]) ||
                p[2] != '=' || p[3] != '"') {
                return false;
            }
            const int letterAt = p[1] - 'A';
            const std::uint64_t bit = std::uint64_t{1} << letterAt;
            if ((named & bit) != 0) return false;  // repeated: the general path words the fault
            named |= bit;
            letterPlaces_[letterAt] = static_cast<std::uint8_t>(count);
            const unsigned char* const value = p + 4;
            const unsigned char* q = value;
            while (q < end && kTables.word[*q] != 0) ++q;
            if (q == end || *q != '"') return false;
            attrs_[count++] = {view(p + 1, 1), view(value, static_cast<std::size_t>(q - value))};
            p = q + 1;
        }
        std::string_view child, text;
        if (!selfClosing) {
            if (end - p < 3 || p[0] != '<') return false;
            if (p[1] != '/') {
                const unsigned char name = p[1];
                if (!letter(name) || p[2] != '>') return false;
                const unsigned char* const run = p + 3;
                const unsigned char* const q = skipPlain(kTables.text, run);
                if (end - q < 4 || q[0] != '<' || q[1] != '/' || q[2] != name || q[3] != '>') {
                    return false;
                }
                child = view(p + 1, 1);
                text = view(run, static_cast<std::size_t>(q - run));
                p = q + 4;
            }
            if (static_cast<std::size_t>(end - p) < n + 3 || p[0] != '<' || p[1] != '/' ||
                std::memcmp(p + 2, expected.data(), n) != 0 || p[n + 2] != '>') {
                return false;
            }
            p += n + 3;
        }
        p_ = p;
        deliverLeaf(expected, PlainXmlAttributes(attrs_, count, named, letterPlaces_), child, text);
        return true;
    }

    // Hands a leaf element read in one go to the handler: in one call where it takes one, else
    // as the general path would.
    void deliverLeaf(std::string_view element, const PlainXmlAttributes& attrs,
                     std::string_view child, std::string_view text) {
        if constexpr (requires { handler_.leafElement(element, attrs, child, text); }) {
            handler_.leafElement(element, attrs, child, text);
        } else {
            leafOneByOne(handler_, element, attrs, child, text);
        }
    }

    // Reads the name at p_ into `a` where the leaf element has no prefix: a name with one, or
    // xmlns, is left to the general path.
    [[gnu::always_inline]] bool unprefixedName(LeafAttribute& a) {
        std::size_t colon = kNoColon;
        const std::string_view qname = name(colon);
        if (qname.empty() || colon != kNoColon || qname == "xmlns") return false;
        a = {qname, qname, nullptr};
        return true;
    }

    // Reads the name at p_ into `a` as leaf() takes it: without prefix (but xmlns), or with a
    // bound one, neither xml nor xmlns (a declaration); false for others, whose faults the
    // general path words. A prefixed name is remembered for knownName().
    [[gnu::always_inline]] bool prefixedName(LeafAttribute& a) {
        std::size_t colon = kNoColon;
        const std::string_view qname = name(colon);
        if (qname.empty() || colon == kColons || qname == "xmlns") return false;
        a.qname = qname;
        a.local = qname;
        a.binding = nullptr;
        return colon == kNoColon || boundPrefix(a, colon);
    }
    // The rest of prefixedName() for a name with a colon at `colon`.
    bool boundPrefix(LeafAttribute& a, std::size_t colon) {
        const std::string_view qname = a.qname;
        std::string_view prefix;
        if (!split(qname, colon, prefix, a.local) || prefix == "xmlns" || prefix == "xml") {
            return false;
        }
        a.binding = bindingOf(prefix);
        if (a.binding == nullptr) return false;
        if constexpr (kNamesKept) {
            if (qname.size() >= 8) {
                KnownName* set = knownNames_[knownSet(qname.data())];
                set[nextKnown_ % kKnownWays] = {a.qname, a.local, a.binding};
                ++nextKnown_;
            }
        }
        return true;
    }

    // Takes the name at p_ when it is one prefixedName() kept, with its local name and binding:
    // the long names of OpenDocument's cells ("office:value-type", "table:style-name") are
    // then neither scanned nor split nor looked up again.
    bool knownName(LeafAttribute& a) {
        if constexpr (kNamesKept) {
            if (end_ - p_ <= 8) return false;
            const KnownName* set = knownNames_[knownSet(reinterpret_cast<const char*>(p_))];
            for (std::size_t i = 0; i < kKnownWays; ++i) {
                const std::size_t n = set[i].qname.size();
                if (n == 0 || static_cast<std::size_t>(end_ - p_) <= n ||
                    !sameName(view(p_, n), set[i].qname) || kTables.name[p_[n]] != 0) {
                    continue;
                }
                a = {view(p_, n), set[i].local, set[i].binding};
                p_ += n;
                return true;
            }
        }
        return false;
    }

    // Takes the name at p_ when it is the child the last leaf element had: OpenDocument's cells
    // hold one `<text:p>` after another, a name too short for knownNames_.
    bool lastChild(LeafAttribute& a) {
        if constexpr (kNamesKept) {
            const std::size_t n = lastChild_.qname.size();
            if (n == 0 || static_cast<std::size_t>(end_ - p_) <= n ||
                !sameName(view(p_, n), lastChild_.qname) || kTables.name[p_[n]] != 0) {
                return false;
            }
            a = {view(p_, n), lastChild_.local, lastChild_.binding};
            p_ += n;
            return true;
        }
        return false;
    }

    // The set of knownNames_ a name starting at `at` (8 bytes or more) belongs to.
    static std::size_t knownSet(const char* at) {
        std::uint64_t head;
        std::memcpy(&head, at, sizeof head);
        return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15ull) >> 60);
    }

    // Whether the name `expected` stands at p_ and ends there; moves past it when it does.
    bool at(std::string_view expected) {
        const std::size_t n = expected.size();
        if (static_cast<std::size_t>(end_ - p_) <= n || !sameName(view(p_, n), expected) ||
            kTables.name[p_[n]] != 0) {
            return false;
        }
        p_ += n;
        return true;
    }

    // `</name>` at p_, with white space allowed before the `>`.
    bool closes(std::string_view expected) {
        if (end_ - p_ < 2 || p_[0] != '<' || p_[1] != '/') return false;
        p_ += 2;
        if (!at(expected)) return false;
        if (p_ < end_ && *p_ != '>') skipSpace();
        if (p_ == end_ || *p_ != '>') return false;
        ++p_;
        return true;
    }

    static std::string_view view(const unsigned char* from, std::size_t n) {
        return {reinterpret_cast<const char*>(from), n};
    }

    bool startTag() {
        std::size_t qnameColon = kNoColon;
        const std::string_view qname = name(qnameColon);
        if (qname.empty()) return false;
        scratch_.clear();
        std::size_t count = 0;
        bool selfClosing = false;
        for (;;) {
            const bool spaced = skipSpace();
            if (p_ == end_) return false;
            if (const TagEnd ends = tagEnd(p_, end_); ends != TagEnd::None) {
                if (ends == TagEnd::Broken) return false;
                selfClosing = ends == TagEnd::Empty;
                break;
            }
            if (!spaced || count == kMaxAttributes) return false;
            std::size_t attrColon = kNoColon;
            const std::string_view attr = name(attrColon);
            if (attr.empty()) return false;
            unsigned char quote = 0;
            if (!equalsAndQuote(quote)) return false;
            for (std::size_t i = 0; i < count; ++i) {
                if (sameName(raw_[i].name, attr)) return false;  // repeated
            }
            Raw& r = raw_[count++];
            r.name = attr;
            r.colon = attrColon;
            std::size_t offset = 0;
            if (!attributeValue(quote, offset, r.value, r.decoded)) return false;
            if (r.decoded) {
                r.offset = offset;
                r.length = scratch_.size() - offset;
            }
        }

        // Namespace declarations first, as they bind the prefixes of the element and all its
        // attributes; then the attributes, by local name.
        const std::size_t depth = open_.size();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            Raw& r = raw_[i];
            if (r.decoded) r.value = std::string_view(scratch_).substr(r.offset, r.length);
            if (!split(r.name, r.colon, r.prefix, r.local)) return false;
            if (r.name[0] == 'x' && (r.name == "xmlns" || r.prefix == "xmlns")) {
                if (!declare(r.prefix.empty() ? std::string_view() : r.local, r.value, depth)) {
                    return false;
                }
                continue;
            }
            if (kept != i) raw_[kept] = r;
            ++kept;
        }
        for (std::size_t i = 0; i < kept; ++i) {
            const Raw& r = raw_[i];
            if (!r.prefix.empty()) {
                // An attribute's prefix must be bound, and two attributes may not share a
                // namespace and local name.
                const Binding* binding = r.prefix == "xml" ? &xmlBinding_ : bindingOf(r.prefix);
                if (binding == nullptr) return false;
                const std::string* uri = &binding->uri;
                for (std::size_t k = 0; k < i; ++k) {
                    if (raw_[k].local != r.local || raw_[k].prefix.empty()) continue;
                    const Binding* other =
                        raw_[k].prefix == "xml" ? &xmlBinding_ : bindingOf(raw_[k].prefix);
                    if (other != nullptr && other->uri == *uri) return false;
                }
                attrs_[i] = {binding->known ? r.local : std::string_view(), r.value};
            } else {
                attrs_[i] = {r.local, r.value};
            }
        }
        std::string_view prefix, local;
        if (!split(qname, qnameColon, prefix, local)) return false;
        if (!prefix.empty()) {
            const Binding* binding = bindingOf(prefix);
            if (binding == nullptr) return false;
            if (!binding->known) local = {};
        }
        open_.push_back(
            {static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(qname.size()),
             local.empty() ? 0u : static_cast<std::uint32_t>(local.data() - qname.data()),
             static_cast<std::uint32_t>(local.size())});
        names_.append(qname);
        handler_.startElement(local, PlainXmlAttributes(attrs_, kept));
        if (selfClosing) endElement(local);
        return true;
    }

    // An end tag, which must name the innermost open element as its start tag did; the name the
    // handler sees is the one its start gave.
    bool endTag() {
        if (open_.empty()) return false;
        const OpenElement& open = open_.back();
        if (!at(std::string_view(names_.data() + open.qname, open.qnameSize))) return false;
        skipSpace();
        if (p_ == end_ || *p_ != '>') return false;
        ++p_;
        endElement(open.localSize == 0
                       ? std::string_view()
                       : std::string_view(names_.data() + open.qname + open.local, open.localSize));
        return true;
    }

    // Ends the innermost open element; `local` may view its name where open_ keeps it.
    void endElement(std::string_view local) {
        const std::size_t name = open_.back().qname;
        open_.pop_back();
        // The element's own declarations go out of scope with it.
        if (!bound_.empty() && bound_.back().depth == open_.size()) {
            while (!bound_.empty() && bound_.back().depth == open_.size()) bound_.pop_back();
            forgetLookups();
        }
        handler_.endElement(local);
        names_.resize(name);
    }

    // Binds a prefix ("" for the default namespace) on the element at `depth`. Prefixes expat
    // treats specially and empty or reserved URIs are left to expat.
    bool declare(std::string_view prefix, std::string_view uri, std::size_t depth) {
        if (prefix == "xml" || prefix == "xmlns") return false;
        if (uri == xmlBinding_.uri || uri == "http://www.w3.org/2000/xmlns/") return false;
        // Unprefixed names are handed by their local part: the default namespace must be a
        // workbook format's, or none.
        if (prefix.empty()) return uri.empty() || isWorkbookNamespace(uri);
        // Prefixes are looked up by scanning those in scope: a document that declares many is
        // left to expat, which looks them up by hash, so that the scan stays short.
        if (uri.empty() || bound_.size() == kMaxBindings) return false;
        bound_.push_back({std::string(prefix), std::string(uri), depth, isWorkbookNamespace(uri)});
        forgetLookups();
        return true;
    }

    // The innermost binding of `prefix`, or null. Documents that use many prefixes (OpenDocument
    // declares some forty on its root) name a few of them over and over: the last binding found
    // for each of a few prefixes is kept until the prefixes in scope change.
    [[gnu::always_inline]] const Binding* bindingOf(std::string_view prefix) {
        const Lookup& cached = lookups_[lookupSlot(prefix)];
        if (cached.binding != nullptr && sameName(cached.prefix, prefix)) return cached.binding;
        return findBinding(prefix);
    }
    [[gnu::noinline]] const Binding* findBinding(std::string_view prefix) {
        for (auto it = bound_.rbegin(); it != bound_.rend(); ++it) {
            if (sameName(it->prefix, prefix)) {
                lookups_[lookupSlot(prefix)] = {it->prefix, &*it};
                return &*it;
            }
        }
        return nullptr;
    }
    static std::size_t lookupSlot(std::string_view prefix) {
        const std::size_t n = prefix.size();
        // Keeps OpenDocument's usual prefixes (table, office, text, calcext, style, number, fo,
        // loext, of, draw, svg, xlink) and Office Open XML's few apart.
        return n == 0 ? 0
                      : (n + static_cast<unsigned char>(prefix[0]) * 4 +
                         static_cast<unsigned char>(prefix[n - 1]) * 6) %
                            kLookupSlots;
    }
    void forgetLookups() {
        for (Lookup& l : lookups_) l = {};
        forgetNames();
    }
    // Forgets the names kept as views into the document's bytes.
    void forgetNames() {
        if constexpr (kNamesKept) {
            for (auto& set : knownNames_) {
                for (KnownName& k : set) k = {};
            }
            lastChild_ = {};
        }
    }

    static constexpr std::size_t kStopStride = 128u << 10;
    static constexpr std::size_t kMaxAttributes = 64;  // more are rare; expat checks them quickly
    static constexpr std::size_t kMaxLeafAttributes = 8;
    static constexpr std::size_t kMaxBindings = 64;
    static constexpr std::size_t kLookupSlots = 16;
    struct Raw {
        std::string_view name, value, prefix, local;
        std::size_t offset = 0, length = 0;  // where a decoded value lies in scratch_
        bool decoded = false;
        std::size_t colon = kNoColon;  // where the name holds one
    };

    Handler& handler_;
    std::size_t nextStop_ = 0;  // where in the document the next stop point is due
    // The first bytes a document read in pieces needs before its start is read: the declaration
    // and the root's `<` (a document that puts more before them is left to expat).
    static constexpr std::size_t kFirstBytes = 4096;
    std::size_t firstBytes_ = kFirstBytes;
    bool begun_ = false, rootDone_ = false;
    // The bytes held of a document read in pieces.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    // An open element's name as the document gives it, and the local name the handler saw (none
    // when localSize is 0), kept in names_ one after another: the document's bytes may go.
    struct OpenElement {
        std::uint32_t qname, qnameSize;
        std::uint32_t local, localSize;  // from the start of qname
    };
    std::vector<OpenElement> open_;  // the open elements, innermost last
    std::string names_;
    std::vector<Binding> bound_;  // prefixes in scope, innermost last
    struct Lookup {
        std::string_view prefix;  // the binding's
        const Binding* binding = nullptr;
    };
    Lookup lookups_[kLookupSlots];  // bindings found lately, by lookupSlot of their prefix
    const Binding xmlBinding_{"xml", "http://www.w3.org/XML/1998/namespace", 0, true};
    Raw raw_[kMaxAttributes];
    PlainXmlAttribute attrs_[kMaxAttributes];
    LeafAttribute leafAttrs_[kMaxLeafAttributes];
    // Where quickLeaf() put the attribute of each letter, 'A' to 'z'.
    std::uint8_t letterPlaces_[64] = {};
    // Prefixed names read in leaf elements, by their first eight bytes, while the prefixes in
    // scope stay the same; kept where the handler's leaf element is itself prefixed.
    static constexpr bool kNamesKept = [] {
        if constexpr (requires { Handler::kLeafElement; }) {
            return Handler::kLeafElement.find(':') != std::string_view::npos;
        } else {
            return false;
        }
    }();
    static constexpr std::size_t kKnownWays = 4;
    struct KnownName {
        std::string_view qname, local;
        const Binding* binding = nullptr;
    };
    KnownName knownNames_[16][kKnownWays];
    LeafAttribute lastChild_;  // the child of the last leaf element, when lastChild() may take it
    std::size_t nextKnown_ = 0;
};

}  // namespace plain_xml

// Reads `doc` through `handler` (startElement(local, PlainXmlAttributes), endElement(local),
// characters(text)) when it keeps to the plain form; false, maybe part way through, when it does
// not, and the caller reads it again with XmlStream. Exceptions of the handler pass through.
template <class Handler>
bool readPlainXml(std::string_view doc, Handler& handler) {
    return plain_xml::Reader<Handler>(doc, handler).read();
}

}  // namespace cellgrain::host
