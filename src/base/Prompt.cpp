/*
 * Keeps one program-wide Prompter pointer, which starts at a file-local silent prompter that
 * answers No, OK or "" and can be swapped by callers. Also implements the scripted prompter, which
 * logs each prompt into shown and pops its answers from queues. setPrompter hides the silent
 * instance by returning null for it, so handing that null back reinstalls the silent one.
 */
#include "base/Prompt.h"

namespace {
class SilentPrompter : public Prompter {
public:
    bool alert(const QString &, const QString &, bool, PromptIcon) override { return false; }
    QString giveMeAnValue(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
};

// g_current is never null: setPrompter maps a null argument to this object.
SilentPrompter g_silent;
Prompter *g_current = &g_silent;
} // namespace

Prompter &prompter() { return *g_current; }

Prompter *setPrompter(Prompter *p)
{
    Prompter *prev = g_current;
    g_current = p ? p : &g_silent;
    // Returning nullptr rather than the silent object's address lets PrompterGuard restore through
    // the null path without the address of the silent instance ever leaving this file.
    return prev == &g_silent ? nullptr : prev;
}

bool ScriptedPrompter::alert(const QString &message, const QString &caption, bool ask, PromptIcon icon)
{
    shown.append({ask ? QStringLiteral("ask") : QStringLiteral("alert"), message, caption, icon});
    if (!ask)
        return false;
    // A plain alert consumes no answer; a question with an empty queue answers No.
    return answers.isEmpty() ? false : answers.takeFirst();
}

PromptChoice ScriptedPrompter::askYesNoCancel(const QString &message, const QString &caption)
{
    shown.append({QStringLiteral("ask3"), message, caption, PromptIcon::Question});
    if (!choices.isEmpty())
        return choices.takeFirst();
    // choices is tried first, then answers: with choices empty and answers [true] this gives Yes
    // and empties answers; with both empty it gives No, so Cancel comes only from choices.
    return !answers.isEmpty() && answers.takeFirst() ? PromptChoice::Yes : PromptChoice::No;
}

QString ScriptedPrompter::giveMeAnValue(const QString &title, const QString &defaultValue,
                                        const QString &)
{
    shown.append({QStringLiteral("value"), title, defaultValue, PromptIcon::Question});
    return values.isEmpty() ? QString() : values.takeFirst();
}

QString ScriptedPrompter::chooseOpenFile(const QString &caption, const QString &, const QString &)
{
    shown.append({QStringLiteral("open"), caption, QString(), PromptIcon::Question});
    // values is shared with giveMeAnValue and chooseSaveFile, so tests must queue entries in the
    // order the prompts occur.
    return values.isEmpty() ? QString() : values.takeFirst();
}

QString ScriptedPrompter::chooseSaveFile(const QString &caption, const QString &, const QString &)
{
    shown.append({QStringLiteral("save"), caption, QString(), PromptIcon::Question});
    return values.isEmpty() ? QString() : values.takeFirst();
}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}
