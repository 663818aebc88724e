// The window's prompt for the passwords of encrypted workbooks, driven through a scripted person:
// asked in list order, skipped, cancelled, wrong, or kept for the other workbooks, with or
// without reading ahead; and no password ever reaches the settings.
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include "commands/extract/extract_all_cells.h"
#include "commands/names/main_window_names.h"
#include "support/command_world.h"

using namespace cellgrain;

namespace {

PasswordAnswer opening(const QString& password, bool forOthers) {
    return {PasswordAnswer::Choice::Open, password, forOthers};
}

PasswordAnswer choosing(PasswordAnswer::Choice choice) { return {choice, {}, false}; }

}  // namespace

class TestPasswordPrompt : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList books_;  // three copies of an xls saved with the password "secret"
    QStringList plainRows_;

    // Runs "Extract All Cells" over the three copies with the answers given.
    void run(testing::TestWorld<>& w, int readAhead, QList<PasswordAnswer> answers) {
        w.world.readAhead = readAhead;
        w.desktop.asksPasswords = true;
        for (const PasswordAnswer& answer : answers) w.desktop.passwordAnswers.enqueue(answer);
        for (const QString& book : books_) w.files.append(book);
        extractAllCellsFromFile(w.world, main_window::kExtractAll, w.window);
    }

    // The first line of each report of a workbook that didn't open (the steps that follow from
    // it report too).
    static QStringList openReports(const testing::TestWorld<>& w) {
        QStringList out;
        for (const auto& m : w.desktop.messages) {
            if (m.text.startsWith("Can't open")) out << m.text.section("\r\n", 0, 0);
        }
        return out;
    }

    QStringList timesThree(int n) const {
        QStringList out;
        for (int k = 0; k < n; ++k) out += plainRows_;
        return out;
    }

private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        for (const char* name : {"a.xls", "b.xls", "c.xls"}) {
            books_ << dir_.filePath(name);
            QVERIFY(
                QFile::copy(QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/encrypted/date_secret.xls"),
                            books_.back()));
        }
        testing::TestWorld<> plain;
        plain.files.append(QStringLiteral(CELLGRAIN_TEST_DATA_DIR "/corpus/calamine/date.xls"));
        extractAllCellsFromFile(plain.world, main_window::kExtractAll, plain.window);
        plainRows_ = plain.results.texts();
        QVERIFY(!plainRows_.isEmpty());
    }

    void readAhead_data() {
        QTest::addColumn<int>("readAhead");
        QTest::newRow("each at its turn") << 0;
        QTest::newRow("read ahead") << 3;
    }

    // A password kept for the other workbooks opens them without asking again, in this run and
    // the next; the settings never hold it.
    void keptForTheOtherWorkbooks_data() { readAhead_data(); }
    void keptForTheOtherWorkbooks() {
        QFETCH(int, readAhead);
        testing::TestWorld<> w;
        run(w, readAhead, {opening("secret", true)});
        QCOMPARE(w.desktop.passwordPrompts, QStringList{"a.xls"});
        QCOMPARE(w.results.texts(), timesThree(3));
        QVERIFY(w.desktop.messages.empty());

        w.results.clear();
        w.files.clear();
        run(w, readAhead, {});
        QCOMPARE(w.desktop.passwordPrompts.size(), 1);
        QCOMPARE(w.results.count(), 3 * plainRows_.size());

        QDirIterator files(dir_.filePath("config"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("secret"), qPrintable(file.fileName()));
        }
    }

    // A password for one workbook only is asked again for the next; a skipped workbook gets the
    // open step's report and the run goes on.
    void askedForEachAndSkipped_data() { readAhead_data(); }
    void askedForEachAndSkipped() {
        QFETCH(int, readAhead);
        testing::TestWorld<> w;
        run(w, readAhead,
            {opening("secret", false), opening("secret", false),
             choosing(PasswordAnswer::Choice::Skip)});
        QCOMPARE(w.desktop.passwordPrompts, QStringList({"a.xls", "b.xls", "c.xls"}));
        QCOMPARE(w.results.texts(), timesThree(2));
        QCOMPARE(openReports(w),
                 QStringList{"Can't open \"" + books_[2] + "\": skipped: protected by a password"});
    }

    // A wrong password fails its workbook in those words; Cancel skips the workbook and ends the
    // run, so the last one is never asked for.
    void wrongThenCancelled_data() { readAhead_data(); }
    void wrongThenCancelled() {
        QFETCH(int, readAhead);
        testing::TestWorld<> w;
        run(w, readAhead, {opening("Secret", true), choosing(PasswordAnswer::Choice::Cancel)});
        QCOMPARE(w.desktop.passwordPrompts, QStringList({"a.xls", "b.xls"}));
        QVERIFY(w.results.texts().isEmpty());
        QCOMPARE(
            openReports(w),
            QStringList({"Can't open \"" + books_[0] + "\": encrypted workbook: wrong password",
                         "Can't open \"" + books_[1] + "\": skipped: protected by a password"}));
        QVERIFY(w.world.passwords->passwords().empty());  // a wrong password isn't kept
        QVERIFY(w.world.runs->lastRunStopped());
    }
};

QTEST_GUILESS_MAIN(TestPasswordPrompt)
#include "tst_password_prompt.moc"
