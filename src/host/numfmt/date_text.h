#pragma once
// A date serial as a cell's value turns into text: the user's short date with a four-digit year,
// and the long time.

#include <QString>

namespace cellgrain::host::numfmt {

// A date serial as the user's locale writes a date: short date with a four-digit year, plus the
// long time when the serial has a time of day; a time alone when the date part is zero. Falls
// back to the number (numberToText) when the serial is no date.
QString dateToText(double serial, bool date1904);
// The same into `into`, reusing its room when it holds its text alone.
void dateToText(double serial, bool date1904, QString& into);

}  // namespace cellgrain::host::numfmt
