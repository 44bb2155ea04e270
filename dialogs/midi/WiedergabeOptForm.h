// "Wiedergabeoption": one playback directive, its type chosen from the
// groups the element kind allows and its values on the page of its kind.
#pragma once

#include "Bar.h"
#include "DirectiveFields.h"
#include "MvdDialog.h"

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace mvd {

class TEditZahl;
class TSpinEditEx;

class TWiedergabeOptForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TWiedergabeOptForm(QWidget* parent = nullptr);

    // In: the directive (a new one all zeros) and the context mask of the
    // element kind. Out after OK: the kind and parameters chosen.
    TPlaybackDirective Directive;
    int OptionMask = 0;

    QComboBox* Ctypbox = nullptr;
    QTabWidget* Seiten = nullptr;
    // Kind 0.
    TSpinEditEx* Strilleroben = nullptr;
    TSpinEditEx* Strillerunten = nullptr;
    QRadioButton* RGesamteTondauer = nullptr;
    QRadioButton* RDauer = nullptr;
    TEditZahl* Etrillerdauer = nullptr;
    TSpinEditEx* Strilleranzahl = nullptr;
    std::array<QRadioButton*, 3> RErsterTon {};
    QCheckBox* XErsterTonLaenger = nullptr;
    QCheckBox* XNachschlag = nullptr;
    QCheckBox* XNachUnten = nullptr;
    TSpinEditEx* EGrundnotenLaenge = nullptr;
    std::array<QPushButton*, 5> BStandardtriller {};
    // Kind 1.
    QComboBox* CHoehe2 = nullptr;
    QComboBox* COktave = nullptr;
    QComboBox* CVorzeichen = nullptr;
    // Kind 2.
    TEditZahl* Etempo1_dauer = nullptr;
    std::array<QRadioButton*, 3> RTempo {};
    TEditZahl* Etempo1_plus = nullptr;
    TEditZahl* Etempo1_minus = nullptr;
    TEditZahl* Etempo1_set = nullptr;
    // Kind 3.
    TEditZahl* Emetronom = nullptr;
    // Kind 4.
    TEditZahl* ELautstaerke1_dauer = nullptr;
    std::array<QRadioButton*, 3> RLautstaerke {};
    TEditZahl* ELautstaerke1_plus = nullptr;
    TEditZahl* ELautstaerke1_minus = nullptr;
    TEditZahl* ELautstaerke1_set = nullptr;
    // Kind 5.
    QScrollBar* volumebar = nullptr;
    QLabel* LVolume = nullptr;
    // Kind 6.
    std::array<QPushButton*, 5> BSpielweise {};
    TEditZahl* ESpielweise_Position = nullptr;
    QRadioButton* RFrueher = nullptr;
    QRadioButton* RSpaeter = nullptr;
    TEditZahl* ESpielweise_Laenge = nullptr;
    // Kind 7.
    TEditZahl* EArpeggioDauer = nullptr;
    QRadioButton* RVonOben = nullptr;
    QRadioButton* RVonUnten = nullptr;

    void FormShow();
    void CtypboxChange();
    void CStandardtrillerChange(int tag);
    void BKurzesStaccatoClick(int style);
    void volumebarChange();
    // The groups the type box offers, in order.
    std::vector<int> OfferedGroups() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool StoreValues() override;

private:
    void ShowFields(const TDirectiveFields& fields);
    TDirectiveFields ReadFields() const;
    bool m_shown = false;
};

// Fills DialogHooks().EditPlaybackDirective with the dialog.
void InstallPlaybackDirectiveDialog();

} // namespace mvd
