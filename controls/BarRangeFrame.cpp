/*
 * Gives the shared bar-reference frame a range of two ends. SetBarRange writes the shorthand for
 * two clamped running numbers. GetFirstBar and GetLastBar read the ends back through the
 * range-text helpers. The button opens the chooser, seeded with those ends and the stored voice,
 * and copies the chooser's shorthand label into the edit on OK.
 */
#include "BarRangeFrame.h"

#include "BarRangeChooser.h"
#include "BarReference.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace mvd {

Ttberframe::Ttberframe(QWidget* parent)
    : TBarReferenceFrame(QStringLiteral("1"), parent)
{
    connect(Auswaehlen, &QToolButton::clicked, this, &Ttberframe::AuswaehlenClick);
}

void Ttberframe::SetBarRange(int first, int last, int voice)
{
    m_voice = voice;
    // The live bar count: the count in the voice header is only brought up
    // to date when the voice is written.
    const int count = std::max(BarCountOfVoice(voice), 1);
    first = std::clamp(first, 1, count);
    last = std::clamp(last, 1, count);
    // With 10 bars, first 3 and last 12 give "3-10". First 5 and last 5 give "5-", whose upper end
    // names no bar and so reads back as the last bar.
    const QString text = first < last ? QStringLiteral("%1-%2").arg(first).arg(last) : QStringLiteral("%1-").arg(first);
    ETaktbereich->setText(text);
}

int Ttberframe::GetFirstBar(int voice) const
{
    return FirstBarOfRangeText(TextBytes(), voice);
}

int Ttberframe::GetLastBar(int voice) const
{
    return LastBarOfRangeText(TextBytes(), voice);
}

void Ttberframe::AuswaehlenClick()
{
    TTaktBerAuswaehlenForm chooser(this);
    chooser.VonTakt = GetFirstBar(m_voice);
    chooser.BisTakt = GetLastBar(m_voice);
    chooser.AuswahlStimme = m_voice;
    if (chooser.exec() == QDialog::Accepted)
        ETaktbereich->setText(chooser.LKurzschrift->text());
}

} // namespace mvd
