// Whether the main window keeps answering the window system while "Extract All Cells From File"
// reads a few hundred workbooks: under a real X server, a second X connection on another thread
// covers the results list with a magenta window for a moment and takes it away again. The X
// server leaves the uncovered pixels as they were (the window has no background of its own), so
// the magenta stays on the screen until the program repaints: a window whose thread never turns
// to the event loop during the run still shows magenta long after, a live one repaints within a
// turn or two. Runs under xvfb-run (see CMakeLists.txt); skipped without an X display.

#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "commands/lists/file_list_commands.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/fixtures.h"
#include "unattended_desktop.h"
#include "windows/main_window.h"

using namespace cellgrain;
namespace names = cellgrain::main_window;
using Clock = std::chrono::steady_clock;

namespace {

// The colour of the covering window; nothing in the results list is ever drawn in it.
constexpr quint32 kMagenta = 0xFF00FF;
constexpr int kRounds = 5;
// How long a round keeps the list covered, and how long the program has to repaint it after.
constexpr auto kCovered = std::chrono::milliseconds(50);
// A sanitized debug build works several times slower than the program people run; it only has to
// show that the window is live at all.
#ifdef CELLGRAIN_SANITIZED_BUILD
constexpr auto kRepaintWithin = std::chrono::milliseconds(400);
#else
constexpr auto kRepaintWithin = std::chrono::milliseconds(100);
#endif

// A screen area in the root window's pixels.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// The watching side's own connection to the X server, used on the watching thread only.
class XWatcher {
public:
    XWatcher() : connection_(xcb_connect(nullptr, &screenNumber_)) {
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int k = 0; k < screenNumber_; ++k) xcb_screen_next(&it);
        screen_ = it.data;
    }
    ~XWatcher() {
        if (cover_ != 0) xcb_destroy_window(connection_, cover_);
        xcb_disconnect(connection_);
    }
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;

    bool connected() const { return screen_ != nullptr && screen_->root_depth == 24; }

    // The area of `window` from its (x, y), in the root window's pixels.
    Area onScreen(xcb_window_t window, int x, int y, int width, int height) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, window, screen_->root, static_cast<int16_t>(x),
                                      static_cast<int16_t>(y)),
            nullptr);
        Area area{0, 0, width, height};
        if (reply != nullptr) {
            area.x = reply->dst_x;
            area.y = reply->dst_y;
            std::free(reply);
        }
        return area;
    }

    // Without a background of its own, a window's uncovered pixels keep whatever was on the
    // screen until its program paints them; Qt asks for none, this makes sure of it.
    void clearBackground(xcb_window_t window) {
        const quint32 none = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(connection_, window, XCB_CW_BACK_PIXMAP, &none);
        xcb_flush(connection_);
    }

    // Maps a magenta window over `area`, above every other (override-redirect: no window
    // manager places or decorates it), or takes it away.
    void cover(const Area& area) {
        if (cover_ == 0) {
            cover_ = xcb_generate_id(connection_);
            const quint32 values[] = {kMagenta, 1};
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, cover_, screen_->root,
                              static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                              static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height),
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                              XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        }
        xcb_map_window(connection_, cover_);
        xcb_flush(connection_);
    }
    void uncover() {
        xcb_unmap_window(connection_, cover_);
        xcb_flush(connection_);
    }

    // How many pixels of `area` on the screen are magenta (-1 when the screen can't be read).
    int magentaPixels(const Area& area) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                          static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                          static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height),
                          ~0u),
            nullptr);
        if (image == nullptr) return -1;
        // A 24-bit screen sends 32 bits a pixel; each row is padded to 32 bits, so is whole.
        const int length = xcb_get_image_data_length(image) / 4;
        const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image));
        int count = 0;
        for (int k = 0; k < length; ++k) count += (pixels[k] & 0xFFFFFF) == kMagenta ? 1 : 0;
        std::free(image);
        return count;
    }

private:
    int screenNumber_ = 0;
    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t cover_ = 0;
};

// One cover and uncover of the results list.
struct Round {
    bool coverSeen = false;  // the magenta was on the screen before it was taken away
    bool repainted = false;  // no magenta pixel left within kRepaintWithin
    bool duringRun = false;  // the run was still going when the round was judged
    double repaintMs = -1;   // from the uncovering to the first screen without magenta
    int magentaLeft = 0;     // pixels still magenta when the round was judged
};

// What the two threads share: whether the extraction run is going, and the watcher's findings.
struct Watch {
    std::atomic<bool> inClick{false};    // the button's click handler has not returned yet
    std::atomic<bool> runActive{false};  // the program's run control holds a run
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    bool stopClicked = false;  // on the GUI thread: the run's button read "Stop" and was clicked
    std::vector<Round> rounds;
    QString failure;  // set when the watcher could not do its work

    bool running() const { return inClick.load() || runActive.load(); }
};

void watchRepaints(Watch& watch, xcb_window_t window, Area local, RunControl& runs,
                   QPushButton* stopButton) {
    XWatcher x;
    const auto finish = [&](const QString& failure) {
        watch.failure = failure;
        runs.requestStop();
        watch.done = true;
    };
    if (!x.connected()) return finish(QStringLiteral("no 24-bit X screen to watch"));
    x.clearBackground(window);
    const Area area = x.onScreen(window, local.x, local.y, local.width, local.height);
    if (x.magentaPixels(area) != 0) return finish(QStringLiteral("magenta before any cover"));

    const auto startBy = Clock::now() + std::chrono::seconds(5);
    while (!watch.started.load() && Clock::now() < startBy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!watch.started.load()) return finish(QStringLiteral("the run never started"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the run

    for (int k = 0; k < kRounds && watch.running(); ++k) {
        Round round;
        x.cover(area);
        // The map is done once the server answers a later request: the cover's background is
        // painted as it maps.
        round.coverSeen = x.magentaPixels(area) == area.width * area.height;
        std::this_thread::sleep_for(kCovered);
        x.uncover();
        const auto uncovered = Clock::now();
        for (;;) {
            round.magentaLeft = x.magentaPixels(area);
            const auto now = Clock::now();
            if (round.magentaLeft == 0) {
                round.repainted = true;
                round.repaintMs =
                    std::chrono::duration<double, std::milli>(now - uncovered).count();
                break;
            }
            if (now - uncovered > kRepaintWithin) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A repaint that came after the run ended says nothing of the run.
        round.duringRun = watch.running();
        watch.rounds.push_back(round);
        // Let the screen settle before the next cover, whatever the program did.
        const auto settleBy = Clock::now() + std::chrono::milliseconds(50);
        while (watch.running() && Clock::now() < settleBy && x.magentaPixels(area) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The watching is over: the rest of the run is not needed. The person's way to stop it is
    // the run's own button, which reads "Stop" while the run goes on; a window that never turns
    // to its event loop takes the click only after its run.
    QMetaObject::invokeMethod(
        stopButton,
        [&watch, stopButton] {
            if (stopButton->text() != QLatin1String("Stop")) return;
            watch.stopClicked = true;
            stopButton->click();
        },
        Qt::QueuedConnection);
    watch.done = true;
}

// A workbook of a few thousand cells, texts and numbers, copied `count` times into `folder`.
bool writeWorkbooks(const QString& folder, int count) {
    const QString first = folder + QStringLiteral("/book0000.xlsx");
    testing::XlsxFixture book(first);
    book.sheet(QStringLiteral("Sheet1"));
    for (int row = 0; row < 200; ++row) {
        for (int col = 0; col < 40; ++col) {
            if (col % 2 == 0) {
                book.text(row, col, QStringLiteral("r%1c%2 text").arg(row).arg(col));
            } else {
                book.number(row, col, row * 1000.5 + col);
            }
        }
    }
    if (!book.close()) return false;
    for (int k = 1; k < count; ++k) {
        if (!QFile::copy(first,
                         folder + QStringLiteral("/book%1.xlsx").arg(k, 4, 10, QChar('0')))) {
            return false;
        }
    }
    return true;
}

}  // namespace

class TestRepaintDuringRun : public QObject {
    Q_OBJECT

private slots:
    // While "Extract All Cells From File" reads 300 workbooks, each time the results list is
    // uncovered the program repaints it, in every round the run was still going.
    void resultsListRepaintsWhileExtracting() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs an X display (the test runs under xvfb-run)");
        }
        QTemporaryDir config, programFolder, books;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(writeWorkbooks(books.path(), 300));

        UnattendedDesktop desktop;
        SettingsStore settings;
        host::HostFactory host;
        MainWindow form(desktop, settings, host, programFolder.path());
        desktop.setParentWidget(&form);
        form.load();
        addFilesInFolder(form.world(), names::kAddFilesInFolder, form.feedback(), books.path(),
                         QStringLiteral("xl*"));
        QCOMPARE(form.files().count(), 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(200);  // painted in full

        auto* list = form.findChild<QTableView*>(QString::fromLatin1(names::kResultsListView));
        auto* extractAll =
            form.findChild<QPushButton*>(QString::fromLatin1(names::kExtractAllButton));
        QVERIFY(list && extractAll);
        const qreal ratio = form.devicePixelRatioF();
        const QPoint at = list->viewport()->mapTo(&form, QPoint(0, 0)) * ratio;
        const QSize size = list->viewport()->size() * ratio;
        const Area local{at.x(), at.y(), size.width(), size.height()};

        Watch watch;
        RunControl& runs = *form.world().runs;
        QElapsedTimer runTime;
        qint64 runMs = 0;  // when the run was last seen to end
        connect(&runs, &RunControl::runningChanged, this, [&](bool running) {
            watch.runActive = running;
            if (!running) runMs = runTime.elapsed();
        });
        std::thread watcher(watchRepaints, std::ref(watch), static_cast<xcb_window_t>(form.winId()),
                            local, std::ref(runs), extractAll);
        // The click comes from the event loop, as a person's would, so that this test's own
        // waiting below is one of the turns the run gives (or doesn't).
        QTimer::singleShot(0, extractAll, [&] {
            runTime.start();
            watch.inClick = true;
            watch.started = true;
            extractAll->click();
            watch.inClick = false;
            runMs = std::max(runMs, runTime.elapsed());
        });
        const bool ended =
            QTest::qWaitFor([&watch] { return watch.done.load() && !watch.running(); }, 20000);
        watcher.join();
        QVERIFY2(ended, "the run did not end");
        QVERIFY2(watch.failure.isEmpty(), qPrintable(watch.failure));
        QVERIFY2(form.results().count() > 0, "the run added no results");
        QCOMPARE(desktop.messageCount.load(), 0);

        int judged = 0;
        QStringList seen;
        for (const Round& round : watch.rounds) {
            QVERIFY2(round.coverSeen, "the covering window never showed over the list");
            seen << (round.repainted ? QStringLiteral("%1 ms").arg(round.repaintMs, 0, 'f', 1)
                                     : QStringLiteral("still %1 magenta pixels after %2 ms")
                                           .arg(round.magentaLeft)
                                           .arg(kRepaintWithin.count()));
            if (round.duringRun) ++judged;
        }
        qInfo("%d results in %lld ms; repaints after uncovering: %s", form.results().count(), runMs,
              qPrintable(seen.join(QStringLiteral(", "))));
        // A run that holds the event loop misses every round; one round late on a machine that
        // other work keeps busy is the machine's, not the run's.
        int missed = 0;
        for (const Round& round : watch.rounds) {
            if (round.duringRun && !round.repainted) ++missed;
        }
        QVERIFY2(judged >= 3, "the run ended before three rounds could be judged during it");
        QVERIFY2(missed <= 1, "the results list was not repainted while the run went on");
        QVERIFY2(judged - missed >= 3, "the results list was repainted in fewer than three rounds");
        if (watch.stopClicked) QVERIFY2(runs.lastRunStopped(), "Stop did not stop the run");
    }
};

int main(int argc, char* argv[]) {
    // A real X server when there is one: the offscreen platform has no screen to uncover.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    TestRepaintDuringRun test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_repaint_during_run.moc"
