// The window walks run on a screen of 1024x740 available pixels (a 1024x768
// screen less its task bar), so windows that size themselves by the screen
// do so as on the clerk's machine.
const char *testScreenConfig() { return SLIP_WINDOWS_SCREEN; }
