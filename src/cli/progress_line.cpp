/*
 * Draws and erases the one-line workbook count on standard error, keeping width_ to know how much
 * to blank out.
 */
#include "cli/progress_line.h"

namespace cellgrain {

void ProgressLine::show(int current, int total) {
    if (!shown_) return;
    if (total == 0) {
        clear();
        return;
    }
    // Skips a redraw within 100 ms of the last one, unless no line is shown yet or this is the
    // last workbook.
    if (width_ > 0 && sinceDrawn_.isValid() && sinceDrawn_.elapsed() < 100 && current < total) {
        return;
    }
    const QString line =
        QStringLiteral("cellgrain-cli: %1 of %2 workbooks").arg(current).arg(total);
    if (rowsFirst_) rowsFirst_->flush();
    err_ << '\r' << line;  // the counts only grow, so the line covers the last one
    err_.flush();
    width_ = static_cast<int>(line.size());
    sinceDrawn_.start();
}

void ProgressLine::clear() {
    if (width_ == 0) return;
    err_ << '\r' << QString(width_, u' ') << '\r';
    err_.flush();
    width_ = 0;
}

}  // namespace cellgrain
