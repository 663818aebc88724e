#include "cli/record_writer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QFileDevice>
#include <algorithm>
#include <array>

#include "cli/progress_line.h"
#include "cli/shard_json.h"
#include "commands/lists/csv_text.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"

namespace cellgrain {

namespace {

// Whether `u` stands in a record as it is (see RecordWriter): in a line, no control character
// but the tab (C0, DEL and C1), no line or paragraph separator, and no backslash.
constexpr bool plainInRecord(char16_t u, bool nulEnded) {
    if (nulEnded) return u != 0;
    if (u < 0x80) return u != '\\' && u != 0x7F && (u >= 0x20 || u == '\t');
    return u > 0x9F && u != 0x2028 && u != 0x2029;
}

// For each ASCII character, whether it stands in a record as it is.
constexpr std::array<bool, 128> plainAscii(bool nulEnded) {
    std::array<bool, 128> plain{};
    for (char16_t u = 0; u < 128; ++u) plain[u] = plainInRecord(u, nulEnded);
    return plain;
}
constexpr std::array<bool, 128> kPlainInLine = plainAscii(false);
constexpr std::array<bool, 128> kPlainInNulEnded = plainAscii(true);

// Copies the characters from the start of `chars` that stand in a record as they are and are
// ASCII, as bytes, up to the first other one; answers how many it copied.
std::size_t copyPlainAscii(const char16_t* chars, std::size_t length, char* bytes, bool nulEnded) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (length >= 8) {
        // Eight at a time while all eight are printable ASCII (any ASCII but NUL when NUL ends
        // the records): a tab or backslash is left to the loop at the end.
        const __m128i low = _mm_set1_epi16(nulEnded ? 0 : 0x1F);
        const __m128i high = _mm_set1_epi16(nulEnded ? 0x80 : 0x7F);
        const __m128i backslash = _mm_set1_epi16(nulEnded ? 0 : '\\');
        const auto eight = [&](std::size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
            // Compared as signed: a unit from 0x8000 up is below `low`.
            const __m128i plain =
                _mm_andnot_si128(_mm_cmpeq_epi16(v, backslash),
                                 _mm_and_si128(_mm_cmpgt_epi16(v, low), _mm_cmplt_epi16(v, high)));
            if (_mm_movemask_epi8(plain) != 0xFFFF) return false;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + at), _mm_packus_epi16(v, v));
            return true;
        };
        while (i + 8 <= length && eight(i)) i += 8;
        if (i == length || (i + 8 > length && eight(length - 8))) return length;
    }
#endif
    const std::array<bool, 128>& plain = nulEnded ? kPlainInNulEnded : kPlainInLine;
    for (; i < length; ++i) {
        const char16_t c = chars[i];
        if (c >= 128 || !plain[c]) break;
        bytes[i] = static_cast<char>(c);
    }
    return i;
}

// Appends a row as one record, without its end (see RecordWriter).
void appendEscaped(QString& to, QStringView row, bool nulEnded) {
    const auto* begin = reinterpret_cast<const char16_t*>(row.data());
    const char16_t* const end = begin + row.size();
    const char16_t* first =
        std::find_if_not(begin, end, [nulEnded](char16_t u) { return plainInRecord(u, nulEnded); });
    to.append(reinterpret_cast<const QChar*>(begin), first - begin);
    for (const char16_t* c = first; c != end; ++c) {
        const char16_t u = *c;
        if (plainInRecord(u, nulEnded)) {
            to += QChar(u);
        } else if (nulEnded) {
            to += QChar(0x2400);
        } else if (u == '\\') {
            to += QLatin1String("\\\\");
        } else if (u == '\n') {
            to += QLatin1String("\\n");
        } else if (u == '\r') {
            to += QLatin1String("\\r");
        } else if (u > 0xFF) {
            to += QString::asprintf("\\u%04X", unsigned(u));  // U+2028, U+2029
        } else {
            to += QString::asprintf("\\x%02X", unsigned(u));
        }
    }
}

void appendRecord(QString& to, const QString& row, bool nulEnded) {
    appendEscaped(to, row, nulEnded);
    to += QChar(nulEnded ? u'\0' : u'\n');
}

}  // namespace

QString oneLine(QStringView text) {
    QString line;
    appendEscaped(line, text, false);
    return line;
}

QString jsonString(const QString& text) {
    QString out;
    appendJsonString(out, text);
    return out;
}

RecordWriter::RecordWriter(QTextStream& out, Format format, bool onTerminal, ProgressLine& progress)
    : out_(out), format_(format), onTerminal_(onTerminal), progress_(progress) {
    if (!onTerminal && out.device() && out.encoding() == QStringConverter::Utf8 &&
        !out.generateByteOrderMark()) {
        device_ = out.device();
    }
}

void RecordWriter::write(const QString& text, const ResultOrigin& origin) {
    if (onTerminal_ || format_.jsonl || format_.csv || !device_) {
        writeThroughStream(text, origin);
        return;
    }
    // A row of plain ASCII, as most are, goes straight into the bytes; any other is written as a
    // record first and encoded as the stream would encode it.
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    const auto length = static_cast<std::size_t>(text.size());
    char* const bytes = room(length + 1);
    if (copyPlainAscii(chars, length, bytes, format_.nul) == length) {
        bytes[length] = format_.nul ? '\0' : '\n';
        used_ += length + 1;
    } else {
        rows_.resize(0);
        appendRecord(rows_, text, format_.nul);
        room(static_cast<std::size_t>(encoder_.requiredSpace(rows_.size())));
        const char* encoded = encoder_.appendToBuffer(bytes_.data() + used_, rows_);
        used_ = static_cast<std::size_t>(encoded - bytes_.data());
    }
    if (used_ >= 65536) flush();
}

void RecordWriter::writeThroughStream(const QString& text, const ResultOrigin& origin) {
    if (onTerminal_) progress_.clear();
    if (format_.jsonl) {
        // Rows come sheet by sheet: the file and sheet part is made again only when they change.
        if (!sameText(origin.file, jsonFile_) || !sameText(origin.sheet, jsonSheet_) ||
            jsonPrefix_.isEmpty()) {
            jsonFile_ = origin.file;
            jsonSheet_ = origin.sheet;
            jsonPrefix_ = "{\"file\":" + jsonString(origin.file) +
                          ",\"sheet\":" + jsonString(origin.sheet) + ",\"cell\":";
        }
        out_ << jsonPrefix_ << jsonString(origin.cell()) << ",\"row\":" << jsonString(text);
        if (format_.match) out_ << ",\"match\":" << jsonString(origin.match);
        out_ << '}' << (format_.nul ? '\0' : '\n');
        return;
    }
    if (format_.csv) {
        out_ << csvRecordField(origin.file) << u',' << csvRecordField(origin.sheet) << u','
             << csvRecordField(origin.cell()) << u',' << csvRecordField(text);
        if (format_.match) out_ << u',' << csvRecordField(origin.match);
        out_ << "\r\n";
        return;
    }
    appendRecord(rows_, text, format_.nul);
    // Rows go out in chunks: a terminal sees each at once.
    if (onTerminal_ || rows_.size() >= 16384) flush();
}

QString RecordWriter::csvRecordField(const QString& text) const {
    // Defused as the text stands, then escaped: the apostrophe goes before what the spreadsheet
    // would have read.
    const QString field = format_.csvRaw ? text : defusedField(text);
    return csvField(onTerminal_ ? oneLine(field) : field);
}

void RecordWriter::writeCsvHeader() {
    out_ << (format_.match ? "file,sheet,cell,row,match\r\n" : "file,sheet,cell,row\r\n");
}

void RecordWriter::flush() {
    if (device_) {
        if (used_ == 0) return;
        out_.flush();  // what went through the stream before goes first
        const auto size = static_cast<qint64>(used_);
        bool written = device_->write(bytes_.data(), size) == size;
        if (auto* file = qobject_cast<QFileDevice*>(device_)) written = file->flush() && written;
        if (!written) out_.setStatus(QTextStream::WriteFailed);
        used_ = 0;  // the room stays for the next records
        return;
    }
    if (rows_.isEmpty()) return;
    out_ << rows_;
    rows_.resize(0);  // keeps the room for the next records
}

void RecordWriter::grow(std::size_t size) {
    bytes_.resize(std::max({used_ + size, 2 * bytes_.size(), std::size_t{1} << 17}));
}

}  // namespace cellgrain
