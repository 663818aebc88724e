#pragma once

#include <QChar>
#include <QString>

namespace cellgrain {

// A text as one field of a delimited record (RFC 4180): in double quotes, with each quote inside
// doubled, when it holds the delimiter, a quote, a line feed or a carriage return; as it is
// otherwise (blanks at either end, the empty text and every other character stand unquoted).
// The delimiter is the comma of comma-separated files; the lines copied with their places are
// delimited by tabs and quoted the same way, as spreadsheets paste them back.
QString csvField(const QString& text, QChar delimiter = u',');

}  // namespace cellgrain
