// The accordion instrument editors (one frame, three keyboards), the
// instrument list of a model and the edit of one instrument that replaces
// or appends it and writes the model's file.
#pragma once

#include "AccordionInstrument.h"
#include "MvdDialog.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace mvd {

// "Als neues Instrument speichern": the editor's result beside OK and Cancel.
constexpr int mrNewInstrument = 8;

// One keyboard button: the push and pull names, one name in the middle when
// both tones are equal. Left click edits push, right click pull.
class TInstrumentButton : public QAbstractButton {
    Q_OBJECT

public:
    TInstrumentButton(int tag, QWidget* parent);
    int Tag;
    QString PushName, PullName;
    bool Single = true;

signals:
    void Chosen(int tag, bool pull, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sizeHint() const override { return { 30, 30 }; }
};

// The shared frame of the three editors.
class TInstrumentForm : public TMvdDialog {
    Q_OBJECT

public:
    TInstrumentForm(TAccordionModel model, const TAccordionInstrument& instrument, QWidget* parent);

    const TAccordionInstrument& Record() const { return m_record; }
    TAccordionModel Model() const { return m_model; }

    void EnameChange();
    void knopfMouseDown(int tag, bool pull, QPoint at);
    void tonlistboxClick(double tone);
    void nachoben1Click(int menuTag);

    QLineEdit* Ename = nullptr;
    QPushButton* Neubtn = nullptr; // "Als neues Instrument speichern"
    std::array<QComboBox*, 4> Tonart {}; // key boxes of rows 1..4
    QToolButton* Verschiebenbtn = nullptr; // the row-shift menu
    QMenu* tonlistbox = nullptr;
    QWidget* Tastatur = nullptr;
    std::vector<TInstrumentButton*> Buttons;

protected:
    bool StoreValues() override;
    // The keyboard of the model, its key boxes and options.
    virtual void BuildKeyboard() = 0;
    virtual int ButtonsOfRow(int row) const = 0;
    virtual int FirstButtonOfRow(int row) const { (void)row; return 1; }
    virtual int MelodyRows() const = 0;
    // The key whose names a row's tones take.
    int NameKey(int row) const;
    virtual void StoreOptions() {}
    // The tone list of the button; treble buttons share the model's rule.
    virtual void FillToneList(int tag, double current);
    TInstrumentButton* AddButton(int tag, const QString& name, int x, int y);
    void DrawButton(TInstrumentButton* button);
    void RedrawAll();
    QComboBox* AddKeyBox(int row, const QString& caption, QLayout* layout);
    // "Tonart 1. Reihe" .. for rows 1..rows.
    void AddKeyBoxes(int rows);
    // Builds the keyboard and shows the record's name.
    void ShowRecord();
    void AddShiftMenu(int rows);
    void AddToneEntry(const QString& caption, double tone, double current);

    TAccordionModel m_model;
    TAccordionInstrument m_record;
    std::string m_originalName;
    // What the tone list edits: the button's tag and the half.
    int m_editTag = 0;
    bool m_editPull = false;
    QHBoxLayout* m_options = nullptr;
};

class TSTEIRInstrumentForm : public TInstrumentForm {
    Q_OBJECT

public:
    TSTEIRInstrumentForm(const TAccordionInstrument& instrument, QWidget* parent = nullptr);
    void DruckenbtnClick();
    // Shows the rows up to the count; the tones of hidden rows stay.
    void reihengrpClick(int rows);

    QGroupBox* reihengrp = nullptr;
    std::array<QRadioButton*, 3> Reihenzahl {}; // 2, 3, 4 rows
    QGroupBox* Bass4grp = nullptr;
    QRadioButton* RBassD = nullptr;
    QRadioButton* RBassF = nullptr;
    QCheckBox* CWechselbass = nullptr;
    QPushButton* Druckenbtn = nullptr;

protected:
    void BuildKeyboard() override;
    int ButtonsOfRow(int row) const override;
    int MelodyRows() const override { return 4; }
    void StoreOptions() override;
    void FillToneList(int tag, double current) override;
};

class TCLUBInstrumentForm : public TInstrumentForm {
    Q_OBJECT

public:
    TCLUBInstrumentForm(const TAccordionInstrument& instrument, QWidget* parent = nullptr);

    QRadioButton* RBTonarten = nullptr; // "b-Tonarten"
    QRadioButton* RKreuzTonarten = nullptr; // "#-Tonarten"
    double KeyboardScale() const { return m_scale; }
    QSize KeyboardBaseSize() const { return m_baseSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void BuildKeyboard() override;
    int ButtonsOfRow(int row) const override;
    int FirstButtonOfRow(int row) const override { return row == 1 ? 2 : 1; }
    int MelodyRows() const override { return 3; }
    void StoreOptions() override;
    void FillToneList(int tag, double current) override;

private:
    void ScaleKeyboard(double scale);
    QSize m_baseSize;
    std::vector<std::pair<QPointer<QWidget>, QRect>> m_baseGeometry;
    double m_scale = 1;
};

// The Club keyboard's scale for a keyboard area: the smaller of the height
// and width ratios to the keyboard's size at scale 1, within the limits (it
// never shrinks below the size its names are drawn for).
inline constexpr double MinimumClubScale = 1.0;
inline constexpr double MaximumClubScale = 3.0;
double ClubKeyboardScale(QSize area, QSize base);

class TSCHWYZInstrumentForm : public TInstrumentForm {
    Q_OBJECT

public:
    TSCHWYZInstrumentForm(const TAccordionInstrument& instrument, QWidget* parent = nullptr);

protected:
    void BuildKeyboard() override;
    int ButtonsOfRow(int row) const override { return row == 3 ? 11 : 12; }
    int MelodyRows() const override { return 3; }
    void FillToneList(int tag, double current) override;
};

// The print dialog of "Drucken": true when the user confirmed the printer.
// Tests and the script driver answer it in its place.
std::function<bool(QPrinter&)>& InstrumentPrintDialog();

enum class TInstrumentEdit { Cancelled, Replaced, Appended };
// Edits the instrument at index of the model's list in the model's editor;
// OK replaces it, "Als neues Instrument speichern" appends it; either writes
// the list. A list that cannot be written is reported and stays edited in
// memory for this run.
TInstrumentEdit EditInstrumentDefinition(QWidget* parent, TAccordionModel model, int index);

// "Instrumentendefinitionen": the instruments of one model with "bearbeiten".
class Tinstrumentenauswahlform : public TMvdDialog {
    Q_OBJECT

public:
    Tinstrumentenauswahlform(TAccordionModel model, QWidget* parent = nullptr);
    void BitBtn1Click();

    QTreeWidget* instrumentview = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    void AddRow(int index);
    TAccordionModel m_model;
};

// The commands "Steirische Harmonika...", "Harmonika Clubmodell...",
// "Schwyzerörgeli...".
void ShowInstrumentList(QWidget* parent, TAccordionModel model);

} // namespace mvd
