/*
 * Writes texts and numbers as compact JSON, and reads back the flat record objects made from them
 * without a general JSON parser. appendJsonString escapes only what must be escaped and copies the
 * runs in between in bulk. RecordLine::parse walks a line once: it reads each key with readString,
 * finds it in kNames at the position of its Field, and stores the kind, text and number in that
 * field's slot. No whitespace is taken between tokens, so only the compact form these writers
 * produce reads back.
 */
#include "cli/shard_json.h"

#include <QStringDecoder>

namespace cellgrain {

namespace {

// In the order of RecordLine::Field: the name at index i is the key of field i, so the two change
// together.
constexpr const char* kNames[] = {"row",  "test", "file", "sheet", "cell",     "path",
                                  "fail", "once", "w",    "end",   "failures", "match"};

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

// Reads the JSON string at `at` (its opening quote) into `text`, in the room it has; moves `at`
// past it.
bool readString(QByteArrayView line, qsizetype& at, QString& text) {
    // resize(0) keeps the capacity, so a QString reused across records decodes without allocating
    // again.
    text.resize(0);
    if (at >= line.size() || line[at] != '"') return false;
    // `run` marks the first byte not yet decoded; plain bytes are only stepped over, and a quote
    // or backslash decodes the whole run in one call.
    qsizetype run = ++at;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const auto flush = [&] {
        if (at == run) return;
        // UTF-8 takes no fewer bytes than UTF-16 takes units.
        const qsizetype size = text.size();
        text.resize(size + (at - run));
        const QChar* end = decoder.appendToBuffer(text.data() + size, line.sliced(run, at - run));
        // Cut back to the units the decoder wrote; e.g. the three bytes of "€" grow the text by 3
        // and leave 1 unit.
        text.resize(end - text.constData());
    };
    while (at < line.size()) {
        const char c = line[at];
        if (c == '"') {
            flush();
            ++at;
            return true;
        }
        if (c != '\\') {
            ++at;
            continue;
        }
        flush();
        if (++at >= line.size()) return false;
        const char e = line[at++];
        switch (e) {
            case '"':
                text += u'"';
                break;
            case '\\':
                text += u'\\';
                break;
            case '/':
                text += u'/';
                break;
            case 'b':
                text += u'\b';
                break;
            case 'f':
                text += u'\f';
                break;
            case 'n':
                text += u'\n';
                break;
            case 'r':
                text += u'\r';
                break;
            case 't':
                text += u'\t';
                break;
            case 'u': {
                // Exactly four hex digits must follow; a line with fewer left fails the string.
                if (at + 4 > line.size()) return false;
                bool ok = false;
                const uint unit = QByteArrayView(line.sliced(at, 4)).toUInt(&ok, 16);
                if (!ok) return false;
                text += QChar(static_cast<char16_t>(unit));  // each unit as it was, halves too
                at += 4;
                break;
            }
            default:
                return false;
        }
        run = at;
    }
    return false;
}

// An optional minus and a run of digits; with no digits the slice is empty and toLongLong fails,
// as it does for a value beyond qint64.
bool readNumber(QByteArrayView line, qsizetype& at, qint64& number) {
    const qsizetype start = at;
    if (at < line.size() && line[at] == '-') ++at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    bool ok = false;
    number = line.sliced(start, at - start).toLongLong(&ok);
    return ok;
}

bool readWord(QByteArrayView line, qsizetype& at, QByteArrayView word) {
    if (!line.sliced(at).startsWith(word)) return false;
    at += word.size();
    return true;
}

}  // namespace

// Digits go back to front into a 24-char buffer, enough for any qint64 and its sign; e.g. -305
// puts 5, 0, 3, then '-', and appends "-305".
void appendNumber(QString& to, qint64 number) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = end;
    auto magnitude = static_cast<quint64>(number < 0 ? -number : number);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) *--first = '-';
    to += QLatin1String(first, end - first);
}

void appendJsonString(QString& to, QStringView text) {
    to += u'"';
    const QChar* const chars = text.data();
    const qsizetype size = text.size();
    // `run` is the first character not yet appended; each escape first appends the run before it.
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = chars[i].unicode();
        if (isHighSurrogate(u) && i + 1 < size && isLowSurrogate(chars[i + 1].unicode())) {
            ++i;  // a pair: UTF-8 carries it
            continue;
        }
        const bool lone = isHighSurrogate(u) || isLowSurrogate(u);
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
        if (u != '"' && u != '\\' && !control && !lone) continue;
        to.append(chars + run, i - run);
        run = i + 1;
        if (u == '"' || u == '\\') {
            to += u'\\';
            to += QChar(u);
        } else if (u == '\n') {
            to += QLatin1String("\\n");
        } else if (u == '\r') {
            to += QLatin1String("\\r");
        } else if (u == '\t') {
            to += QLatin1String("\\t");
        } else {
            to += QString::asprintf("\\u%04x", unsigned(u));
        }
    }
    to.append(chars + run, size - run);
    to += u'"';
}

bool RecordLine::parse(QByteArrayView line) {
    // Only the kinds are reset, so a field counts as present only when this line sets its kind.
    kinds_.fill(Kind::None);
    qsizetype at = 0;
    // "{}" skips the loop and parses as an object with no fields.
    if (!line.startsWith('{') || !line.endsWith('}')) return false;
    ++at;
    QString key;
    // size() - 1 is the closing brace; each turn reads a key, its colon, one value, then a comma
    // or the end.
    while (at < line.size() - 1) {
        if (!readString(line, at, key) || at >= line.size() || line[at++] != ':') return false;
        int field = 0;
        while (field < kFields && key != QLatin1String(kNames[field])) ++field;
        // A field of no meaning here is read and passed over.
        QString ignored;
        // An unknown key's value still decodes, into a local text, so it is still checked.
        QString& text = field < kFields ? texts_[field] : ignored;
        qint64 number = 0;
        Kind kind;
        if (line[at] == '"') {
            if (!readString(line, at, text)) return false;
            kind = Kind::Text;
        } else if (line[at] == '[') {
            ++at;
            qint64 row = 0;
            // The column has one slot for the whole line, so it holds the last array read.
            if (!readNumber(line, at, row) || line[at++] != ',' || !readNumber(line, at, column_) ||
                line[at++] != ']') {
                return false;
            }
            number = row;
            kind = Kind::Cell;
        } else if (readWord(line, at, "null")) {
            kind = Kind::Null;
        } else if (readWord(line, at, "true")) {
            number = 1;
            kind = Kind::Number;
        } else if (readWord(line, at, "false")) {
            kind = Kind::Number;
        } else if (readNumber(line, at, number)) {
            kind = Kind::Number;
        } else {
            return false;
        }
        if (field < kFields) {
            kinds_[field] = kind;
            numbers_[field] = number;
        }
        if (line[at] == ',') {
            // A trailing comma, as in {"a":1,}, is rejected.
            if (++at == line.size() - 1) return false;  // a comma before the end
        } else if (at != line.size() - 1) {
            return false;
        }
    }
    return at == line.size() - 1;
}

}  // namespace cellgrain
