// The desktop of a real session where the tests can reach it without a person: message boxes
// wide enough for their title, folders and workbooks the desktop can't open told with why, and a
// box that only informs, opened while work yields to the event loop, not holding that work.
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "windows/qt_desktop.h"

using namespace cellgrain;

namespace {

// The real desktop, its messages recorded instead of shown.
class RecordingDesktop : public QtDesktop {
public:
    QStringList messages;
    Answer message(const QString& text, const QString&, Icon, Buttons) override {
        messages << text;
        return Answer::Ok;
    }
};

}  // namespace

class TestQtDesktop : public QObject {
    Q_OBJECT

    QTemporaryDir bin_;
    QByteArray path_;

    // Puts an xdg-open on the search path that writes `said` to standard error and ends with
    // `status`; none at all when `status` is negative.
    void fakeOpener(int status, const QByteArray& said = {}) {
        QFile::remove(bin_.filePath("xdg-open"));
        qputenv("PATH", bin_.path().toLocal8Bit());
        if (status < 0) return;
        QFile script(bin_.filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho '" + said + "' >&2\nexit " + QByteArray::number(status) +
                     "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void initTestCase() { path_ = qgetenv("PATH"); }
    void cleanupTestCase() { qputenv("PATH", path_); }

    // "No files added." alone made a box about 120 pixels wide, whose title the window manager
    // cut to "C…".
    void messageBoxesShowTheirTitleWhole() {
        for (const QString& title : {QString(), QString("Application Error")}) {
            const auto box = makeMessageBox(nullptr, "No files added.", title, Desktop::Icon::None,
                                            Desktop::Buttons::Ok);
            QCOMPARE(box->windowTitle(), title.isEmpty() ? QString("Cellgrain") : title);
            QFont bold = box->font();
            bold.setBold(true);
            const int titleBar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
            QVERIFY(box->sizeHint().width() >=
                    QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 3 * titleBar);
            QVERIFY(box->sizeHint().width() >= 250);
        }
    }

    // An xdg-open that fails (no program for the type: status 3), or none at all, gives a message
    // that names what could not be opened and why; one that opens says nothing.
    void failedOpensSayWhatAndWhy() {
        const QString folder = bin_.path();
        {
            RecordingDesktop desktop;
            fakeOpener(3, "xdg-open: no method available for opening '" + folder.toUtf8() + "'");
            desktop.openUrl(folder + '/');
            QTRY_COMPARE(desktop.messages.size(), 1);
            const QString text = desktop.messages[0];
            QVERIFY2(text.startsWith("Could not open \"" + folder), qPrintable(text));
            QVERIFY2(text.contains("no program for it"), qPrintable(text));
            QVERIFY2(text.contains("no method available"), qPrintable(text));
        }
        {
            RecordingDesktop desktop;
            fakeOpener(4);
            desktop.openUrl(folder + "/Budget.xlsx");
            QTRY_COMPARE(desktop.messages.size(), 1);
            QVERIFY(
                desktop.messages[0].startsWith("Could not open \"" + folder + "/Budget.xlsx\""));
            QVERIFY(desktop.messages[0].contains("failed to open it"));
        }
        {
            RecordingDesktop desktop;
            fakeOpener(-1);
            desktop.openUrl(folder + '/');
            QCOMPARE(desktop.messages.size(), 1);
            QVERIFY(desktop.messages[0].contains("xdg-open"));
            QVERIFY(desktop.messages[0].contains("not installed"));
        }
        {
            RecordingDesktop desktop;
            fakeOpener(0);
            desktop.openUrl(folder + '/');
            QTest::qWait(500);
            QVERIFY(desktop.messages.isEmpty());
        }
    }

    // A box that only informs, opened while work turns to the event loop (Help during a run),
    // shows and lets the work's turn return; a question still waits for its answer.
    void informingBoxDuringATurnDoesNotHold() {
        QtDesktop desktop;
        // Were it to wait, this closes it, so the test fails instead of hanging.
        QTimer guard;
        guard.setInterval(3000);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        guard.start();
        bool returned = false;
        QTimer::singleShot(0, [&] {
            desktop.message("Help text", {}, Desktop::Icon::None, Desktop::Buttons::Ok);
            returned = true;
        });
        QElapsedTimer took;
        took.start();
        while (!returned && took.elapsed() < 10000) desktop.processEvents();
        QVERIFY(returned);
        QVERIFY(took.elapsed() < 2000);
        QMessageBox* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) shown = box;
        }
        QVERIFY(shown);
        QCOMPARE(shown->text(), QString("Help text"));
        shown->close();
    }
};

QTEST_MAIN(TestQtDesktop)
#include "tst_qt_desktop.moc"
