/*
 * Implements the prompter with modal Qt dialogs. Each is parented to the active modal dialog when
 * one is open, otherwise to the active window, so a prompt raised from inside a dialog belongs to
 * that dialog. Every method blocks until the clerk answers.
 */
#include "ui/common/WidgetPrompter.h"

#include "ui/common/InputValue.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <memory>

QWidget *WidgetPrompter::dialogParent()
{
    // The open modal dialog comes first, so the box belongs to the dialog that raised it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

bool WidgetPrompter::alert(const QString &message, const QString &caption, bool ask, PromptIcon icon)
{
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    switch (icon) {
    case PromptIcon::Information: boxIcon = QMessageBox::Information; break;
    case PromptIcon::Warning: boxIcon = QMessageBox::Warning; break;
    case PromptIcon::Error: boxIcon = QMessageBox::Critical; break;
    // Any other icon value keeps Information.
    case PromptIcon::Question: boxIcon = QMessageBox::Question; break;
    }
    QMessageBox box(boxIcon, caption, message,
                    ask ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, dialogParent());
    box.setDefaultButton(ask ? QMessageBox::Yes : QMessageBox::Ok);
    const int result = box.exec();
    // Without ask the box has only OK and the result is false; with ask, only Yes gives true.
    return ask && result == QMessageBox::Yes;
}

PromptChoice WidgetPrompter::askYesNoCancel(const QString &message, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, message,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, dialogParent());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel); // Esc and the box's ✕ call it off
    switch (box.exec()) {
    case QMessageBox::Yes:
        return PromptChoice::Yes;
    case QMessageBox::No:
        return PromptChoice::No;
    // Any result other than Yes or No, such as Escape or the ✕, counts as Cancel.
    default:
        return PromptChoice::Cancel;
    }
}

QString WidgetPrompter::giveMeAnValue(const QString &title, const QString &defaultValue,
                                      const QString &valueType)
{
    // A fresh dialog per question, so nothing from an earlier question remains; unique_ptr deletes
    // it even though it has a parent.
    auto dialog = std::make_unique<TfrmInputValue>(dialogParent());
    dialog->setup(title, defaultValue, valueType);
    dialog->exec();
    return dialog->value();
}

QString WidgetPrompter::chooseOpenFile(const QString &caption, const QString &dir, const QString &filter)
{
    // Returns an empty string when the clerk cancels.
    return QFileDialog::getOpenFileName(dialogParent(), caption, dir, filter);
}

QString WidgetPrompter::chooseSaveFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, dir, filter);
}

void ComboBoxDeleteByText(QComboBox *combo, const QString &text)
{
    if (!combo)
        return;
    // Walks backwards so removing an item doesn't shift the indices still to be checked.
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (combo->itemText(i) == text)
            combo->removeItem(i);
    }
}

void showNotes(const QStringList &notes, const QString &caption)
{
    // One modal box per note, in order; an empty list shows nothing.
    for (const QString &note : notes)
        alert(note, caption);
}
