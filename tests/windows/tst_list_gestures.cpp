/*
 * Tests that MainWindow's list buttons, Delete and Backspace keys, double-clicks and drops reach
 * their commands on the file and result lists. One window is built in initTestCase and shared by
 * every slot, so each test clears the rows it adds. The commands take their dialog answers in
 * order from the queues of the ScriptedDesktop: openAnswers, inputs and answers.
 */
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/model/host.h"
#include "support/pointer_text.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"

using namespace cellgrain;
using namespace cellgrain::main_window;

// The main window's list gestures and buttons reach their commands.
class TestListGestures : public QObject {
    Q_OBJECT

    QTemporaryDir config_, program_;
    // The desktop is declared before the window that holds a reference to it, so it is built
    // before the window and destroyed after it.
    ScriptedDesktop desktop_;
    host::HostFactory host_;
    // Built in initTestCase only after XDG_CONFIG_HOME is set, so settings go to the temporary
    // folder; the window keeps a reference to this store.
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<MainWindow> form_;

    QTableView* view(const char* name) { return form_->findChild<QTableView*>(name); }
    void click(const char* name) { form_->findChild<QPushButton*>(name)->click(); }
    // Clears first, so that the list holds exactly the given rows.
    void fill(RowList& list, const QStringList& rows) {
        list.clear();
        for (const QString& row : rows) list.append(row);
    }
    // Selects the whole row and replaces any earlier selection, so a later key acts on this row
    // alone.
    void select(QTableView* list, int row) {
        list->selectionModel()->select(
            list->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

private slots:
    // The window must be exposed before it can receive key and mouse events.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        settings_ = std::make_unique<SettingsStore>();
        form_ = std::make_unique<MainWindow>(desktop_, *settings_, host_, program_.path());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void buttons() {
        // The queued answer stands in for the file-open dialog's choice.
        desktop_.openAnswers << QStringList{"/a.xlsx"};
        click(kAddFilesButton);
        QCOMPARE(form_->files().texts(), QStringList({"/a.xlsx"}));
        // "A.XLSX" removes "/a.xlsx", so the match ignores case.
        desktop_.inputs << "A.XLSX";
        click(kRemoveFilenamesContainingButton);
        QVERIFY(form_->files().isEmpty());
        fill(form_->files(), {"/a.xlsx", "/b.xlsx"});
        // Removing names that do not contain "a." keeps "/a.xlsx" and drops "/b.xlsx".
        desktop_.inputs << "a.";
        click(kRemoveFilenamesNotContainingButton);
        QCOMPARE(form_->files().texts(), QStringList({"/a.xlsx"}));
        click(kClearFileListButton);
        QVERIFY(form_->files().isEmpty());

        // Answering No to the sample-files question; the test checks only that the question was
        // asked.
        desktop_.answers << Desktop::Answer::No;
        click(kLoadSampleFilesButton);
        QVERIFY(desktop_.texts().last().startsWith("Would you like this software"));

        desktop_.inputs << "x";
        click(kRemoveResultsContainingButton);
        QCOMPARE(desktop_.texts().last(), QString("There are no results to remove."));
        fill(form_->results(), {"x", "y"});
        desktop_.inputs << "x";
        click(kRemoveResultsNotContainingButton);
        QCOMPARE(form_->results().texts(), QStringList({"x"}));
        click(kClearResultsButton);
        QVERIFY(form_->results().isEmpty());
        // After every command the pointer is back to the arrow.
        QCOMPARE(form_->pointerState(), Pointer::Arrow);
    }

    void doubleClickAndDeleteRemoveTheSelectedRow() {
        for (const char* name : {kResultsListView, kFileListView}) {
            QTableView* list = view(name);
            // The view's model is the RowList itself, so rows filled here show in the view at
            // once.
            RowList& rows = *static_cast<RowList*>(list->model());
            fill(rows, {"r0", "r1", "r2", "r3"});
            // Rows are one line high, as their items ask, and never sized one by one.
            QCOMPARE(list->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
            QCOMPARE(list->rowHeight(3), static_cast<QAbstractItemView*>(list)->sizeHintForRow(3));

            list->clearSelection();
            QTest::keyClick(list, Qt::Key_Delete);
            QCOMPARE(rows.count(), 4);  // nothing selected, nothing removed

            select(list, 1);
            // Delete removes the selected row 1, "r1".
            QTest::keyClick(list, Qt::Key_Delete);
            QCOMPARE(rows.texts(), QStringList({"r0", "r2", "r3"}));
            // Backspace leaves the three rows that remain.
            QTest::keyClick(list, Qt::Key_Backspace);
            QCOMPARE(rows.count(), 3);

            const QPoint at = list->visualRect(list->model()->index(2, 0)).center();
            // A double-click is a click and a second press; the view signals on the second.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            // The double-click on row 2, "r3", removes that row.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(rows.texts(), QStringList({"r0", "r2"}));
            rows.clear();
        }
    }

    // Only the file list's viewport takes drops. Plain text is refused, while a list of local URLs
    // is taken as a copy. A dropped folder adds the files inside it, and another dropped file is
    // added with its path as given.
    void dropsOnTheFileList() {
        QWidget* viewport = view(kFileListView)->viewport();
        QVERIFY(viewport->acceptDrops());
        QVERIFY(!view(kResultsListView)->viewport()->acceptDrops());
        const QPoint at(10, 10);

        QMimeData text;
        text.setText("/tmp/a.xlsx");
        QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &refused);
        QVERIFY(!refused.isAccepted());

        QTemporaryDir dir;
        // An empty file is enough, since only its name is checked.
        QFile(dir.filePath("in.xlsx")).open(QIODevice::WriteOnly);
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile("/tmp/letter.txt")});
        QDragEnterEvent taken(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &taken);
        QVERIFY(taken.isAccepted());
        QCOMPARE(taken.dropAction(), Qt::CopyAction);

        QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(form_->files().texts(), QStringList({dir.filePath("in.xlsx"), "/tmp/letter.txt"}));
        QCOMPARE(form_->pointerState(), Pointer::Arrow);
        form_->files().clear();
    }

    // Destroys the window before the desktop and the settings store it refers to.
    void cleanupTestCase() { form_.reset(); }
};

QTEST_MAIN(TestListGestures)
#include "tst_list_gestures.moc"
