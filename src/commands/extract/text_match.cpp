#include "commands/extract/text_match.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QChar>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <new>

namespace cellgrain {

namespace {

// PCRE2's text for one of its error codes.
QString errorText(int code) {
    std::array<PCRE2_UCHAR, 256> buffer{};
    const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
    if (length < 0) return QStringLiteral("error %1").arg(code);
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

// The options every regular expression is compiled with, those QRegularExpression gives a
// pattern with Unicode properties (and caseless unless case matters): UTF-16 and Unicode
// character classes. A text that isn't valid UTF-16 (a lone surrogate) is still searched, its
// odd unit matching nothing; the whole cell is asked for by anchoring the match at both ends.
std::uint32_t compileOptions(const MatchRule& rule) {
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (!rule.matchCase) options |= PCRE2_CASELESS;
    if (rule.wholeCell) options |= PCRE2_ANCHORED | PCRE2_ENDANCHORED;
    return options;
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

// `pattern` compiled, or nothing with the error's code and offset.
Code compiled(const QString& pattern, std::uint32_t options, int* error = nullptr,
              PCRE2_SIZE* offset = nullptr) {
    int code = 0;
    PCRE2_SIZE at = 0;
    Code result(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()),
                              static_cast<PCRE2_SIZE>(pattern.size()), options, &code, &at,
                              nullptr));
    if (error) *error = code;
    if (offset) *offset = at;
    return result;
}

// How long the settings that PCRE2 takes only at the very start of a pattern, such as "(*UCP)"
// or "(*LIMIT_MATCH=1000)", run at the start of `what`: they must stay first when the pattern is
// held to whole words.
qsizetype leadingSettingsLength(const QString& what) {
    static const QRegularExpression settings(QStringLiteral(
        "\\A(?:\\(\\*(?:UTF|UCP|NOTEMPTY|NOTEMPTY_ATSTART|NO_AUTO_POSSESS|NO_DOTSTAR_ANCHOR|"
        "NO_JIT|NO_START_OPT|CR|LF|CRLF|ANYCRLF|ANY|NUL|BSR_ANYCRLF|BSR_UNICODE|"
        "(?:LIMIT_DEPTH|LIMIT_HEAP|LIMIT_MATCH|LIMIT_RECURSION)=[0-9]+)\\))*"));
    return settings.match(what).capturedLength();
}

// `what` compiled as it runs under `rule`: held to whole words by look-arounds of "\w" on either
// side, the leading settings kept first. What the pattern leaves open at its end is closed before
// the look-ahead: an unended "\Q" by "\E" (which is ignored where no "\Q" is open), and a comment
// of the extended syntax, which runs to the end of its line, by a line feed (tried only when the
// pattern doesn't compile without it: outside the extended syntax a line feed would be matched).
// Nothing, with the error's code, when it doesn't compile.
Code compiledAsRun(const QString& what, const MatchRule& rule, int* error) {
    const std::uint32_t options = compileOptions(rule);
    if (!rule.word) return compiled(what, options, error);
    const qsizetype lead = leadingSettingsLength(what);
    const QStringView settings = QStringView(what).left(lead);
    const QStringView body = QStringView(what).mid(lead);
    Code code;
    for (const QLatin1String close : {QLatin1String("\\E"), QLatin1String("\\E\n")}) {
        QString pattern = settings.toString();
        pattern += QLatin1String("(?<!\\w)(?:");
        pattern += body;
        pattern += close;
        pattern += QLatin1String(")(?!\\w)");
        code = compiled(pattern, options, error);
        if (code) break;
    }
    return code;
}

// The stack of the just-in-time compiled matcher, one for each thread, grown as a match needs up
// to the size QRegularExpression allows.
pcre2_jit_stack* jitStack(void*) {
    struct Stack {
        pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 16 * 1024 * 1024, nullptr);
        ~Stack() {
            if (stack) pcre2_jit_stack_free(stack);
        }
    };
    thread_local const Stack held;
    return held.stack;
}

}  // namespace

struct TextMatch::Compiled {
    QString what;
    Code code;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;

    ~Compiled() {
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
};

bool isWordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || c == U'_'; }

char32_t characterBefore(QStringView text, qsizetype at) {
    const char16_t u = text[at - 1].unicode();
    if (QChar::isLowSurrogate(u) && at >= 2 && QChar::isHighSurrogate(text[at - 2].unicode())) {
        return QChar::surrogateToUcs4(text[at - 2].unicode(), u);
    }
    if (QChar::isHighSurrogate(u) && at < text.size() &&
        QChar::isLowSurrogate(text[at].unicode())) {
        return QChar::surrogateToUcs4(u, text[at].unicode());
    }
    return u;
}

char32_t characterAt(QStringView text, qsizetype at) {
    const char16_t u = text[at].unicode();
    if (QChar::isHighSurrogate(u) && at + 1 < text.size() &&
        QChar::isLowSurrogate(text[at + 1].unicode())) {
        return QChar::surrogateToUcs4(u, text[at + 1].unicode());
    }
    if (QChar::isLowSurrogate(u) && at >= 1 && QChar::isHighSurrogate(text[at - 1].unicode())) {
        return QChar::surrogateToUcs4(text[at - 1].unicode(), u);
    }
    return u;
}

TextMatch::TextMatch(const QString& what, const MatchRule& rule) : rule_(rule) {
    if (!rule.regex) {
        needle_ = foldedText(what, rule.fold());
        return;
    }
    regex_ = std::make_unique<Compiled>();
    regex_->what = what;
    int error = 0;
    regex_->code = compiledAsRun(foldedText(what, rule.fold()), rule, &error);
    // The run checks every pattern first (problem()); one that still doesn't compile matches
    // nothing.
    if (!regex_->code) return;
    pcre2_jit_compile(regex_->code.get(), PCRE2_JIT_COMPLETE);
    regex_->data = pcre2_match_data_create(1, nullptr);
    regex_->context = pcre2_match_context_create(nullptr);
    if (!regex_->data || !regex_->context) throw std::bad_alloc();
    pcre2_jit_stack_assign(regex_->context, &jitStack, nullptr);
}

TextMatch::~TextMatch() = default;
TextMatch::TextMatch(TextMatch&&) noexcept = default;
TextMatch& TextMatch::operator=(TextMatch&&) noexcept = default;

std::optional<QString> TextMatch::problem(const QString& what, const MatchRule& rule) {
    if (!rule.regex) return std::nullopt;
    // Checked alone first, so that an error's offset counts in the text as given.
    int error = 0;
    PCRE2_SIZE offset = 0;
    if (!compiled(what, compileOptions({.matchCase = rule.matchCase}), &error, &offset)) {
        return QStringLiteral("bad regular expression \"%1\": %2 at offset %3")
            .arg(what, errorText(error))
            .arg(offset);
    }
    if (!compiledAsRun(foldedText(what, rule.fold()), rule, &error)) {
        return QStringLiteral("regular expression \"%1\" can't be held to %2: %3")
            .arg(what, rule.word ? QStringLiteral("whole words") : QStringLiteral("the whole cell"),
                 errorText(error));
    }
    return std::nullopt;
}

bool TextMatch::find(QStringView text, QStringView* part) const {
    const FoldRule fold = rule_.fold();
    const QStringView mapped = foldView(text, fold, mapped_);
    qsizetype from = -1, to = -1;
    if (regex_) {
        if (!regex_->code) return false;
        static constexpr char16_t kNothing = 0;
        const auto* subject =
            mapped.isEmpty() ? &kNothing : reinterpret_cast<const char16_t*>(mapped.utf16());
        const int result = pcre2_match(regex_->code.get(), reinterpret_cast<PCRE2_SPTR>(subject),
                                       static_cast<PCRE2_SIZE>(mapped.size()), 0, 0, regex_->data,
                                       regex_->context);
        if (result == PCRE2_ERROR_NOMATCH) return false;
        // 0: matched, with captures beyond the one pair asked for
        if (result < 0) {
            throw GaveUp(QStringLiteral("regular expression \"%1\" gave up on a cell: %2")
                             .arg(regex_->what, errorText(result))
                             .toStdString());
        }
        if (!part) return true;
        const PCRE2_SIZE* found = pcre2_get_ovector_pointer(regex_->data);
        from = static_cast<qsizetype>(found[0]);
        to = std::max(from, static_cast<qsizetype>(found[1]));  // \K can end before the start
    } else {
        from = literalIn(mapped);
        if (from < 0) return false;
        if (!part) return true;
        to = from + needle_.size();
    }
    *part = mapped.utf16() == text.utf16() ? text.mid(from, to - from)
                                           : unfoldedPart(text, fold, from, to);
    return true;
}

qsizetype TextMatch::literalIn(QStringView mapped) const {
    // An empty text stands anywhere, but not as a word, and as the whole of an empty text only.
    if (needle_.isEmpty()) return !rule_.word && (!rule_.wholeCell || mapped.isEmpty()) ? 0 : -1;
    if (rule_.wholeCell) return mapped == needle_ ? 0 : -1;
    if (!rule_.word) return mapped.indexOf(needle_);
    // Every place it stands, until one stands as a word: "cat" in "cats, cat".
    const qsizetype m = needle_.size();
    for (qsizetype at = mapped.indexOf(needle_); at >= 0; at = mapped.indexOf(needle_, at + 1)) {
        if (standsAsWord(mapped, at, at + m)) return at;
    }
    return -1;
}

}  // namespace cellgrain
