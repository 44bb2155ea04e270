// The MIDI-file import dialogs (format 1: one row per track; format 0: one
// row per channel) writing the user's choices into the examination record,
// the analysis window, and the hooks of "Importieren..." and
// "MIDI-File-Analyse" that use them.
#pragma once

#include "MidiFileAnalysis.h"
#include "MidiFileImport.h"
#include "MvdDialog.h"

#include <QAbstractTableModel>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace mvd {

class TEditZahl;
class TKeySignaturePreview;
class TschluesselFrame;

// The split list's items: "kein Split", then the keys from 72 ("c2") down to
// the lowest key given.
QStringList MidiSplitItems(int lowestKey);
// The German name of a MIDI key as the split lists show it ("h1" for 71).
QString MidiKeyName(int key);
// The General MIDI instrument of a track as the "Instrument" column names
// it: the name of its program in the list (by program number), "Schlagwerk"
// for a track that plays on the percussion channel only, empty for one
// without notes or program.
QString MidiTrackInstrument(const Tmidifileinfostruk& info, int track, const std::vector<std::string>& programNames);

// What both import dialogs share: file information, smallest value, key,
// metre, formatting and lead-in.
class TMidiImportFormBase : public TMvdDialog {
    Q_OBJECT

public:
    explicit TMidiImportFormBase(QWidget* parent);

    // Shows the record and its choices (FormShow); the dialog writes into
    // the record on OK.
    void Show(Tmidifileinfostruk& info);

    QLabel* LMIDIfilename = nullptr;
    QLabel* Ltracks = nullptr;
    QLabel* Lticks = nullptr;
    QLabel* Lmidityp = nullptr;
    QComboBox* Cnotenwert = nullptr;
    QSlider* ZVorzeichen = nullptr;
    QPushButton* SvorzB = nullptr;
    QPushButton* SVorzK = nullptr;
    QCheckBox* Cvorzeichen = nullptr;
    QLabel* Lvorzeichen = nullptr;
    TKeySignaturePreview* zeilenimage = nullptr;
    QCheckBox* Cmetrum = nullptr;
    QRadioButton* RMetrumBruch = nullptr;
    TEditZahl* EMetrumZaehler = nullptr;
    TEditZahl* EMetrumNenner = nullptr;
    QRadioButton* RMetrumC = nullptr;
    QRadioButton* RMetrumAllaBreveC = nullptr;
    QLabel* Lmetrum = nullptr;
    QCheckBox* Cnachformatieren = nullptr;
    QComboBox* Cformatbox = nullptr;
    QCheckBox* Cauftakt = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    TEditZahl* Eticks = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QComboBox* Cpausenwert = nullptr;
    QPushButton* SelectAllBtn = nullptr;
    QPushButton* SelectNoneBtn = nullptr;
    // Says what to choose while nothing is chosen and OK is grey.
    QLabel* Lhinweis = nullptr;

protected:
    virtual void ShowTracks() = 0;
    virtual bool StoreTracks() = 0;
    // The clef row the key preview starts from; -1 no preview.
    virtual int PreviewClef() const { return 0; }
    bool StoreValues() override;
    void DrawPreview();
    // OK is enabled when something is chosen; otherwise the hint line
    // shows the hint.
    void ShowChoice(bool chosen, const QString& hint);
    // The part of the window where the rows go.
    QVBoxLayout* TrackArea() const { return m_trackArea; }
    Tmidifileinfostruk* m_info = nullptr;

private:
    QVBoxLayout* m_trackArea = nullptr;
};

class Tmidiimportform1 : public TMidiImportFormBase {
    Q_OBJECT

public:
    explicit Tmidiimportform1(QWidget* parent = nullptr);

    QTreeWidget* trackview = nullptr;
    QGroupBox* TrackGroup = nullptr;
    // The names of the program list (the "midi_klang" resource) for the
    // "Instrument" column, read by the constructor.
    std::vector<std::string> ProgramNames;
    QComboBox* Csplit = nullptr;
    QCheckBox* Cmehrstimmig = nullptr;
    TschluesselFrame* schluesselFrame1 = nullptr;

    void CmehrstimmigClick();
    void CsplitChange();
    void ClefChange();

protected:
    void ShowTracks() override;
    bool StoreTracks() override;
    int PreviewClef() const override;

private:
    void SelectionChanged();
    QTreeWidgetItem* CurrentRow() const;
    int RowTrack(const QTreeWidgetItem* row) const;
    bool m_loading = false;
};

class Tmidiimportform0 : public TMidiImportFormBase {
    Q_OBJECT

public:
    explicit Tmidiimportform0(QWidget* parent = nullptr);

    QWidget* trackbox = nullptr;
    std::array<QCheckBox*, 16> Kanal{};
    std::array<QComboBox*, 16> Split{};
    std::array<QComboBox*, 16> Schluessel{};
    QLabel* Lname = nullptr;
    QLabel* Linstrument = nullptr;

protected:
    void ShowTracks() override;
    bool StoreTracks() override;
    void OKbtnClick() override;

private:
    void ChannelClick();
};

// The rows of an analysis for a table view; rows are worded when shown.
class TMidiAnalysisModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetAnalysis(TMidiAnalysis analysis);
    const TMidiAnalysis& Analysis() const { return m_analysis; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TMidiAnalysis m_analysis;
};

class TMIDIAnalyseForm : public TMvdDialog {
    Q_OBJECT

public:
    explicit TMIDIAnalyseForm(QWidget* parent = nullptr);

    QLabel* Lfilename = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QTableView* MIDIgrid = nullptr;
    QLabel* Ltyp = nullptr;
    QLabel* Leventzahl = nullptr;
    QLabel* Ltrackzahl = nullptr;

    void SpeedButton1Click();
    void BitBtn2Click();
    void SetFileName(const std::string& path);

private:
    TMidiAnalysisModel* m_model = nullptr;
    std::string m_file;
};

// Fills MidiFileImportHooks(): the examination and the dialogs for
// "Importieren...", the track import, and the analysis window.
void InstallMidiFileImport();

} // namespace mvd
