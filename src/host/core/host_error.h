#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace cellgrain::host {

// One error type for everything the workbook host refuses: a file that is not a workbook, a
// workbook in a format the host does not read, a damaged or encrypted one, a bad address, an
// operation on something that is not there. The message is built here, in one place, from what
// failed and where.
class HostError : public std::exception {
public:
    enum class Kind {
        NotAWorkbook,
        Encrypted,
        Damaged,
        Unreadable,
        TooLarge,
        BadAddress,
        NoObject,
        NoSuchSheet,
        NoSingleValue,
        // A spreadsheet of a kind the host does not read (Lotus 1-2-3, a pre-release Office Open
        // XML workbook): the detail names it.
        Unsupported,
        // An encrypted workbook that none of the passwords given opens.
        WrongPassword,
        // An encrypted workbook the person chose not to open when asked for its password.
        PasswordSkipped,
        // An encrypted workbook on which the passwords given would cost more key derivation than
        // one workbook may take (kMaxPasswordRounds) before one of them fitted.
        TooManyPasswords
    };

    HostError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind() const { return kind_; }
    QString detail() const { return detail_; }
    // Where it happened, as inFile and inPart gave it; empty when not given.
    const QString& file() const { return file_; }
    const QString& part() const { return part_; }

    // Adds where the failure happened; the innermost context is kept first.
    HostError& inFile(const QString& path) {
        if (file_.isEmpty()) file_ = path;
        return *this;
    }
    HostError& inPart(const QString& part) {
        if (part_.isEmpty()) part_ = part;
        return *this;
    }

    // The text shown to the person: what happened, where, and what it means for them.
    QString message() const;
    const char* what() const noexcept override;

    static HostError damaged(const QString& detail) { return {Kind::Damaged, detail}; }
    // An encrypted workbook of a kind the host decrypts, which opens with the right password:
    // Encrypted when no password was given, WrongPassword when none of those given fits.
    static HostError needsPassword(const QString& detail, bool passwordsGiven) {
        HostError error(passwordsGiven ? Kind::WrongPassword : Kind::Encrypted, detail);
        error.passwordWouldOpen_ = true;
        return error;
    }
    // The passwords given ran out of the rounds of key derivation a workbook may take, each try
    // costing the `rounds` its header asks for.
    static HostError tooManyPasswords(std::uint64_t rounds) {
        HostError error(Kind::TooManyPasswords,
                        QString("too many passwords to try at %1 rounds each").arg(rounds));
        error.passwordWouldOpen_ = true;
        return error;
    }
    // Whether the right password would open the workbook.
    bool passwordWouldOpen() const { return passwordWouldOpen_; }
    // A cell the reader can't place or resolve, with the 0-based row and column it was found at:
    // "a cell refers to shared string 7 of 3 at row 2, column 5". Every reader words it so.
    static constexpr const char* kBeyondLastColumn = "a cell lies beyond the sheet's last column";
    static QString sharedStringPastTable(std::uint64_t index, std::uint64_t count) {
        return QString("a cell refers to shared string %1 of %2").arg(index).arg(count);
    }
    static HostError damagedCell(const QString& what, std::uint64_t row, std::uint64_t col);

private:
    Kind kind_;
    bool passwordWouldOpen_ = false;
    QString detail_;
    QString file_;
    QString part_;
    mutable std::string what_;
};

}  // namespace cellgrain::host
