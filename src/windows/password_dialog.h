#pragma once

#include <QDialog>

#include "commands/desktop.h"

class QCheckBox;
class QLineEdit;

namespace cellgrain {

// Asks for the password of one encrypted workbook: the password masked, "Use for the other
// workbooks of this run", and OK, "Skip this workbook" or Cancel. Asked again after a wrong
// password, it says so: "Wrong password for Budget.xlsx — try again". The password lives in the
// dialog's field until the dialog is gone; nothing else keeps it.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(const QString& fileName, bool afterWrong = false,
                            QWidget* parent = nullptr);

    // What the person chose, once the dialog has closed.
    PasswordAnswer answer() const;

private:
    QLineEdit* password_;
    QCheckBox* forOthers_;
    PasswordAnswer::Choice choice_ = PasswordAnswer::Choice::Cancel;
};

}  // namespace cellgrain
