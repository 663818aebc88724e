// Writes the workbooks of hostile number formats that bench_hostile times in process, as files, to
// time `cellgrain-cli all` on them and take its peak memory:
//   make_hostile_formats DIR
//   /usr/bin/time -f '%e s %M KB' cellgrain-cli all DIR/long_code.xlsx > /dev/null
#include <QDir>
#include <QFile>
#include <cstdio>

#include "hostile_formats.h"

using cellgrain::test::FormatBook;

namespace {

// `count` cells of `value`, all in cell format 1, which uses the one code given.
FormatBook oneCode(const QString& code, int count, double value) {
    FormatBook book;
    book.codes = {code};
    book.cellFormats = {-1, 0};
    book.cells.assign(static_cast<std::size_t>(count), {1, value});
    return book;
}

bool save(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_hostile_formats: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hostile_formats DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    using cellgrain::test::xlsbOf;
    using cellgrain::test::xlsOf;
    using cellgrain::test::xlsxOf;
    bool ok = true;
    // One code of 100,000 repeats of one character, shown by 2,000 cells.
    ok &= save(dir.filePath("long_code.xlsx"), xlsxOf(oneCode(QString(100000, u'0'), 2000, 1.5)));
    // One 65,535-character FORMAT record, then 40 of them.
    const QString longest(65535, u'0');
    ok &= save(dir.filePath("long_code.xls"), xlsOf(oneCode(longest, 2000, 1.5)));
    ok &= save(dir.filePath("long_code.xlsb"), xlsbOf(oneCode(longest, 2000, 1.5)));
    FormatBook forty;
    forty.cellFormats = {-1};
    for (int i = 0; i < 40; ++i) {
        forty.codes.push_back(QString(65534, u'0') + QChar(u'1' + i % 9));
        forty.cellFormats.push_back(i);
        for (int k = 0; k < 50; ++k) forty.cells.push_back({std::uint32_t(i + 1), 1.5});
    }
    ok &= save(dir.filePath("forty_long_codes.xls"), xlsOf(forty));
    ok &= save(dir.filePath("forty_long_codes.xlsb"), xlsbOf(forty));
    // Codes of 100,000 groups.
    ok &= save(dir.filePath("groups_ss0.xlsx"),
               xlsxOf(oneCode(QStringLiteral("ss.0").repeated(100000), 10, 0.5)));
    ok &= save(dir.filePath("groups_comma0.xlsx"),
               xlsxOf(oneCode(QStringLiteral(",0").repeated(100000), 10, 1234567)));
    ok &= save(dir.filePath("groups_exponent.xlsx"),
               xlsxOf(oneCode(u'0' + QStringLiteral("E+").repeated(100000) + u'0', 10, 1500)));
    // 8 and 30 million section separators.
    ok &= save(dir.filePath("semicolons_8m.xlsx"), xlsxOf(oneCode(QString(8000000, u';'), 10, 1)));
    ok &=
        save(dir.filePath("semicolons_30m.xlsx"), xlsxOf(oneCode(QString(30000000, u';'), 10, 1)));
    // 100,000 custom codes, 100,000 cell formats, each used by a cell.
    FormatBook many;
    for (int i = 0; i < 100000; ++i) {
        many.codes.push_back(QString("0.0\"%1\"").arg(i));
        many.cellFormats.push_back(i);
        many.cells.push_back({std::uint32_t(i), 2.5});
    }
    ok &= save(dir.filePath("many_formats.xlsx"), xlsxOf(many));
    // 200,000 cells of a four-digit fraction.
    FormatBook fractions = oneCode(QStringLiteral("# ???\?/????"), 0, 0);
    for (int i = 0; i < 200000; ++i) fractions.cells.push_back({1, 1 + i * 0.0001234567});
    ok &= save(dir.filePath("fractions.xlsx"), xlsxOf(fractions));
    return ok ? 0 : 1;
}
