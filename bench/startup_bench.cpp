// The program's start as the clerk starts it, ended once the frame is idle:
// the same programMain() as slipdeck, run from a copy of this file in a
// program folder (the run path is the program file's folder). Timed from
// outside by scripts/bench-startup.sh, whole process included.

#include "ui/app/ProgramMain.h"

int main(int argc, char **argv)
{
    return programMain(argc, argv, ProgramEnd::WhenIdle);
}
