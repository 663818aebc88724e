#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "commands/command_world.h"
#include "commands/help_messages.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/fixtures.h"
#include "support/pointer_text.h"
#include "support/scripted_desktop.h"
#include "windows/look.h"
#include "windows/main_window.h"

using namespace cellgrain;
using namespace cellgrain::main_window;

namespace {

// A person who moves the mouse whenever the program yields to the message loop.
class MovingDesktop : public ScriptedDesktop {
public:
    std::function<void()> duringYield;
    void processEvents() override {
        ScriptedDesktop::processEvents();
        if (duringYield) duringYield();
    }
};

// A cursor file of one 32 by 32 picture whose directory entry holds `hotX` and `hotY` (or, with
// type 1, an icon file), its picture a 32-bit bitmap with an empty mask.
QByteArray cursorFile(quint16 type, quint16 hotX, quint16 hotY) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 pixels = 32 * 32 * 4, mask = 32 * 4;
    out << quint16(0) << type << quint16(1);                                   // ICONDIR
    out << quint8(32) << quint8(32) << quint8(0) << quint8(0) << hotX << hotY  // ICONDIRENTRY
        << quint32(40 + pixels + mask) << quint32(22);
    out << quint32(40) << qint32(32) << qint32(64) << quint16(1) << quint16(32)  // BITMAPINFO
        << quint32(0) << quint32(pixels + mask) << qint32(0) << qint32(0) << quint32(0)
        << quint32(0);
    for (quint32 i = 0; i < 32 * 32; ++i) out << quint32(0xff2060a0);
    for (quint32 i = 0; i < mask; ++i) out << quint8(0);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestLookAndPointers : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    std::unique_ptr<QTemporaryDir> program_;
    MovingDesktop desktop_;
    host::HostFactory host_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<MainWindow> form_;

    // A main window, loaded from `program_` and shown.
    void start() {
        form_.reset();
        settings_ = std::make_unique<SettingsStore>();
        form_ = std::make_unique<MainWindow>(desktop_, *settings_, host_, program_->path());
        form_->load();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // The window system reports no move to where the mouse already is: start from a corner,
        // so that the first move of a test is a move also when an earlier window ended there.
        QTest::mouseMove(form_->windowHandle(), QPoint(0, 0));
    }
    template <typename T = QWidget>
    T* child(const char* name) {
        return form_->findChild<T*>(name);
    }
    // Moves the mouse to `at` in `widget` (its middle by default), as the window system reports
    // it to the window, and answers the pointer state.
    Pointer moveOver(QWidget* widget, QPoint at = {-1, -1}) {
        const QPoint local = at == QPoint(-1, -1) ? widget->rect().center() : at;
        QTest::mouseMove(form_->windowHandle(), widget->mapTo(form_.get(), local));
        return form_->pointerState();
    }
    Pointer moveOver(const char* name) { return moveOver(child(name)); }
    // A spot of the window's own background, left of the file list.
    QPoint background() const { return {2, 40}; }
    Qt::CursorShape shownOver(const char* name) { return child(name)->cursor().shape(); }

private slots:
    void init() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        program_ = std::make_unique<QTemporaryDir>();
        desktop_.duringYield = nullptr;
        desktop_.messages.clear();
    }
    void cleanup() { form_.reset(); }

    void handOverButtonsArrowOverBackgroundFramesAndLists() {
        start();
        QVERIFY(form_->childAt(background()) == nullptr);
        QCOMPARE(form_->findChildren<QPushButton*>().size(), qsizetype(kButtons.size()));
        for (const char* name : kButtons) {
            QCOMPARE(moveOver(form_.get(), background()), Pointer::Arrow);
            QCOMPARE(form_->cursor().shape(), Qt::ArrowCursor);
            QVERIFY2(moveOver(name) == Pointer::Hand, name);
            QCOMPARE(form_->cursor().shape(), Qt::PointingHandCursor);  // no "HAND-M.CUR"
        }
        // The options frame's own surface, below its check boxes.
        auto* frame = child(kOptionsFrame);
        QVERIFY(frame->childAt(frame->width() / 2, frame->height() - 3) == nullptr);
        QCOMPARE(moveOver(frame, {frame->width() / 2, frame->height() - 3}), Pointer::Arrow);
        // Every part of a list is the list: its rows, its header.
        auto* files = child<QTableView>(kFileListView);
        moveOver(kAddFilesButton);
        QCOMPARE(moveOver(files->viewport()), Pointer::Arrow);
        moveOver(kAddFilesButton);
        QCOMPARE(moveOver(child<QTableView>(kResultsListView)->horizontalHeader()), Pointer::Arrow);
    }

    void controlsWithoutFeedbackKeepTheHand() {
        start();
        QCOMPARE(shownOver(kContainingTextBox), Qt::IBeamCursor);
        QCOMPARE(moveOver(kExtractContainingButton), Pointer::Hand);
        QCOMPARE(moveOver(kContainingTextBox), Pointer::Hand);
        QCOMPARE(moveOver(kShowFilenameBox),
                 Pointer::Hand);  // inside the options frame, over a check box
        // The state shows over the whole window, the text boxes too.
        QCOMPARE(shownOver(kContainingTextBox), Qt::PointingHandCursor);
        QCOMPARE(moveOver(form_.get(), background()), Pointer::Arrow);
        QCOMPARE(shownOver(kContainingTextBox), Qt::IBeamCursor);
    }

    void theHourglassOutlastsMovesDuringARun() {
        const QString workbook = program_->filePath("two.xlsx");
        QVERIFY(testing::writeTwoSheetExample(workbook));
        start();
        form_->files().append(workbook);
        child<QLineEdit>(kContainingTextBox)->setText("a");
        std::vector<Pointer> seen;
        std::vector<Qt::CursorShape> shown;
        desktop_.duringYield = [&] {
            // The turn at a workbook comes before its steps show the hourglass.
            if (form_->pointerState() != Pointer::Busy) return;
            for (QWidget* over :
                 {child(kExtractAllButton), child(kResultsListView), child(kContainingTextBox)}) {
                seen.push_back(moveOver(over));
            }
            seen.push_back(moveOver(form_.get(), background()));
            shown = {form_->cursor().shape(), shownOver(kContainingTextBox)};
        };
        moveOver(kExtractContainingButton);
        child<QPushButton>(kExtractContainingButton)->click();
        QVERIFY(!seen.empty());
        QCOMPARE(seen, std::vector<Pointer>(seen.size(), Pointer::Busy));
        QCOMPARE(shown, std::vector<Qt::CursorShape>({Qt::WaitCursor, Qt::WaitCursor}));
        QCOMPARE(form_->results().texts(), QStringList({"a"}));
        // Done: the arrow, and moves count again.
        QCOMPARE(form_->pointerState(), Pointer::Arrow);
        QCOMPARE(shownOver(kContainingTextBox), Qt::IBeamCursor);
        QCOMPARE(moveOver(kExtractContainingButton), Pointer::Hand);
    }

    void handPointerFile() {
        QCOMPARE(loadHandPointer(program_->path()).has_value(), false);  // missing
        const QString path = program_->filePath("HAND-M.CUR");
        QVERIFY(writeFile(path, cursorFile(2, 5, 7)));
        std::optional<QCursor> hand = loadHandPointer(program_->path());
        QVERIFY(hand.has_value());
        QCOMPARE(hand->hotSpot(), QPoint(5, 7));
        QCOMPARE(hand->pixmap().size(), QSize(32, 32));
        // A hotspot beyond the picture stays on its edge; an icon file has none of its own.
        QVERIFY(writeFile(path, cursorFile(2, 200, 300)));
        QCOMPARE(loadHandPointer(program_->path())->hotSpot(), QPoint(31, 31));
        QVERIFY(writeFile(path, cursorFile(1, 1, 32)));
        QCOMPARE(loadHandPointer(program_->path())->hotSpot(), QPoint(0, 0));
        // Damaged: no hand pointer, and the window starts all the same with the system's hand.
        QVERIFY(writeFile(path, cursorFile(2, 5, 7).left(60)));
        QCOMPARE(loadHandPointer(program_->path()).has_value(), false);
        QVERIFY(writeFile(path, "not a cursor"));
        start();
        QCOMPARE(moveOver(kExtractAllButton), Pointer::Hand);
        QCOMPARE(form_->cursor().shape(), Qt::PointingHandCursor);
        // A good file is the window's hand.
        QVERIFY(writeFile(path, cursorFile(2, 5, 7)));
        start();
        QCOMPARE(moveOver(kExtractAllButton), Pointer::Hand);
        QCOMPARE(form_->cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(form_->cursor().hotSpot(), QPoint(5, 7));
    }

    void skinOnlyWhenItsFileIsThere() {
        start();
        const QColor white(Qt::white);
        QCOMPARE(form_->palette().color(QPalette::Window), white);
        QCOMPARE(form_->styleSheet(), QString());

        const QString sheet = "QPushButton { color: rgb(1, 2, 3); }";
        QVERIFY(writeFile(program_->filePath("x/o.cjs"), sheet.toUtf8()));
        start();
        QCOMPARE(form_->styleSheet(), sheet);
        const QColor face = form_->palette().color(QPalette::Button);
        QCOMPARE(form_->palette().color(QPalette::Window), face);
        QCOMPARE(child(kOptionsFrame)->palette().color(QPalette::Window), face);
        QCOMPARE(child(kKeepDuplicatesBox)->palette().color(QPalette::Window), face);

        // A damaged skin neither stops the start nor breaks the window.
        QVERIFY(writeFile(program_->filePath("x/o.cjs"), QByteArray("\xff\xfe{{{\0}}", 8)));
        start();
        QCOMPARE(moveOver(kExtractAllButton), Pointer::Hand);
        // A folder in the skin's place is no skin.
        QVERIFY(QFile::remove(program_->filePath("x/o.cjs")));
        QVERIFY(QDir(program_->path()).mkpath("x/o.cjs"));
        start();
        QCOMPARE(form_->palette().color(QPalette::Window), white);
    }

    void centredOnThePrimaryScreen() {
        QCOMPARE(centredTopLeft({19200, 10800}, {8000, 3000}), QPoint(5600, 3900));
        start();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(form_->pos(), screen.topLeft() + centredTopLeft(screen.size(), form_->size()));
    }

    // In the face the layout is measured in, every text fits and keeps its size; in a wider face
    // (a desktop without Liberation Sans falls back to one), each text shrinks until it is whole.
    void labelsStayWholeInAWiderFace() {
        start();
        auto controls = [&] {
            QList<QAbstractButton*> all;
            for (auto* b : form_->findChildren<QPushButton*>()) all << b;
            for (auto* b : form_->findChildren<QCheckBox*>()) all << b;
            return all;
        };
        auto whole = [](QAbstractButton* control) {
            return control->fontMetrics().size(Qt::TextShowMnemonic, control->text()).width() <=
                   control->width();
        };
        for (QAbstractButton* control : controls()) {
            const double points =
                qobject_cast<QPushButton*>(control) ? kButtonPoints : kWindowPoints;
            QVERIFY2(control->font().pointSizeF() == points, qPrintable(control->text()));
            QVERIFY2(whole(control), qPrintable(control->text()));
        }
        for (QAbstractButton* control : controls()) {
            QFont wider = control->font();
            wider.setPointSizeF(wider.pointSizeF() * 1.4);
            wider.setLetterSpacing(QFont::PercentageSpacing, 110);
            control->setFont(wider);
        }
        QVERIFY(!whole(child<QPushButton>(main_window::kExtractContainingButton)));
        fitTextsToControls(form_.get());
        for (QAbstractButton* control : controls()) {
            QVERIFY2(whole(control), qPrintable(control->text()));
            QVERIFY(control->font().pointSizeF() >= 6);
        }
    }

    void everyWindowCarriesTheProgramIcon() {
        start();
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
        QCOMPARE(form_->windowIcon().cacheKey(), icon.cacheKey());
        QDialog other;
        QCOMPARE(other.windowIcon().cacheKey(), icon.cacheKey());
        // Drawn, not blank: the middle of the small icon is opaque.
        const QImage small = icon.pixmap(QSize(16, 16)).toImage();
        QCOMPARE(qAlpha(small.pixel(8, 8)), 255);
    }

    void helpButtonsShowTheirMessageAndChangeNothingElse_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("location") << QString(kCellsByLocationHelpButton) << cellsByLocationHelp();
        QTest::newRow("block") << QString(kCellBlockHelpButton) << cellBlockHelp();
        QTest::newRow("between") << QString(kTextBetweenHelpButton) << textBetweenHelp();
        QTest::newRow("sets") << QString(kTextSetsHelpButton) << textSetsHelp();
    }
    void helpButtonsShowTheirMessageAndChangeNothingElse() {
        QFETCH(QString, button);
        QFETCH(QString, text);
        start();
        form_->files().append("/a.xlsx");
        form_->results().append("r");
        const QString settingsBefore = [] {
            QFile file(SettingsStore::userFile());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }();
        const Pointer pointer = moveOver(form_.get(), background());
        form_->findChild<QPushButton*>(button)->click();
        QCOMPARE(desktop_.messages.size(), std::size_t(1));
        QCOMPARE(desktop_.messages[0].text, text);
        QCOMPARE(desktop_.messages[0].title, QString());
        QCOMPARE(desktop_.messages[0].icon, Desktop::Icon::None);
        QCOMPARE(desktop_.messages[0].buttons, Desktop::Buttons::Ok);
        QCOMPARE(form_->files().texts(), QStringList({"/a.xlsx"}));
        QCOMPARE(form_->results().texts(), QStringList({"r"}));
        QCOMPARE(form_->pointerState(), pointer);
        QFile file(SettingsStore::userFile());
        QCOMPARE(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString(),
                 settingsBefore);
    }
};

QTEST_MAIN(TestLookAndPointers)
#include "tst_look_and_pointers.moc"
