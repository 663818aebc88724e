// Compiles a number-format code into sections of tokens (ECMA-376, 18.8.31 numFmts, and the
// equivalent grammar in MS-XLS 2.4.126 Format). All analysis that does not depend on the value
// happens here, so rendering is a single pass over the tokens.
#include <QString>
#include <algorithm>

#include "host/numfmt/format_program.h"
#include "host/numfmt/number_format.h"

namespace cellgrain::host::numfmt::detail {

namespace {

constexpr std::size_t kMaxSections = 4;

bool isDateToken(Tok k) {
    switch (k) {
        case Tok::Year:
        case Tok::Month:
        case Tok::Day:
        case Tok::Hour:
        case Tok::Minute:
        case Tok::Second:
        case Tok::AmPm:
        case Tok::ElapsedHours:
        case Tok::ElapsedMinutes:
        case Tok::ElapsedSeconds:
        case Tok::BuddhistYear:
            return true;
        default:
            return false;
    }
}

bool startsWithNoCase(QStringView s, qsizetype at, QLatin1StringView word) {
    return s.size() - at >= word.size() &&
           s.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

bool isDigitLiteral(const Token& t) {
    return t.kind == Tok::Literal && t.text.size() == 1 && t.text[0] >= u'1' && t.text[0] <= u'9';
}

class Compiler {
public:
    explicit Compiler(QStringView code) : s_(code) {}

    Program run() {
        program_.sections.emplace_back();
        while (i_ < s_.size() && !program_.invalid) step();
        if (program_.invalid) return Program{{}, 0, -1, true, false};
        for (Section& section : program_.sections) analyse(section);
        assignRoles();
        return std::move(program_);
    }

private:
    Section& cur() { return program_.sections.back(); }

    void push(Tok kind, int width = 0, char16_t ch = 0, QString text = {}) {
        cur().tokens.push_back(Token{kind, ch, width, std::move(text)});
    }

    // Literal text; consecutive literals merge, except single digits that may form a fixed
    // fraction denominator and so must stay separate tokens.
    void literal(const QString& text) {
        auto& tokens = cur().tokens;
        if (!tokens.empty() && tokens.back().kind == Tok::Literal &&
            !isDigitLiteral(tokens.back())) {
            tokens.back().text += text;
        } else {
            push(Tok::Literal, 0, 0, text);
        }
    }

    qsizetype runLength(char16_t lower) const {
        qsizetype n = 0;
        while (i_ + n < s_.size() && s_[i_ + n].toLower() == QChar(lower)) ++n;
        return n;
    }

    void step() {
        const QChar c = s_[i_];
        const char16_t lc = c.toLower().unicode();
        switch (c.unicode()) {
            case u';':
                // A fifth section makes the code invalid, found here so that a code of many
                // semicolons never builds more than four.
                if (program_.sections.size() == kMaxSections) {
                    program_.invalid = true;
                    return;
                }
                program_.sections.emplace_back();
                ++i_;
                return;
            case u'"': {
                const qsizetype end = s_.indexOf(u'"', i_ + 1);
                if (end < 0) {
                    program_.invalid = true;
                    return;
                }
                if (end > i_ + 1) literal(s_.mid(i_ + 1, end - i_ - 1).toString());
                i_ = end + 1;
                return;
            }
            case u'\\':
                if (i_ + 1 < s_.size()) literal(QString(s_[i_ + 1]));
                i_ += 2;
                return;
            case u'_':  // space as wide as the next character: one blank
                if (i_ + 1 < s_.size()) literal(QStringLiteral(" "));
                i_ += 2;
                return;
            case u'*':  // repeat the next character to fill the cell: nothing in a wide column
                i_ += 2;
                return;
            case u'[':
                bracket();
                return;
            case u'@':
                push(Tok::Text);
                ++i_;
                return;
            case u'0':
            case u'#':
            case u'?':
                push(Tok::Digit, 0, c.unicode());
                ++i_;
                return;
            case u'.':
                push(Tok::Point);
                ++i_;
                return;
            case u',':
                push(Tok::Comma);
                ++i_;
                return;
            case u'%':
                push(Tok::Percent);
                ++i_;
                return;
            case u'/':
                push(Tok::Slash);
                ++i_;
                return;
            default:
                break;
        }
        if (lc == u'e' && i_ + 1 < s_.size() && (s_[i_ + 1] == u'+' || s_[i_ + 1] == u'-')) {
            push(Tok::Exponent, 0, s_[i_ + 1].unicode(), QString(c));
            i_ += 2;
            return;
        }
        if (startsWithNoCase(s_, i_, QLatin1StringView("general"))) {
            push(Tok::General);
            i_ += 7;
            return;
        }
        if (startsWithNoCase(s_, i_, QLatin1StringView("am/pm"))) {
            push(Tok::AmPm, 0, 0, s_.mid(i_, 2).toString() + s_.mid(i_ + 3, 2).toString());
            i_ += 5;
            return;
        }
        if (startsWithNoCase(s_, i_, QLatin1StringView("a/p"))) {
            push(Tok::AmPm, 0, 0, QString(s_[i_]) + s_[i_ + 2]);
            i_ += 3;
            return;
        }
        const int n = static_cast<int>(runLength(lc));
        switch (lc) {
            case u'y':
                push(Tok::Year, n <= 2 ? 2 : 4);
                break;
            case u'e':  // era year; the Gregorian era makes it the four-digit year
                push(Tok::Year, 4);
                break;
            case u'b':
                push(Tok::BuddhistYear, n <= 2 ? 2 : 4);
                break;
            case u'm':
                push(Tok::Month, n >= 6 ? 4 : n);
                break;
            case u'd':
                push(Tok::Day, n > 4 ? 4 : n);
                break;
            case u'h':
                push(Tok::Hour, n > 2 ? 2 : n);
                break;
            case u's':
                push(Tok::Second, n > 2 ? 2 : n);
                break;
            case u'g':  // era name: empty for the Gregorian calendar
                break;
            default:
                literal(QString(c));
                ++i_;
                return;
        }
        i_ += n;
    }

    // [Red], [Color10], [<0], [$€-407], [h], [mm], [ss], [DBNum1]
    void bracket() {
        const qsizetype end = s_.indexOf(u']', i_ + 1);
        if (end < 0) {
            program_.invalid = true;
            return;
        }
        const QStringView body = s_.mid(i_ + 1, end - i_ - 1);
        i_ = end + 1;
        if (body.isEmpty()) {
            program_.invalid = true;
            return;
        }
        const QChar first = body[0];
        if (first == u'<' || first == u'>' || first == u'=') {
            condition(body);
            return;
        }
        if (first == u'$') {
            // Currency symbol and locale: "[$€-407]" shows "€", "[$-409]" nothing.
            const qsizetype dash = body.indexOf(u'-');
            const QStringView symbol = body.mid(1, dash < 0 ? -1 : dash - 1);
            if (!symbol.isEmpty()) literal(symbol.toString());
            return;
        }
        const char16_t lc = first.toLower().unicode();
        const bool sameLetter =
            std::all_of(body.begin(), body.end(), [&](QChar ch) { return ch.toLower() == lc; });
        if (sameLetter && (lc == u'h' || lc == u'm' || lc == u's')) {
            const Tok kind = lc == u'h'   ? Tok::ElapsedHours
                             : lc == u'm' ? Tok::ElapsedMinutes
                                          : Tok::ElapsedSeconds;
            push(kind, body.size() > 1 ? 2 : 1);
            return;
        }
        static const char* const kIgnored[] = {"black",   "blue",  "cyan",  "green",
                                               "magenta", "red",   "white", "yellow",
                                               "color",   "dbnum", "natnum"};
        for (const char* word : kIgnored) {
            if (startsWithNoCase(body, 0, QLatin1StringView(word))) return;
        }
        program_.invalid = true;
    }

    void condition(QStringView body) {
        Cond cond = Cond::None;
        qsizetype len = 1;
        if (body.startsWith(u"<=")) {
            cond = Cond::Le, len = 2;
        } else if (body.startsWith(u">=")) {
            cond = Cond::Ge, len = 2;
        } else if (body.startsWith(u"<>")) {
            cond = Cond::Ne, len = 2;
        } else if (body[0] == u'<') {
            cond = Cond::Lt;
        } else if (body[0] == u'>') {
            cond = Cond::Gt;
        } else {
            cond = Cond::Eq;
        }
        bool ok = false;
        const double limit = body.mid(len).trimmed().toDouble(&ok);
        if (!ok) {
            program_.invalid = true;
            return;
        }
        cur().cond = cond;
        cur().limit = limit;
    }

    static void analyse(Section& sec);
    static void analyseDate(Section& sec);
    static void analyseNumber(Section& sec);
    static bool analyseFraction(Section& sec);
    void assignRoles();

    QStringView s_;
    qsizetype i_ = 0;
    Program program_;
};

void makeLiteral(Token& t, const QString& text) {
    t.kind = Tok::Literal;
    t.text = text;
}

// Outside number layouts the number punctuation is plain text. Answers whether `t` was one.
bool punctuationToLiteral(Token& t) {
    switch (t.kind) {
        case Tok::Digit:
            makeLiteral(t, QString(QChar(t.ch)));
            return true;
        case Tok::Point:
            makeLiteral(t, QStringLiteral("."));
            return true;
        case Tok::Comma:
            makeLiteral(t, QStringLiteral(","));
            return true;
        case Tok::Slash:
            makeLiteral(t, QStringLiteral("/"));
            return true;
        case Tok::Exponent:
            makeLiteral(t, t.text + QChar(t.ch));
            return true;
        case Tok::Percent:
            makeLiteral(t, QStringLiteral("%"));
            return true;
        default:
            return false;
    }
}

void Compiler::analyse(Section& sec) {
    bool hasDate = false, hasText = false, hasGeneral = false, hasDigit = false;
    for (const Token& t : sec.tokens) {
        hasDate |= isDateToken(t.kind);
        hasText |= t.kind == Tok::Text;
        hasGeneral |= t.kind == Tok::General;
        hasDigit |= t.kind == Tok::Digit;
    }
    if (hasDate) {
        sec.layout = Layout::Date;
        analyseDate(sec);
        return;
    }
    if (hasText) {
        sec.layout = Layout::Text;
    } else if (hasGeneral) {
        sec.layout = Layout::General;
    } else if (hasDigit) {
        analyseNumber(sec);
        return;
    } else {
        sec.layout = Layout::Literal;
    }
    for (Token& t : sec.tokens) punctuationToLiteral(t);
}

void Compiler::analyseDate(Section& sec) {
    auto& toks = sec.tokens;
    // Tokens are moved down over the zeros a fraction of a second absorbs, in one pass.
    size_t kept = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (kept != i) toks[kept] = std::move(toks[i]);
        Token& t = toks[kept++];
        switch (t.kind) {
            case Tok::Point: {
                // ".0", ".00", ".000" right after seconds: fractions of a second.
                const bool afterSeconds = kept > 1 && (toks[kept - 2].kind == Tok::Second ||
                                                       toks[kept - 2].kind == Tok::ElapsedSeconds);
                size_t j = i + 1;
                while (j < toks.size() && toks[j].kind == Tok::Digit && toks[j].ch == u'0') ++j;
                if (afterSeconds && j > i + 1) {
                    const int digits = static_cast<int>(j - i - 1);
                    t.kind = Tok::SubSecond;
                    t.width = digits > 3 ? 3 : digits;
                    sec.subsecondDigits = std::max(sec.subsecondDigits, t.width);
                    i = j - 1;
                } else {
                    makeLiteral(t, QStringLiteral("."));
                }
                break;
            }
            case Tok::Digit:
            case Tok::Comma:
            case Tok::Slash:
            case Tok::Percent:
            case Tok::Exponent:
                punctuationToLiteral(t);
                break;
            case Tok::Text:
            case Tok::General:
                makeLiteral(t, QString());
                break;
            case Tok::AmPm:
                sec.hour12 = true;
                break;
            case Tok::ElapsedHours:
            case Tok::ElapsedMinutes:
            case Tok::ElapsedSeconds:
                sec.elapsed = true;
                break;
            default:
                break;
        }
    }
    toks.resize(kept);
    // "m" and "mm" mean minutes right after an hour or right before seconds (literals between
    // them do not count), as in "h:mm" and "mm:ss"; otherwise months.
    auto neighbour = [&](size_t i, int dir) -> const Token* {
        for (std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + dir;
             j >= 0 && j < static_cast<std::ptrdiff_t>(toks.size()); j += dir) {
            if (isDateToken(toks[static_cast<size_t>(j)].kind))
                return &toks[static_cast<size_t>(j)];
        }
        return nullptr;
    };
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Tok::Month || toks[i].width > 2) continue;
        const Token* prev = neighbour(i, -1);
        const Token* next = neighbour(i, +1);
        if ((prev && (prev->kind == Tok::Hour || prev->kind == Tok::ElapsedHours)) ||
            (next && (next->kind == Tok::Second || next->kind == Tok::ElapsedSeconds))) {
            toks[i].kind = Tok::Minute;
        }
    }
}

// Fraction layout: "# ?/?", "# ??/??", "?/8", "# ?/100"; false when the bar is not one.
bool Compiler::analyseFraction(Section& sec) {
    auto& toks = sec.tokens;
    for (size_t k = 0; k < toks.size(); ++k) {
        if (toks[k].kind != Tok::Slash) continue;
        size_t start = k;
        while (start > 0 && toks[start - 1].kind == Tok::Digit) --start;
        if (start == k) return false;
        // Denominator: placeholders, or a fixed number written with digits (zeros are
        // placeholders to the tokenizer, so accept them after a leading 1-9).
        size_t j = k + 1;
        if (j < toks.size() && isDigitLiteral(toks[j])) {
            long long den = 0;
            size_t first = j;
            while (j < toks.size() && (isDigitLiteral(toks[j]) ||
                                       (toks[j].kind == Tok::Digit && toks[j].ch == u'0'))) {
                const int d = toks[j].kind == Tok::Digit ? 0 : toks[j].text[0].digitValue();
                if (den < 100'000'000) den = den * 10 + d;
                ++j;
            }
            toks[first] = Token{Tok::Denominator, 0, static_cast<int>(den), {}};
            toks.erase(toks.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                       toks.begin() + static_cast<std::ptrdiff_t>(j));
            sec.fixedDenominator = static_cast<int>(den);
        } else {
            while (j < toks.size() && toks[j].kind == Tok::Digit) {
                ++sec.denominatorDigits;
                ++j;
            }
            if (sec.denominatorDigits == 0) return false;
        }
        sec.layout = Layout::Fraction;
        sec.slashIndex = static_cast<int>(k);
        sec.numeratorStart = static_cast<int>(start);
        for (size_t i = 0; i < toks.size(); ++i) {
            Token& t = toks[i];
            if (t.kind == Tok::Digit && i < start) {
                ++sec.intDigits;
                sec.fractionWhole = true;
            } else if (t.kind == Tok::Digit && i > k + static_cast<size_t>(sec.denominatorDigits)) {
                makeLiteral(t, QString(QChar(t.ch)));  // placeholders after the denominator
            } else if (t.kind == Tok::Point) {
                makeLiteral(t, QStringLiteral("."));
            } else if (t.kind == Tok::Comma) {
                makeLiteral(t, QString());
            } else if (t.kind == Tok::Slash && i != k) {
                makeLiteral(t, QStringLiteral("/"));
            } else if (t.kind == Tok::Exponent) {
                makeLiteral(t, t.text + QChar(t.ch));
            } else if (t.kind == Tok::Percent) {
                sec.scale += 2;
            }
        }
        return true;
    }
    return false;
}

// Whether a number section has the plain layout its renderer takes a shortcut for: placeholders
// in one run before the point (the empty texts left by grouping commas don't break it) and at
// most one after it, with nothing but texts, a point and percent signs besides.
bool isPlainNumber(const Section& sec) {
    if (sec.layout != Layout::Number || sec.intDigits < 1 ||
        sec.intDigits > kMaxPlainIntegerDigits || sec.fracDigits > kMaxPlainFractionDigits) {
        return false;
    }
    int runs[2] = {0, 0};  // before and after the point
    bool afterPoint = false;
    bool inRun = false;
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
            case Tok::Digit:
                if (!inRun) ++runs[afterPoint];
                inRun = true;
                break;
            case Tok::Literal:
                inRun = inRun && t.text.isEmpty();
                break;
            case Tok::Point:
                afterPoint = true;
                inRun = false;
                break;
            case Tok::Percent:
                inRun = false;
                break;
            default:
                return false;
        }
    }
    return runs[0] == 1 && runs[1] <= 1;
}

// Cuts a plain number section into its pieces: the texts before the first placeholder, between
// the runs (the point among them) and after the last, and the placeholders of each run.
void splitPlainNumber(Section& sec) {
    Section::PlainPieces& pieces = sec.pieces;
    QString* text = &pieces.before;
    bool afterPoint = false;
    for (const Token& t : sec.tokens) {
        switch (t.kind) {
            case Tok::Digit:
                (afterPoint ? pieces.fraction : pieces.integer) += QChar(t.ch);
                text = afterPoint ? &pieces.after : &pieces.between;
                break;
            case Tok::Point:
                afterPoint = true;
                *text += u'.';
                break;
            case Tok::Percent:
                *text += u'%';
                break;
            default:
                *text += t.text;
                break;
        }
    }
    // A code is at most kMaxFormatCodeLength characters, and its texts are no longer.
    sec.plain = pieces.before.size() + pieces.between.size() + pieces.after.size() <= kMaxPlainText;
}

void Compiler::analyseNumber(Section& sec) {
    if (analyseFraction(sec)) return;
    auto& toks = sec.tokens;
    sec.layout = Layout::Number;
    // An exponent is one when placeholders follow it somewhere: before the last one.
    size_t lastDigit = 0;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind == Tok::Digit) lastDigit = i;
    }
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind == Tok::Exponent) {
            const bool digitsAfter = i < lastDigit;
            if (digitsAfter && sec.expIndex < 0) {
                sec.layout = Layout::Scientific;
                sec.expIndex = static_cast<int>(i);
            } else {
                makeLiteral(toks[i], toks[i].text + QChar(toks[i].ch));
            }
        }
    }
    const size_t mantissaEnd = sec.expIndex < 0 ? toks.size() : static_cast<size_t>(sec.expIndex);
    bool seenPoint = false;
    size_t pointIndex = toks.size();  // the decimal point that stays one
    for (size_t i = 0; i < toks.size(); ++i) {
        Token& t = toks[i];
        if (t.kind == Tok::Slash) {
            makeLiteral(t, QStringLiteral("/"));
        } else if (t.kind == Tok::Percent) {
            sec.scale += 2;
        } else if (t.kind == Tok::Point) {
            if (seenPoint || i > mantissaEnd) {
                makeLiteral(t, QStringLiteral("."));
            } else {
                pointIndex = i;
            }
            seenPoint = true;
        } else if (t.kind == Tok::Digit && i < mantissaEnd) {
            ++(seenPoint ? sec.fracDigits : sec.intDigits);
        }
    }
    // Commas: between integer placeholders they turn on grouping; right after the last
    // placeholder of the mantissa each one divides by 1000; anywhere else they are text.
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Tok::Comma) continue;
        size_t j = i;
        while (j < toks.size() && toks[j].kind == Tok::Comma) ++j;
        const bool afterDigit = i > 0 && toks[i - 1].kind == Tok::Digit && i < mantissaEnd;
        const bool beforeDigit = j < toks.size() && toks[j].kind == Tok::Digit && j < mantissaEnd;
        const bool integerPart = i < pointIndex;
        for (size_t p = i; p < j; ++p) {
            if (afterDigit && beforeDigit && integerPart) {
                sec.grouping = true;
                makeLiteral(toks[p], QString());
            } else if (afterDigit && !beforeDigit) {
                sec.scale -= 3;
                makeLiteral(toks[p], QString());
            } else {
                makeLiteral(toks[p], QStringLiteral(","));
            }
        }
        i = j - 1;
    }
    sec.plain = isPlainNumber(sec);
    if (sec.plain) splitPlainNumber(sec);
}

void Compiler::assignRoles() {
    auto& secs = program_.sections;
    const int n = static_cast<int>(secs.size());
    if (n == 4) {
        program_.textSection = 3;
        program_.numericCount = 3;
    } else if (secs.back().layout == Layout::Text) {
        program_.textSection = n - 1;
        program_.numericCount = n - 1;
    } else {
        program_.numericCount = n;
    }
    for (int i = 0; i < program_.numericCount; ++i) {
        program_.isDate |= secs[static_cast<size_t>(i)].layout == Layout::Date;
    }
}

}  // namespace

Program compile(QStringView code) {
    // Decided before any work: a code longer than the host accepts shows as General.
    if (code.isEmpty() || code.size() > kMaxFormatCodeLength) {
        Program general;
        general.sections.emplace_back();
        general.sections.back().layout = Layout::General;
        general.sections.back().tokens.push_back(Token{Tok::General, 0, 0, {}});
        general.numericCount = 1;
        return general;
    }
    return Compiler(code).run();
}

}  // namespace cellgrain::host::numfmt::detail
