/*
 * Asks for the password of one workbook, with a different prompt after a wrong try. The button
 * handlers record the choice in choice_, and answer(), read after the dialog closes, builds the
 * reply from it.
 */
#include "windows/password_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cellgrain {

PasswordDialog::PasswordDialog(const QString& fileName, bool afterWrong, QWidget* parent)
    : QDialog(parent),
      password_(new QLineEdit(this)),
      forOthers_(new QCheckBox(QStringLiteral("Use for the other workbooks of this run"), this)) {
    setWindowTitle(QStringLiteral("Cellgrain"));
    auto* label = new QLabel(
        afterWrong ? QStringLiteral("Wrong password for %1 \u2014 try again").arg(fileName)
                   : QStringLiteral("Password for %1:").arg(fileName),
        this);
    label->setBuddy(password_);
    // A file name is shown as it is, never read as markup.
    label->setTextFormat(Qt::PlainText);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    forOthers_->setObjectName(QStringLiteral("forOthers"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* skip =
        buttons->addButton(QStringLiteral("Skip this workbook"), QDialogButtonBox::RejectRole);
    skip->setObjectName(QStringLiteral("skip"));
    // Sets the choice to Open before closing, so answer() carries the password.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        choice_ = PasswordAnswer::Choice::Open;
        accept();
    });
    // `clicked` fires for every button, so this handler acts only for Skip. Cancel leaves choice_
    // as it was.
    connect(buttons, &QDialogButtonBox::clicked, this, [this, skip](QAbstractButton* button) {
        if (button != skip) return;
        choice_ = PasswordAnswer::Choice::Skip;
        reject();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(password_);
    layout->addWidget(forOthers_);
    layout->addWidget(buttons);
    // Focus starts in the password field, so the user can type at once.
    password_->setFocus();
}

PasswordAnswer PasswordDialog::answer() const {
    PasswordAnswer out;
    out.choice = choice_;
    // The password and the flag are copied only for Open, so a Skip or Cancel answer carries
    // neither.
    if (choice_ == PasswordAnswer::Choice::Open) {
        out.password = password_->text();
        out.forOtherWorkbooks = forOthers_->isChecked();
    }
    return out;
}

}  // namespace cellgrain
