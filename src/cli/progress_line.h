#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

namespace cellgrain {

// The progress line on standard error, "cellgrain-cli: 12 of 50 workbooks", redrawn in place at
// most ten times a second (the last workbook always), and cleared before anything else is written
// to standard error and at the end. Drawn only when shown at all.
class ProgressLine {
public:
    // `rowsFirst`, when given, is standard output on the same terminal: the rows written to it so
    // far go out before the line is drawn, so that rows and the line never share a line (the next
    // row clears the line).
    ProgressLine(QTextStream& err, bool shown, QTextStream* rowsFirst = nullptr)
        : err_(err), shown_(shown), rowsFirst_(rowsFirst) {}

    // Workbook `current` of `total`; (0, 0) clears the line.
    void show(int current, int total);
    void clear();

private:
    QTextStream& err_;
    bool shown_;
    QTextStream* rowsFirst_;
    int width_ = 0;  // the length of the line shown, 0 when none is
    QElapsedTimer sinceDrawn_;
};

}  // namespace cellgrain
