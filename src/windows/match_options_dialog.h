#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "commands/window_match_options.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace cellgrain {

class SettingsStore;

// "Match Options…": match case, whole word, whole cell, regular expression, ignore accents and
// the sheets to read, as the settings hold them. OK stores them, unless they don't fit the
// window's search texts (`texts`, read when OK is pressed): a text that is no regular expression
// is refused with its error and offset, shown in the dialog, which stays open. "Reset" clears
// every option, back to the classic commands.
class MatchOptionsDialog : public QDialog {
public:
    MatchOptionsDialog(SettingsStore& settings, std::function<QStringList()> texts,
                       QWidget* parent = nullptr);

    WindowMatchOptions options() const;
    void reset();
    // OK: stores the options and closes, or shows what is wrong and stays.
    void accept() override;

private:
    SettingsStore& settings_;
    std::function<QStringList()> texts_;
    QCheckBox *matchCase_, *word_, *wholeCell_, *regex_, *accents_;
    QLineEdit* sheets_;
    QLabel* problem_;
};

}  // namespace cellgrain
