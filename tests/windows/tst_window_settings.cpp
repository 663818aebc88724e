#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/names/cell_block_window_names.h"
#include "commands/names/main_window_names.h"
#include "commands/names/splash_window_names.h"
#include "commands/names/window_settings.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"
#include "windows/splash.h"

using namespace cellgrain;
namespace names = cellgrain::main_window;

// How the windows read what the settings file holds, odd values included: a value typed into
// the file by hand, or written by an older copy of the program, reads as it always did. Each
// kind of read has its own rule (a flag that must be "1", a flag that is a number equal to one
// or not zero, a whole number, a text taken as it is).
class TestWindowSettings : public QObject {
    Q_OBJECT

    QTemporaryDir config_, program_;
    ScriptedDesktop desktop_;
    host::HostFactory host_;

    // A start of the main window over the settings stored so far.
    std::unique_ptr<MainWindow> start(SettingsStore& settings) {
        auto form = std::make_unique<MainWindow>(desktop_, settings, host_, program_.path());
        form->load();
        return form;
    }
    static void store(const char* key, const QString& value) {
        if (!value.isNull()) SettingsStore().setValue(key, value);
    }
    static void storePlace(const QString& left) {
        store(names::kWindowLeftKey, left);
        store(names::kWindowTopKey, "40");
        store(names::kWindowWidthKey, "1100");
        store(names::kWindowHeightKey, "600");
    }

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }
    void init() { QFile::remove(SettingsStore::userFile()); }

    // "Show Places" and "Window Maximized": on only for the text "1", white space around it
    // aside.
    void flagsOnlyForTheTextOne_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("blanks around") << " 1 " << true;
        QTest::newRow("tab and line feed") << "\t1\n" << true;
        QTest::newRow("1.0") << "1.0" << false;
        QTest::newRow("01") << "01" << false;
        QTest::newRow("+1") << "+1" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absent") << QString() << false;
    }
    void flagsOnlyForTheTextOne() {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        store(names::kShowPlacesKey, stored);
        store(names::kWindowMaximizedKey, stored);
        storePlace("7");
        SettingsStore settings;
        const auto form = start(settings);
        auto* showPlaces = form->findChild<QTableView*>(names::kResultsListView)
                               ->findChild<QAction*>(names::kShowPlacesItem);
        QCOMPARE(showPlaces->isChecked(), on);
        QCOMPARE(form->showsPlaces(), on);
        QCOMPARE(bool(form->windowState() & Qt::WindowMaximized), on);
    }

    // "Show Filename": on for a number equal to one.
    void showFilenameOnForANumberEqualToOne_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("blanks around") << " 1 " << true;
        QTest::newRow("1.0") << "1.0" << true;
        QTest::newRow("01") << "01" << true;
        QTest::newRow("+1") << "+1" << true;
        QTest::newRow("1e0") << "1e0" << true;
        QTest::newRow("decimal comma") << "1,0" << false;
        QTest::newRow("1.5") << "1.5" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("0x1") << "0x1" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absent") << QString() << false;
    }
    void showFilenameOnForANumberEqualToOne() {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        store(names::kShowFilenameKey, stored);
        SettingsStore settings;
        const auto form = start(settings);
        QCOMPARE(form->findChild<QCheckBox*>(names::kShowFilenameBox)->isChecked(), on);
    }

    // "ShowAgain": the splash is skipped for any number but zero.
    void splashSkippedForANumberNotZero_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1") << "1" << false;
        QTest::newRow("blanks around") << " 1 " << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("0.5") << "0.5" << false;
        QTest::newRow("1e-9") << "1e-9" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("0.0") << "0.0" << true;
        QTest::newRow("-0") << "-0" << true;
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("absent") << QString() << true;
    }
    void splashSkippedForANumberNotZero() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        QDir(program_.path()).mkpath("Splash");
        QImage picture(QSize(40, 30), QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(program_.filePath("Splash/picture.png"), "PNG"));
        store(splash_window::kShowAgainKey, stored);
        SettingsStore settings;
        Splash splash(settings, desktop_, program_.path());
        QCOMPARE(splash.showAtStartup(), shown);
        QFile::remove(program_.filePath("Splash/picture.png"));
    }

    // The window's place: whole numbers, white space around them aside; with one that isn't,
    // no place is restored (and so no maximized state either).
    void placeReadsWholeNumbers_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("restored");
        QTest::newRow("7") << "7" << true;
        QTest::newRow("blanks around") << " 7 " << true;
        QTest::newRow("+7") << "+7" << true;
        QTest::newRow("-7") << "-7" << true;
        QTest::newRow("007") << "007" << true;
        QTest::newRow("7.0") << "7.0" << false;
        QTest::newRow("7e0") << "7e0" << false;
        QTest::newRow("0x7") << "0x7" << false;
        QTest::newRow("past int") << "2147483648" << false;
        QTest::newRow("blank inside") << "- 7" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("absent") << QString() << false;
    }
    void placeReadsWholeNumbers() {
        QFETCH(QString, left);
        QFETCH(bool, restored);
        storePlace(left);
        store(names::kWindowMaximizedKey, "1");
        SettingsStore settings;
        const auto form = start(settings);
        QCOMPARE(bool(form->windowState() & Qt::WindowMaximized), restored);
    }

    // Texts are taken as stored, blanks and all; a key that is absent takes its default, an
    // empty one stays empty.
    void textsReadAsStored_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("as typed") << " Sheet 2 "
                                  << " Sheet 2 ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("absent") << QString() << "Sheet1";
    }
    void textsReadAsStored() {
        QFETCH(QString, stored);
        QFETCH(QString, sheet);
        store(cell_block_window::kSheetKey, stored);
        store(names::kLocationsKey, stored);
        SettingsStore settings;
        const auto form = start(settings);
        QCOMPARE(form->findChild<QLineEdit*>(names::kLocationsTextBox)->text(),
                 stored.isNull() ? QString("") : stored);
        form->onShowCellBlockWindowClicked();
        QCOMPARE(form->findChild<QLineEdit*>(cell_block_window::kSheetBox)->text(), sheet);
    }

    // One row a key, and every row readable by its own type's rule.
    void theTableHoldsEachKeyOnce() {
        QSet<QString> seen;
        for (const Setting* setting : window_settings::kAll) {
            const QString name = QString(setting->section) + '/' + setting->key;
            QVERIFY2(!seen.contains(name), qPrintable(name));
            seen.insert(name);
            QVERIFY2(setting->type == SettingType::Flag || setting->rule == FlagRule::One,
                     qPrintable(name));
        }
        QCOMPARE(seen.size(), qsizetype(window_settings::kAll.size()));
    }

    // Flags are written "1" and "0", numbers in decimal, texts as they are; each reads back.
    void typedWritesReadBack() {
        SettingsStore settings;
        for (const Setting* setting : window_settings::kAll) {
            const char* key = setting->key;
            switch (setting->type) {
                case SettingType::Flag:
                    for (const bool on : {true, false}) {
                        settings.setFlag(*setting, on);
                        QCOMPARE(settings.valueIn(setting->section, key), QString(on ? "1" : "0"));
                        QCOMPARE(settings.flag(*setting), on);
                    }
                    break;
                case SettingType::Number:
                    for (const int number : {-32, 0, 2147483647}) {
                        settings.setNumber(*setting, number);
                        QCOMPARE(settings.valueIn(setting->section, key), QString::number(number));
                        QCOMPARE(settings.number(*setting), std::optional<int>(number));
                    }
                    break;
                case SettingType::Text:
                    settings.setText(*setting, " a text, 1 ");
                    QCOMPARE(settings.valueIn(setting->section, key), QString(" a text, 1 "));
                    QCOMPARE(settings.text(*setting), QString(" a text, 1 "));
                    break;
            }
        }
    }

    // The owner's name skips the splash only as stored to the letter.
    void ownerNameComparedToTheLetter() {
        QDir(program_.path()).mkpath("Splash");
        QImage picture(QSize(40, 30), QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(program_.filePath("Splash/picture.png"), "PNG"));
        for (const auto& [name, shown] : {std::pair{QString(Splash::kOwnerName), false},
                                          std::pair{QString(Splash::kOwnerName) + ' ', true},
                                          std::pair{QString(Splash::kOwnerName).toLower(), true}}) {
            SettingsStore().setValueIn(splash_window::kOwnerSection, splash_window::kOwnerKey,
                                       name);
            SettingsStore settings;
            Splash splash(settings, desktop_, program_.path());
            QVERIFY2(splash.showAtStartup() == shown, qPrintable(name));
        }
        QFile::remove(program_.filePath("Splash/picture.png"));
    }
};

QTEST_MAIN(TestWindowSettings)
#include "tst_window_settings.moc"
