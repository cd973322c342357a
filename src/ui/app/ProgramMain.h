#pragma once

// The whole program run, from the application object to the end of the
// message loop: what main() does, shared with the start-up benchmark, which
// runs exactly the same start and ends once the frame is idle.

enum class ProgramEnd {
    ByUser,   // the clerk ends the program
    WhenIdle, // once the started frame has nothing left to do (benchmark)
};

int programMain(int argc, char **argv, ProgramEnd end);
