// The parts of the plain XML reader that do not depend on its handler and are not on its hot
// paths: references and the XML declaration.
#include "host/core/plain_xml.h"

namespace cellgrain::host::plain_xml {

namespace {

// Encodes a code point as UTF-8 in one to four bytes. reference() passes only code points up to
// 0x10FFFF outside the surrogates, so the four-byte branch covers U+10000 to U+10FFFF.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Decodes an entity or character reference with p_ on the first character after the '&', and
// appends its character to out. The ';' must come within 12 characters. Once the ';' is found, p_
// moves past it even if the name then fails.
bool Scanner::reference(std::string& out) {
    const unsigned char* semi = p_;
    while (semi < end_ && *semi != ';' && semi - p_ < 12) ++semi;
    if (semi == end_ || *semi != ';') return false;
    const std::string_view ref(reinterpret_cast<const char*>(p_),
                               static_cast<std::size_t>(semi - p_));
    p_ = semi + 1;
    if (ref == "lt") return out += '<', true;
    if (ref == "gt") return out += '>', true;
    if (ref == "amp") return out += '&', true;
    if (ref == "quot") return out += '"', true;
    if (ref == "apos") return out += '\'', true;
    // Anything else must be numeric: '#' with decimal digits, or "#x" with hex digits. An
    // uppercase 'X' is not taken.
    if (ref.size() < 2 || ref[0] != '#') return false;
    const bool hex = ref[1] == 'x';
    std::size_t i = hex ? 2 : 1;
    if (i == ref.size()) return false;
    std::uint32_t cp = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) return false;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // Checked after each digit, so no run of digits can overflow cp. For example, "#x110000"
        // fails at its last digit.
        if (cp > 0x10FFFF) return false;
    }
    // Only characters XML allows: tab, LF, CR, and the ranges that leave out the other controls,
    // the surrogates and U+FFFE/U+FFFF. So "&#0;" and "&#xD800;" fail.
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    if (!allowed) return false;
    appendUtf8(out, cp);
    return true;
}

// Skips a UTF-8 byte order mark, then checks an optional XML declaration. It answers true when
// there is none, or when it has version 1.0, an encoding (if given) of UTF-8 in any letter case,
// and a standalone (if given) of yes or no.
bool Scanner::declaration() {
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
    const std::string_view rest(reinterpret_cast<const char*>(p_),
                                static_cast<std::size_t>(end_ - p_));
    // '<?xml' followed by a non-space, as in '<?xml-stylesheet', is not the declaration and is
    // left in place.
    if (rest.substr(0, 5) != "<?xml" || rest.size() < 6 || !isSpace(rest[5])) return true;
    p_ += 5;
    const auto pseudo = [&](std::string_view key, std::string_view& value) {
        const unsigned char* at = p_;
        // An absent pseudo-attribute puts p_ back, so the next one can be looked for.
        if (!skipSpace() || name() != key) return p_ = at, false;
        unsigned char quote = 0;
        if (!equalsAndQuote(quote)) return false;
        const unsigned char* from = p_;
        while (p_ < end_ && *p_ != quote && *p_ != '<' && *p_ != '&' && *p_ < 0x80) ++p_;
        if (p_ == end_ || *p_ != quote) return false;
        value = {reinterpret_cast<const char*>(from), static_cast<std::size_t>(p_ - from)};
        ++p_;
        return true;
    };
    std::string_view value;
    if (!pseudo("version", value) || value != "1.0") return false;
    if (pseudo("encoding", value)) {
        std::string folded(value);
        for (char& c : folded) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (folded != "UTF-8") return false;
    }
    if (pseudo("standalone", value) && value != "yes" && value != "no") return false;
    skipSpace();
    if (end_ - p_ < 2 || p_[0] != '?' || p_[1] != '>') return false;
    p_ += 2;
    return true;
}

}  // namespace cellgrain::host::plain_xml
