#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/lists/result_places.h"
#include "commands/lists/row_list.h"
#include "commands/names/main_window_names.h"
#include "commands/settings_store.h"
#include "host/core/file_name.h"
#include "host/model/host.h"
#include "support/scripted_desktop.h"
#include "windows/main_window.h"

using namespace cellgrain;
namespace names = cellgrain::main_window;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every control of the window with its place, in the window's order.
std::vector<std::pair<QString, QRect>> places(const QWidget& form) {
    std::vector<std::pair<QString, QRect>> out;
    for (const QWidget* control :
         form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isWindow()) out.emplace_back(control->objectName(), control->geometry());
    }
    return out;
}

QRect placeOf(const std::vector<std::pair<QString, QRect>>& all, const char* name) {
    for (const auto& [control, place] : all) {
        if (control == QLatin1String(name)) return place;
    }
    return {};
}

}  // namespace

// The results with their places, from the results list's menu, and the window made larger.
class TestResultsPlaces : public QObject {
    Q_OBJECT

    QTemporaryDir config_, program_, files_;
    ScriptedDesktop desktop_;
    host::HostFactory host_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<MainWindow> form_;

    void start() {
        form_.reset();
        settings_ = std::make_unique<SettingsStore>();
        form_ = std::make_unique<MainWindow>(desktop_, *settings_, host_, program_.path());
        form_->load();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    QTableView* results() { return form_->findChild<QTableView*>(names::kResultsListView); }
    QAction* item(const char* name) { return results()->findChild<QAction*>(name); }
    QString stored(const char* key) { return SettingsStore().value(key, "<absent>"); }
    void fill() {
        RowList& list = form_->results();
        list.clear();
        list.append("pear", {"/b/Book10.xlsx", "Sheet2", 9, 0});
        list.append("Apple", {"/a/book2.xlsx", "sheet1", 1, 2});
        list.append("fig", {"/a/book2.xlsx", "Sheet1", 0, 1});
    }
    // The results rows in the order the view shows them, as their texts.
    QStringList shownTexts() {
        QStringList texts;
        QAbstractItemModel* model = results()->model();
        const int column = int(PlaceColumn::Result);
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << model->index(row, column).data().toString();
        }
        return texts;
    }
    void clickHeader(int section) {
        QHeaderView* header = results()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    void selectShown(std::initializer_list<int> rows) {
        results()->clearSelection();
        for (const int row : rows) {
            results()->selectionModel()->select(
                results()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

private slots:
    void init() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        QFile::remove(SettingsStore::userFile());
        desktop_.messages.clear();
        desktop_.openedUrls.clear();
        desktop_.clipboard.clear();
    }
    void cleanup() { form_.reset(); }

    // Larger, the lists take the room and every other control keeps its size beside them, all
    // inside the window; back at its designed size, every control is where it was designed.
    void resizedTheListsGrow() {
        start();
        const auto designed = places(*form_);
        const QSize size = form_->size();
        QCOMPARE(form_->minimumSize(), size);
        form_->resize(size + QSize(301, 200));
        QTRY_COMPARE(form_->size(), size + QSize(301, 200));
        const auto grown = places(*form_);
        QCOMPARE(grown.size(), designed.size());
        const int resultsSide = placeOf(designed, names::kResultsListView).left();
        for (std::size_t i = 0; i < grown.size(); ++i) {
            const auto& [name, place] = grown[i];
            const QRect before = designed[i].second;
            QVERIFY2(form_->rect().contains(place), qPrintable(name));
            if (name == names::kFileListView) {
                QCOMPARE(place, before.adjusted(0, 0, 150, 200));
            } else if (name == names::kResultsListView) {
                QCOMPARE(place, before.adjusted(150, 0, 301, 200));
            } else {
                QCOMPARE(place.size(), before.size());
                QCOMPARE(place.topLeft(),
                         before.topLeft() + QPoint(before.left() >= resultsSide ? 150 : 0, 200));
                for (const char* list : {names::kFileListView, names::kResultsListView}) {
                    QVERIFY2(!place.intersects(placeOf(grown, list)), qPrintable(name));
                }
            }
        }
        form_->resize(size);
        QTRY_COMPARE(form_->size(), size);
        QVERIFY(places(*form_) == designed);

        // The place and size come back at the next start, inside the screen's free area but
        // never below the designed size.
        form_->resize(size + QSize(0, 60));
        form_->move(7, 40);  // the title bar above it on the screen too
        QTRY_COMPARE(form_->size(), size + QSize(0, 60));
        const QRect closedAt = form_->geometry();
        form_->close();
        QCOMPARE(stored(names::kWindowHeightKey), QString::number(size.height() + 60));
        QCOMPARE(stored(names::kWindowMaximizedKey), QString("0"));
        start();
        const QRect screen = form_->screen()->availableGeometry();
        QCOMPARE(form_->size(), size + QSize(0, 60));
        QCOMPARE(form_->geometry().top(), closedAt.top());
        settings_->setValue(names::kWindowLeftKey, "-500");
        settings_->setValue(names::kWindowTopKey, "90000");
        settings_->setValue(names::kWindowWidthKey, "90000");
        settings_->setValue(names::kWindowHeightKey, "90000");
        start();
        // Larger than the screen: the whole frame, title bar included, on the free area.
        // On a screen smaller than the designed size, it keeps that size from the top left.
        const QMargins frame = frameMargins(form_.get());
        const QRect area = screen.marginsRemoved(frame);
        QVERIFY(frame.top() > 0);
        QVERIFY(form_->height() >= std::min(size.height(), area.height()));
        QVERIFY(form_->height() <= std::max(size.height(), area.height()));
        QCOMPARE(form_->width(), std::max(size.width(), area.width()));
        QVERIFY(screen.contains(form_->geometry().marginsAdded(frame).topLeft()));
        if (area.width() >= size.width() && area.height() >= size.height()) {
            QVERIFY(screen.contains(form_->geometry().marginsAdded(frame)));
        }
        settings_->setValue(names::kWindowMaximizedKey, "1");
        start();
        QVERIFY(form_->windowState() & Qt::WindowMaximized);
        // A value that is no number is no place: the designed size, centred.
        settings_->setValue(names::kWindowWidthKey, "wide");
        start();
        QCOMPARE(form_->size(), size);
    }

    // Without the new keys the window is its classic self and stores none of them; the places
    // shown from the menu are remembered, and hidden again give the classic list back.
    void placesShownAndRemembered() {
        start();
        QCOMPARE(results()->model(), &form_->results());
        QVERIFY(!item(names::kShowPlacesItem)->isChecked());
        QCOMPARE(results()->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(stored(names::kShowPlacesKey), QString("<absent>"));
        QCOMPARE(results()->contextMenuPolicy(), Qt::ActionsContextMenu);

        item(names::kShowPlacesItem)->trigger();
        QCOMPARE(stored(names::kShowPlacesKey), QString("1"));
        fill();
        QAbstractItemModel* model = results()->model();
        QCOMPARE(model->columnCount(), 4);
        QStringList headers;
        for (int c = 0; c < 4; ++c) headers << model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"Workbook", "Sheet", "Cell", "Results"}));
        QCOMPARE(model->index(2, 2).data().toString(), QString("B1"));
        QVERIFY(results()->columnWidth(0) > 0);

        start();  // a restart
        QVERIFY(item(names::kShowPlacesItem)->isChecked());
        QCOMPARE(results()->model()->columnCount(), 4);
        item(names::kShowPlacesItem)->trigger();
        QCOMPARE(stored(names::kShowPlacesKey), QString("0"));
        QCOMPARE(results()->model(), &form_->results());
        QCOMPARE(results()->columnWidth(1), 0);
        start();
        QCOMPARE(results()->model(), &form_->results());
    }

    // Clicking a header sorts by its column, again the other way, and a third time gives the
    // list order back; a row removed or opened is the one shown, whatever the order.
    void sortedByEachColumnAndBack() {
        start();
        item(names::kShowPlacesItem)->trigger();
        fill();
        const QStringList listOrder({"pear", "Apple", "fig"});
        QCOMPARE(shownTexts(), listOrder);
        // Upwards and downwards; the two rows of one workbook stay in list order both ways.
        const QStringList sorted[4][2] = {
            {{"pear", "Apple", "fig"}, {"Apple", "fig", "pear"}},  // Book10 before book2
            {{"fig", "Apple", "pear"}, {"pear", "Apple", "fig"}},  // Sheet1, sheet1, Sheet2
            {{"fig", "Apple", "pear"}, {"pear", "Apple", "fig"}},  // B1, C2, A10
            {{"Apple", "fig", "pear"}, {"pear", "fig", "Apple"}},  // the texts
        };
        for (int column = 0; column < 4; ++column) {
            clickHeader(column);
            QCOMPARE(shownTexts(), sorted[column][0]);
            clickHeader(column);
            QCOMPARE(shownTexts(), sorted[column][1]);
            clickHeader(column);
            QCOMPARE(shownTexts(), listOrder);
        }

        clickHeader(3);  // Apple, fig, pear
        results()->setFocus();
        selectShown({1});
        QTest::keyClick(results(), Qt::Key_Delete);
        QCOMPARE(form_->results().texts(), QStringList({"pear", "Apple"}));
        QCOMPARE(shownTexts(), QStringList({"Apple", "pear"}));
        selectShown({1});
        item(names::kOpenWorkbookItem)->trigger();  // Book10 isn't there
        QCOMPARE(desktop_.texts(), QStringList({"The workbook /b/Book10.xlsx can't be found."}));
        // Rows added or the list filled anew: the list order again. Several rows selected: Delete
        // removes them all; a double-click the row clicked.
        form_->results().append("kiwi");
        QCOMPARE(shownTexts(), QStringList({"pear", "Apple", "kiwi"}));
        QCOMPARE(results()->horizontalHeader()->sortIndicatorSection(), -1);
        fill();
        selectShown({0, 2});
        QTest::keyClick(results(), Qt::Key_Delete);
        QCOMPARE(form_->results().texts(), QStringList({"Apple"}));
        fill();
        clickHeader(3);
        const QPoint row = results()->visualRect(results()->model()->index(2, 0)).center();
        QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(results()->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(form_->results().texts(), QStringList({"Apple", "fig"}));
    }

    // The menu's copy (of the rows selected) and save (of every row as shown), byte for byte: a
    // comma, a quote, a line break and a tab inside a result, and a workbook whose name isn't
    // UTF-8 (written as the replacement character). The workbook opens and its folder shows
    // through the desktop, also by Ctrl+Enter.
    // A result that tells what made it one (a text set's text) adds "Matched", which sorts and
    // goes into the copies and the saved file; without such a result the list and they keep
    // their four columns.
    void theMatchedColumn() {
        start();
        item(names::kShowPlacesItem)->trigger();
        RowList& list = form_->results();
        list.clear();
        QCOMPARE(results()->model()->columnCount(), 4);
        list.append("Joanna", {"/d/a.xlsx", "S", 0, 0, "anna"});
        list.append("Ann Lee", {"/d/a.xlsx", "S", 1, 0, "ann"});
        QCOMPARE(results()->model()->columnCount(), 5);
        QVERIFY(results()->columnWidth(int(PlaceColumn::Matched)) > 0);
        QCOMPARE(results()->model()->headerData(4, Qt::Horizontal).toString(), QString("Matched"));
        clickHeader(int(PlaceColumn::Matched));
        QCOMPARE(shownTexts(), QStringList({"Ann Lee", "Joanna"}));
        selectShown({0, 1});
        item(names::kCopyWithPlacesItem)->trigger();
        QCOMPARE(desktop_.clipboard, QString("/d/a.xlsx\tS\tA2\tAnn Lee\tann\r\n"
                                             "/d/a.xlsx\tS\tA1\tJoanna\tanna\r\n"));
        const QString csv = files_.filePath("matched.csv");
        desktop_.saveAnswers.enqueue(csv);
        item(names::kSaveWithPlacesItem)->trigger();
        QCOMPARE(readAll(csv), QByteArray("Workbook,Sheet,Cell,Result,Matched\r\n"
                                          "/d/a.xlsx,S,A2,Ann Lee,ann\r\n"
                                          "/d/a.xlsx,S,A1,Joanna,anna\r\n"));
        list.clear();
        list.append("pear", {"/d/a.xlsx", "S", 0, 0});
        QCOMPARE(results()->model()->columnCount(), 4);
        QVERIFY(QFile::remove(csv));
        desktop_.saveAnswers.enqueue(csv);
        item(names::kSaveWithPlacesItem)->trigger();
        QCOMPARE(readAll(csv), QByteArray("Workbook,Sheet,Cell,Result\r\n/d/a.xlsx,S,A1,pear\r\n"));
    }

    void copiedSavedAndOpened() {
        start();
        item(names::kShowPlacesItem)->trigger();
        RowList& list = form_->results();
        const QString odd = host::fileNameFromBytes("/d/caf\xe9 \"q\".xlsx");
        list.append("say \"hi\"\r\nbye", {odd, "S,2", 27, 2});
        list.append("1,5", {"/d/plain.xlsx", "S 1", 0, 0});
        list.append("a\tb", {"/d/plain.xlsx", "S 1", 1, 0});
        clickHeader(3);  // 1,5 then a<tab>b then say...
        selectShown({1, 2});
        item(names::kCopyWithPlacesItem)->trigger();
        QCOMPARE(desktop_.clipboard.toUtf8(),
                 QByteArray("/d/plain.xlsx\tS 1\tA2\t\"a\tb\"\r\n"
                            "\"/d/caf\xef\xbf\xbd \"\"q\"\".xlsx\"\tS,2\tC28\t"
                            "\"say \"\"hi\"\"\r\nbye\"\r\n"));
        const QString csv = files_.filePath("places.csv");
        desktop_.saveAnswers.enqueue(csv);
        item(names::kSaveWithPlacesItem)->trigger();
        QCOMPARE(readAll(csv), QByteArray("Workbook,Sheet,Cell,Result\r\n"
                                          "/d/plain.xlsx,S 1,A1,\"1,5\"\r\n"
                                          "/d/plain.xlsx,S 1,A2,a\tb\r\n"
                                          "\"/d/caf\xef\xbf\xbd \"\"q\"\".xlsx\",\"S,2\",C28,"
                                          "\"say \"\"hi\"\"\r\nbye\"\r\n"));

        const QString book = files_.filePath("book.xlsx");
        QFile file(book);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        list.append("x", {book, "S", 0, 0});
        selectShown({3});
        item(names::kOpenWorkbookItem)->trigger();
        item(names::kShowInFolderItem)->trigger();
        const QString address = QUrl::fromLocalFile(book).toString(QUrl::FullyEncoded);
        QCOMPARE(desktop_.openedUrls,
                 QStringList({address, QUrl::fromLocalFile(files_.path()).toString()}));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        results()->setFocus();
        QTest::keyClick(results(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(desktop_.openedUrls.size(), 3);
        QCOMPARE(desktop_.openedUrls.last(), address);
        QVERIFY(desktop_.messages.empty());
    }
};

QTEST_MAIN(TestResultsPlaces)
#include "tst_results_places.moc"
