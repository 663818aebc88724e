/*
 * Gathers one ods cell's text as its parser reports paragraphs, character data, text:s elements,
 * tabs and line breaks. Each addition goes through append, which drops it when the cell's text is
 * not kept and otherwise checks the per-cell byte cap first. The spaces count is kept across every
 * cell of the file.
 */
#include "host/ods/ods_cell_text.h"

#include <QString>

#include "host/core/caps.h"
#include "host/ods/ods_values.h"

namespace cellgrain::host {

namespace {

// Text of one cell, and spaces produced by text:s elements over the whole file.
constexpr std::size_t kMaxCellTextBytes = 4u << 20;
// Caps of 4 MiB per cell and 16 MiB of spaces per file.
constexpr std::size_t kMaxExpandedSpaces = 16u << 20;

}  // namespace

void OdsCellText::startParagraph() {
    // Only the second and later paragraphs add a newline, so paragraphs "a" and "b" give "a\nb".
    if (paragraphs_++ > 0) append("\n", 1);
    paragraphStart_ = true;
    lastWasSpace_ = false;
}

void OdsCellText::paragraphText(std::string_view text) {
    if (!kept_) return;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        if (isOdsSpace(*p)) {
            // A run of white space adds one space unless it opens the paragraph: "  a \t b" gives
            // "a b".
            if (!lastWasSpace_ && !paragraphStart_) append(" ", 1);
            lastWasSpace_ = true;
            while (p != end && isOdsSpace(*p)) ++p;
            continue;
        }
        const char* run = p;
        while (p != end && !isOdsSpace(*p)) ++p;
        append(run, static_cast<std::size_t>(p - run));
        lastWasSpace_ = false;
        paragraphStart_ = false;
    }
}

void OdsCellText::spaces(std::uint64_t count) {
    // The spaces count towards their cap whether the text is kept or not.
    checkCap(expandedSpaces_ + count, kMaxExpandedSpaces,
             [] { return QStringLiteral("the spreadsheet's texts expand to too many spaces"); });
    expandedSpaces_ += count;
    if (kept_) {
        // The cap is checked before count spaces are added.
        reserve(count);
        text_.append(count, ' ');
    }
    paragraphStart_ = false;
    lastWasSpace_ = false;
}

void OdsCellText::character(char c) {
    append(&c, 1);
    paragraphStart_ = false;
    lastWasSpace_ = false;
}

void OdsCellText::append(const char* s, std::size_t n) {
    if (!kept_) return;
    reserve(n);
    text_.append(s, n);
}

void OdsCellText::reserve(std::size_t n) const {
    checkCap(text_.size() + n, kMaxCellTextBytes, [] {
        return QString("a cell's text is longer than %1 MB").arg(kMaxCellTextBytes >> 20);
    });
}

}  // namespace cellgrain::host
