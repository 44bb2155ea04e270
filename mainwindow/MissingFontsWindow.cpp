/*
 * Builds the non-modal missing-fonts window lazily. ReportMissingFonts drops the pointer to any
 * earlier window, creates a new one on the first missing font and adds each name, skipping names
 * already listed in the memo. The shared QPointer turns null by itself once the window closes and
 * deletes itself.
 */
#include "MissingFontsWindow.h"

#include "MissingFonts.h"
#include "TextCodec.h"
#include "WorkHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mvd {

namespace {
QPointer<Tschriften_fehlen_form> g_window;
} // namespace

Tschriften_fehlen_form::Tschriften_fehlen_form()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("schriften_fehlen_form"));
    setWindowTitle(QString::fromUtf16(MissingFontsCaption));
    auto* label = new QLabel(QString::fromUtf16(MissingFontsText));
    label->setWordWrap(true);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    BitBtn1 = new QPushButton(QStringLiteral("OK"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    resize(360, 220);
}

void Tschriften_fehlen_form::AddFont(const QString& name)
{
    // The check is case-insensitive against the current lines: adding Arial and then arial lists
    // it once.
    if (!Fonts().contains(name, Qt::CaseInsensitive))
        Memo1->appendPlainText(name);
}

QStringList Tschriften_fehlen_form::Fonts() const
{
    const QString text = Memo1->toPlainText();
    // Splitting an empty text would give one empty entry, hence the empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void Tschriften_fehlen_form::BitBtn1Click()
{
    close();
}

Tschriften_fehlen_form* MissingFontsWindow()
{
    return g_window.data();
}

void ForgetMissingFontsWindow()
{
    g_window.clear();
}

void ReportMissingFonts(const TWorkHeader& header)
{
    // An earlier window stays open; only this load's window receives names.
    ForgetMissingFontsWindow();
    for (const std::string& name : FindMissingFonts(header)) {
        if (!g_window)
            g_window = new Tschriften_fehlen_form;
        g_window->AddFont(ToQString(name));
    }
    if (g_window)
        g_window->show();
}

} // namespace mvd
