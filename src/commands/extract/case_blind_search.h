#pragma once

#include <QString>
#include <QStringView>

namespace cellgrain {

// One of QString's letter-case mappings, applied to a whole text.
enum class CaseMapping { Lower, Upper, Fold };

// `text` mapped as QString maps a whole text (toLower, toUpper, toCaseFolded).
QString mappedText(const QString& text, CaseMapping mapping);

// Writes `text` mapped into `into` when every character of `text` is ASCII, and answers whether
// it was. For ASCII the mapping is one character for one (A-Z and a-z only), so the result is
// exactly mappedText(text); `into` keeps its room from call to call, so that mapping many texts
// allocates once. When it answers false, `into` holds nothing of use.
bool mapAscii(QStringView text, CaseMapping mapping, QString& into);

// A text looked for in many texts, letter case ignored the way one of QString's mappings ignores
// it: foundIn(text) answers mappedText(text).contains(mappedText(needle)), the test the commands
// always made, without a mapped copy of each text. A text of ASCII characters only is mapped
// character by character as it is compared; any other text is mapped as a whole, since for some
// characters the whole-text mapping changes the length or depends on more than one character.
class CaseBlindSearch {
public:
    CaseBlindSearch(const QString& needle, CaseMapping mapping);

    bool foundIn(QStringView text) const;
    // The needle as mapped.
    const QString& needle() const { return needle_; }

private:
    // foundIn() for a text of ASCII characters only.
    bool foundInAscii(QStringView text) const;

    QString needle_;
    CaseMapping mapping_;
    bool asciiNeedle_;
};

}  // namespace cellgrain
