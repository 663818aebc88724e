/*
 * Builds the match options dialog's controls in one vertical layout, then fills them from the
 * stored options. On OK, options() turns the controls back into a WindowMatchOptions, which is
 * checked against the window's search texts before it is stored. Each control gets a fixed object
 * name.
 */
#include "windows/match_options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cellgrain {

MatchOptionsDialog::MatchOptionsDialog(SettingsStore& settings, std::function<QStringList()> texts,
                                       QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(std::move(texts)) {
    setWindowTitle(QStringLiteral("Match Options"));
    auto* layout = new QVBoxLayout(this);
    // Adds the boxes in call order, so the five check boxes appear top to bottom in the order they
    // are made below.
    const auto box = [&](const char* name, const char* caption) {
        auto* check = new QCheckBox(QString::fromUtf8(caption), this);
        check->setObjectName(QLatin1String(name));
        layout->addWidget(check);
        return check;
    };
    matchCase_ = box("MatchCase", "Match case");
    word_ = box("WholeWord", "Whole word");
    wholeCell_ = box("WholeCell", "Whole cell");
    regex_ = box("RegularExpression", "Regular expression");
    accents_ = box("IgnoreAccents", "Ignore accents");
    layout->addWidget(new QLabel(QStringLiteral("Sheets to read (patterns, parted by ;):"), this));
    sheets_ = new QLineEdit(this);
    sheets_->setObjectName(QStringLiteral("SheetsToRead"));
    layout->addWidget(sheets_);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("Problem"));
    problem_->setWordWrap(true);
    layout->addWidget(problem_);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    // A Reset-role button emits neither accepted nor rejected, so only its own clicked connection
    // runs and the dialog stays open.
    QPushButton* resetButton = buttons->addButton(QDialogButtonBox::Reset);
    resetButton->setObjectName(QStringLiteral("Reset"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    layout->addWidget(buttons);
    // `accepted` is bound to the override, so OK always passes through the check before anything
    // is stored.
    connect(buttons, &QDialogButtonBox::accepted, this, &MatchOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(resetButton, &QPushButton::clicked, this, &MatchOptionsDialog::reset);

    const WindowMatchOptions stored = storedMatchOptions(settings_);
    matchCase_->setChecked(stored.rule.matchCase);
    word_->setChecked(stored.rule.word);
    wholeCell_->setChecked(stored.rule.wholeCell);
    regex_->setChecked(stored.rule.regex);
    accents_->setChecked(stored.rule.ignoreAccents);
    // Stored patterns {"Data*", "Sum"} show as "Data*; Sum"; options() parses the text back with
    // sheetPatterns.
    sheets_->setText(stored.sheets.join(QStringLiteral("; ")));
}

WindowMatchOptions MatchOptionsDialog::options() const {
    return {.rule = {.matchCase = matchCase_->isChecked(),
                     .word = word_->isChecked(),
                     .wholeCell = wholeCell_->isChecked(),
                     .regex = regex_->isChecked(),
                     .ignoreAccents = accents_->isChecked()},
            .sheets = sheetPatterns(sheets_->text())};
}

void MatchOptionsDialog::reset() {
    // Changes only the controls and the problem line; nothing is stored until OK passes the check.
    for (QCheckBox* check : {matchCase_, word_, wholeCell_, regex_, accents_}) {
        check->setChecked(false);
    }
    sheets_->clear();
    problem_->clear();
}

void MatchOptionsDialog::accept() {
    const WindowMatchOptions chosen = options();
    // With no texts callable, the check gets an empty list. When a problem is found, it is shown
    // in the label and the dialog stays open without storing.
    if (const auto problem = matchOptionsProblem(chosen, texts_ ? texts_() : QStringList())) {
        problem_->setText(*problem);
        return;
    }
    storeMatchOptions(settings_, chosen);
    QDialog::accept();
}

}  // namespace cellgrain
