#include <QDate>
#include <charconv>
#include <cmath>

#include "host/core/caps.h"
#include "host/core/host_error.h"
#include "host/core/xml_stream.h"
#include "host/numfmt/serial_date.h"
#include "host/xlsx/xlsx_parts.h"
#include "host/zip/xml_part.h"
#include "host/zip/zip_archive.h"

namespace cellgrain::host {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A value from the file as a message quotes it: its start only, however long it is.
QString quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown) return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return QString::fromUtf8(text.data(), qsizetype(kShown)) + QStringLiteral("…");
}

bool parseDouble(std::string_view text, double& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool parseUnsigned(std::string_view text, std::uint64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// An ISO 8601 date-time of a t="d" cell ("2025-03-14", "2025-03-14T13:30:00.5Z",
// "T13:30:00") as a date serial.
bool parseIsoDate(std::string_view text, bool date1904, double& serial) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0;
    auto number = [&text](std::size_t from, std::size_t len, int& out) {
        if (text.size() < from + len) return false;
        const auto r = std::from_chars(text.data() + from, text.data() + from + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + from + len;
    };
    std::size_t timeAt = std::string_view::npos;
    double days = 0;
    if (!text.empty() && text.front() == 'T') {
        timeAt = 1;
    } else {
        if (!number(0, 4, y) || text.size() < 10 || text[4] != '-' || !number(5, 2, mo) ||
            text[7] != '-' || !number(8, 2, d)) {
            return false;
        }
        if (!QDate(y, mo, d).isValid()) return false;
        days = static_cast<double>(numfmt::dateToSerial(y, mo, d, date1904));
        if (days < 0) return false;
        if (text.size() > 10 && text[10] == 'T') timeAt = 11;
    }
    if (timeAt != std::string_view::npos) {
        if (!number(timeAt, 2, h) || text.size() < timeAt + 5 || text[timeAt + 2] != ':' ||
            !number(timeAt + 3, 2, mi)) {
            return false;
        }
        std::size_t end = timeAt + 5;
        if (text.size() > end && text[end] == ':') {
            std::size_t stop = end + 1;
            while (stop < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[stop])) || text[stop] == '.')) {
                ++stop;
            }
            if (!parseDouble(text.substr(end + 1, stop - end - 1), s)) return false;
        }
        days += (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    }
    serial = days;
    return true;
}

class WorksheetHandler : public XmlStream::Handler {
public:
    WorksheetHandler(std::uint32_t sharedCount, WorkbookData& book, SheetData& sheet,
                     std::size_t& cellCount)
        : sharedCount_(sharedCount), book_(book), sheet_(sheet), cellCount_(cellCount) {}

    void startElement(std::string_view name, const char** attrs) override {
        if (name == "c") {
            startCell(attrs);
        } else if (name == "v" && inCell_) {
            inValue_ = true;
            value_.clear();
            hasValue_ = true;
        } else if (name == "is" && inCell_) {
            inInline_ = true;
            hasInline_ = true;
        } else if (name == "rPh") {
            ++phonetic_;
        } else if (name == "t" && inInline_ && phonetic_ == 0) {
            inText_ = true;
        } else if (name == "row") {
            const char* r = XmlStream::attribute(attrs, "r");
            std::uint64_t n = 0;
            if (r != nullptr && parseUnsigned(r, n)) {
                // Named by the number the file gives, not the row before it.
                if (n == 0 || n > kMaxRows) {
                    throw HostError::damaged(
                        QString("a row lies beyond the sheet's end at row %1").arg(n));
                }
                row_ = static_cast<std::uint32_t>(n - 1);
            } else {
                row_ = rowSeen_ ? row_ + 1 : 0;
            }
            rowSeen_ = true;
            col_ = -1;
        }
    }

    void endElement(std::string_view name) override {
        if (name == "c") {
            endCell();
        } else if (name == "v") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
        } else if (name == "t") {
            inText_ = false;
        } else if (name == "rPh") {
            --phonetic_;
        }
    }

    void characters(std::string_view text) override {
        if (inValue_) {
            value_.append(text);
        } else if (inText_) {
            inlineText_.append(text);
        }
    }

private:
    void startCell(const char** attrs) {
        inCell_ = true;
        hasValue_ = hasInline_ = false;
        value_.clear();
        inlineText_.clear();
        const char* ref = XmlStream::attribute(attrs, "r");
        std::uint32_t row = 0, col = 0;
        if (ref != nullptr && *ref != '\0') {
            if (!parseCellReference(ref, row, col)) {
                throw HostError::damaged(QString("bad cell reference \"%1\"").arg(quoted(ref)));
            }
            row_ = row;
            rowSeen_ = true;
            col_ = col;
        } else {
            ++col_;
            if (col_ >= static_cast<std::int64_t>(kMaxCols)) {
                throw HostError::damagedCell(HostError::kBeyondLastColumn, row_, col_);
            }
        }
        const char* type = XmlStream::attribute(attrs, "t");
        type_ = type != nullptr ? type : "n";
        style_ = 0;
        if (const char* s = XmlStream::attribute(attrs, "s")) {
            std::uint64_t n = 0;
            // A style index beyond the style sheet falls back to General, as Excel shows it.
            if (parseUnsigned(s, n) && n < book_.formatCodes.size()) {
                style_ = static_cast<std::uint32_t>(n);
            }
        }
    }

    void endCell() {
        inCell_ = false;
        CellRecord cell;
        cell.row = row_;
        cell.col = static_cast<std::uint32_t>(col_);
        cell.style = style_;
        if (type_ == "s") {
            std::uint64_t index = 0;
            if (!hasValue_ || value_.empty()) return;
            if (!parseUnsigned(value_, index)) {
                throw HostError::damagedCell(
                    QString("a cell refers to shared string \"%1\"").arg(quoted(value_)), cell.row,
                    cell.col);
            }
            if (index >= sharedCount_) {
                throw HostError::damagedCell(HostError::sharedStringPastTable(index, sharedCount_),
                                             cell.row, cell.col);
            }
            cell.type = CellRecord::String;
            cell.string = static_cast<std::uint32_t>(index);
        } else if (type_ == "inlineStr" || type_ == "str") {
            // A formula whose result is the empty text leaves the cell empty.
            const std::string& raw = hasInline_ ? inlineText_ : value_;
            if (raw.empty()) return;
            cell.type = CellRecord::String;
            cell.string = book_.addString(decodeXstring(raw));
        } else if (type_ == "b") {
            if (!hasValue_ || value_.empty()) return;
            cell.type = CellRecord::Boolean;
            cell.boolean = value_ == "1" || value_ == "true" || value_ == "TRUE";
        } else if (type_ == "e") {
            if (!hasValue_ || value_.empty()) return;
            ErrorCode code;
            if (errorFromText(value_.c_str(), code)) {
                cell.type = CellRecord::Error;
                cell.error = static_cast<std::uint8_t>(code);
            } else {
                cell.type = CellRecord::String;
                cell.string = book_.addString(QString::fromUtf8(value_));
            }
        } else if (type_ == "d") {
            if (!hasValue_ || value_.empty()) return;
            double serial = 0;
            if (!parseIsoDate(value_, book_.date1904, serial)) {
                // A date Excel can't hold as a serial stays as the text the file gives.
                cell.type = CellRecord::String;
                cell.string = book_.addString(QString::fromUtf8(value_));
            } else {
                cell.number = serial;
            }
        } else {
            if (!hasValue_ || value_.empty()) return;
            if (!parseDouble(value_, cell.number)) {
                throw HostError::damaged(
                    QString("the number \"%1\" can't be read").arg(quoted(value_)));
            }
        }
        checkCap(WorkbookCap::Cells, ++cellCount_);
        sheet_.cells.push_back(cell);
    }

    std::uint32_t sharedCount_;
    WorkbookData& book_;
    SheetData& sheet_;
    std::size_t& cellCount_;

    std::uint32_t row_ = 0;
    bool rowSeen_ = false;
    std::int64_t col_ = -1;
    std::uint32_t style_ = 0;
    std::string type_;
    std::string value_;
    std::string inlineText_;
    bool inCell_ = false, inValue_ = false, inInline_ = false, inText_ = false;
    bool hasValue_ = false, hasInline_ = false;
    int phonetic_ = 0;
};

}  // namespace

QString decodeXstring(std::string_view utf8) {
    if (utf8.find("_x") == std::string_view::npos) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
    QString out = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QString decoded;
    decoded.reserve(out.size());
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == '_' && i + 6 < out.size() && out[i + 1] == 'x' && out[i + 6] == '_') {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const QChar c = out[i + k];
                const int v = c.unicode() < 128 ? hexValue(static_cast<char>(c.unicode())) : -1;
                ok = v >= 0;
                code = code * 16 + v;
            }
            if (ok) {
                decoded += QChar(static_cast<char16_t>(code));
                i += 6;
                continue;
            }
        }
        decoded += out[i];
    }
    return decoded;
}

bool parseCellReference(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
    std::size_t i = 0;
    std::uint64_t c = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i]))) {
        c = c * 26 +
            static_cast<std::uint64_t>(std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        if (c > kMaxCols) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    std::uint64_t r = 0;
    if (!parseUnsigned(ref.substr(i), r) || r == 0 || r > kMaxRows) return false;
    row = static_cast<std::uint32_t>(r - 1);
    col = static_cast<std::uint32_t>(c - 1);
    return true;
}

void readWorksheetPart(const ZipArchive& zip, const std::string& path, std::uint32_t sharedCount,
                       WorkbookData& book, SheetData& sheet, std::size_t& cellCount) {
    WorksheetHandler handler(sharedCount, book, sheet, cellCount);
    parseXmlPart(zip, path, kMaxDataPart, handler);
    normalizeCells(sheet.cells);
}

}  // namespace cellgrain::host
