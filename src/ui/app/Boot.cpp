/*
 * Shows the start-up splash picture and lets the start block until the splash's 500 ms timer has
 * fired once. showNow shows and paints the window, starts the timer and puts an application-wide
 * event filter in place. waitForTick then runs a local event loop until ticked is emitted. Either
 * the timeout or the filter can end the wait: the filter acts on the first modal window that
 * appears, hides the splash for good and emits ticked itself. Both paths set m_fired first, so a
 * later waitForTick returns at once.
 */
#include "ui/app/Boot.h"

#include "base/RunPath.h"

#include <QApplication>
#include <QEvent>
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
    // A picture that fails to load leaves the label empty; the window still shows at its fixed
    // 370×249 size.
    if (pix.load(runPath + QLatin1String(RunPath::kImageDir) + QStringLiteral("Sys_boot.jpg")))
        m_image->setPixmap(pix);

    // rect() starts at 0,0, so this puts the window's centre on the screen's centre: on a
    // 1920×1080 screen the centres are (959,539) and (184,124), and the window moves to (775,415).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(500);
    // The handler stops the timer, so it fires at most once for each start and ticked is emitted
    // once.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timer->stop();
        m_fired = true;
        emit ticked();
    });
}

void Tfm_Boot::showNow()
{
    show();
    // repaint paints at once instead of waiting for the event loop, so the picture is on screen
    // before the start's work runs.
    repaint();
    m_timer->start();
    // The filter sits on the application because the windows it watches for are not children of
    // the splash.
    qApp->installEventFilter(this);
}

bool Tfm_Boot::eventFilter(QObject *watched, QEvent *event)
{
    // A question or message of the start (the due-date reminder, the login)
    // must not sit behind the splash: the splash steps aside for good.
    if (event->type() == QEvent::Show && watched != this) {
        const auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->isWindow() && w->windowModality() != Qt::NonModal) {
            // The filter goes first, so later modal windows do not run this again once the splash
            // has stepped aside.
            qApp->removeEventFilter(this);
            hide();
            m_timer->stop();
            m_fired = true;
            emit ticked();
        }
    }
    // The filter only looks at events and never consumes them.
    return QWidget::eventFilter(watched, event);
}

void Tfm_Boot::waitForTick()
{
    if (m_fired)
        return;
    QEventLoop loop;
    // Connected before events are processed, so a tick that arrives during processing is not
    // missed.
    connect(this, &Tfm_Boot::ticked, &loop, &QEventLoop::quit);
    // The timeout may wait among the events already queued.
    QCoreApplication::processEvents();
    // A quit issued before exec does not end the loop, so the flag is checked again after the
    // queued events have run.
    if (!m_fired)
        loop.exec();
}

void Tfm_Boot::showForOneTick()
{
    showNow();
    waitForTick();
}
