#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "host/core/host_error.h"

namespace cellgrain {

// One failing step of a guarded handler: the text the error report shows, and what failed as
// separate fields, so that a desktop may tell it its own way without reading the text.
struct ErrorReport {
    QString description;  // what failed, as the error report shows it
    QString window, handler;
    int step = 0;
    QString subject;        // the file the handler was working on, when it was on one
    bool followOn = false;  // the failure follows from an earlier one (no workbook to read)
    // When a workbook reader refused: the kind of its refusal and the file it names (empty when
    // it names none).
    std::optional<host::HostError::Kind> kind;
    QString file;
    // What is wrong, told without the file the reader names (the whole description when the
    // failure names no file).
    QString detail;
};

// What the person answered when asked for the password of an encrypted workbook.
struct PasswordAnswer {
    enum class Choice { Open, Skip, Cancel };
    Choice choice = Choice::Cancel;
    QString password;  // with Open
    // "Use for the other workbooks of this run": the password joins those the session tries.
    bool forOtherWorkbooks = false;
};

// Everything the program asks of the person at the screen and of the desktop, behind one small
// interface: the windows use the Qt implementation, tests a scripted stand-in, the command-line
// companion a console one. Message texts keep their lone carriage returns; only an
// implementation that displays them turns "\r\n" and "\r" into line breaks.
class Desktop {
public:
    enum class Icon { None, Information, Warning, Question };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    virtual ~Desktop() = default;

    // The error report of a failing step. A window shows it as a message box (title
    // "Application Error", warning icon, OK); a terminal may say it its own way.
    virtual void errorReport(const ErrorReport& report);

    // A modal message box. An empty title means the program's title, "Cellgrain".
    virtual Answer message(const QString& text, const QString& title = {}, Icon icon = Icon::None,
                           Buttons buttons = Buttons::Ok) = 0;
    // A message (OK only, the program's title) that only follows from an earlier failure of the
    // workbook the run is on: the sheet of a workbook that didn't open is missing too. A window
    // shows it as any other; a desktop that tells each failing workbook once leaves it untold.
    virtual void followOnMessage(const QString& text) { message(text); }
    // A modal text prompt titled "Cellgrain"; Cancel answers the empty text.
    virtual QString inputBox(const QString& prompt, const QString& defaultText = {}) = 0;
    // The open-file dialog; the chosen paths, or none on Cancel.
    virtual QStringList openFiles(const QString& title, const QString& filter) = 0;
    // The save-file dialog; the chosen path, or the empty text on Cancel.
    virtual QString saveFile(const QString& title, const QString& filter) = 0;
    // The folder browser; the chosen folder, or the empty text on Cancel.
    virtual QString browseFolder(const QString& title) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    // Opens a folder or web address with the desktop's program for it, without waiting.
    virtual void openUrl(const QString& address) = 0;
    // Lets the window system handle pending events (a yield to the message loop).
    virtual void processEvents() = 0;
    // A uniform random fraction in [0, 1).
    virtual double randomFraction() = 0;
    // Keeps yielding to the message loop for `seconds` (measured on a monotonic clock).
    virtual void wait(double seconds) = 0;
    // The workbook a command's run works on from now on; the empty text when it works on none
    // any more. A window says nothing of it; a desktop without one names it in what it shows.
    virtual void setSubject(const QString& /*file*/) {}

    // Whether this desktop asks the person for the passwords of encrypted workbooks. One that
    // doesn't (a terminal that takes its passwords as options) leaves their refusals as they are.
    virtual bool asksForPasswords() const { return false; }
    // Asks for the password of the encrypted workbook `fileName` ("Password for Budget.xlsx:"),
    // the password masked, with "Use for the other workbooks of this run" and "Skip this
    // workbook"; `afterWrong` when the password given last for it didn't fit ("Wrong password
    // for Budget.xlsx — try again"). The password is kept nowhere by the desktop.
    virtual PasswordAnswer askPassword(const QString& /*fileName*/, bool /*afterWrong*/) {
        return {};
    }
};

}  // namespace cellgrain
