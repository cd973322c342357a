// Slipdeck: fill in Chinese bank bills and express waybills and print them
// onto pre-printed forms.

#include "app/ui/ProgramMain.h"

int main(int argc, char **argv)
{
    return programMain(argc, argv, ProgramEnd::ByUser);
}
