#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/cli_run.h"
#include "cli/shard_json.h"
#include "support/fixtures.h"

using namespace cellgrain;

namespace {

using Run = testing::CliRun;
using testing::readAll;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// A run split into shards and merged gives the very output of one run: rows, failure lines and
// exit status, in every output form.
class TestCliShards : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList list_;  // workbooks with texts repeated across them, a damaged and a missing one
    int written_ = 0;

    // Runs `arguments` as N shards, each into a file of its own; answers the files, last first
    // (the merge takes them in any order).
    QStringList shards(const QStringList& arguments, int count) {
        QStringList files;
        for (int k = 1; k <= count; ++k) {
            const Run shard(arguments + QStringList{"--shard", QString("%1/%2").arg(k).arg(count)});
            if (shard.status != 0 || !shard.err.isEmpty()) {
                qWarning() << shard.status << shard.err;
                return {};
            }
            const QString file = dir_.filePath(QString("shard-%1.jsonl").arg(++written_));
            if (!writeFile(file, shard.out.toUtf8())) return {};
            files.prepend(file);
        }
        return files;
    }

    // The merge of `arguments` in N shards against one run, with `form` given to both.
    void compare(const QStringList& arguments, int count, const QStringList& form = {}) {
        const QString what =
            arguments.join(' ') + ' ' + form.join(' ') + " N=" + QString::number(count);
        const QStringList files = shards(arguments + list_, count);
        QVERIFY2(files.size() == count, qPrintable(what));
        // A save form names a file of its own for each run.
        QStringList single = form, merged = form;
        const int save = std::max(form.indexOf("--save-text"), form.indexOf("--save-csv"));
        if (save >= 0) {
            single[save + 1] = dir_.filePath(QString("single-%1").arg(++written_));
            merged[save + 1] = dir_.filePath(QString("merged-%1").arg(written_));
        }
        const Run one(QStringList{arguments.first()} + single + arguments.mid(1) + list_);
        const Run merge(QStringList{"merge"} + merged + files);
        QVERIFY2(merge.out == one.out, qPrintable(what + "\n" + merge.out + "--\n" + one.out));
        QVERIFY2(merge.err == one.err, qPrintable(what + "\n" + merge.err + "--\n" + one.err));
        QVERIFY2(merge.status == one.status, qPrintable(what));
        if (save >= 0) QCOMPARE(readAll(merged[save + 1]), readAll(single[save + 1]));
    }

private slots:
    // A shard's run check is a text made of its options: a piece missing from it warns.
    void init() { QTest::failOnWarning(QRegularExpression("QString::arg")); }

    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
        const auto book = [this](const QString& name, const QStringList& first,
                                 const QStringList& second) {
            const QString path = dir_.filePath(name);
            testing::XlsxFixture fixture(path);
            fixture.sheet("Sheet1");
            for (int i = 0; i < first.size(); ++i) fixture.text(i, i % 2, first[i]);
            if (!second.isEmpty()) {
                fixture.sheet("Other");
                for (int i = 0; i < second.size(); ++i) fixture.text(i, 0, second[i]);
            }
            return fixture.close() ? path : QString();
        };
        const QString a = book("a.xlsx", {"alpha", "dup", "S one E", "dup", "Alpha"}, {"other"});
        const QString b = book("b.xlsx", {"dup", "beta", "alpha", "S two E and S one E"}, {});
        const QString c = book("c.xlsx", {"gamma", "dup"}, {"dup", "alpha", "delta"});
        const QString damaged = dir_.filePath("damaged.xlsx");
        QVERIFY(writeFile(damaged, "PK\x03\x04 not a workbook"));
        const QString missing = dir_.filePath("missing.xlsx");
        for (const QString& path : {a, b, c}) QVERIFY(!path.isEmpty());
        // The same workbook twice, the damaged one twice: its line is told once.
        list_ = {a, b, damaged, c, missing, b, damaged, a};
    }

    void everyCommandMergesToTheOutputOfOneRun() {
        const QList<QStringList> commands = {
            {"all"},
            {"containing", "a"},
            {"without", "zzz"},
            {"location", "A1, B2"},
            {"block", "A1", "B3", "Sheet1"},
            {"between", "S", "E"},
            {"sets", "--text", "alpha", "--text", "dup"},
            {"containing", "-x", "dup", "--sheet", "Other"},
            {"containing", "-l", "beta"},
            {"without", "-L", "gamma"},
        };
        const QList<QStringList> flags = {{},
                                          {"--show-filename"},
                                          {"--keep-duplicates"},
                                          {"--show-filename", "--keep-duplicates"}};
        for (const QStringList& command : commands) {
            for (const QStringList& flag : flags) {
                for (const int count : {1, 2, 3, 8, 50}) compare(command + flag, count);
            }
        }
    }

    void everyOutputFormMerges() {
        const QList<QStringList> forms = {{"-0"},
                                          {"--jsonl"},
                                          {"--csv"},
                                          {"--csv-raw"},
                                          {"--save-text", "PATH"},
                                          {"--save-csv", "PATH"}};
        for (const QStringList& form : forms) {
            compare({"sets", "--text", "alpha", "--text", "dup"}, 3, form);
            compare({"all", "--show-filename"}, 2, form);
            // What matched: each set text, and the part a pattern matched, through the merge.
            compare({"containing", "-E", "d.p", "--ignore-accents"}, 2, form);
        }
    }

    // The duplicate rule asks the bare text of a row shown with its path. A row one run drops
    // (its text is an earlier row's whole text, path included) must not stand in a shard's own
    // list: the shard would then drop a later row that the run keeps.
    void theRuleTestsEveryRowAgainstTheWholeRun() {
        const QString first = dir_.filePath("first.xlsx");
        const QString second = dir_.filePath("second.xlsx");
        QVERIFY(testing::XlsxFixture(first).sheet("Sheet1").text(0, 0, "x").close());
        QVERIFY(testing::XlsxFixture(second)
                    .sheet("Sheet1")
                    .text(0, 0, first + " x")
                    .text(1, 0, second + ' ' + first + " x")
                    .close());
        const QStringList run = {"containing", "x", "--show-filename", first, second};
        const Run one(run);
        QCOMPARE(one.out.count('\n'), 2);  // the second workbook's first row is dropped
        const Run merge(QStringList{"merge"} + shards(run, 2));
        QCOMPARE(merge.out, one.out);
        QCOMPARE(merge.status, 0);
    }

    // Shards of another run, one missing or given twice, one cut short or stopped: status 2, one
    // line, nothing written.
    void shardsNotOfOneWholeRunAreRefused() {
        const QStringList run = {"containing", "a"};
        const QStringList three = shards(run + list_, 3);
        QCOMPARE(three.size(), 3);
        const QString saved = dir_.filePath("refused.txt");
        const auto refused = [&](const QStringList& files, const QString& line) {
            const Run merge(QStringList{"merge", "--save-text", saved} + files);
            QCOMPARE(merge.status, 2);
            QVERIFY(merge.out.isEmpty());
            QCOMPARE(merge.err, "cellgrain-cli: merge: " + line + '\n');
            QVERIFY(!QFile::exists(saved));
        };
        refused(three.mid(0, 2), "shard 1 of 3 is missing");  // the last is shard 1
        refused(three + three.mid(1, 1),
                three[1] + ": shard 2 of 3 is given twice (also as " + three[1] + ')');
        const QString mismatch =
            " (another command, options, list of workbooks or count of shards)";
        for (const QStringList& other :
             {QStringList{"containing", "b"} + list_, QStringList{"without", "a"} + list_,
              run + list_.mid(1), run + QStringList{"--show-filename"} + list_}) {
            const QString wrong = shards(other, 3).first();
            refused(three.mid(0, 2) + QStringList{wrong},
                    wrong + ": not a shard of the run of " + three[0] + mismatch);
        }
        const QString ofTwo = shards(run + list_, 2).first();
        refused(three.mid(0, 2) + QStringList{ofTwo},
                ofTwo + ": not a shard of the run of " + three[0] + mismatch);

        QByteArray records = readAll(three[0]);
        const QString cut = dir_.filePath("cut.jsonl");
        QVERIFY(writeFile(cut, records.left(records.lastIndexOf("{\"end\""))));
        refused(three.mid(1) + QStringList{cut},
                cut + ": shard 3 of 3 is cut short or damaged (line " +
                    QString::number(records.count('\n')) + "); run it again");
        const QString stopped = dir_.filePath("stopped.jsonl");
        QVERIFY(writeFile(stopped, records.replace("\"end\":\"done\"", "\"end\":\"stopped\"")));
        refused(three.mid(1) + QStringList{stopped},
                stopped + ": shard 3 of 3 was stopped before its end; run it again");
        refused(three.mid(1) + list_.mid(0, 1),
                list_[0] + ": not the records of a shard (cellgrain-cli ... --shard K/N)");
        refused(three.mid(1) + QStringList{list_[4]},
                list_[4] + ": can't read it: No such file or directory");
    }

    // Every UTF-16 unit of a text reads back as it was written, a surrogate without its other
    // half too; a line that isn't a whole record is refused.
    void recordTextsReadBackUnitForUnit() {
        const QString texts[] = {QString(),
                                 "plain",
                                 "quote \" and \\ backslash",
                                 "\n\r\t\x01\x1f",
                                 QString("nul ") + QChar(0) + "in",
                                 "é ü 漢字 😀",
                                 QString(QChar(0xD800)) + "lone high",
                                 QString("lone low") + QChar(0xDC00),
                                 QString(QChar(0xDC00)) + QChar(0xD800)};
        for (const QString& text : texts) {
            QString line = "{\"row\":";
            appendJsonString(line, text);
            line += ",\"cell\":[4294967295,7],\"once\":true,\"test\":null}";
            RecordLine record;
            QVERIFY2(record.parse(line.toUtf8()), qPrintable(line));
            QCOMPARE(record.text(RecordLine::kRow), text);
            QCOMPARE(record.number(RecordLine::kCell), 4294967295LL);
            QCOMPARE(record.cellColumn(), 7);
            QVERIFY(record.isNull(RecordLine::kTest) && record.number(RecordLine::kOnce) == 1);
            QVERIFY(!record.has(RecordLine::kFile));
        }
        RecordLine record;
        for (const char* damaged :
             {"", "{", "{\"row\":\"a}", "{\"row\":\"a\"", "{\"row\" \"a\"}", "{\"row\":\"\\x\"}",
              "{\"cell\":[1]}", "{\"w\":}", "{\"row\":\"a\",}", "{\"row\":\"\\u12\"}"}) {
            QVERIFY2(!record.parse(QByteArrayView(damaged)), damaged);
        }
    }

    void shardUsageErrors() {
        for (const char* spec : {"0/3", "4/3", "1/0", "a/3", "1/3x", "-1/3", "+1/3", "3"}) {
            const Run run({"all", "--shard", spec, list_[0]});
            QCOMPARE(run.status, 2);
            QVERIFY(run.out.isEmpty());
            QVERIFY2(run.err.startsWith("cellgrain-cli: --shard needs K/N, whole numbers with 1 "
                                        "<= K <= N\n"),
                     qPrintable(run.err));
        }
        const Run form({"all", "--shard=1/2", "--jsonl", list_[0]});
        QCOMPARE(form.status, 2);
        QVERIFY(form.err.startsWith("cellgrain-cli: --shard writes shard records"));
        // A list that names no file still makes shards, and their merge writes nothing.
        const QString empty = dir_.filePath("empty.list");
        QVERIFY(writeFile(empty, ""));
        const QStringList files = shards({"all", "--files-from", empty}, 2);
        QCOMPARE(files.size(), 2);
        const Run merge(QStringList{"merge", "--csv"} + files);
        QCOMPARE(merge.status, 0);
        QVERIFY(merge.out.isEmpty() && merge.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliShards)
#include "tst_cli_shards.moc"
