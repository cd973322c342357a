#pragma once

// The bill windows are as large as their paper forms; on a small screen the
// frame's client area scrolls, and the control that takes the focus (Tab,
// a shortcut) is scrolled into view.

class QMdiArea;

void scrollBillWindows(QMdiArea *area);
