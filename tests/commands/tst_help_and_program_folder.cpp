#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "commands/help_messages.h"
#include "commands/names/cell_block_window_names.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/program_folder.h"
#include "support/scripted_desktop.h"

using namespace cellgrain;

namespace {

QStringList linesOf(const QString& text) { return text.split(u'\r'); }

// The pieces of `text` between each `start` and the next `end`, as the text-between command
// cuts them (letter case ignored, only the start consumed per turn), written out independently.
QStringList between(QString text, const QString& start, const QString& end) {
    QStringList pieces;
    for (;;) {
        const qsizetype p = text.indexOf(start, 0, Qt::CaseInsensitive);
        if (p < 0) return pieces;
        const qsizetype from = p + start.size();
        const qsizetype q = text.indexOf(end, p + 1, Qt::CaseInsensitive);
        if (q < 0) return pieces;
        if (q > from) pieces << text.mid(from, q - from);
        text = text.mid(from);
    }
}

class FailingDesktop : public ScriptedDesktop {
public:
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override {
        if (title.isEmpty()) throw std::runtime_error("The message box could not be shown");
        return ScriptedDesktop::message(text, title, icon, buttons);
    }
};

}  // namespace

class TestHelpAndProgramFolder : public QObject {
    Q_OBJECT

private slots:
    void cellsByLocationAndCellBlockExactly() {
        const QString location = cellsByLocationHelp();
        QCOMPARE(location,
                 QString("Specify cells separated by commas such as:\r\rC2, C3, C4, C5, C6, C7\r\r"
                         "The same cells will be extracted throughout all the worksheets in all "
                         "the files you add to the list."));
        QCOMPARE(location.count(u'\r'), 4);
        QCOMPARE(cellBlockHelp(),
                 QString("This will extract all cells within a certain block. You must specify "
                         "the first cell to start at (Upper Left) and the last cell to end with "
                         "(Bottom Right)."));
    }

    void everyMessageJoinsLinesWithLoneCarriageReturns() {
        for (const QString& text :
             {cellsByLocationHelp(), cellBlockHelp(), textBetweenHelp(), textSetsHelp()}) {
            QVERIFY(!text.contains(u'\n'));
            QVERIFY(!text.endsWith(u'\r'));
            QVERIFY(!text.startsWith(u'\r'));
        }
    }

    void textBetweenSamplesAgreeWithTheirInputs() {
        const QStringList lines = linesOf(textBetweenHelp());
        QCOMPARE(lines.size(), 28);
        // The two samples' inputs and results stand where the checks below read them.
        QCOMPARE(lines[4], QString("and your input is: "));
        QCOMPARE(lines[19], QString("and your input is: "));
        QCOMPARE(lines[27], QString("will be extracted."));

        // The first sample: what "p" .. "n" picks out of the sentence is what the text says.
        QCOMPARE(between(lines[2], lines[5], lines[6]), lines.mid(10, 2));

        // The second: an unsubscribe line of that shape, and its recipient's address alone.
        const QRegularExpression shape(
            "^UNSUBSCRIBE: If you would like to stop receiving emails from [^,]+, you can easily "
            "<a href=\"https?://[A-Za-z0-9.-]+/oo\\.php\\?remove=([^\"]+)\" target=\"_blank\">"
            "unsubscribe</a>\\.<br><br>$");
        const QRegularExpressionMatch match = shape.match(lines[17]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[17]));
        QCOMPARE(lines[25], match.captured(1));
        QVERIFY(lines[25].contains(u'@'));
    }

    void textSetsResultsAreThePoemLinesTheSetPicks() {
        const QStringList lines = linesOf(textSetsHelp());
        QCOMPARE(lines.size(), 33);
        QCOMPARE(lines.mid(0, 8),
                 QStringList({"A text set is a set of words or characters.", "",
                              "Add what you want to search for into the set by selecting "
                              "\"Add Text\"",
                              "", "Sample Execution:", "", "Sample File:", ""}));
        QCOMPARE(lines.mid(17, 11), QStringList({"", lines[18], "", "Containing Text:", "", "i",
                                                 "width", "misery", "", "Results:", ""}));
        QVERIFY(lines[18].startsWith("- ") && lines[18].size() > 2);

        // Two stanzas of four around a blank line; their second and fourth lines indented by
        // three blanks, the others not at all.
        const QStringList poem = lines.mid(8, 9);
        QCOMPARE(poem[4], QString());
        for (const int at : {0, 1, 2, 3, 5, 6, 7, 8}) {
            const bool indented = at == 1 || at == 3 || at == 6 || at == 8;
            QVERIFY2(poem[at].startsWith("   ") == indented && !poem[at].startsWith("    ") &&
                         !poem[at].trimmed().isEmpty(),
                     qPrintable(poem[at]));
        }

        const QStringList set = lines.mid(22, 3);
        QStringList picked;
        for (const QString& line : poem) {
            const bool hasI = line.contains(u'i', Qt::CaseInsensitive);
            for (const QString& text : set.mid(1)) {
                // The other two texts pick nothing the "i" doesn't pick already.
                QVERIFY(!line.contains(text, Qt::CaseInsensitive) || hasI);
            }
            if (hasI) picked << line.trimmed();
        }
        QCOMPARE(picked.size(), 5);
        QCOMPARE(lines.mid(28), picked);
    }

    void helpShowsOnePlainMessageOrTheErrorReport() {
        ScriptedDesktop desktop;
        showHelpMessage(desktop, cellBlockHelp(), cell_block_window::kHelp);
        QCOMPARE(desktop.messages.size(), std::size_t(1));
        QCOMPARE(desktop.messages[0].text, cellBlockHelp());
        QCOMPARE(desktop.messages[0].title, QString());  // the program's title
        QCOMPARE(desktop.messages[0].icon, Desktop::Icon::None);
        QCOMPARE(desktop.messages[0].buttons, Desktop::Buttons::Ok);

        FailingDesktop failing;
        showHelpMessage(failing, textSetsHelp(), text_sets_window::kHelp);
        QCOMPARE(failing.texts(),
                 QStringList({"The message box could not be shown\r\nin Gleanbook.Form3."
                              "PushButton11_Click at line 100\r\rPlease email screenshot of this "
                              "message to support@cellgrain.app"}));
    }

    void programFolderBesideTheProgramOrInTheDataFolder() {
        QTemporaryDir root;
        QDir dir(root.path());
        const QString bin = root.filePath("bin");
        const QString data = root.filePath("share/cellgrain");
        QVERIFY(dir.mkpath("bin"));
        // Nothing anywhere: beside the program, where nothing is found.
        QCOMPARE(programFolder(bin, "../share/cellgrain"), bin);
        // Installed: the data folder, without ".." in its path.
        QVERIFY(dir.mkpath("share/cellgrain/Samples"));
        QCOMPARE(programFolder(bin, "../share/cellgrain"), data);
        QCOMPARE(programFolder(bin + "/", "../share/cellgrain"), data);
        // A program with its own "Splash" or "Samples" beside it (a build tree) keeps to them.
        QVERIFY(dir.mkpath("bin/Splash"));
        QCOMPARE(programFolder(bin, "../share/cellgrain"), bin);
        QVERIFY(dir.rmdir("bin/Splash") && dir.mkpath("bin/Samples"));
        QCOMPARE(programFolder(bin, "../share/cellgrain"), bin);
        // A file named like the data folder is no folder.
        QTemporaryDir other;
        QVERIFY(QDir(other.path()).mkpath("bin") && QDir(other.path()).mkpath("share"));
        QFile file(other.filePath("share/cellgrain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(programFolder(other.filePath("bin"), "../share/cellgrain"), other.filePath("bin"));
    }
};

QTEST_GUILESS_MAIN(TestHelpAndProgramFolder)
#include "tst_help_and_program_folder.moc"
