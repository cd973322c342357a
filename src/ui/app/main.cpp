// Slipdeck: fill in Chinese bank bills and express waybills and print them
// onto pre-printed forms.

#include "base/Version.h"
#include "ui/app/ProgramMain.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Answered before anything starts: no display, data folder or window.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("用法：slipdeck [--help | --version]\n"
                   "打开票据填写和套打的主窗口。在任何窗口按 F1 打开使用说明。\n"
                   "  -h, --help   显示本说明\n"
                   "  --version    显示版本号\n",
                   stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("slipdeck " SLIP_VERSION_FULL);
        return 0;
    }
    return programMain(argc, argv, ProgramEnd::ByUser);
}
