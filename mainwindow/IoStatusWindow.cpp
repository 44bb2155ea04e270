/*
 * Builds the non-modal progress window and connects it to the model's progress hooks.
 * InstallIoStatusHooks puts one TIoStatusOwner behind all four hooks, so begin, describe, update
 * and end all act on the same window. Begin replaces any open window with a fresh one whose bar
 * and last percentage start at 0. The describe and update calls do nothing while no window exists,
 * and End deletes it.
 */
#include "IoStatusWindow.h"

#include "Hooks.h"
#include "TextCodec.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace mvd {

Tiostatus::Tiostatus(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("iostatus"));
    setModal(false);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    beschreibung = new QLabel(QStringLiteral("beschreibung"), this);
    beschreibung->setObjectName(QStringLiteral("beschreibung"));
    prozent = new QLabel(QStringLiteral("prozent"), this);
    prozent->setObjectName(QStringLiteral("prozent"));
    prozent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label's "%3d" pads with blanks, which only line up in a fixed font.
    prozent->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    auto* layout = new QGridLayout(this);
    // The icon spans both rows on the left, and column 1 takes the spare width, so the percentage
    // stays at the right edge above the bar.
    layout->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(beschreibung, 0, 1);
    layout->addWidget(prozent, 0, 2);
    layout->addWidget(ProgressBar1, 1, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(320);
}

void UpdateIoStatus(Tiostatus* form, int percent)
{
    if (!form)
        return;
    // A value of 7 shows as "  7%", padded to three places.
    form->prozent->setText(QString::asprintf("%3d%%", percent));
    // A bar steps by the difference and stops at its ends, as a position
    // outside the range would otherwise be ignored.
    const int64_t stepped = int64_t { form->ProgressBar1->value() } + percent - int64_t { form->m_shown };
    form->ProgressBar1->setValue(static_cast<int>(std::clamp<int64_t>(stepped, 0, 100)));
    form->m_shown = percent;
    form->repaint();
}

namespace {

// The one progress window of the running operation.
class TIoStatusOwner {
public:
    explicit TIoStatusOwner(QWidget* owner)
        : m_owner(owner)
    {
    }
    void Begin(const std::string& caption, bool visible)
    {
        // Ending first keeps at most one window open.
        End();
        m_form = new Tiostatus(m_owner);
        m_form->setWindowTitle(ToQString(caption));
        if (visible) {
            m_form->show();
            m_form->repaint();
        }
    }
    void Describe(const std::string& text)
    {
        if (m_form)
            m_form->beschreibung->setText(ToQString(text));
    }
    void Update(int percent) { UpdateIoStatus(m_form, percent); }
    // The owner may already have taken the window with it.
    void End() { delete m_form.data(); }

private:
    QPointer<QWidget> m_owner;
    // QPointer turns null once the window is deleted along with its owner, so End and the other
    // calls then do nothing.
    QPointer<Tiostatus> m_form;
};

} // namespace

void InstallIoStatusHooks(QWidget* owner)
{
    // All four hooks share this one object through the captured pointer, which keeps it alive as
    // long as any hook holds it.
    auto status = std::make_shared<TIoStatusOwner>(owner);
    TMainWindowHooks& hooks = MainWindowHooks();
    hooks.ProgressBegin = [status](const std::string& caption, bool visible) { status->Begin(caption, visible); };
    hooks.SetIoStatusDescription = [status](const std::string& text) { status->Describe(text); };
    hooks.UpdateIoStatus = [status](int percent) { status->Update(percent); };
    hooks.ProgressEnd = [status] { status->End(); };
}

} // namespace mvd
