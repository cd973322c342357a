#pragma once

// The frame's own tool commands that open windows of the shell: accounts
// ("更改系统登录密码" and the login at start), clearing the caches, the
// database repair placeholder and the upgrade window.

class Tfm_Main;

// Registers them with the WindowRegistry; called by registerProgramWindows().
void registerShellCommands();

namespace ShellCommands {
// "  清除软件缓存文件".
void clearCaches(Tfm_Main &frame);
// The upgrade window on the running program file.
void openUpgrade(Tfm_Main &frame);
} // namespace ShellCommands
