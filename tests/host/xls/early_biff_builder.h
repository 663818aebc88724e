#pragma once

// Writes Excel 2.x, 3.0 and 4.0 files (BIFF2, BIFF3, BIFF4) for tests, record by record as the
// OpenOffice.org document "Microsoft Excel File Format" lays them out: one sheet's stream as a
// whole file, or an Excel 4.0 workbook holding several.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace cellgrain::test {

class EarlyBiffSheet {
public:
    explicit EarlyBiffSheet(int version, std::uint16_t substream = 0x0010)
        : version_(version), substream_(substream) {}

    // FORMAT: the next entry of the sheet's format list (BIFF4 puts 2 unused bytes first).
    EarlyBiffSheet& format(const QByteArray& code) {
        return add(version_ == 4 ? 0x041E : 0x001E,
                   (version_ == 4 ? u16(0) : QByteArray()) + char(code.size()) + code);
    }
    // XF (BIFF3 0x0243, BIFF4 0x0443): font 0, then the format's index; BIFF2 cells carry the
    // format themselves and need none.
    EarlyBiffSheet& xf(std::uint8_t formatIndex) {
        return add(version_ == 4 ? 0x0443 : 0x0243,
                   QByteArray(1, '\0') + char(formatIndex) + QByteArray(10, '\0'));
    }
    EarlyBiffSheet& number(unsigned row, unsigned col, unsigned style, double v) {
        return version_ == 2 ? add(0x0003, head(row, col, style) + f64(v))
                             : add(0x0203, head(row, col, style) + f64(v));
    }
    EarlyBiffSheet& integer(unsigned row, unsigned col, unsigned style, std::uint16_t v) {
        return add(0x0002, head(row, col, style) + u16(v));  // BIFF2 only
    }
    EarlyBiffSheet& rk(unsigned row, unsigned col, unsigned style, std::uint32_t v) {
        return add(0x027E, head(row, col, style) + u32(v));  // BIFF3 on
    }
    EarlyBiffSheet& label(unsigned row, unsigned col, unsigned style, const QByteArray& text) {
        return version_ == 2 ? add(0x0004, head(row, col, style) + char(text.size()) + text)
                             : add(0x0204, head(row, col, style) + u16(text.size()) + text);
    }
    EarlyBiffSheet& boolErr(unsigned row, unsigned col, unsigned style, std::uint8_t value,
                            bool error) {
        return add(version_ == 2 ? 0x0005 : 0x0205,
                   head(row, col, style) + char(value) + char(error ? 1 : 0));
    }
    // FORMULA with its cached result (8 bytes), flags and an empty token array; a text result
    // is followed by its STRING record.
    EarlyBiffSheet& formula(unsigned row, unsigned col, unsigned style, const QByteArray& result,
                            const QByteArray* text = nullptr) {
        const unsigned type = version_ == 2 ? 0x0006 : version_ == 3 ? 0x0206 : 0x0406;
        const QByteArray tail = version_ == 2 ? QByteArray(2, '\0') : QByteArray(4, '\0');
        add(type, head(row, col, style) + result + tail);
        if (text != nullptr) {
            if (version_ == 2) {
                add(0x0007, char(text->size()) + *text);
            } else {
                add(0x0207, u16(text->size()) + *text);
            }
        }
        return *this;
    }
    EarlyBiffSheet& record(unsigned type, const QByteArray& data) { return add(type, data); }

    // The sheet's stream, BOF to EOF.
    QByteArray bytes() const {
        const unsigned bof = version_ == 2 ? 0x0009 : version_ == 3 ? 0x0209 : 0x0409;
        const QByteArray bofData = u16(version_ == 2 ? 0x0007 : 0) + u16(substream_) +
                                   (version_ == 2 ? QByteArray() : u16(0));
        return rec(bof, bofData) + records_ + rec(0x000A, {});
    }

    static QByteArray u16(unsigned v) {
        return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
    }
    static QByteArray u32(std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
    static QByteArray f64(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }
    static QByteArray rec(unsigned type, const QByteArray& data) {
        return u16(type) + u16(unsigned(data.size())) + data;
    }

private:
    // Row and column, then BIFF2's 3 attribute bytes (the format's index in the second) or a
    // BIFF3/BIFF4 XF index.
    QByteArray head(unsigned row, unsigned col, unsigned style) const {
        return u16(row) + u16(col) +
               (version_ == 2 ? QByteArray(1, '\0') + char(style & 0x3F) + '\0' : u16(style));
    }
    EarlyBiffSheet& add(unsigned type, const QByteArray& data) {
        records_ += rec(type, data);
        return *this;
    }

    int version_;
    std::uint16_t substream_;
    QByteArray records_;
};

// An Excel 4.0 workbook: globals (BOF of type 0x0100, `globals`, SHEETSOFFSET, a BOUNDSHEET per
// name), then a SHEETHDR and the stream of each sheet, then the globals' EOF. A name beyond the
// streams given is a sheet whose stream is missing.
inline QByteArray earlyBiffWorkbook(const QByteArray& globals, const std::vector<QByteArray>& names,
                                    const std::vector<QByteArray>& streams) {
    using S = EarlyBiffSheet;
    QByteArray out = S::rec(0x0409, S::u16(0) + S::u16(0x0100) + S::u16(0)) + globals;
    QByteArray sheetNames;
    for (const QByteArray& name : names) sheetNames += S::rec(0x0085, char(name.size()) + name);
    // SHEETSOFFSET: where the first SHEETHDR stands.
    out += S::rec(0x008E, S::u32(std::uint32_t(out.size() + 8 + sheetNames.size()))) + sheetNames;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        out += S::rec(0x008F,
                      S::u32(std::uint32_t(streams[i].size())) + char(names[i].size()) + names[i]);
        out += streams[i];
    }
    return out + S::rec(0x000A, {});
}

}  // namespace cellgrain::test
