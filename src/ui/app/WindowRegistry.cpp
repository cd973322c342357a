/*
 * Keeps three lookup tables in one function-local static: bill form factories keyed by lowercased
 * type code, command handlers keyed by exact name, and hooks keyed by the enum's integer value.
 * After each bill form or command registration, and after clear, any existing frame refreshes its
 * commands. A lookup that finds nothing returns an empty std::function.
 */
#include "ui/app/WindowRegistry.h"

#include "ui/app/MainMDI.h"

#include <QHash>

namespace WindowRegistry {

namespace {
struct Tables {
    QHash<QString, BillFormFactory> billForms;
    QHash<QString, CommandHandler> commands;
    QHash<int, CommandHandler> hooks;
};

Tables &tables()
{
    // Built on first use, so registrations work whenever they run, including before the frame
    // exists.
    static Tables t;
    return t;
}

// A frame that already exists enables what was just registered.
void frameFollows()
{
    if (fm_Main)
        fm_Main->refreshCommands();
}
} // namespace

void registerBillForm(const QString &typeCode, BillFormFactory factory)
{
    // The key is lowercased here and in billForm, so "ZP" and "zp" reach the same factory. A
    // second registration under a code replaces the first.
    tables().billForms.insert(typeCode.toLower(), std::move(factory));
    frameFollows();
}

void registerCommand(const QString &commandName, CommandHandler handler)
{
    tables().commands.insert(commandName, std::move(handler));
    frameFollows();
}

// Unlike the other two registrations, a hook does not make the frame refresh.
void registerHook(Hook h, CommandHandler handler) { tables().hooks.insert(int(h), std::move(handler)); }

BillFormFactory billForm(const QString &typeCode) { return tables().billForms.value(typeCode.toLower()); }
CommandHandler command(const QString &commandName) { return tables().commands.value(commandName); }
CommandHandler hook(Hook h) { return tables().hooks.value(int(h)); }

void clear()
{
    tables() = Tables();
    frameFollows();
}

} // namespace WindowRegistry
