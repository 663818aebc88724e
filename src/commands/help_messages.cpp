/*
 * Builds the help texts of the extraction commands and shows one of them in a message box. Texts
 * made of several lines are given as lists and joined by lines(), so an empty item in a list
 * becomes a blank line in the box. The text-between help builds its second sample from
 * unsubscribeLine() and kSampleRecipient, so the sample and its expected result come from one
 * constant. showHelpMessage runs the box inside a Procedure step, so a failure is reported under
 * the given handler and is not thrown to the caller.
 */
#include "commands/help_messages.h"

#include <QStringList>

#include "commands/desktop.h"
#include "commands/procedure.h"

namespace cellgrain {

namespace {

// Items are joined by lone carriage returns, with none after the last item; for example, {"a", "",
// "b"} gives "a\r\rb".
QString lines(const QStringList& list) { return list.join(u'\r'); }

// The samples of the text-between help: an unsubscribe line of an HTML e-mail, and the address
// that the start text "remove=" picks out of it.
constexpr const char* kSampleRecipient = "jo.harker@example.net";

// The recipient constant is spliced in here and is shown again as the result in textBetweenHelp,
// so changing it keeps the sample and its answer in step.
QString unsubscribeLine() {
    return QStringLiteral(
               "UNSUBSCRIBE: If you would like to stop receiving emails from Larkspur Garden "
               "Supplies, you can easily <a href=\"https://news.larkspur.example/oo.php?remove=") +
           QLatin1String(kSampleRecipient) +
           QStringLiteral("\" target=\"_blank\">unsubscribe</a>.<br><br>");
}

}  // namespace

QString cellsByLocationHelp() {
    return lines({
        "Specify cells separated by commas such as:",
        "",
        "C2, C3, C4, C5, C6, C7",
        "",
        "The same cells will be extracted throughout all the worksheets in all the files you add "
        "to the list.",
    });
}

QString cellBlockHelp() {
    return QStringLiteral(
        "This will extract all cells within a certain block. You must specify the first cell to "
        "start at (Upper Left) and the last cell to end with (Bottom Right).");
}

// Each sample lists its start text and then its end text on the two lines after "and your input
// is: ", followed by the texts that are picked out.
QString textBetweenHelp() {
    return lines({
        "If one of the files has this for content:",
        "",
        "The rain in spain falls mainly on the plain.",
        "",
        "and your input is: ",
        "p",
        "n",
        "",
        "then ",
        "",
        "ai",
        "lai",
        "",
        "will be extracted.",
        "",
        "If one of the files has this for content:",
        "",
        unsubscribeLine(),
        "",
        "and your input is: ",
        "remove=",
        " target",
        "",
        "then ",
        "",
        QLatin1String(kSampleRecipient),
        "",
        "will be extracted.",
    });
}

QString textSetsHelp() {
    return lines({
        "A text set is a set of words or characters.",
        "",
        "Add what you want to search for into the set by selecting \"Add Text\"",
        "",
        "Sample Execution:",
        "",
        "Sample File:",
        "",
        "The ledger's width ran past the door,",
        "   and columns marched on, row by row;",
        "A clerk in misery tallied more",
        "   than any sober clerk should know.",
        "",
        "But lamps were lit, the figures found,",
        "   each number settled where it lay;",
        "And by the dawn the sums were sound,",
        "   and every sorrow filed away.",
        "",
        "- Odile Marrowby",
        "",
        "Containing Text:",
        "",
        "i",
        "width",
        "misery",
        "",
        "Results:",
        "",
        "The ledger's width ran past the door,",
        "A clerk in misery tallied more",
        "But lamps were lit, the figures found,",
        "each number settled where it lay;",
        "and every sorrow filed away.",
    });
}

// Step 100 is the step number a failing message box is reported under, so this procedure reports
// that number.
void showHelpMessage(Desktop& desktop, const QString& text, HandlerName handler) {
    Procedure procedure(desktop, handler);
    procedure.step(100, [&] { desktop.message(text); });
}

}  // namespace cellgrain
