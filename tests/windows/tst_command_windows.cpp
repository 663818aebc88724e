#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "commands/lists/row_list.h"
#include "commands/names/between_window_names.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/fixtures.h"
#include "support/pointer_text.h"
#include "support/scripted_desktop.h"
#include "windows/between_window.h"
#include "windows/cell_block_window.h"
#include "windows/look.h"
#include "windows/main_window.h"
#include "windows/text_sets_window.h"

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
        namespace names = cell_block_window;
        BusyDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        form.files().append(book_);
        form.onShowCellBlockWindowClicked();
        auto* window = form.findChild<CellBlockWindow*>(names::kObjectName);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QString("Extract Cell Block"));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(child<QLineEdit>(window, names::kSheetBox)->text(), QString("Sheet1"));  // default
        QCOMPARE(child<QLineEdit>(window, names::kSheetBox)->geometry(),
                 QRect(twipsToPixels(window, 1560), twipsToPixels(window, 1620),
                       twipsToPixels(window, 2760), twipsToPixels(window, 345)));
        child<QLineEdit>(window, names::kUpperLeftBox)->setText("A1");
        child<QLineEdit>(window, names::kBottomRightBox)->setText("B2");
        QCOMPARE(settings.value("Upper"), QString("A1"));
        QCOMPARE(settings.value("Bottom"), QString("B2"));
        child<QPushButton>(window, names::kExtractButton)->click();
        QCOMPARE(form.results().texts(), QStringList({"[one] and [two], cat"}));
        QCOMPARE(window->pointerState(), Pointer::Arrow);

        // "Close" unloads it; the next one comes back with the texts last typed.
        child<QPushButton>(window, names::kCloseButton)->click();
        QTRY_VERIFY(!form.findChild<CellBlockWindow*>(names::kObjectName));
        form.onShowCellBlockWindowClicked();
        auto* again = form.findChild<CellBlockWindow*>(names::kObjectName);
        QVERIFY(again);
        QCOMPARE(child<QLineEdit>(again, names::kUpperLeftBox)->text(), QString("A1"));
        child<QPushButton>(again, names::kHelpButton)->click();
        QCOMPARE(desktop.messages.size(), std::size_t(1));  // the help message
    }

    // Hidden on close unless the main window closes.
    void textBetweenWindow() {
        namespace names = between_window;
        BusyDesktop desktop;
        SettingsStore settings;
        settings.setValue("Start With", "[");
        settings.setValue("End With", "]");
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        form.files().append(book_);
        form.onShowBetweenWindowClicked();
        auto* window = form.findChild<BetweenWindow*>(names::kObjectName);
        QVERIFY(window && window->isVisible());
        QCOMPARE(child<QLineEdit>(window, names::kStartTextBox)->text(), QString("["));
        QStringList headersDuringRun;
        const auto duringTheSearch = [&] {
            headersDuringRun << form.results().header(0);
            QVERIFY(window->running());
            child<QLineEdit>(window, names::kEndTextBox)->setText("x");  // read once, at the start
        };
        desktop.meanwhile = duringTheSearch;  // at the turn of its one workbook, the run under way
        child<QPushButton>(window, names::kExtractButton)->click();
        QCOMPARE(form.results().texts(), QStringList({"one", "two"}));
        QCOMPARE(headersDuringRun, QStringList({"Results - Looking at: " + book_}));
        QCOMPARE(form.results().header(0), QString("Results"));
        QVERIFY(!window->running());
        QCOMPARE(settings.value("End With"), QString("x"));

        child<QPushButton>(window, names::kCloseButton)->click();
        QVERIFY(!window->isVisible());
        form.onShowBetweenWindowClicked();
        QCOMPARE(form.findChild<BetweenWindow*>(names::kObjectName), window);  // shown again
        QCOMPARE(child<QLineEdit>(window, names::kEndTextBox)->text(), QString("x"));
    }

    void textSetsWindow() {
        namespace names = text_sets_window;
        BusyDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        form.onShowTextSetsWindowClicked();
        auto* window = form.findChild<TextSetsWindow*>(names::kObjectName);
        QVERIFY(window && window->isVisible());
        auto* combo = child<QComboBox>(window, names::kTextsBox);

        desktop.inputs << "CAT"
                       << ""
                       << "dog";
        for (int i = 0; i < 3; ++i) child<QPushButton>(window, names::kAddTextButton)->click();
        QCOMPARE(window->textSet(), QStringList({"CAT", "dog"}));
        QCOMPARE(desktop.prompts.first(), QString("Enter text:"));
        QCOMPARE(combo->currentIndex(), -1);
        // The set is seen without opening the drop-down.
        QCOMPARE(combo->placeholderText(), QString("2 texts in the set"));
        child<QPushButton>(window, names::kRemoveSelectedTextButton)
            ->click();  // nothing selected: nothing happens
        QCOMPARE(window->textSet().size(), 2);
        combo->setCurrentIndex(1);
        child<QPushButton>(window, names::kRemoveSelectedTextButton)->click();
        QCOMPARE(window->textSet(), QStringList({"CAT"}));
        QCOMPARE(combo->placeholderText(), QString("1 text in the set"));

        // No files: the message, and the window stays.
        child<QPushButton>(window, names::kExtractButton)->click();
        QCOMPARE(desktop.texts().last(), QString("No files added."));
        QVERIFY(window->isVisible());

        // A run: "Remove All" waits until it ends; the window hides at the end, the set stays.
        form.files().append(book_);
        bool greyed = false;
        desktop.meanwhile = [&] {
            // The set's buttons are greyed while the run goes on, as the main window's are.
            greyed = true;
            for (const char* name : {names::kAddTextButton, names::kRemoveSelectedTextButton,
                                     names::kRemoveAllTextsButton}) {
                greyed = greyed && !child<QPushButton>(window, name)->isEnabled();
            }
            child<QPushButton>(window, names::kRemoveAllTextsButton)->click();
        };
        child<QPushButton>(window, names::kExtractButton)->click();
        QCOMPARE(form.results().texts(), QStringList({"cat"}));
        QVERIFY(greyed);
        QVERIFY(child<QPushButton>(window, names::kAddTextButton)->isEnabled());
        QVERIFY(!window->isVisible());
        QVERIFY(form.findChild<QWidget*>(main_window::kResultsListView)->isEnabled());
        form.onShowTextSetsWindowClicked();
        QCOMPARE(window->textSet(), QStringList({"CAT"}));

        child<QPushButton>(window, names::kRemoveAllTextsButton)->click();
        QCOMPARE(combo->placeholderText(), QString());
        child<QPushButton>(window, names::kExtractButton)->click();
        QCOMPARE(desktop.texts().last(),
                 QString("Fill out combobox text to use to extract lines."));
        QVERIFY(!window->isVisible());
    }

    // The text-sets run disables the results list around the match of each cell, with no turn
    // to the event loop in between: the list takes the state it should show at the run's turns
    // only, instead of being switched off and on again at every cell (which made the window's run
    // many times slower than the companion's), and is enabled when the run is over.
    void textSetsRunSwitchesTheListAtTurnsOnly() {
        class TurningDesktop : public ScriptedDesktop {
        public:
            void processEvents() override {
                ScriptedDesktop::processEvents();
                QCoreApplication::processEvents();
            }
        };
        TurningDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        const QString book = config_.filePath("many.xlsx");
        {
            testing::XlsxFixture fixture(book);
            fixture.sheet("Sheet1");
            for (int row = 0; row < 400; ++row) fixture.text(row, 0, QString("cat %1").arg(row));
            QVERIFY(fixture.close());
        }
        form.files().append(book);
        auto* list = form.findChild<QWidget*>(main_window::kResultsListView);
        int switched = 0;
        struct Counter : QObject {
            int& count;
            explicit Counter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::EnabledChange) ++count;
                return false;
            }
        } counter(switched);
        list->installEventFilter(&counter);
        form.onShowTextSetsWindowClicked();
        auto* window = form.findChild<TextSetsWindow*>(text_sets_window::kObjectName);
        desktop.inputs << "cat";
        child<QPushButton>(window, text_sets_window::kAddTextButton)->click();
        child<QPushButton>(window, text_sets_window::kExtractButton)->click();
        QCOMPARE(form.results().count(), 400);
        QVERIFY(list->isEnabled());
        QVERIFY2(switched <= 2 * desktop.yields,
                 qPrintable(QString("%1 switches in %2 turns").arg(switched).arg(desktop.yields)));
        list->removeEventFilter(&counter);
    }

    // A command window's run is its own: its extraction button reads "Stop" and stops it, the
    // main window's commands wait, and closing the window (its "Close", the title bar) stops the
    // run first and closes the window after it; the main window's commands are free again.
    void aCommandWindowStopsItsRunWhenClosed() {
        BusyDesktop desktop;
        SettingsStore settings;
        settings.setValue("Start With", "[");
        settings.setValue("End With", "]");
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        for (int i = 0; i < 6; ++i) form.files().append(book_);
        auto* extractAll = child<QPushButton>(&form, main_window::kExtractAllButton);
        struct Case {
            const char* window;
            const char* extract;
            const char* close;
            std::function<void()> show;
        };
        const Case cases[] = {
            {between_window::kObjectName, between_window::kExtractButton,
             between_window::kCloseButton, [&] { form.onShowBetweenWindowClicked(); }},
            {text_sets_window::kObjectName, text_sets_window::kExtractButton,
             text_sets_window::kCloseButton, [&] { form.onShowTextSetsWindowClicked(); }},
            {cell_block_window::kObjectName, cell_block_window::kExtractButton,
             cell_block_window::kCloseButton, [&] { form.onShowCellBlockWindowClicked(); }},
        };
        for (const Case& c : cases) {
            for (const bool byCloseButton : {true, false}) {
                c.show();
                QPointer<QWidget> window = form.findChild<QWidget*>(c.window);
                QVERIFY(window && window->isVisible());
                if (auto* sets = qobject_cast<TextSetsWindow*>(window.data())) {
                    desktop.inputs << "a";
                    child<QPushButton>(sets, text_sets_window::kAddTextButton)->click();
                }
                auto* extract = child<QPushButton>(window, c.extract);
                const QString caption = extract->text();
                form.results().clear();
                const std::size_t messagesBefore = desktop.messages.size();
                bool seen = false;
                desktop.meanwhile = [&] {
                    seen = true;
                    QCOMPARE(extract->text(), QString("Stop"));
                    QVERIFY(extract->isEnabled());
                    QVERIFY(!extractAll->isEnabled());
                    if (byCloseButton) {
                        child<QPushButton>(window, c.close)->click();
                    } else {
                        window->close();
                    }
                    QVERIFY(window->isVisible());  // until the run has ended
                };
                extract->click();
                QVERIFY2(seen, c.window);
                QVERIFY2(form.results().texts().isEmpty(), c.window);  // stopped before a row
                QTRY_VERIFY2(!window || !window->isVisible(), c.window);
                if (window) QCOMPARE(extract->text(), caption);
                QVERIFY(extractAll->isEnabled());
                QCOMPARE(form.pointerState(), Pointer::Arrow);
                QCOMPARE(desktop.messages.size(), messagesBefore);  // nothing reported
            }
        }
    }

    // Each command window keeps the object names its controls always had, and its error reports
    // name the handler of the button clicked: the button's object name with "_Click".
    void commandWindowsKeepTheirFixedNames() {
        BusyDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, program_.path());
        form.onShowCellBlockWindowClicked();
        form.onShowBetweenWindowClicked();
        form.onShowTextSetsWindowClicked();
        struct Control {
            const char* name;
            const char* caption;  // the button's or label's, or empty for a text box
        };
        const std::pair<const char*, std::vector<Control>> windows[] = {
            {"Form4",
             {{"PushButton11", "Help"},
              {"Label1", "Upper Left:"},
              {"Text3", ""},
              {"Label2", "Bottom Right:"},
              {"Text4", ""},
              {"Label3", "Sheet Name:"},
              {"Text5", ""},
              {"PushButton4", "Extract"},
              {"PushButton1", "Close"}}},
            {"Form2",
             {{"Label2", "Start With:"},
              {"Text3", ""},
              {"Label6", "End With:"},
              {"Text4", ""},
              {"PushButton4", "Extract"},
              {"PushButton11", "Help"},
              {"PushButton1", "Close"}}},
            {"Form3",
             {{"PushButton11", "Help"},
              {"PushButton2", "Add Text"},
              {"PushButton3", "Close"},
              {"PushButton1", "Remove Selected Text"},
              {"PushButton5", "Remove All"},
              {"PushButton4", "Start Extracting"}}},
        };
        for (const auto& [windowName, controls] : windows) {
            auto* window = form.findChild<QWidget*>(windowName);
            QVERIFY2(window, windowName);
            for (const Control& control : controls) {
                const QList<QWidget*> found = window->findChildren<QWidget*>(control.name);
                QVERIFY2(found.size() == 1, control.name);
                if (auto* button = qobject_cast<QPushButton*>(found[0])) {
                    QCOMPARE(button->text(), QString(control.caption));
                } else if (auto* label = qobject_cast<QLabel*>(found[0])) {
                    QCOMPARE(label->text(), QString(control.caption));
                } else {
                    QVERIFY2(qobject_cast<QLineEdit*>(found[0]), control.name);
                }
            }
        }
        auto* sets = form.findChild<QWidget*>("Form3");
        QCOMPARE(sets->findChild<QGroupBox*>("Frame2")->title(), QString("Containing Text"));
        QVERIFY(sets->findChild<QGroupBox*>("Frame2")->findChild<QComboBox*>("Combo1"));

        const std::pair<HandlerName, const char*> handlers[] = {
            {cell_block_window::kExtract, cell_block_window::kExtractButton},
            {cell_block_window::kHelp, cell_block_window::kHelpButton},
            {cell_block_window::kClose, cell_block_window::kCloseButton},
            {between_window::kExtract, between_window::kExtractButton},
            {between_window::kHelp, between_window::kHelpButton},
            {between_window::kClose, between_window::kCloseButton},
            {text_sets_window::kExtract, text_sets_window::kExtractButton},
            {text_sets_window::kAddText, text_sets_window::kAddTextButton},
            {text_sets_window::kRemoveSelectedText, text_sets_window::kRemoveSelectedTextButton},
            {text_sets_window::kRemoveAllTexts, text_sets_window::kRemoveAllTextsButton},
            {text_sets_window::kClose, text_sets_window::kCloseButton},
            {text_sets_window::kHelp, text_sets_window::kHelpButton},
        };
        for (const auto& [handler, button] : handlers) {
            QCOMPARE(QString(handler.handler), QString(button) + "_Click");
        }
    }
};

QTEST_MAIN(TestCommandWindows)
#include "tst_command_windows.moc"
