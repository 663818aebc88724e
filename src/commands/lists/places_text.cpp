#include "commands/lists/places_text.h"

#include "commands/lists/csv_text.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"

namespace cellgrain {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// What a line holds: fields for the clipboard, which stand as they are, or for a comma-separated
// file, where a field that a spreadsheet would run as a formula is defused (see defusedField).
enum class Fields { AsTheyAre, Defused };

// One field of a delimited line, defused first when the fields are.
void appendField(QString& out, const QString& text, QChar delimiter, Fields fields) {
    out += csvField(fields == Fields::Defused ? defusedField(text) : text, delimiter);
}

void appendLine(QString& out, const QString (&line)[kPlaceColumnsWithMatched], int columns,
                QChar delimiter, Fields fields) {
    for (int i = 0; i < columns; ++i) {
        if (i > 0) out += delimiter;
        appendField(out, line[i], delimiter, fields);
    }
    out += kLineEnd;
}

QString delimitedText(const RowList& results, const std::vector<int>& rows, QChar delimiter,
                      Fields fields) {
    QString out;
    const int columns = results.hasMatches() ? kPlaceColumnsWithMatched : kPlaceColumns;
    for (const int row : rows) {
        const ResultOrigin origin = results.origin(row);
        const QString line[kPlaceColumnsWithMatched] = {origin.file, origin.sheet, origin.cell(),
                                                        results.text(row), origin.match};
        appendLine(out, line, columns, delimiter, fields);
    }
    return out;
}

}  // namespace

QString placesTabText(const RowList& results, const std::vector<int>& rows) {
    return delimitedText(results, rows, u'\t', Fields::AsTheyAre);
}

QString placesCsvText(const RowList& results, const std::vector<int>& rows) {
    QString out;
    const QString header[kPlaceColumnsWithMatched] = {
        QStringLiteral("Workbook"), QStringLiteral("Sheet"), QStringLiteral("Cell"),
        QStringLiteral("Result"), QStringLiteral("Matched")};
    appendLine(out, header, results.hasMatches() ? kPlaceColumnsWithMatched : kPlaceColumns, u',',
               Fields::AsTheyAre);
    return out + delimitedText(results, rows, u',', Fields::Defused);
}

}  // namespace cellgrain
