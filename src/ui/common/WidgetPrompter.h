#pragma once

// The prompter the program installs at start: real message boxes, the
// value-input dialog and the desktop's file dialogs, parented to the active
// window. Also the combo-box helper the bill windows share.

#include "base/Prompt.h"

#include <QStringList>

class QComboBox;
class QWidget;

class WidgetPrompter : public Prompter {
public:
    bool alert(const QString &message, const QString &caption, bool ask, PromptIcon icon) override;
    PromptChoice askYesNoCancel(const QString &message, const QString &caption) override;
    // A fresh TfrmInputValue per question, destroyed before returning.
    QString giveMeAnValue(const QString &title, const QString &defaultValue,
                          const QString &valueType) override;
    QString chooseOpenFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &dir, const QString &filter) override;

private:
    static QWidget *dialogParent();
};

// Removes every item whose text equals text exactly (letter case and spaces
// count). A null combo is ignored.
void ComboBoxDeleteByText(QComboBox *combo, const QString &text);

// Shows what a core service noted for the clerk, one message box a note.
void showNotes(const QStringList &notes, const QString &caption = QStringLiteral("提示"));
