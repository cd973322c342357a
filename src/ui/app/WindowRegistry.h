#pragma once

// How windows built elsewhere plug into the frame. A bill window registers a
// factory under its type code; a tool window registers the handler of its
// menu command under the command's object name. The frame enables a command
// only when something is registered for it, so a command never pretends to
// work before its window exists. Registration happens at program start
// (registerProgramWindows) and may also happen later: the frame follows.

#include "kinds/BillKind.h"
#include "kinds/KindSlips.h"

#include <QString>
#include <functional>

class QWidget;
class Tfm_Main;

namespace WindowRegistry {

// Type codes of the bill kinds, as the bill forms and template catalogue use them.
// (read from the registry of bill kinds).
inline const QString kZP = chequeKind().typeCode;
inline const QString kJZD = depositSlipKind().typeCode;
inline const QString kDHD = wireTransferKind().typeCode;
inline const QString kJKD = cashSlipKind().typeCode;
inline const QString kCDHP = acceptanceDraftKind().typeCode;
inline const QString kJWH = remittanceKind().typeCode;
inline const QString kDef = customBillKind().typeCode;
inline const QString kKDD = waybillKind().typeCode;

// Creates the bill form of a kind as a child of the frame's client area.
// Returns null when the form cannot open (for example: no default template);
// a form may also close itself later, the frame copes with both.
using BillFormFactory = std::function<QWidget *(Tfm_Main &frame)>;
// Runs a command of the frame (usually: create the tool window on first use,
// keep it with Tfm_Main::keepToolWindow under the window's object name, show
// it modally). Commands are named by the object name of their menu item or,
// for the toolbar-only ones, of their button ("tbSelfComp", "tbCustomerComp").
// Toolbar buttons that repeat a menu command use the menu item's handler.
using CommandHandler = std::function<void(Tfm_Main &frame)>;

// Steps of the start-up and of the clock that later windows provide.
enum class Hook {
    ExportWindow,  // create the hidden export window (start-up, after the acceptance draft)
    Login,         // the login dialog on the first clock tick; sets the current user and role
    DefaultDrawer, // load the default drawer at the end of the frame's creation
    FrameCreated,  // the frame's creation has finished (wire services that open windows)
};

void registerBillForm(const QString &typeCode, BillFormFactory factory);
void registerCommand(const QString &commandName, CommandHandler handler);
void registerHook(Hook hook, CommandHandler handler);

BillFormFactory billForm(const QString &typeCode);    // empty when none
CommandHandler command(const QString &commandName);   // empty when none
CommandHandler hook(Hook hook);                       // empty when none

// Forgets every registration (a fresh start, and between tests).
void clear();

} // namespace WindowRegistry

// Registers the windows the program has; called once by main() before the frame.
void registerProgramWindows();
