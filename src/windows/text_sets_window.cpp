/*
 * Implements the text-set window: a drop-down of user texts and buttons to add, remove, clear,
 * close, get help and start extracting. Every click except the extract one goes through handle,
 * which drops it while any run goes on (Close and Help excepted) and otherwise runs its statements
 * as numbered steps of a Procedure named after the handler. The extract click goes through
 * runExtraction, where extractTextSets reads the current set with the stored match options. load
 * must be called after construction to centre the window, colour it and load the hand pointer.
 */
#include "windows/text_sets_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "commands/desktop.h"
#include "commands/extract/extract_text_sets.h"
#include "commands/help_messages.h"
#include "commands/names/text_sets_window_names.h"
#include "commands/procedure.h"
#include "commands/window_match_options.h"
#include "windows/look.h"
#include "windows/pointer_feedback.h"

namespace cellgrain {

using namespace text_sets_window;

TextSetsWindow::TextSetsWindow(const CommandWorld& world, const WindowFeedback& mainFeedback,
                               QWidget* mainWindow, QString programFolder,
                               std::function<bool()> mainClosing)
    : CommandWindow(world, mainFeedback, mainWindow, kObjectName,
                    QStringLiteral("Extract Lines Containing These Text Sets"), 8040, 3045),
      programFolder_(std::move(programFolder)) {
    using Click = void (CommandWindow::*)();
    // mainClosing decides whether a close really closes the window or only hides it.
    hideOnClose(std::move(mainClosing));
    onClick(addButton(kHelpButton, QStringLiteral("Help"), 120, 120, 7800),
            static_cast<Click>(&TextSetsWindow::onHelpClicked));
    auto* textsFrame = new QGroupBox(QStringLiteral("Containing Text"), this);
    textsFrame->setObjectName(QString::fromLatin1(kTextsFrame));
    place(textsFrame, 120, 600, 7800, 800);
    textsBox_ = new QComboBox(textsFrame);
    textsBox_->setObjectName(QString::fromLatin1(kTextsBox));
    // The box is placed inside the frame and converted from twips, but takes its height from its
    // size hint so it keeps its natural height.
    textsBox_->setGeometry(twipsToPixels(this, 240), twipsToPixels(this, 300),
                           twipsToPixels(this, 7320), textsBox_->sizeHint().height());
    QPushButton* add = addButton(kAddTextButton, QStringLiteral("Add Text"), 120, 1500, 3840);
    onClick(add, static_cast<Click>(&TextSetsWindow::onAddTextClicked));
    onClick(addButton(kCloseButton, QStringLiteral("Close"), 4080, 1500, 3840),
            static_cast<Click>(&TextSetsWindow::onCloseClicked));
    QPushButton* removeSelected = addButton(
        kRemoveSelectedTextButton, QStringLiteral("Remove Selected Text"), 120, 2010, 3840);
    onClick(removeSelected, static_cast<Click>(&TextSetsWindow::onRemoveSelectedTextClicked));
    QPushButton* removeAll =
        addButton(kRemoveAllTextsButton, QStringLiteral("Remove All"), 4080, 2010, 3840);
    onClick(removeAll, static_cast<Click>(&TextSetsWindow::onRemoveAllTextsClicked));
    QPushButton* extract =
        addButton(kExtractButton, QStringLiteral("Start Extracting"), 120, 2520, 7800);
    onClick(extract, static_cast<Click>(&TextSetsWindow::onExtractTextSetsClicked));
    // The set stays as the run read it: its buttons are greyed while a run goes on.
    setExtractButton(extract, {add, removeSelected, removeAll});
    // The pointer feedback is given the button names and the frame name, and reads and sets this
    // window's pointer state through the two lambdas.
    new PointerFeedback(
        this, [this] { return pointerState(); },
        [this](Pointer pointer) { setPointerState(pointer); },
        {kRemoveSelectedTextButton, kAddTextButton, kCloseButton, kExtractButton,
         kRemoveAllTextsButton, kHelpButton},
        {kTextsFrame});
}

void TextSetsWindow::load() {
    centreWindow(this);
    colourDialog(this);
    handPointer_ = loadHandPointer(programFolder_);
}

void TextSetsWindow::showSetSize() {
    // Shown while no text is selected, so the set is seen without opening the drop-down.
    const int count = textsBox_->count();
    // QComboBox shows the placeholder only while the current index is -1: with 0 texts it is
    // empty, with 1 it reads "1 text in the set", with 3 "3 texts in the set".
    textsBox_->setPlaceholderText(count == 0   ? QString()
                                  : count == 1 ? QStringLiteral("1 text in the set")
                                               : QStringLiteral("%1 texts in the set").arg(count));
}

QStringList TextSetsWindow::textSet() const {
    QStringList set;
    // Texts are listed in the box's order, and a text added twice appears twice.
    for (int i = 0; i < textsBox_->count(); ++i) set << textsBox_->itemText(i);
    return set;
}

void TextSetsWindow::handle(HandlerName handler,
                            const std::function<void(Procedure&)>& statements) {
    // Handler names are compared by their text rather than by pointer, so equal names from
    // different places match.
    const auto is = [&handler](HandlerName other) {
        return qstrcmp(handler.handler, other.handler) == 0;
    };
    // A refused click returns before any Procedure is made, so none of its steps run.
    if (runGoesOn() && !is(kClose) && !is(kHelp)) return;
    Procedure procedure(world_.desktop, handler);
    statements(procedure);
}

void TextSetsWindow::onAddTextClicked() {
    handle(kAddText, [this](Procedure& procedure) {
        QString text;
        procedure.step(100, [&] { text = world_.desktop.inputBox(QStringLiteral("Enter text:")); });
        // An empty answer adds nothing; there is no duplicate check, so the same text can be added
        // again.
        if (text.isEmpty()) return;
        procedure.step(104, [&] {
            // Adding keeps the selection as it was: nothing is selected until the user picks.
            const int selected = textsBox_->currentIndex();
            textsBox_->addItem(text);
            // Adding the first item to an empty box makes it current, so restoring the old index
            // of -1 is what keeps the placeholder visible.
            textsBox_->setCurrentIndex(selected);
            showSetSize();
        });
    });
}

void TextSetsWindow::onRemoveSelectedTextClicked() {
    handle(kRemoveSelectedText, [this](Procedure& procedure) {
        procedure.step(100, [&] {
            const int selected = textsBox_->currentIndex();
            // With nothing selected, the index is -1 and nothing is removed, but the count is
            // still shown.
            if (selected != -1) textsBox_->removeItem(selected);
            showSetSize();
        });
    });
}

void TextSetsWindow::onRemoveAllTextsClicked() {
    handle(kRemoveAllTexts, [this](Procedure& procedure) {
        procedure.step(100, [&] {
            // After clear the index is -1 and the count is 0, so the placeholder becomes empty.
            textsBox_->clear();
            showSetSize();
        });
    });
}

void TextSetsWindow::onCloseClicked() {
    handle(kClose, [this](Procedure& procedure) { procedure.step(100, [&] { close(); }); });
}

void TextSetsWindow::onHelpClicked() {
    // Help runs no numbered step; it passes kHelp on with the message.
    handle(kHelp, [this](Procedure&) { showHelpMessage(world_.desktop, textSetsHelp(), kHelp); });
}

void TextSetsWindow::onExtractTextSetsClicked() {
    // A click during the run stops it (see runExtraction).
    runExtraction([this] {
        // When the stored match options refuse this set, nothing is extracted.
        if (storedMatchOptionsRefuse(world_, textSet())) return;
        extractTextSets(withStoredMatchOptions(world_), kExtract, feedback_, textSet());
    });
}

}  // namespace cellgrain
