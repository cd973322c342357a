/*
 * Shows one picture in a dialog whose only content is a label that stretches the picture to fill
 * the window. The picture comes from one of three sources: the file named by a template's ImgFile
 * column under the run path's image folder, JPEG bytes handed in directly, or any image file at a
 * fixed dialog size. A mouse press or double click on the picture accepts the dialog and closes
 * it.
 */
#include "ui/bills/ImageShow.h"

#include "app/AppServices.h"
#include "base/RunPath.h"
#include "db/Database.h"
#include "base/Prompt.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

// The dialog starts at 870×640 and is centred on the primary screen's available area. With no
// primary screen it keeps its default position.
TfrmImageShow::TfrmImageShow(QWidget *parent, AppServices &services) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmImageShow"));
    setWindowTitle(QStringLiteral("Veltra图示"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Scaled contents make the pixmap stretch to the label's size, so resizing or maximising the
    // window resizes the picture.
    Image1->setScaledContents(true);
    // The dialog filters the label's events so that a click on the picture closes it, see
    // eventFilter.
    Image1->installEventFilter(this);
    l->addWidget(Image1);
    resize(870, 640);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TfrmImageShow::loadPictureByFullName(const QString &fullName)
{
    // The old picture is cleared and the title set before any check, so a failed load leaves an
    // empty view titled with the requested name.
    Image1->clear();
    setWindowTitle(QStringLiteral("Veltra软件-模板图片查看【") + fullName + QStringLiteral("】"));
    if (fullName.isEmpty())
        return false;
    try {
        // No matching CKTypeTable row returns false without a message. A row whose file is
        // missing, unreadable or holds a path returns false after a message.
        const DbQuery q = m_services.db().query(
            QStringLiteral("select ImgFile from CKTypeTable where TypeName=:name"), {{QStringLiteral("name"), fullName}});
        if (q.isEmpty())
            return false;
        const QString file = q.text(0, 0).trimmed();
        // A picture name from the database names a file inside Image/ and nothing else.
        if (file.isEmpty() || file.contains(u'/') || file.contains(u'\\') || file == QLatin1String("..")) {
            alert(QStringLiteral("没有有效的图片文件~"), QStringLiteral("提示"));
            return false;
        }
        QPixmap pix;
        if (!pix.load(m_services.runPath() + QLatin1String(RunPath::kImageDir) + file)) {
            alert(QStringLiteral("没有有效的图片文件~"), QStringLiteral("提示"));
            return false;
        }
        Image1->setPixmap(pix);
        return true;
    } catch (const DbError &e) {
        alert(e.message(), QStringLiteral("错误"));
        return false;
    }
}

bool TfrmImageShow::showPicture(const QByteArray &jpeg, const QString &fullName)
{
    Image1->clear();
    setWindowTitle(QStringLiteral("Veltra软件-模板图片查看【") + fullName + QStringLiteral("】"));
    QPixmap pix;
    // Empty bytes, or bytes that do not decode as JPEG, end in a message and false.
    if (jpeg.isEmpty() || !pix.loadFromData(jpeg, "JPEG")) {
        alert(QStringLiteral("没有有效的图片文件~"), QStringLiteral("提示"));
        return false;
    }
    Image1->setPixmap(pix);
    return true;
}

// A file that fails to load leaves the label empty, with no message. The dialog is still fixed at
// the given width and height.
void TfrmImageShow::showFile(const QString &file, int width, int height)
{
    QPixmap pix;
    Image1->clear();
    if (pix.load(file))
        Image1->setPixmap(pix);
    setFixedSize(width, height);
}

// Presses and double clicks on the picture accept the dialog and are consumed. Everything else
// goes to the normal filter.
bool TfrmImageShow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
