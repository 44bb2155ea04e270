/*
 * Builds the "Absatzformat" dialog from six whole-number boxes in a form layout, loads them from a
 * paragraph style and reads them back. SetValues rounds the values before showing them. Values
 * rounds what was typed and clamps it to the bounds the boxes were built with, so typing past a
 * box's limit still yields a storable paragraph. The same three limits, MaxIndentPixels,
 * MaxLineSpacing and MaxSpacingPoints, bound both the boxes and the read-back.
 */
#include "TextformatForm.h"

#include "EditZahl.h"

#include <QFormLayout>

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

// Returns an edit with no parent; addRow in the constructor places it in the form layout.
TEditZahl* NumberBox(const char* name, double low, double high)
{
    auto* edit = new TEditZahl;
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDecimals(0);
    edit->SetMinValue(low);
    edit->SetMaxValue(high);
    return edit;
}

// A box holding only spaces counts as empty and returns `empty` unclamped; otherwise the value is
// rounded, then clamped. For example, 0 typed in the line-spacing box rounds to 0 and clamps up to
// 1.
double Whole(TEditZahl* edit, double empty, double low, double high)
{
    if (edit->text().trimmed().isEmpty())
        return empty;
    return std::clamp(std::round(static_cast<double>(edit->GetValue())), low, high);
}

} // namespace

TtextformatForm::TtextformatForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("textformatForm"));
    setWindowTitle(QStringLiteral("Absatzformat"));
    EEL = NumberBox("EEL", 0, MaxIndentPixels);
    EER = NumberBox("EER", 0, MaxIndentPixels);
    // Only the first-line indent may be negative, so it can hang left of the paragraph's left
    // indent.
    EZ1 = NumberBox("EZ1", -MaxIndentPixels, MaxIndentPixels);
    ELS = NumberBox("ELS", 1, MaxLineSpacing);
    EAvor = NumberBox("EAvor", 0, MaxSpacingPoints);
    EAnach = NumberBox("EAnach", 0, MaxSpacingPoints);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Einzug links"), EEL);
    form->addRow(QStringLiteral("Einzug rechts"), EER);
    form->addRow(QStringLiteral("Einzug erste Zeile"), EZ1);
    form->addRow(QStringLiteral("Zeilenabstand (%)"), ELS);
    form->addRow(QStringLiteral("Abstand vor (pt)"), EAvor);
    form->addRow(QStringLiteral("Abstand nach (pt)"), EAnach);
    Body()->addLayout(form);
}

void TtextformatForm::SetValues(const TParaStyle& s)
{
    EEL->SetValue(std::round(s.LeftIndent));
    EER->SetValue(std::round(s.RightIndent));
    EZ1->SetValue(std::round(s.FirstIndent));
    // Line spacing is already a whole percent, so unlike the other fields it is shown without
    // rounding.
    ELS->SetValue(s.LineSpacing);
    EAvor->SetValue(std::round(s.SpaceBefore));
    EAnach->SetValue(std::round(s.SpaceAfter));
}

TParaStyle TtextformatForm::Values() const
{
    TParaStyle s;
    s.LeftIndent = Whole(EEL, 0, 0, MaxIndentPixels);
    s.RightIndent = Whole(EER, 0, 0, MaxIndentPixels);
    s.FirstIndent = Whole(EZ1, 0, -MaxIndentPixels, MaxIndentPixels);
    // An empty line-spacing box reads as 100 percent, not 0, which would fall below the box's
    // minimum of 1.
    s.LineSpacing = static_cast<int>(Whole(ELS, 100, 1, MaxLineSpacing));
    s.SpaceBefore = Whole(EAvor, 0, 0, MaxSpacingPoints);
    s.SpaceAfter = Whole(EAnach, 0, 0, MaxSpacingPoints);
    return s;
}

} // namespace mvd
