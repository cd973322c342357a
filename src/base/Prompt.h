#pragma once

// The one road by which the program talks to the clerk: every message box,
// question, value prompt and file dialog. The windows install a widget
// implementation at start; tests install a scripted one that records what was
// shown and answers from a queue; batch runs may answer unattended.

#include <QString>
#include <QStringList>

enum class PromptIcon { Information, Warning, Error, Question };
// The answer to a question that may also be called off (是/否/取消).
enum class PromptChoice { Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;

    // Message box with the message, caption and icon. ask: Yes/No buttons,
    // returns true for Yes. Otherwise OK, returns false.
    virtual bool alert(const QString &message, const QString &caption, bool ask,
                       PromptIcon icon = PromptIcon::Information) = 0;

    // A question with 是, 否 and 取消; Esc and the box's close button are 取消.
    // The default answers as alert(ask) does, 取消 only by choice.
    virtual PromptChoice askYesNoCancel(const QString &message, const QString &caption)
    {
        return alert(message, caption, true, PromptIcon::Question) ? PromptChoice::Yes : PromptChoice::No;
    }

    // The value-input dialog: returns the trimmed value, or "" when cancelled.
    // valueType: "INT"/"INTEGER", "FLOAT"/"REAL"/"DOUBLE", anything else text.
    virtual QString giveMeAnValue(const QString &title, const QString &defaultValue,
                                  const QString &valueType) = 0;

    // File dialogs; "" when cancelled. filter in Qt's "说明 (*.xls *.xlsx)" form.
    virtual QString chooseOpenFile(const QString &caption, const QString &dir,
                                   const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &dir,
                                   const QString &filter) = 0;
};

// The program-wide prompter. Never null: until one is installed, a silent
// prompter answers No/OK/"" (so core code can run headless).
Prompter &prompter();
// Installs p (not owned); nullptr restores the silent one. Returns the previous.
Prompter *setPrompter(Prompter *p);

// Shorthands used everywhere.
inline bool alert(const QString &message, const QString &caption, bool ask = false,
                  PromptIcon icon = PromptIcon::Information)
{
    return prompter().alert(message, caption, ask, icon);
}
inline PromptChoice askYesNoCancel(const QString &message, const QString &caption)
{
    return prompter().askYesNoCancel(message, caption);
}
inline QString giveMeAnValue(const QString &title, const QString &defaultValue,
                             const QString &valueType)
{
    return prompter().giveMeAnValue(title, defaultValue, valueType);
}

// A prompter for tests and unattended runs: records every prompt and answers
// questions and value prompts from queues (default: No / "").
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString kind; // "alert", "ask", "ask3", "value", "open", "save"
        QString text; // message or title
        QString caption;
        PromptIcon icon = PromptIcon::Information;
    };

    bool alert(const QString &message, const QString &caption, bool ask, PromptIcon icon) override;
    // Recorded as "ask3"; answered from choices, else from answers (Yes or No).
    PromptChoice askYesNoCancel(const QString &message, const QString &caption) override;
    QString giveMeAnValue(const QString &title, const QString &defaultValue,
                          const QString &valueType) override;
    QString chooseOpenFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &dir, const QString &filter) override;

    QList<bool> answers;     // for ask == true, front first
    QList<PromptChoice> choices; // for askYesNoCancel, front first
    QStringList values;      // for giveMeAnValue and file dialogs, front first
    QList<Shown> shown;      // everything shown, in order
    QString lastMessage() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QStringList messages() const;
};

// Installs a prompter for the lifetime of the guard (tests).
class PrompterGuard {
public:
    explicit PrompterGuard(Prompter *p) : m_prev(setPrompter(p)) {}
    ~PrompterGuard() { setPrompter(m_prev); }
private:
    Prompter *m_prev;
};
