#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace cellgrain {

// How a text is folded before it is matched under the search options: always to its composed
// form (NFC), so that "ü" stored as one character and as "u" with a combining diaeresis are the
// same text; with `caseBlind` letter case folded fully (Unicode's default case folding: "ß" and
// "SS" both "ss", "İ" an "i" with a combining dot, the dotless "ı" left as it is, whatever the
// locale); with `accents` the diacritics dropped (see foldText).
struct FoldRule {
    bool caseBlind = false;
    bool accents = false;
};

// `text` folded under `rule`, written into `into` (which keeps its room from call to call). A text
// of ASCII characters only is lowered (or copied) character by character; any other goes through
// ICU's normalizer and case folding. Under `accents`, after the case folding: the canonical
// decomposition, the combining marks of the Latin, Greek and Cyrillic diacritics dropped (the
// blocks U+0300-036F, U+1AB0-1AFF, U+1DC0-1DFF, U+20D0-20FF, U+FE20-FE2F and the Cyrillic
// U+0483-0489; the marks of other scripts, such as the kana voicing marks or Indic vowel signs,
// are letters' parts there and stay), the letters that carry their mark inside them replaced
// (ø o, ł l, đ d, ħ h, ŧ t, æ ae, œ oe, and their capitals), and the composed form again. Letters
// of their own stay: þ, ð, ı, ß (which the case folding makes "ss").
void foldText(QStringView text, const FoldRule& rule, QString& into);
QString foldedText(QStringView text, const FoldRule& rule);
// foldText without its shortcuts (the ASCII lowering, the table of the characters below U+0300):
// every text through ICU, against which the shortcuts are tested.
void foldTextThroughIcu(QStringView text, const FoldRule& rule, QString& into);
// The same without a copy where folding leaves the text as it is (ASCII with case kept): `text`
// itself, or `room` holding the folded text.
QStringView foldView(QStringView text, const FoldRule& rule, QString& room);

// For each character of foldText(text, rule) the part of `text` it came from: `from` and `to`
// (one past), in UTF-16 units of `text`; one more entry, for the end, holds text.size() twice.
// The parts are whole normalization segments (a letter with its marks), so a part of the folded
// text maps back to whole characters of `text`.
struct FoldOrigin {
    qsizetype from, to;
};
std::vector<FoldOrigin> foldOrigins(QStringView text, const FoldRule& rule);

// The part of `text` that the part [from, to) of its folded form came from.
QStringView unfoldedPart(QStringView text, const FoldRule& rule, qsizetype from, qsizetype to);

}  // namespace cellgrain
