#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellgrain::host {

// The text of one ods cell as OpenDocument shows it: its paragraphs joined with "\n", a run of
// white space in a paragraph shown as one space and none at the start of a paragraph, and
// text:s, text:tab and text:line-break giving the characters they stand for. The text of a cell
// whose text is not kept is passed over, not gathered; its spaces still count towards their cap.
class OdsCellText {
public:
    // Starts the text of the next cell, keeping its characters when `kept`.
    void startCell(bool kept) {
        kept_ = kept;
        text_.clear();
        paragraphs_ = 0;
    }
    // A text:p or text:h of the cell.
    void startParagraph();
    // Character data of the paragraph.
    void paragraphText(std::string_view text);
    // text:s, `count` spaces.
    void spaces(std::uint64_t count);
    // The character a text:tab or text:line-break stands for.
    void character(char c);

    bool kept() const { return kept_; }
    bool hasParagraphs() const { return paragraphs_ > 0; }
    const std::string& text() const { return text_; }

private:
    void append(const char* s, std::size_t n);
    // Fails when the cell's text would grow beyond its cap.
    void reserve(std::size_t n) const;

    bool kept_ = true;
    std::string text_;  // the cell's paragraphs, joined with "\n"
    int paragraphs_ = 0;
    bool paragraphStart_ = false;
    bool lastWasSpace_ = false;
    std::size_t expandedSpaces_ = 0;  // over the whole file
};

}  // namespace cellgrain::host
