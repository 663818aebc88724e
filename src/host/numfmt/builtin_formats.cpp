// Excel's built-in number formats (ECMA-376, 18.8.30).
#include <QLocale>
#include <QString>

#include "host/numfmt/number_format.h"

namespace cellgrain::host::numfmt {

namespace {

// The system short date as a format code with a four-digit year, e.g. "m/d/yyyy" for en_US and
// "dd.mm.yyyy" for de_DE. Qt's pattern letters map onto Excel's; quoted text stays quoted.
QString localShortDate() {
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) return QStringLiteral("m/d/yyyy");
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString code;
    bool hasYear = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c) ++n;
        if (c == u'y') {
            code += QStringLiteral("yyyy");
            hasYear = true;
        } else if (c == u'M') {
            code += QString(n, u'm');
        } else if (c == u'd') {
            code += QString(n, u'd');
        } else if (c == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            const QString quoted = pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            if (!quoted.isEmpty()) code += u'"' + quoted + u'"';
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        } else if (c.isLetter()) {
            code += u'"' + QString(n, c) + u'"';
        } else {
            code += QString(n, c);
        }
        i += n;
    }
    return hasYear ? code : QStringLiteral("m/d/yyyy");
}

}  // namespace

QString builtinFormatCode(int id) {
    switch (id) {
        case 0:
            return QStringLiteral("General");
        case 1:
            return QStringLiteral("0");
        case 2:
            return QStringLiteral("0.00");
        case 3:
            return QStringLiteral("#,##0");
        case 4:
            return QStringLiteral("#,##0.00");
        case 5:
            return QStringLiteral("\"$\"#,##0_);\\(\"$\"#,##0\\)");
        case 6:
            return QStringLiteral("\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)");
        case 7:
            return QStringLiteral("\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)");
        case 8:
            return QStringLiteral("\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)");
        case 9:
            return QStringLiteral("0%");
        case 10:
            return QStringLiteral("0.00%");
        case 11:
            return QStringLiteral("0.00E+00");
        case 12:
            return QStringLiteral("# ?/?");
        case 13:
            return QStringLiteral(
                "# ??"
                "/??");  // split: "??/" would read as a trigraph
        case 14:
            return localShortDate();
        case 15:
            return QStringLiteral("d-mmm-yy");
        case 16:
            return QStringLiteral("d-mmm");
        case 17:
            return QStringLiteral("mmm-yy");
        case 18:
            return QStringLiteral("h:mm AM/PM");
        case 19:
            return QStringLiteral("h:mm:ss AM/PM");
        case 20:
            return QStringLiteral("h:mm");
        case 21:
            return QStringLiteral("h:mm:ss");
        case 22:
            return localShortDate() + QStringLiteral(" h:mm");
        case 37:
            return QStringLiteral("#,##0_);(#,##0)");
        case 38:
            return QStringLiteral("#,##0_);[Red](#,##0)");
        case 39:
            return QStringLiteral("#,##0.00_);(#,##0.00)");
        case 40:
            return QStringLiteral("#,##0.00_);[Red](#,##0.00)");
        case 41:
            return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
        case 42:
            return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
        case 43:
            return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
        case 44:
            return QStringLiteral(
                "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
        case 45:
            return QStringLiteral("mm:ss");
        case 46:
            return QStringLiteral("[h]:mm:ss");
        case 47:
            return QStringLiteral("mmss.0");
        case 48:
            return QStringLiteral("##0.0E+0");
        case 49:
            return QStringLiteral("@");
        default:
            break;
    }
    // Ids 23-26 are reserved for other locales' defaults and 27-36, 50-58 are CJK date formats;
    // a workbook written in an East Asian locale may use them without defining them. Outside
    // those locales Excel shows them as General (23-26) and as the short date (the rest).
    if (id >= 23 && id <= 26) return QStringLiteral("General");
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return localShortDate();
    return {};
}

}  // namespace cellgrain::host::numfmt
