#pragma once

// Registers design mode (nDesign) and the print preview of the offset
// window with the frame.

class Tfm_Main;

void registerDesignWindows();

// The command nDesign: opens design mode on the template of the open bill
// form (else the current one); while design mode is open already, it switches
// that window to the current template instead of opening a second one.
void openDesignMode(Tfm_Main &frame);
