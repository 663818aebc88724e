// The password prompt's own window: the password masked, and each way out giving its answer.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "windows/password_dialog.h"

using namespace cellgrain;

class TestPasswordDialog : public QObject {
    Q_OBJECT

private slots:
    // Each block builds its own dialog, clicks one button and reads answer() at once, with no
    // exec(), so the click alone must set the answer.
    void eachButtonGivesItsAnswer() {
        {
            // The angle brackets in the name check that the label shows the name as given.
            PasswordDialog dialog("Budget <2024>.xlsx");
            auto* field = dialog.findChild<QLineEdit*>("password");
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            // findChild<QLabel*>() with no name takes the first label found, so the test relies on
            // the prompt being that label.
            QVERIFY(dialog.findChild<QLabel*>()->text() == "Password for Budget <2024>.xlsx:");
            field->setText("s3cret");
            // Ticking "forOthers" is what makes forOtherWorkbooks true below.
            dialog.findChild<QCheckBox*>("forOthers")->setChecked(true);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            const PasswordAnswer answer = dialog.answer();
            QCOMPARE(int(answer.choice), int(PasswordAnswer::Choice::Open));
            QCOMPARE(answer.password, QString("s3cret"));
            QVERIFY(answer.forOtherWorkbooks);
        }
        {
            PasswordDialog dialog("a.xlsx");
            // Text typed before Skip must not reach the answer: a skipped workbook carries an
            // empty password.
            dialog.findChild<QLineEdit*>("password")->setText("typed, then skipped");
            dialog.findChild<QPushButton*>("skip")->click();
            QCOMPARE(int(dialog.answer().choice), int(PasswordAnswer::Choice::Skip));
            QVERIFY(dialog.answer().password.isEmpty());
        }
        {
            // Asked again after a wrong password, it says so, the name as plain text.
            PasswordDialog dialog("<b>Budget</b>.xlsx", true);
            auto* label = dialog.findChild<QLabel*>();
            QCOMPARE(label->text(),
                     QString("Wrong password for <b>Budget</b>.xlsx \u2014 try again"));
            // With Qt::AutoText the label could read the name's tags as rich text; PlainText keeps
            // "<b>" as characters.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        {
            PasswordDialog dialog("a.xlsx");
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            QCOMPARE(int(dialog.answer().choice), int(PasswordAnswer::Choice::Cancel));
        }
    }
};

// QTEST_MAIN supplies main with the application object that widgets need before any is built.
QTEST_MAIN(TestPasswordDialog)
#include "tst_password_dialog.moc"
