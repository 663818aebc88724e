#include "commands/extract/case_blind_search.h"

namespace cellgrain {

QString mappedText(const QString& text, CaseMapping mapping) {
    switch (mapping) {
        case CaseMapping::Lower:
            return text.toLower();
        case CaseMapping::Upper:
            return text.toUpper();
        case CaseMapping::Fold:
            return text.toCaseFolded();
    }
    return text;
}

bool mapAscii(QStringView text, CaseMapping mapping, QString& into) {
    const qsizetype n = text.size();
    into.resize(n);
    if (n == 0) return true;
    const char16_t* from = text.utf16();
    char16_t* to = reinterpret_cast<char16_t*>(into.data());
    // Every character is mapped and every one looked at for ASCII in the same loop, which the
    // compiler turns into vector code; the test comes once, at the end.
    char16_t seen = 0;
    if (mapping == CaseMapping::Upper) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = from[i];
            seen |= c;
            to[i] = static_cast<char16_t>(c - (static_cast<char16_t>(c - u'a') < 26 ? 32 : 0));
        }
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = from[i];
            seen |= c;
            to[i] = static_cast<char16_t>(c + (static_cast<char16_t>(c - u'A') < 26 ? 32 : 0));
        }
    }
    return seen < 0x80;
}

namespace {

bool isAscii(QStringView text) {
    char16_t seen = 0;
    for (const QChar c : text) seen |= c.unicode();
    return seen < 0x80;
}

}  // namespace

CaseBlindSearch::CaseBlindSearch(const QString& needle, CaseMapping mapping)
    : needle_(mappedText(needle, mapping)), mapping_(mapping), asciiNeedle_(isAscii(needle_)) {}

bool CaseBlindSearch::foundIn(QStringView text) const {
    if (mapAscii(text, mapping_, buffer_)) {
        // An ASCII text maps to ASCII: a needle with any other character isn't in it.
        return asciiNeedle_ && QStringView(buffer_).contains(needle_);
    }
    return mappedText(text.toString(), mapping_).contains(needle_);
}

}  // namespace cellgrain
