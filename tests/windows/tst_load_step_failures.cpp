#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "commands/command_world.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/procedure.h"
#include "support/command_world.h"
#include "windows/cell_block_window.h"

using namespace cellgrain;

// Each step of the cell block window's load made to fail: the report names the step and
// "Form4.Form_Load", and the load goes on with the next step (a failing test of the hand
// pointer's file with the step that loads it), so the remembered texts are still shown.
class TestLoadStepFailures : public QObject {
    Q_OBJECT

    QTemporaryDir config_, withPointer_, withoutPointer_;

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QFile cursor(withPointer_.filePath("HAND-M.CUR"));
        QVERIFY(cursor.open(QIODevice::WriteOnly));
        cursor.write("not a cursor");  // a picture that doesn't load leaves the usual pointer
    }

    void cellBlockLoad_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("pointerFile");
        QTest::addColumn<int>("next");  // 0: the load ends with the failing step
        QTest::newRow("100") << 100 << true << 102;
        QTest::newRow("102") << 102 << true << 104;
        QTest::newRow("104") << 104 << true << 106;
        QTest::newRow("104 no pointer file") << 104 << false << 106;
        QTest::newRow("106") << 106 << true << 108;
        QTest::newRow("108") << 108 << true << 110;
        QTest::newRow("110") << 110 << true << 112;
        QTest::newRow("112") << 112 << true << 0;
    }
    void cellBlockLoad() {
        QFETCH(int, step);
        QFETCH(bool, pointerFile);
        QFETCH(int, next);
        testing::TestWorld<> w;
        w.settings.setValue(cell_block_window::kUpperLeftKey, "B3");
        CellBlockWindow window(w.world, w.window, nullptr,
                               (pointerFile ? withPointer_ : withoutPointer_).path());
        Procedure::TestHook hook;
        hook.failStep = step;
        window.load();

        QCOMPARE(testing::reportedSteps(w.desktop), QList<int>({step}));
        QVERIFY(w.desktop.messages.front().text.startsWith(
            "Injected failure\r\nin Gleanbook.Form4.Form_Load at line "));
        const auto at = std::find(hook.stepsRun.begin(), hook.stepsRun.end(), step);
        QVERIFY(at != hook.stepsRun.end());
        QCOMPARE(at + 1 == hook.stepsRun.end() ? 0 : *(at + 1), next);
        QCOMPARE(window.findChild<QLineEdit*>(cell_block_window::kUpperLeftBox)->text(),
                 QString("B3"));
    }
};

QTEST_MAIN(TestLoadStepFailures)
#include "tst_load_step_failures.moc"
