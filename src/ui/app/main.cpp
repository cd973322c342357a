// Slipdeck: fill in Chinese bank bills and express waybills and print them
// onto pre-printed forms.

#include "ui/app/ProgramMain.h"

int main(int argc, char **argv)
{
    return programMain(argc, argv, ProgramEnd::ByUser);
}
