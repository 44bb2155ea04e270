// "Absatzformat": the paragraph values of the text-block editor's current
// paragraph as whole numbers.
#pragma once

#include "MvdDialog.h"
#include "RichTextStyles.h"

namespace mvd {

class TEditZahl;

class TtextformatForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TtextformatForm(QWidget* parent = nullptr);

    // Indents in document pixels, spacing in points, line spacing percent.
    void SetValues(const TParaStyle& style);
    // The values as entered, each within what a paragraph can store; an
    // empty box counts as 0 (line spacing 100).
    TParaStyle Values() const;

    TEditZahl* EEL = nullptr;
    TEditZahl* EER = nullptr;
    TEditZahl* ELS = nullptr;
    TEditZahl* EAvor = nullptr;
    TEditZahl* EAnach = nullptr;
    TEditZahl* EZ1 = nullptr;
};

} // namespace mvd
