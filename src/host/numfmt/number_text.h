#pragma once
// The general conversion of a number to text, as a cell's value turns into text: up to 15
// significant digits, no grouping, the user's decimal point.

#include <QString>

namespace cellgrain::host::numfmt {

// The general conversion of a number: "12", "0.3", "1234567.891", "1E+20", "-1.5E-07". Zero and
// values that are not finite give "0".
QString numberToText(double n);
// The same into `into`, reusing its room when it holds its text alone.
void numberToText(double n, QString& into);

}  // namespace cellgrain::host::numfmt
