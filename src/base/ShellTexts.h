#pragma once

// Fixed texts of the frame window that are built from parts (kept out of the
// window so they can be checked without one).

#include <QDate>
#include <QDateTime>
#include <QString>

namespace ShellTexts {

inline const QString kAppTitle = QStringLiteral("Veltra票据打印");
inline const QString kLowResolution = QStringLiteral("显示器分辨率太低");
inline const QString kOpenBillFirst = QStringLiteral("请先关闭打开的单据！");

// Screens lower than this are too small for the bill forms.
inline constexpr int kMinScreenHeight = 750;

// Caption of the frame: "Veltra票据打印V" + version + greeting.
QString windowCaption(const QString &version);

// Shown when the program runs from an archive tool's temporary folder.
QString archiveWarning(const QString &version);

// Status panel 2: " 当前时间：" and the date and time in Chinese form,
// whatever the system's locale ("2026年12月13日 07:05:09").
QString clockText(const QDateTime &now);

// The exit question; name is "Config.ini" [Info] nm (default "Veltra").
QString exitQuestion(const QString &name);

// The day key of "HideADPanelDate": the decimal sum year + month + day.
QString adPanelDayKey(const QDate &day);

// About box text; version in mode 4, and the folder that holds the data.
QString aboutText(const QString &fullVersion, const QString &dataFolder);

// Status bar text naming the folder that holds the data.
QString dataFolderStatus(const QString &dataFolder);

} // namespace ShellTexts
