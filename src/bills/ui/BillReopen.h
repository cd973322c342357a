#pragma once

// Reopening a stored bill in the bill window of its kind: the hand-over of
// the history windows ("打开" on a row, a double click). The window is
// created on first use through the frame and shows the row as BrowseOldCheck
// reads it back.

#include <QString>

class QWidget;

// The kind by name or type code ("快递单", "kdd"), the template's last name
// (模板种类 of the row; empty keeps the window's template) and the 流水号.
// Returns the bill window, or null when the kind is unknown or its window
// cannot open (no frame, no template).
QWidget *reopenStoredBill(const QString &kind, const QString &lastName, qint64 billId);
