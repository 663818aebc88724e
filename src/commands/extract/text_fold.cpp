#include "commands/extract/text_fold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "commands/extract/case_blind_search.h"

namespace cellgrain {

namespace {

const UNormalizer2* normalizer(bool composed) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* n =
        composed ? unorm2_getNFCInstance(&error) : unorm2_getNFDInstance(&error);
    if (U_FAILURE(error) || n == nullptr) {
        throw std::runtime_error("the Unicode normalization data can't be loaded");
    }
    return n;
}

const UNormalizer2* composition() {
    static const UNormalizer2* const n = normalizer(true);
    return n;
}

const UNormalizer2* decomposition() {
    static const UNormalizer2* const n = normalizer(false);
    return n;
}

const UChar* unitsOf(QStringView text) { return reinterpret_cast<const UChar*>(text.utf16()); }
UChar* unitsOf(QString& text) { return reinterpret_cast<UChar*>(text.data()); }

// Runs one of ICU's whole-text transformations of `from` into `into`, growing it when the result
// is longer than the room given.
template <typename Transform>
void transformed(QStringView from, QString& into, const Transform& transform) {
    const auto length = static_cast<int32_t>(from.size());
    into.resize(std::max<qsizetype>(from.size() + from.size() / 4 + 8, into.capacity()));
    UErrorCode error = U_ZERO_ERROR;
    int32_t written =
        transform(unitsOf(from), length, unitsOf(into), static_cast<int32_t>(into.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        into.resize(written);
        error = U_ZERO_ERROR;
        written = transform(unitsOf(from), length, unitsOf(into), written, &error);
    }
    if (U_FAILURE(error)) throw std::runtime_error("a text can't be normalized");
    into.resize(written);
}

void normalizedInto(const UNormalizer2* form, QStringView from, QString& into) {
    UErrorCode error = U_ZERO_ERROR;
    const int32_t done =
        unorm2_spanQuickCheckYes(form, unitsOf(from), static_cast<int32_t>(from.size()), &error);
    if (U_SUCCESS(error) && done == from.size()) {
        // Copied into the room `into` has, which a loop over many texts keeps.
        into.resize(from.size());
        std::copy(from.begin(), from.end(), into.begin());
        return;
    }
    transformed(from, into,
                [form](const UChar* src, int32_t n, UChar* dst, int32_t room, UErrorCode* e) {
                    return unorm2_normalize(form, src, n, dst, room, e);
                });
}

void caseFoldedInto(QStringView from, QString& into) {
    transformed(from, into,
                [](const UChar* src, int32_t n, UChar* dst, int32_t room, UErrorCode* e) {
                    return u_strFoldCase(dst, room, src, n, U_FOLD_CASE_DEFAULT, e);
                });
}

// Whether `c` is one of the combining marks the accent folding drops.
bool isDroppedMark(char16_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
           (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// What a letter with its mark inside stands for under the accent folding, or nothing.
const char16_t* letterWithoutMark(char16_t c) {
    struct Letter {
        char16_t letter;
        const char16_t* plain;
    };
    static constexpr Letter kLetters[] = {
        {u'\u00f8', u"o"},  {u'\u00d8', u"O"},  {u'\u0142', u"l"},  {u'\u0141', u"L"},
        {u'\u0111', u"d"},  {u'\u0110', u"D"},  {u'\u0127', u"h"},  {u'\u0126', u"H"},
        {u'\u0167', u"t"},  {u'\u0166', u"T"},  {u'\u00e6', u"ae"}, {u'\u00c6', u"AE"},
        {u'\u0153', u"oe"}, {u'\u0152', u"OE"},
    };
    if (c < 0xC6) return nullptr;  // the common case: none is below Æ
    for (const Letter& l : kLetters) {
        if (l.letter == c) return l.plain;
    }
    return nullptr;
}

// The decomposed `from` without its dropped marks, its letters with marks inside replaced.
void withoutAccents(QStringView from, QString& into) {
    into.clear();
    into.reserve(from.size());
    for (const QChar c : from) {
        const char16_t u = c.unicode();
        if (isDroppedMark(u)) continue;
        if (const char16_t* plain = letterWithoutMark(u)) {
            into += QStringView(plain);
        } else {
            into += c;
        }
    }
}

void foldNonAscii(QStringView text, const FoldRule& rule, QString& into) {
    thread_local QString scratch;
    normalizedInto(composition(), text, into);
    if (rule.caseBlind) {
        caseFoldedInto(into, scratch);
        into.swap(scratch);
    }
    if (rule.accents) {
        normalizedInto(decomposition(), into, scratch);
        withoutAccents(scratch, into);
    } else if (!rule.caseBlind) {
        return;
    }
    // Case folding and dropping marks can leave a text that isn't composed ("ǰ" folds to "j"
    // and a combining caron).
    normalizedInto(composition(), into, scratch);
    into.swap(scratch);
}

bool isAscii(QStringView text) {
    char16_t seen = 0;
    for (const QChar c : text) seen |= c.unicode();
    return seen < 0x80;
}

// Below the combining marks (U+0300) every character is composed and a starter that composes with
// nothing after it, and its case folding and accent folding depend on it alone: a text of such
// characters folds character by character, each as it folds alone. The folds of the Latin-1 and
// Latin Extended letters, worked out by ICU once, make the texts people write in most European
// languages cost a table lookup a character instead of four passes of ICU.
constexpr char16_t kTableEnd = 0x0300;

class FoldTable {
public:
    FoldTable() {
        QString folded;
        for (int r = 0; r < kRules; ++r) {
            const FoldRule rule{.caseBlind = (r & 1) != 0, .accents = (r & 2) != 0};
            for (char16_t c = 0; c < kTableEnd; ++c) {
                foldNonAscii(QStringView(&c, 1), rule, folded);
                Entry& entry = entries_[r][c];
                if (folded.size() > qsizetype(std::size(entry.units))) {
                    fits_ = false;  // a fold longer than the room: the table isn't used
                    continue;
                }
                entry.size = static_cast<std::uint8_t>(folded.size());
                for (qsizetype k = 0; k < folded.size(); ++k) entry.units[k] = folded[k].unicode();
            }
        }
    }

    // `text` folded under `rule` into `into`; false, leaving `into` of no use, when the table
    // can't be used or `text` holds a character from kTableEnd on.
    bool fold(QStringView text, const FoldRule& rule, QString& into) const {
        if (!fits_) return false;
        const Entry* entries = entries_[(rule.caseBlind ? 1 : 0) | (rule.accents ? 2 : 0)];
        into.resize(text.size() * qsizetype(std::size(entries->units)));
        QChar* out = into.data();
        for (const QChar c : text) {
            if (c.unicode() >= kTableEnd) return false;
            const Entry& entry = entries[c.unicode()];
            for (std::uint8_t k = 0; k < entry.size; ++k) *out++ = QChar(entry.units[k]);
        }
        into.resize(out - into.constData());
        return true;
    }

private:
    static constexpr int kRules = 4;
    struct Entry {
        char16_t units[3];
        std::uint8_t size = 0;
    };
    Entry entries_[kRules][kTableEnd];
    bool fits_ = true;
};

const FoldTable& foldTable() {
    static const FoldTable table;
    return table;
}

}  // namespace

void foldTextThroughIcu(QStringView text, const FoldRule& rule, QString& into) {
    foldNonAscii(text, rule, into);
}

void foldText(QStringView text, const FoldRule& rule, QString& into) {
    if (rule.caseBlind) {
        if (mapAscii(text, CaseMapping::Lower, into)) return;
    } else if (isAscii(text)) {
        into.resize(text.size());
        std::copy(text.begin(), text.end(), into.begin());
        return;
    }
    if (foldTable().fold(text, rule, into)) return;
    foldNonAscii(text, rule, into);
}

QStringView foldView(QStringView text, const FoldRule& rule, QString& room) {
    if (!rule.caseBlind && isAscii(text)) return text;
    foldText(text, rule, room);
    return room;
}

QString foldedText(QStringView text, const FoldRule& rule) {
    QString folded;
    foldText(text, rule, folded);
    return folded;
}

std::vector<FoldOrigin> foldOrigins(QStringView text, const FoldRule& rule) {
    std::vector<FoldOrigin> origins;
    const qsizetype n = text.size();
    const auto end = FoldOrigin{n, n};
    if (isAscii(text)) {
        origins.reserve(static_cast<std::size_t>(n) + 1);
        for (qsizetype i = 0; i < n; ++i) origins.push_back({i, i + 1});
        origins.push_back(end);
        return origins;
    }
    // Each normalization segment folds on its own as it does within the whole text: it starts
    // where nothing before it can compose with what follows.
    QString folded;
    qsizetype from = 0;
    const auto foldSegment = [&](qsizetype to) {
        foldText(text.mid(from, to - from), rule, folded);
        for (qsizetype k = 0; k < folded.size(); ++k) origins.push_back({from, to});
        from = to;
    };
    for (qsizetype i = 0; i < n;) {
        const char32_t c = QChar::isHighSurrogate(text[i].unicode()) && i + 1 < n &&
                                   QChar::isLowSurrogate(text[i + 1].unicode())
                               ? QChar::surrogateToUcs4(text[i], text[i + 1])
                               : text[i].unicode();
        if (i > from && unorm2_hasBoundaryBefore(composition(), static_cast<UChar32>(c))) {
            foldSegment(i);
        }
        i += c > 0xFFFF ? 2 : 1;
    }
    if (from < n) foldSegment(n);
    // Should a segment still fold otherwise alone, the whole text stands for each part.
    if (static_cast<qsizetype>(origins.size()) != foldedText(text, rule).size()) {
        origins.assign(origins.size(), FoldOrigin{0, n});
    }
    origins.push_back(end);
    return origins;
}

QStringView unfoldedPart(QStringView text, const FoldRule& rule, qsizetype from, qsizetype to) {
    const std::vector<FoldOrigin> origins = foldOrigins(text, rule);
    const auto last = static_cast<qsizetype>(origins.size()) - 1;
    from = std::clamp<qsizetype>(from, 0, last);
    to = std::clamp<qsizetype>(to, from, last);
    const qsizetype begin = origins[static_cast<std::size_t>(from)].from;
    if (to == from) return text.mid(begin, 0);
    return text.mid(begin, origins[static_cast<std::size_t>(to - 1)].to - begin);
}

}  // namespace cellgrain
