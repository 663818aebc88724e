#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "commands/lists/row_list.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/fixtures.h"
#include "support/scripted_desktop.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/form4.h"
#include "windows/look.h"

using namespace cellgrain;

namespace {

// A person who does something each time the window yields.
class BusyDesktop : public ScriptedDesktop {
public:
    std::function<void()> meanwhile;
    void processEvents() override {
        ScriptedDesktop::processEvents();
        if (meanwhile) std::exchange(meanwhile, nullptr)();
    }
};

}  // namespace

class TestCommandWindows : public QObject {
    Q_OBJECT

    QTemporaryDir config_, program_;
    QString book_;

    template <typename T>
    T* child(QWidget* window, const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        book_ = config_.filePath("book.xlsx");
        testing::XlsxFixture book(book_);
        book.sheet("Sheet1").text(0, 0, "[one] and [two]").text(1, 1, "cat");
        QVERIFY(book.close());
    }

    void cellBlockWindow() {
        BusyDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        Form1 form(desktop, settings, host, program_.path());
        form.files().append(book_);
        form.PushButton4_Click();
        auto* form4 = form.findChild<Form4*>("Form4");
        QVERIFY(form4);
        QVERIFY(form4->isVisible());
        QCOMPARE(form4->windowTitle(), QString("Extract Cell Block"));
        QCOMPARE(form4->windowModality(), Qt::ApplicationModal);
        QCOMPARE(child<QLineEdit>(form4, "Text5")->text(), QString("Sheet1"));  // the default
        QCOMPARE(child<QLineEdit>(form4, "Text5")->geometry(),
                 QRect(twipsToPixels(form4, 1560), twipsToPixels(form4, 1620),
                       twipsToPixels(form4, 2760), twipsToPixels(form4, 345)));
        child<QLineEdit>(form4, "Text3")->setText("A1");
        child<QLineEdit>(form4, "Text4")->setText("B2");
        QCOMPARE(settings.value("Upper"), QString("A1"));
        child<QPushButton>(form4, "PushButton4")->click();
        QCOMPARE(form.results().texts(), QStringList({"[one] and [two], cat"}));
        QCOMPARE(form4->pointerState(), pointerCode(Pointer::Arrow));

        // "Close" unloads it; the next one comes back with the texts last typed.
        child<QPushButton>(form4, "PushButton1")->click();
        QTRY_VERIFY(!form.findChild<Form4*>("Form4"));
        form.PushButton4_Click();
        auto* again = form.findChild<Form4*>("Form4");
        QVERIFY(again);
        QCOMPARE(child<QLineEdit>(again, "Text3")->text(), QString("A1"));
        child<QPushButton>(again, "PushButton11")->click();
        QCOMPARE(desktop.messages.size(), std::size_t(1));  // the help message
    }

    // Hidden on close unless the main window closes; a second "Extract" during a run waits.
    void textBetweenWindow() {
        BusyDesktop desktop;
        SettingsStore settings;
        settings.setValue("Start With", "[");
        settings.setValue("End With", "]");
        host::HostFactory host;
        Form1 form(desktop, settings, host, program_.path());
        form.files().append(book_);
        form.PushButton17_Click();
        auto* form2 = form.findChild<Form2*>("Form2");
        QVERIFY(form2 && form2->isVisible());
        QCOMPARE(child<QLineEdit>(form2, "Text3")->text(), QString("["));
        QStringList headersDuringRun;
        desktop.meanwhile = [&] {
            headersDuringRun << form.results().header(0);
            QVERIFY(form2->running());
            child<QPushButton>(form2, "PushButton4")->click();  // refused while running
            child<QLineEdit>(form2, "Text4")->setText("x");     // read once, at the start
        };
        child<QPushButton>(form2, "PushButton4")->click();
        QCOMPARE(form.results().texts(), QStringList({"one", "two"}));
        QCOMPARE(headersDuringRun, QStringList({"Results - Looking at: " + book_}));
        QCOMPARE(form.results().header(0), QString("Results"));
        QVERIFY(!form2->running());

        child<QPushButton>(form2, "PushButton1")->click();
        QVERIFY(!form2->isVisible());
        form.PushButton17_Click();
        QCOMPARE(form.findChild<Form2*>("Form2"), form2);  // the same window, shown again
        QCOMPARE(child<QLineEdit>(form2, "Text4")->text(), QString("x"));
    }

    void textSetsWindow() {
        BusyDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        Form1 form(desktop, settings, host, program_.path());
        form.PushButton18_Click();
        auto* form3 = form.findChild<Form3*>("Form3");
        QVERIFY(form3 && form3->isVisible());
        auto* combo = child<QComboBox>(form3, "Combo1");

        desktop.inputs << "CAT"
                       << ""
                       << "dog";
        for (int i = 0; i < 3; ++i) child<QPushButton>(form3, "PushButton2")->click();
        QCOMPARE(form3->textSet(), QStringList({"CAT", "dog"}));
        QCOMPARE(desktop.prompts.first(), QString("Enter text:"));
        QCOMPARE(combo->currentIndex(), -1);
        child<QPushButton>(form3, "PushButton1")->click();  // nothing selected: nothing happens
        QCOMPARE(form3->textSet().size(), 2);
        combo->setCurrentIndex(1);
        child<QPushButton>(form3, "PushButton1")->click();
        QCOMPARE(form3->textSet(), QStringList({"CAT"}));

        // No files: the message, and the window stays.
        child<QPushButton>(form3, "PushButton4")->click();
        QCOMPARE(desktop.texts().last(), QString("No files added."));
        QVERIFY(form3->isVisible());

        // A run: "Remove All" waits until it ends; the window hides at the end, the set stays.
        form.files().append(book_);
        desktop.meanwhile = [&] { child<QPushButton>(form3, "PushButton5")->click(); };
        child<QPushButton>(form3, "PushButton4")->click();
        QCOMPARE(form.results().texts(), QStringList({"cat"}));
        QVERIFY(!form3->isVisible());
        QVERIFY(form.findChild<QWidget*>("ListView2")->isEnabled());
        form.PushButton18_Click();
        QCOMPARE(form3->textSet(), QStringList({"CAT"}));

        child<QPushButton>(form3, "PushButton5")->click();
        child<QPushButton>(form3, "PushButton4")->click();
        QCOMPARE(desktop.texts().last(),
                 QString("Fill out combobox text to use to extract lines."));
        QVERIFY(!form3->isVisible());
    }
};

QTEST_MAIN(TestCommandWindows)
#include "tst_command_windows.moc"
