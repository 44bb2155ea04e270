/*
 * A shorthand frame for a single bar. SetBar writes a running number clamped to the voice's bars
 * and remembers the voice, and GetBar reads the first bar of the shorthand text. The tool button
 * opens the chooser on that bar and copies its shorthand back on OK.
 */
#include "SingleBarFrame.h"

#include "BarReference.h"
#include "SingleBarChooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace mvd {

Ttndframe::Ttndframe(QWidget* parent)
    : TBarReferenceFrame(QStringLiteral("S1,9999"), parent)
{
    connect(Auswaehlen, &QToolButton::clicked, this, &Ttndframe::AuswaehlenClick);
}

void Ttndframe::SetBar(int bar, int voice)
{
    m_voice = voice;
    // With 12 bars, 0 shows "1" and 20 shows "12".
    ETaktbereich->setText(QString::number(std::clamp(bar, 1, std::max(BarCountOfVoice(voice), 1))));
}

int Ttndframe::GetBar(int voice) const
{
    return FirstBarOfRangeText(TextBytes(), voice);
}

void Ttndframe::AuswaehlenClick()
{
    TTaktAuswaehlenForm chooser(this);
    chooser.VonTakt = GetBar(m_voice);
    chooser.AuswahlStimme = m_voice;
    if (chooser.exec() == QDialog::Accepted)
        ETaktbereich->setText(chooser.Kurzschrift->text());
}

} // namespace mvd
