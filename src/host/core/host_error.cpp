/*
 * Builds the text of a HostError from its kind, its detail and where it happened, and serves that
 * text to std::exception callers through what(). message() picks the wording for each kind, then
 * wraps the part and the file around it.
 */
#include "host/core/host_error.h"

#include "host/core/file_name.h"

namespace cellgrain::host {

QString HostError::message() const {
    QString text;
    switch (kind_) {
        case Kind::NotAWorkbook:
            text = "not a workbook: " + detail_;
            break;
        case Kind::Encrypted:
            text = "encrypted workbook: " + detail_ + "; remove the password and try again";
            break;
        case Kind::WrongPassword:
            text = "encrypted workbook: wrong password";
            break;
        case Kind::TooManyPasswords:
            text = "encrypted workbook: " + detail_;
            break;
        case Kind::PasswordSkipped:
            text = "skipped: protected by a password";
            break;
        case Kind::Damaged:
            text = "damaged workbook: " + detail_;
            break;
        case Kind::Unsupported:
            text =
                "unsupported format: " + detail_ + "; save it as an Excel workbook and try again";
            break;
        case Kind::TooLarge:
            text = "workbook too large: " + detail_;
            break;
        case Kind::Unreadable:
        case Kind::BadAddress:
        case Kind::NoObject:
        case Kind::NoSuchSheet:
        case Kind::NoSingleValue:
            text = detail_;
            break;
    }
    // A refusal that names the file's format is about the whole file, not one of its parts.
    if (!part_.isEmpty() && kind_ != Kind::Unsupported) text += " (in " + part_ + ")";
    // The file goes outermost and is shown through shownText, so its kept bytes appear as U+FFFD.
    // For example, Damaged with detail "bad zip", part "xl/workbook.xml" and file "a.xlsx" reads:
    // Can't open "a.xlsx": damaged workbook: bad zip (in xl/workbook.xml).
    if (!file_.isEmpty()) text = "Can't open \"" + shownText(file_) + "\": " + text;
    return text;
}

HostError HostError::damagedCell(const QString& what, std::uint64_t row, std::uint64_t col) {
    // Row and column arrive 0-based and are shown 1-based, so row 2, column 5 reads "at row 3,
    // column 6".
    return damaged(QString("%1 at row %2, column %3").arg(what).arg(row + 1).arg(col + 1));
}

const char* HostError::what() const noexcept {
    // what_ is rebuilt at each call, so the pointer returned stays valid only until the next
    // what() on the same error.
    what_ = message().toStdString();
    return what_.c_str();
}

}  // namespace cellgrain::host
