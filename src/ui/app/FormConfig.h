#pragma once

// Window-side settings services: the remembered size of tool windows in the
// user INI, and the item layout of a bill window from its check INI.

#include <QString>

class ConfigStore;
class IniFile;
class QWidget;

// Section = the form's object name in upper case, keys "FormWidth"/"FormHeight".
// Saves only a window in normal state; flushes the file. Errors are ignored.
void FormFaceSave(ConfigStore &config, QWidget *form);
// Applies the remembered size (default: the current one), limited to the screen.
void FormFaceLoad(ConfigStore &config, QWidget *form);

// Lays out every item of the bill kind on the form from the check INI. Does
// nothing without an INI or a form; a failed item list shows
// "调入项目参数失败!" + the error text.
void setFormControlsPosition(ConfigStore &config, const IniFile *ini, QWidget *form, const QString &kindName);
// Places, shows or hides the form's control of that name (found without regard
// to letter case) and puts the item's initial value into it.
void setFormCtlPositionFromIni(const QString &name, const IniFile *ini, QWidget *form);
// The form's child widget of that object name, letter case ignored; null if none.
QWidget *findControlByName(QWidget *form, const QString &name);
