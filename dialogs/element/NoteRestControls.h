// What the note and rest dialogs share: the note-value list, the dot
// buttons, the staff-line buttons, the tuplet list with its "&Xole" button
// acting at once on the selection, and the page "Referenz".
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace mvd {

class TActiveBuffer;
class TEditZahl;
class TSelectionField;
class TSpinEditEx;
class TTupletChooser;
struct TVoice;

QStringList NoteValueNames();
// A number edit of the dialogs under its component name.
TSpinEditEx* NamedNumberEdit(QWidget* parent, const char* name);

// The group of the three spaces, "fester Platz vor Note:" ...
struct TSpaceEdits {
    TSpinEditEx* Before = nullptr;
    TSpinEditEx* Relative = nullptr;
    TSpinEditEx* After = nullptr;
    QGroupBox* Build(QWidget* parent, const QString& caption, const char* afterName);
};

// " Punktierung ": "keine", "1fach" ... "3fach" and "über Linie", "unter
// Linie". The dots value is the count + 4 when above the line.
struct TDotButtons {
    std::vector<QRadioButton*> Count; // keine, 1fach, 2fach, 3fach
    QRadioButton* Above = nullptr;
    QRadioButton* Below = nullptr;
    // Builds the group with the given component names (count, then above
    // and below).
    QGroupBox* Build(QWidget* parent, const QStringList& names, const QString& caption);
    void Show(bool common, int dots);
    // -1 when no count is set.
    int Dots() const;
};

// "In Notenzeile darüber" ... "In Notenzeile darunter": the staff line a
// note or rest is drawn in.
struct TStaffLineButtons {
    std::vector<QRadioButton*> Buttons;
    QGroupBox* Build(QWidget* parent);
};

// The tuplet list and "&Xole": a preset chosen or a tuplet defined goes at
// once into every selected element.
class TTupletControls : public QObject {
    Q_OBJECT

public:
    TTupletControls(TTupletChooser* chooser, QPushButton* button, bool rest, QObject* parent);
    TActiveBuffer* Selection = nullptr;
    void Show();
    // "normal" chosen and shown: OK writes number 1.
    bool NormalChosen() const;
    // What OK writes of the list and the dot buttons, each when defined
    // and enabled.
    void WriteOnOk(const TDotButtons& dots) const;

private:
    void Chosen(int index);
    void DefineTuplet();

    TTupletChooser* m_chooser;
    QPushButton* m_button;
    bool m_rest;
    bool m_showing = false;
};

// The page "Referenz": "Liste erstellen" lists the elements whose source is
// the first selected element.
struct TReferencePage {
    QGroupBox* GReferenz = nullptr;
    QPushButton* referenzsuchebtn = nullptr;
    QTreeWidget* referenzview = nullptr;
    QWidget* Build(QWidget* parent);
    void Fill(const TActiveBuffer* selection);
    void ShowListFilled(bool filled);
};


// The controls both dialogs bind the same way.
struct TCommonFieldControls {
    QComboBox* Notenwert = nullptr;
    QComboBox* Farbe = nullptr;
    QComboBox* Ebene = nullptr;
    QCheckBox* Vorschlag = nullptr;
    QCheckBox* Unsichtbar = nullptr;
    std::vector<QRadioButton*> StaffLine;
    TSpinEditEx* Ausrichtung = nullptr;
    TSpinEditEx* PlatzDavor = nullptr;
    TSpinEditEx* RelAusdehnung = nullptr;
    TSpinEditEx* PlatzDanach = nullptr;
    TSpinEditEx* AbstandPunkt = nullptr;
};
// Binds and fills them; the spaces take 0 to 63, what their fields hold.
void BindCommonFields(const TCommonFieldControls& c, TActiveBuffer* selection, const TVoice* voice,
    std::vector<std::unique_ptr<TSelectionField>>& fields);

// "layoutspezifische Eintragung in aktuellem Layout": shown only in a
// layout, grayed for a mixed selection; written as the current layout or
// none.
void FillLayoutSpecific(QCheckBox* box, const TActiveBuffer* selection);
void WriteLayoutSpecific(const QCheckBox* box, TActiveBuffer* selection);

// The beat text of the selection, empty when the positions differ.
QString CommonBeatText(const TActiveBuffer* selection);

} // namespace mvd
