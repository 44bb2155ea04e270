// The splash window shown while the main window starts: the program picture,
// the version and a status line that each start-up step writes.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QLabel;

namespace mvd {

class TSplashform : public QWidget {
public:
    explicit TSplashform(QWidget* owner);

    // Shows the text at once, while the splash is visible.
    void SetStatus(const QString& text);
    QString Status() const;
    // Hides the splash 2000 ms after its creation, or now when that is over.
    void HideWhenDue();
    qint64 Age() const { return m_created.elapsed(); }

    QLabel* Lstatus;
    QLabel* Lversion;

private:
    QElapsedTimer m_created;
    bool m_hideScheduled = false;
};

} // namespace mvd
