#pragma once

// The start of the program, in its fixed order:
//   1. initialise the application (main)
//   6. show the splash fm_Boot; its 500 ms timer starts as it appears
//   2. build the frame fm_Main (its creation runs FormCreate)
//   3. create the acceptance-draft bill form, when that kind has a window
//   4. create the hidden export window (WindowRegistry::Hook::ExportWindow)
//   5. process pending events once
//   7. wait for the splash's tick when it has not come yet, then drop it
//   8. set the application title
//   9. run the message loop (main)

#include "ui/app/MainMDI.h"

#include <QStringList>
#include <memory>

struct StartOptions {
    bool showSplash = true;
    // Receives the steps of the start and of FormCreate, in order.
    QStringList *log = nullptr;
    Tfm_Main::Environment environment;
};

// Steps 2 to 8. Returns the shown frame, or null when the start-up ended the
// application (the run path check of FormCreate).
std::unique_ptr<Tfm_Main> startProgram(const QString &runPath, StartOptions options = {});
