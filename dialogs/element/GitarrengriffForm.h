// The chord-diagram editor: the variants of one chord for one instrument,
// each a grid of strings and frets. Records change in place in the
// process-wide list; OK writes the whole list to the chord-diagram file.
#pragma once

#include "ElementDialogRules.h"
#include "MvdDialog.h"

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace mvd {

class TEditZahl;

// "Gitarrengriff neu anlegen": the new variant's name.
class Tgitarrengriffneuform : public TMvdDialog {
    Q_OBJECT

public:
    explicit Tgitarrengriffneuform(QWidget* parent = nullptr);
    QLineEdit* Egriffbezeichnung = nullptr;
};

class TGitarrengriffForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TGitarrengriffForm(QWidget* parent = nullptr);

    // Set by the opener: the chord of the first selected chord symbol and
    // the instrument (0 guitar, 1 ukulele GCEA, 2 ukulele ADF#H).
    TChordSymbolFields Chord {};
    int Instrument = GuitarInstrument;

    void FormShow();
    void CGriffvarianteChange();
    void griff_neu_anlegenClick();
    // The position of the chosen variant, -1 for none.
    int ChosenVariant() const;
    // The grid as the controls show it.
    TChordDiagramGrid Grid() const;

    QComboBox* CGriffvariante = nullptr;
    QPushButton* griff_neu_anlegen = nullptr;
    TEditZahl* EBund = nullptr;
    std::array<QToolButton*, 6> Saite {};
    std::array<std::array<QToolButton*, 5>, 6> Bund {};
    std::array<TEditZahl*, 6> Finger {};

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    void StoreGrid();
    void ShowGrid(const TChordDiagramGrid& grid);
    void SetState(QToolButton* button, int state);
    void StringClicked(int string);
    void CellClicked(int string, int column);

    bool m_shown = false;
    int m_strings = 6;
    // Index in the list of the loaded variant, -1 for none: the list grows
    // while the editor is open, so no pointer into it is kept.
    int m_loaded = -1;
};

} // namespace mvd
