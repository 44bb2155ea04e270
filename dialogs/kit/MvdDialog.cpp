/*
 * Builds the common modal dialog frame: a body layout above a right-aligned button row holding OK,
 * cancel, a hidden back button and a hidden close button. OK, back and close first call
 * StoreValues and close with their modal result only when it succeeds. The page memory stores and
 * restores the current tab by object names. An application-wide event filter fits each shown
 * dialog window onto its screen through FitOnScreen.
 */
#include "MvdDialog.h"

#include "Delphi.h"
#include "ProcessState.h"
#include "TextCodec.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// Qt centres a dialog over its parent but leaves one larger than the
// screen, or one its code placed, partly outside.
class TDialogPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only top-level widgets whose window type is exactly Qt::Dialog are fitted; returning
        // false lets the show event go on to the window itself.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->windowType() == Qt::Dialog)
                FitOnScreen(window);
        }
        return false;
    }
};

} // namespace

void InstallDialogPlacement()
{
    // The static QPointer makes repeated calls install the filter only once; the filter is a child
    // of the application, which deletes it.
    static QPointer<TDialogPlacement> placement;
    if (placement || !qApp)
        return;
    placement = new TDialogPlacement(qApp);
    qApp->installEventFilter(placement);
}

void FitOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame (title bar and borders) is known once the window was shown.
    const QSize frame = window->frameGeometry().size() - window->size();
    // The size is cut to the available area less the frame, but never below the minimum size: a
    // 2000x1200 window with a 2x30 frame on a 1920x1040 area becomes 1918x1010.
    const QSize fitted = window->size().boundedTo(area.size() - frame).expandedTo(window->minimumSize());
    if (fitted != window->size())
        window->resize(fitted);
    const QSize outer = window->size() + frame;
    // A window larger than the screen even so keeps its top left corner on it.
    const int x = std::max(area.left(), std::min(window->x(), area.left() + area.width() - outer.width()));
    const int y = std::max(area.top(), std::min(window->y(), area.top() + area.height() - outer.height()));
    if (QPoint(x, y) != window->pos())
        window->move(x, y);
}

TMvdDialog::TMvdDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    m_body = new QVBoxLayout;
    outer->addLayout(m_body, 1);
    m_buttons = new QHBoxLayout;
    outer->addLayout(m_buttons);
    m_buttons->addStretch(1);
    Zurueckbtn = new QPushButton(QStringLiteral("<< Zur\u00fcck"), this);
    Zurueckbtn->setObjectName(QStringLiteral("Zurueckbtn"));
    Zurueckbtn->hide();
    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    OKbtn->setDefault(true);
    Schliessenbtn = new QPushButton(QStringLiteral("Schlie\u00dfen"), this);
    Schliessenbtn->setObjectName(QStringLiteral("Schliessenbtn"));
    Schliessenbtn->hide();
    cancelbtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    m_buttons->addWidget(Zurueckbtn);
    m_buttons->addWidget(OKbtn);
    m_buttons->addWidget(Schliessenbtn);
    m_buttons->addWidget(cancelbtn);
    connect(OKbtn, &QPushButton::clicked, this, [this] { OKbtnClick(); });
    // Cancel closes without calling StoreValues, so nothing the dialog shows is written.
    connect(cancelbtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Zurueckbtn, &QPushButton::clicked, this, [this] { StoreAndClose(mrNo); });
    connect(Schliessenbtn, &QPushButton::clicked, this, [this] { StoreAndClose(mrYes); });
}

void TMvdDialog::SetWizardStep(int step, int steps, const QString& caption, bool back)
{
    WizardStep = step;
    WizardSteps = steps;
    // Step 0 or less records the numbers but leaves OK's text, the title and the back button as
    // they were; step 2 of 4 with caption X gives the title "Schritt 2/4: X".
    if (step <= 0)
        return;
    OKbtn->setText(QStringLiteral("Weiter >>"));
    setWindowTitle(QStringLiteral("Schritt %1/%2: ").arg(step).arg(steps) + caption);
    Zurueckbtn->setVisible(back);
}

void TMvdDialog::ShowCloseButton()
{
    Schliessenbtn->show();
}

std::string TMvdDialog::DialogName() const
{
    return FromQString(objectName());
}

void TMvdDialog::ShowPage(const std::string& controlName, const std::string& pageName)
{
    auto* pages = findChild<QTabWidget*>(ToQString(controlName));
    if (!pages)
        return;
    // Only a page with a visible tab is selected; a missing tab widget, an unknown page or a
    // hidden tab leaves the current page unchanged.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == ToQString(pageName) && pages->isTabVisible(i)) {
            pages->setCurrentIndex(i);
            return;
        }
}

void TMvdDialog::RestorePage()
{
    RestoreDialogPage(*this);
}

void TMvdDialog::StorePage(const QTabWidget* pages)
{
    if (!pages || !pages->currentWidget())
        return;
    StoreDialogPage(DialogName(), 0, FromQString(pages->objectName()), FromQString(pages->currentWidget()->objectName()));
}

int TMvdDialog::Scaled(int pixels)
{
    // With a ScreenFactor of 2, 100 pixels become round(100 * 2 / 1.3333) = 150.
    return static_cast<int>(Round(pixels * ScreenFactor / 1.3333));
}

void TMvdDialog::OKbtnClick()
{
    StoreAndClose(mrOk);
}

void TMvdDialog::StoreAndClose(int result)
{
    // When StoreValues answers false, the dialog stays open and no result is set.
    if (StoreValues())
        done(result);
}

} // namespace mvd
