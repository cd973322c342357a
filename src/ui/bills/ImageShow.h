#pragma once

// The template picture viewer frmImageShow: a template's background picture
// (or, for callers that set it, a fixed help picture). A click closes it.

#include <QDialog>

class AppServices;
class QLabel;

class TfrmImageShow : public QDialog {
    Q_OBJECT
public:
    TfrmImageShow(QWidget *parent, AppServices &services);

    // Shows the picture of the template with this full name; false (after a
    // message) when it has no picture file.
    bool loadPictureByFullName(const QString &fullName);
    // A template's picture given as the bytes of its file (a template in a
    // package); false (after a message) when there is none to show.
    bool showPicture(const QByteArray &jpeg, const QString &fullName);
    // A fixed picture at a fixed size (help pictures).
    void showFile(const QString &file, int width, int height);
    QLabel *picture() const { return Image1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppServices &m_services;
    QLabel *Image1 = nullptr;
};
