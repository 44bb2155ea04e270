// The small window that long page operations (printing, PDF) show with a
// description, a percentage and a progress bar while they run on the main
// thread.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;

namespace mvd {

class Tiostatus : public QDialog {
public:
    explicit Tiostatus(QWidget* owner = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* beschreibung = nullptr;
    QLabel* prozent = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    friend void UpdateIoStatus(Tiostatus* form, int percent);
    // The percentage shown last.
    int m_shown = 0;
};

// Shows the percentage (0 to 100 by convention) and repaints at once: the
// operation does not return to the event loop in between.
void UpdateIoStatus(Tiostatus* form, int percent);

// Fills the model's progress hooks: ProgressBegin makes the window owned by
// the owner widget, ProgressEnd frees it. The page operations end it on
// every path, exceptions included, so no window outlives its operation.
void InstallIoStatusHooks(QWidget* owner);

} // namespace mvd
