#pragma once

#include <QByteArray>
#include <QString>

namespace cellgrain::host {

// File names on Linux are bytes, and not every name is valid UTF-8. A name is held as text with
// every byte that isn't part of a valid UTF-8 sequence kept as the lone surrogate U+DC00 + byte
// (bytes 0x80 to 0xFF, so U+DC80 to U+DCFF). Valid UTF-8 never decodes to a lone surrogate, so
// the mapping goes back to the very same bytes: every name the file system holds can be listed,
// kept in the lists and opened again.
QString fileNameFromBytes(QByteArrayView bytes);
QByteArray fileNameToBytes(const QString& name);

// The text to show a person: each kept byte becomes the replacement character U+FFFD.
QString shownText(const QString& text);

// What a path names, following links; Missing when it can't be had.
enum class FileKind { Missing, Regular, Folder, Other };
FileKind fileKindOf(const QString& path);

}  // namespace cellgrain::host
