/*
 * Tests the startup splash: whether it shows, how long it waits, where its parts sit and what its
 * check box stores. Each test gets a settings file under a temporary config home and a new program
 * folder, so pictures and stored values from one test never reach the next. The splash's wait goes
 * through WaitingDesktop, which runs the test's own checks while the splash is on the screen and
 * then adds the seconds to the scripted desktop's waited total. Part places are compared with
 * Splash::layoutFor, computed from the picture size and the screen's dpi.
 */
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "commands/names/splash_window_names.h"
#include "commands/settings_store.h"
#include "support/scripted_desktop.h"
#include "windows/look.h"
#include "windows/qt_desktop.h"
#include "windows/splash.h"

using namespace cellgrain;
namespace names = cellgrain::splash_window;

namespace {

// The person at the screen during the splash wait; the wait itself takes no time.
class WaitingDesktop : public ScriptedDesktop {
public:
    // Set by a test to act while the splash is up; when empty, nothing runs. init clears it so one
    // test's checks never run in the next.
    std::function<void()> duringWait;
    // The hook runs before the base wait so the splash is still visible when the hook looks at it,
    // and the seconds are still counted afterwards.
    void wait(double seconds) override {
        if (duringWait) duringWait();
        ScriptedDesktop::wait(seconds);
    }
};

}  // namespace

class TestSplash : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    // Held by pointer so init can make a new folder for each test; a picture left by an earlier
    // test would otherwise make the splash show.
    std::unique_ptr<QTemporaryDir> program_;
    WaitingDesktop desktop_;

    QString splashFolder() const { return program_->filePath("Splash"); }
    // The Splash folder is made first because a new program folder has none.
    void putPicture(const QString& name, QSize size) {
        QDir().mkpath(splashFolder());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(splashFolder() + "/" + name, "PNG"));
    }
    // One start's splash: whether it showed.
    bool show() {
        // A new store and splash at each call, as at a new program start, so values stored by an
        // earlier call are read back from the file.
        SettingsStore settings;
        Splash splash(settings, desktop_, program_->path());
        return splash.showAtStartup();
    }
    // "<absent>" marks a key that was never written.
    QString stored(const QString& key) { return SettingsStore().value(key, "<absent>"); }
    // The check box of the splash on the screen.
    static QCheckBox* shownCheckBox() {
        // The splash makes its own window, so it is found among the top-level widgets by object
        // name; only a visible one counts, and null means no splash is on the screen.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == names::kObjectName && window->isVisible()) {
                return window->findChild<QCheckBox*>(names::kHideAtNextStartupBox);
            }
        }
        return nullptr;
    }

private slots:
    void init() {
        // Settings go to the temporary config folder, and the file is removed so each test starts
        // with no stored values.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QFile::remove(SettingsStore::userFile());
        program_ = std::make_unique<QTemporaryDir>();
        desktop_.duringWait = nullptr;
        desktop_.waited = 0;
    }

    // The splash's object names are fixed texts that scripts and tests find its parts by.
    void partsCarryTheirFixedNames() {
        SettingsStore settings;
        Splash splash(settings, desktop_, program_->path());
        // Literal texts rather than the names constants, so a changed constant fails here.
        QCOMPARE(splash.objectName(), QString("Splash"));
        QCOMPARE(splash.findChildren<QLabel*>("Image1").size(), 1);
        QCOMPARE(splash.findChild<QCheckBox*>("Check1")->text(),
                 QString("Hide this at next startup"));
        for (const char* line : {"Line1", "Line2", "Line3", "Line4"}) {
            QVERIFY2(splash.findChildren<QWidget*>(line).size() == 1, line);
        }
    }

    void layoutOfTheDesign() {
        // At 1440 dpi a pixel is a twip: a 6000 by 4000 picture gives a window 6000 by 4300.
        const Splash::Layout layout = Splash::layoutFor({6000, 4000}, 1440);
        // The band below the picture adds 300 twips: 4000 + 300 = 4300. The lines sit 10 inside
        // the edges (6000 - 10, 4300 - 10), and the box ends at 3905 + 375 = 4280, above the
        // bottom line.
        QCOMPARE(layout.image, QSize(6000, 4300));
        QCOMPARE(layout.check, QRect(120, 3905, 4215, 375));
        QCOMPARE(layout.rightLine, 5990);
        QCOMPARE(layout.bottomLine, 4290);
    }

    void shownForFourSecondsWithThePictureAndTheBand() {
        putPicture("picture.png", {400, 250});
        SettingsStore settings;
        Splash splash(settings, desktop_, program_->path());
        bool checked = false;
        // A failing check inside the hook leaves only the hook, but QtTest still records it;
        // checked proves the hook ran at all.
        desktop_.duringWait = [&] {
            checked = true;
            QVERIFY(splash.isVisible());
            QCOMPARE(splash.windowTitle(), QString("Cellgrain"));
            // Computed at the splash's own dpi, since the test screen's dpi varies.
            const Splash::Layout layout = Splash::layoutFor({400, 250}, splash.logicalDpiX());
            QCOMPARE(splash.size(), layout.image);
            auto* image = splash.findChild<QLabel*>(names::kImage);
            QCOMPARE(image->geometry(), QRect(QPoint(0, 0), layout.image));
            QCOMPARE(image->pixmap().size(), QSize(400, 250));
            QVERIFY(image->alignment() & Qt::AlignTop);  // the band is below the picture
            auto* check = splash.findChild<QCheckBox*>(names::kHideAtNextStartupBox);
            QCOMPARE(check->text(), QString("Hide this at next startup"));
            QVERIFY(!check->isChecked());
            QCOMPARE(check->geometry(), layout.check);
            QVERIFY(check->geometry().bottom() < layout.bottomLine);  // inside the frame
            QCOMPARE(splash.findChild<QWidget*>(names::kFrameLines[2])->x(), layout.rightLine);
            QCOMPARE(splash.findChild<QWidget*>(names::kFrameLines[3])->y(), layout.bottomLine);
        };
        QVERIFY(splash.showAtStartup());
        QVERIFY(checked);
        // A shown splash waits exactly four seconds, once.
        QCOMPARE(desktop_.waited, 4.0);
        QVERIFY(!splash.isVisible());
        QCOMPARE(stored("ShowAgain"), QString("<absent>"));  // nothing written unless clicked
    }

    void showAgainDecides_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shown");
        // A null value means nothing is stored; every stored value except "0" hides the splash.
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("0") << "0" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("2") << "2" << false;
    }
    void showAgainDecides() {
        QFETCH(QString, value);
        QFETCH(bool, shown);
        putPicture("picture.png", {40, 30});
        if (!value.isNull()) SettingsStore().setValue("ShowAgain", value);
        QCOMPARE(show(), shown);
        // A hidden splash never waits.
        QCOMPARE(desktop_.waited, shown ? 4.0 : 0.0);
    }

    void theOwnersMachineNeverShowsIt() {
        putPicture("picture.png", {40, 30});
        // The owner name stops the splash only when it matches exactly; the upper-case form shows
        // it again.
        SettingsStore().setValueIn("Name", "Name2", Splash::kOwnerName);
        QVERIFY(!show());
        SettingsStore().setValueIn("Name", "Name2", QString(Splash::kOwnerName).toUpper());
        QVERIFY(show());
    }

    void theCheckBoxStoresAtEveryClick() {
        putPicture("picture.png", {40, 30});
        QStringList during;
        desktop_.duringWait = [&] {
            QCheckBox* check = shownCheckBox();
            QVERIFY(check);
            // Each click toggles the box; the stored value is read right after it, while the
            // splash is still up.
            QTest::mouseClick(check, Qt::LeftButton);
            during << stored("ShowAgain");
        };
        // Checked during the splash: stored at once, and no splash at the next start.
        QVERIFY(show());
        QCOMPARE(during, QStringList({"1"}));
        QVERIFY(!show());

        // Checked and unchecked again in one splash: "0", and the splash comes back.
        SettingsStore().setValue("ShowAgain", "0");
        during.clear();
        // The one-click hook is copied so the new hook can run it twice.
        const auto click = desktop_.duringWait;
        desktop_.duringWait = [&] {
            click();
            click();
        };
        QVERIFY(show());
        QCOMPARE(during, QStringList({"1", "0"}));
        // With "0" stored and no clicks, the splash shows again.
        desktop_.duringWait = nullptr;
        QVERIFY(show());
    }

    void noPictureNoSplash() {
        // No folder; an empty one.
        QVERIFY(!show());
        QDir().mkpath(splashFolder());
        QVERIFY(!show());
        // Only hidden files and folders.
        putPicture(".hidden.png", {40, 30});
        QDir().mkpath(splashFolder() + "/inner");
        QImage(40, 30, QImage::Format_RGB32).save(splashFolder() + "/inner/deep.png");
        // Hidden files and files in inner folders are not taken, so no picture is found.
        QCOMPARE(Splash::picturePath(program_->path()), QString());
        QVERIFY(!show());
        // A file that isn't a picture is skipped without a wait.
        QFile text(splashFolder() + "/readme.txt");
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
        text.close();
        // Any visible file is taken, picture or not; one that doesn't load gives no splash and no
        // wait.
        QCOMPARE(Splash::picturePath(program_->path()), splashFolder() + "/readme.txt");
        QVERIFY(!show());
        QCOMPARE(desktop_.waited, 0.0);
    }

    void theBuildShipsOnePictureThatFits() {
        const QDir folder(CELLGRAIN_BUILT_SPLASH_DIR);
        const QStringList files = folder.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QPixmap picture(folder.filePath(files.first()));
        QVERIFY(!picture.isNull());
        // Wide enough for the check box, and smaller than the main window.
        QVERIFY(picture.width() >= twipsToPixels(96, 120 + 4215));
        QVERIFY(picture.width() <= twipsToPixels(96, 15000));
        QVERIFY(picture.height() + twipsToPixels(96, 300) <= twipsToPixels(96, 7350));
    }

    void theRealWaitKeepsTheMessageLoopRunning() {
        QtDesktop desktop;
        bool ran = false;
        // A zero-delay timer only fires if events are processed, so ran proves the real wait keeps
        // the loop going while at least 50 ms pass.
        QTimer::singleShot(0, [&] { ran = true; });
        QElapsedTimer clock;
        clock.start();
        desktop.wait(0.05);
        QVERIFY(clock.elapsed() >= 50);
        QVERIFY(ran);
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
