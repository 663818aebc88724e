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
    if (isAscii(text)) {
        // An ASCII text maps to ASCII: a needle with any other character isn't in it.
        return asciiNeedle_ && foundInAscii(text);
    }
    return mappedText(text.toString(), mapping_).contains(needle_);
}

bool CaseBlindSearch::foundInAscii(QStringView text) const {
    // Each character is mapped where it is compared, so no mapped copy is written.
    const qsizetype n = text.size(), m = needle_.size();
    if (m == 0) return true;
    if (m > n) return false;
    const char16_t* const from = text.utf16();
    const auto* const needle = reinterpret_cast<const char16_t*>(needle_.utf16());
    const bool upper = mapping_ == CaseMapping::Upper;
    const auto map = [upper](char16_t c) {
        if (upper)
            return static_cast<char16_t>(c - (static_cast<char16_t>(c - u'a') < 26 ? 32 : 0));
        return static_cast<char16_t>(c + (static_cast<char16_t>(c - u'A') < 26 ? 32 : 0));
    };
    // The needle's first character is met in either case without mapping.
    const char16_t first = needle[0];
    const bool letter = static_cast<char16_t>((first | 0x20) - u'a') < 26;
    const char16_t otherFirst = letter ? static_cast<char16_t>(first ^ 0x20) : first;
    for (qsizetype i = 0, last = n - m; i <= last; ++i) {
        if (from[i] != first && from[i] != otherFirst) continue;
        qsizetype j = 1;
        while (j < m && map(from[i + j]) == needle[j]) ++j;
        if (j == m) return true;
    }
    return false;
}

}  // namespace cellgrain
