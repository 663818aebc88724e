#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "commands/command_context.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTableView;

namespace cellgrain {

class Desktop;
class Form2;
class Form3;
class Form4;
class RowList;
class SettingsStore;
class Splash;
namespace host {
class HostFactory;
}

// The main window: the file list, the options, the extraction commands and the results list.
// Each control carries its given name as its object name. The handlers are thin: each calls a
// command over the window's CommandWorld and its own WindowFeedback.
class Form1 : public QWidget {
    Q_OBJECT
public:
    Form1(Desktop& desktop, SettingsStore& settings, host::HostFactory& host,
          QString programFolder);
    ~Form1() override;

    // The start-up sequence, run once before the window is shown.
    void Form_Load();

    bool closingFlag() const { return closing_; }
    int pointerState() const { return pointer_; }
    void setPointerState(int state);

    RowList& files() { return *files_; }
    RowList& results() { return *results_; }
    const CommandWorld& world() const { return *world_; }
    WindowFeedback& feedback() { return feedback_; }
    // How many workbooks the extraction commands read ahead (0: none).
    void setReadAhead(int workbooks) { world_->readAhead = workbooks; }

    void PushButton3_Click();
    void PushButton2_Click();
    void PushButton16_Click();
    void PushButton8_Click();
    // The command windows, shown modally: cell block, text between, text sets.
    void PushButton4_Click();
    void PushButton17_Click();
    void PushButton18_Click();
    void Check14_Click();

    // The file list.
    void PushButton1_Click();
    void PushButton5_Click();
    void PushButton7_Click();
    void PushButton14_Click();
    void PushButton15_Click();
    void PushButton21_Click();
    void ListView1_DblClick();
    void ListView1_KeyDown(int key);
    bool ListView1_OLEDragOver(const QMimeData& data);
    void ListView1_OLEDragDrop(const QMimeData& data);

    // The results list and its exports.
    void PushButton6_Click();
    void PushButton12_Click();
    void PushButton13_Click();
    void PushButton9_Click();
    void PushButton22_Click();
    void PushButton23_Click();
    void ListView2_DblClick();
    void ListView2_KeyDown(int key);

    // The "Help >" buttons.
    void PushButton10_Click();
    void PushButton11_Click();
    void PushButton19_Click();
    void PushButton20_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addButton(const char* name, const char* caption, int left, int top, int width);
    QLineEdit* addTextBox(const char* name, int left, int top, int width);
    QTableView* addList(const char* name, RowList* model, const char* tooltip, int left, int top,
                        int width, int height);
    void place(QWidget* widget, int left, int top, int width, int height);
    void hostInstalledCheck();
    // The caption while a command reads several workbooks: "Cellgrain — 12 of 50 workbooks";
    // the usual caption again when it is done (total 0).
    void showProgress(int current, int total);
    void wireCommands();

    Desktop& desktop_;
    SettingsStore& settings_;
    host::HostFactory& host_;
    QString programFolder_;

    RowList* files_;
    RowList* results_;
    std::unique_ptr<CommandWorld> world_;
    WindowFeedback feedback_;
    Form2* form2_ = nullptr;  // loaded once, then shown and hidden
    Form3* form3_ = nullptr;
    QPointer<Form4> form4_;  // unloaded by its "Close"
    QTableView* listView1_ = nullptr;
    QTableView* listView2_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check14_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* text6_ = nullptr;
    QLineEdit* text2_ = nullptr;
    std::unique_ptr<Splash> splash_;
    std::optional<QCursor> handPointer_;
    std::optional<QString> captionBeforeProgress_;  // while the caption shows progress
    bool closing_ = false;
    int pointer_ = pointerCode(Pointer::Arrow);
};

}  // namespace cellgrain
