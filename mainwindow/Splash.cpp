/*
 * Builds a frameless splash window holding a picture, the bold program name, the version and a
 * status line, and starts a clock at construction that Age and HideWhenDue both read. Start-up
 * code writes each step through SetStatus, which paints the text at once. It ends with
 * HideWhenDue, which schedules a single hide for the moment the splash has been up
 * SplashMilliseconds.
 */
#include "Splash.h"

#include "AppInfo.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace mvd {

namespace {
constexpr int SplashMilliseconds = 2000;
}

TSplashform::TSplashform(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    m_created.start();
    setObjectName(QStringLiteral("Splashform"));
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/melvard/melvard.svg")).pixmap(160, 160));
    picture->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QStringLiteral("MELVARD"), this);
    QFont big = name->font();
    big.setPointSize(26);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    Lversion = new QLabel(QString::fromLatin1(VersionText), this);
    Lversion->setAlignment(Qt::AlignRight);
    Lstatus = new QLabel(this);
    const QString red = QStringLiteral("color: rgb(255, 50, 50);");
    Lversion->setStyleSheet(red);
    Lstatus->setStyleSheet(red);
    layout->addWidget(picture);
    layout->addWidget(name);
    layout->addWidget(Lversion);
    layout->addWidget(Lstatus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#Splashform { background: #fdf6e3; border: 2px solid #b03030; }"));
    resize(360, 300);
    // Centres the window on the primary screen; with no screen the window keeps its default
    // position.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashform::SetStatus(const QString& text)
{
    if (!isVisible())
        return;
    Lstatus->setText(text);
    // repaint draws at once, so each step shows even while start-up keeps the event loop from
    // running.
    Lstatus->repaint();
}

QString TSplashform::Status() const
{
    return Lstatus->text();
}

void TSplashform::HideWhenDue()
{
    // Only the first call schedules a timer; later calls change nothing.
    if (m_hideScheduled)
        return;
    m_hideScheduled = true;
    // Created 1500 ms ago leaves 500 ms; created 2500 ms ago gives -500, which is raised to 0 so
    // the hide comes on the next timer pass.
    const qint64 left = std::max<qint64>(0, SplashMilliseconds - m_created.elapsed());
    QPointer<TSplashform> self(this);
    QTimer::singleShot(static_cast<int>(left), this, [self] {
        if (self)
            self->hide();
    });
}

} // namespace mvd
