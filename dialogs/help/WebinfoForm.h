// "Web Info": the installed and the available program version and the news
// of the latest four versions. The news are read in a worker thread; the
// window stays usable meanwhile, and closing it drops the result.
#pragma once

#include "MvdDialog.h"
#include "NewsQuery.h"

#include <array>

class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace mvd {

class TwebinfoForm : public TMvdDialog {
    Q_OBJECT

public:
    TwebinfoForm(const QString& installedVersion, const TNewsConnection& connection, const QString& website,
        QWidget* parent = nullptr);

    QLabel* Linstalliert = nullptr;
    QLabel* Lverfuegbar = nullptr;
    QLabel* Lstatus = nullptr;
    QTabWidget* PageControl1 = nullptr;
    std::array<QTextEdit*, 4> Pages {};
    QPushButton* BitBtn1 = nullptr;

    // Starts reading the news in the worker thread.
    void LoadNews();
    // Fills the window from a result (on the window's thread).
    void ShowNews(const TNewsResult& result);
    void BitBtn1Click();
    bool Waiting() const { return m_waiting; }

private:
    TNewsConnection m_connection;
    QString m_website;
    bool m_waiting = false;
};

// The maker's site when it is an http or https address, else empty.
QString CheckedWebAddress(const QString& address);

} // namespace mvd
