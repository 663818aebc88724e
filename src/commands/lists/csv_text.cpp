/*
 * Quotes a text as one field of a delimited record, only when its characters require it.
 */
#include "commands/lists/csv_text.h"

#include <algorithm>

namespace cellgrain {

QString csvField(const QString& text, QChar delimiter) {
    const bool quoted = std::any_of(text.begin(), text.end(), [delimiter](QChar c) {
        return c == delimiter || c == u'"' || c == u'\n' || c == u'\r';
    });
    if (!quoted) return text;
    QString field = text;
    // Quotes are doubled before the text is wrapped, so a"b becomes "a""b".
    field.replace(u'"', QLatin1String("\"\""));
    return u'"' + field + u'"';
}

}  // namespace cellgrain
