#include "ui/app/Boot.h"

#include "base/RunPath.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

Tfm_Boot::Tfm_Boot(const QString &runPath, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fm_Boot"));
    setWindowTitle(QStringLiteral("启动窗口"));
    setFixedSize(370, 249);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setScaledContents(true);
    layout->addWidget(m_image);
    QPixmap pix;
    if (pix.load(runPath + QLatin1String(RunPath::kImageDir) + QStringLiteral("Sys_boot.jpg")))
        m_image->setPixmap(pix);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timer->stop();
        m_fired = true;
        emit ticked();
    });
}

void Tfm_Boot::showForOneTick()
{
    show();
    repaint();
    QEventLoop loop;
    connect(this, &Tfm_Boot::ticked, &loop, &QEventLoop::quit);
    m_timer->start();
    if (!m_fired)
        loop.exec();
}
