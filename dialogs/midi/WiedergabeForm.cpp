/*
 * Dialog for choosing which voices of the work are played, each with its sound, volume and pan,
 * plus the work's playback options. FormShow fills the widgets on the first show. From then on,
 * moving the volume or pan bar or picking a sound writes straight into the selected voice's
 * header. The check marks reach the voices' PlaybackState only through TakePlayFlags, which runs
 * on OK and before a MIDI export. m_filling blocks those write-backs while the code itself sets
 * widget values. ShowPlaybackOptionsDialog copies the five option boxes into the work header after
 * OK.
 */
#include "WiedergabeForm.h"

#include "Hooks.h"
#include "MidiEinrichtenForm.h"
#include "MidiSystem.h"
#include "OutputChoosers.h"
#include "PlaybackBuild.h"
#include "PlaybackVoices.h"
#include "ProcessState.h"
#include "Settings.h"
#include "SingleNotes.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"
#include "WorkHeader.h"
#include "WorkSaving.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

namespace {

// Each row keeps its voice index under this role in column 0, so a row still finds its voice after
// the list is sorted.
constexpr int VoiceRole = Qt::UserRole + 1;
enum TColumn { NameColumn, SoundColumn, VolumeColumn, PanColumn };

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Names and sounds sort as text, volume and pan as numbers.
class TVoiceRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Reads the column the tree is sorted by. Volume and pan compare as integers, so "-20" sorts
    // before "5" and "100" after "20". Compared as text, "100" would come before "20".
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == VolumeColumn || column == PanColumn)
            return text(column).toInt() < other.text(column).toInt();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

int VoicePan(const TVoice& voice)
{
    // The stored byte is read as signed and limited to the pan bar's range: a stored 236 reads as
    // -20, and a byte reading -112 shows as -100.
    return std::clamp<int>(int8_t(voice.Header.Pan), -100, 100);
}

int VoiceVolume(const TVoice& voice)
{
    // Volume bytes above 127 show as 127, the top of the volume bar.
    return std::min<int>(voice.Header.Volume, 127);
}

} // namespace

TWiedergabeForm::TWiedergabeForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("WiedergabeForm"));
    setWindowTitle(QStringLiteral("Wiedergabe"));
    // Read once here; FormShow fills the sound list from this vector each time it runs.
    ProgramNames = ResourceListNames(Settings.MidiKlang);
    OKbtn->setText(QStringLiteral("&Schlie\u00dfen"));
    // Only the OK button, relabelled to close, remains in the button row; this dialog's
    // StoreValues runs through it.
    cancelbtn->hide();

    auto* top = new QHBoxLayout;
    stimmenlisteview = Named(new QTreeWidget(this), "stimmenlisteview");
    stimmenlisteview->setRootIsDecorated(false);
    stimmenlisteview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    stimmenlisteview->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Klangfarbe"),
        QStringLiteral("Lautst\u00e4rke"), QStringLiteral("Panorama") });
    stimmenlisteview->setColumnWidth(NameColumn, 190);
    stimmenlisteview->setColumnWidth(SoundColumn, 170);
    stimmenlisteview->setColumnWidth(VolumeColumn, 75);
    stimmenlisteview->setMinimumSize(560, 260);
    stimmenlisteview->header()->setSectionsClickable(true);
    top->addWidget(stimmenlisteview, 1);
    auto* buttons = new QVBoxLayout;
    BAlleAusw = Named(new QPushButton(QStringLiteral("alle"), this), "BAlleAusw");
    Bnix = Named(new QPushButton(QStringLiteral("keine"), this), "Bnix");
    BNurAktStimme = Named(new QPushButton(QStringLiteral("aktuelle Stimme"), this), "BNurAktStimme");
    BaktundVorlage = Named(new QPushButton(QStringLiteral("aktuelle + verbundene"), this), "BaktundVorlage");
    BaktundVorlage->setToolTip(
        QStringLiteral("Aktuelle Stimme und mit dieser \u00fcber Vorlagenfunktion verbundene Stimmen"));
    BwieinLayout = Named(new QPushButton(QStringLiteral("wie in Layout"), this), "BwieinLayout");
    BPanorama = Named(new QPushButton(QStringLiteral("im Panorama verteilen"), this), "BPanorama");
    for (QPushButton* b : { BAlleAusw, Bnix, BNurAktStimme, BaktundVorlage, BwieinLayout, BPanorama })
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    Body()->addLayout(top);

    auto* sound = Named(new QGroupBox(this), "GKlang");
    auto* grid = new QGridLayout(sound);
    volumebar = Named(new QScrollBar(Qt::Horizontal, sound), "volumebar");
    volumebar->setRange(0, 127);
    panoramabar = Named(new QScrollBar(Qt::Horizontal, sound), "panoramabar");
    panoramabar->setRange(-100, 100);
    CMidiKlaenge = Named(new QComboBox(sound), "CMidiKlaenge");
    CMidiKlaenge->setMaxVisibleItems(20);
    grid->addWidget(new QLabel(QStringLiteral("Lautst\u00e4rke"), sound), 0, 0);
    grid->addWidget(volumebar, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Panorama:"), sound), 1, 0);
    grid->addWidget(panoramabar, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Klangfarbe"), sound), 2, 0);
    grid->addWidget(CMidiKlaenge, 2, 1);
    grid->setColumnStretch(1, 1);
    Body()->addWidget(sound);

    auto* options = Named(new QGroupBox(this), "GOptionen");
    auto* ov = new QVBoxLayout(options);
    XWiederhSpielen = Named(new QCheckBox(QStringLiteral("Wiederholungen spielen"), options), "XWiederhSpielen");
    XVorzeichenGueltigFuerTaktrest = Named(
        new QCheckBox(QStringLiteral("Vorzeichen gelten f\u00fcr den Rest des Taktes"), options), "XVorzeichenGueltigFuerTaktrest");
    Ximmeraktivestimme = Named(new QCheckBox(
        QStringLiteral("Aktuelle Stimme immer wiedergeben (auch wenn nicht ausgew\u00e4hlt)"), options), "Ximmeraktivestimme");
    Cmitlaufen = Named(
        new QCheckBox(QStringLiteral("Gespielte Note (in aktiver Stimme) aktivieren"), options), "Cmitlaufen");
    Cmitlaufen->setToolTip(QStringLiteral(
        "Die Wiedergabe kann aus mehreren Stimme bestehen. Wird die aktive Stimme wiedergegeben, so wird die "
        "jeweils gespielte Note / Akkord aktiviert."));
    XSatzanfangWdh = Named(
        new QCheckBox(QStringLiteral("Satzanfang immer als Start von Wiederholungen "), options), "XSatzanfangWdh");
    for (QCheckBox* box : { XWiederhSpielen, XVorzeichenGueltigFuerTaktrest, Ximmeraktivestimme, Cmitlaufen, XSatzanfangWdh })
        ov->addWidget(box);
    Body()->addWidget(options);

    Button1 = Named(new QPushButton(QStringLiteral("als Midi-Datei speichern"), this), "Button1");
    MIDIbtn = Named(new QPushButton(QStringLiteral("MIDI-Einstellungen"), this), "MIDIbtn");
    ButtonRow()->insertWidget(0, Button1);
    ButtonRow()->insertWidget(1, MIDIbtn);

    connect(BAlleAusw, &QPushButton::clicked, this, [this] { BAlleAuswClick(); });
    connect(Bnix, &QPushButton::clicked, this, [this] { BnixClick(); });
    connect(BNurAktStimme, &QPushButton::clicked, this, [this] { BNurAktStimmeClick(); });
    connect(BaktundVorlage, &QPushButton::clicked, this, [this] { BaktundVorlageClick(); });
    connect(BwieinLayout, &QPushButton::clicked, this, [this] { BwieinLayoutClick(); });
    connect(BPanorama, &QPushButton::clicked, this, [this] { BPanoramaClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(MIDIbtn, &QPushButton::clicked, this, [this] { MIDIbtnClick(); });
    // Any change of the current row, including the one FormShow makes, loads that voice into the
    // bars and the sound list.
    connect(stimmenlisteview, &QTreeWidget::currentItemChanged, this, [this] { stimmenlisteviewSelectItem(); });
    connect(stimmenlisteview->header(), &QHeaderView::sectionClicked, this,
        [this](int column) { stimmenlisteviewColumnClick(column); });
    connect(volumebar, &QScrollBar::valueChanged, this, [this] { volumebarChange(); });
    connect(panoramabar, &QScrollBar::valueChanged, this, [this] { panoramabarChange(); });
    // Also fires while FormShow clears and refills the list; the m_filling guard in
    // CMidiKlaengeChange keeps those changes from reaching a voice.
    connect(CMidiKlaenge, &QComboBox::currentIndexChanged, this, [this] { CMidiKlaengeChange(); });
}

void TWiedergabeForm::FormShow()
{
    // Guards the handlers while the lists are rebuilt, because clear, addItem and the bar values
    // all emit change signals.
    m_filling = true;
    std::vector<int> lineVoices;
    // The layout button only works when the current line has voices, and the same test runs again
    // when it is clicked.
    BwieinLayout->setEnabled(CurrentLineVoices(lineVoices));
    const TWorkHeader& header = WorkHeader();
    XWiederhSpielen->setChecked(header.PlayRepeats != 0);
    XVorzeichenGueltigFuerTaktrest->setChecked(header.AccidentalsRestOfBar != 0);
    Ximmeraktivestimme->setChecked(header.AlwaysPlayCurrentVoice != 0);
    Cmitlaufen->setChecked(header.FollowPlayedNote != 0);
    XSatzanfangWdh->setChecked(header.MovementStartRepeats != 0);
    CMidiKlaenge->clear();
    for (const std::string& name : ProgramNames)
        CMidiKlaenge->addItem(ToQString(name));
    stimmenlisteview->clear();
    for (int v = 0; v < VoiceList().Count(); ++v) {
        const TVoice& voice = *VoiceList()[v];
        // Voices not offered get no row, so they never appear in CheckRows or TakePlayFlags, and
        // VoiceRow returns nullptr for them.
        if (!OfferedForPlayback(voice))
            continue;
        auto* row = new TVoiceRow(stimmenlisteview);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setData(0, VoiceRole, v);
        row->setText(NameColumn, ToQString(GetVoiceDisplayName(&voice)));
        row->setCheckState(NameColumn, voice.Header.PlaybackState != 0 ? Qt::Checked : Qt::Unchecked);
        ShowRow(row);
    }
    // With this header value at 1 the rows start sorted by name; otherwise they stay in voice
    // order.
    if (header.SettingsValue2 == 1)
        stimmenlisteviewColumnClick(NameColumn);
    // Reset before choosing the first row. The selection handler sets the guard itself while it
    // moves the widgets.
    m_filling = false;
    if (stimmenlisteview->topLevelItemCount() > 0)
        stimmenlisteview->setCurrentItem(stimmenlisteview->topLevelItem(0));
    // Called directly as well, because setCurrentItem emits nothing when that row is already
    // current.
    stimmenlisteviewSelectItem();
}

// The sound column shows the drum kit name for a percussion voice, the program's name when the
// program is within ProgramNames, and nothing otherwise. For example, program 130 with 128 names
// shows an empty cell.
void TWiedergabeForm::ShowRow(QTreeWidgetItem* row)
{
    const TVoice& voice = *VoiceList()[RowVoice(row)];
    const int program = voice.Header.MidiProgram;
    row->setText(SoundColumn, PlaysAsPercussion(voice) ? QString::fromLatin1(DrumKitSoundName)
            : program < int(ProgramNames.size())        ? ToQString(ProgramNames[size_t(program)])
                                                         : QString());
    row->setText(VolumeColumn, QString::number(VoiceVolume(voice)));
    row->setText(PanColumn, QString::number(VoicePan(voice)));
}

int TWiedergabeForm::RowVoice(const QTreeWidgetItem* row) const
{
    return row ? row->data(0, VoiceRole).toInt() : -1;
}

// Linear search over the top-level rows; nullptr for a voice without a row.
QTreeWidgetItem* TWiedergabeForm::VoiceRow(int voice) const
{
    for (int i = 0; i < stimmenlisteview->topLevelItemCount(); ++i)
        if (RowVoice(stimmenlisteview->topLevelItem(i)) == voice)
            return stimmenlisteview->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TWiedergabeForm::SelectedRow() const
{
    QTreeWidgetItem* row = stimmenlisteview->currentItem();
    // nullptr when there is no current row or its stored index lies outside the voice list, so the
    // handlers never index past it.
    return row && RowVoice(row) >= 0 && RowVoice(row) < VoiceList().Count() ? row : nullptr;
}

void TWiedergabeForm::stimmenlisteviewSelectItem()
{
    QTreeWidgetItem* row = SelectedRow();
    if (!row)
        return;
    const TVoice& voice = *VoiceList()[RowVoice(row)];
    // Saves the old guard value instead of clearing it, so a call made during FormShow leaves the
    // guard still set. Without the guard, setting the bars would write the clamped values back: a
    // pan of -112 read from a file would be stored as -100.
    const bool filling = m_filling;
    m_filling = true;
    volumebar->setValue(VoiceVolume(voice));
    panoramabar->setValue(VoicePan(voice));
    // The drum channel plays its kit whatever program the voice holds.
    const bool drums = PlaysAsPercussion(voice);
    const int program = voice.Header.MidiProgram;
    // Index -1 leaves the list without a selection, for drum voices and for programs past the end
    // of the list.
    CMidiKlaenge->setCurrentIndex(!drums && program < CMidiKlaenge->count() ? program : -1);
    CMidiKlaenge->setEnabled(!drums);
    m_filling = filling;
}

// A value is written only when the user changes it: a voice read from a
// file with an out-of-range pan keeps it until then.
void TWiedergabeForm::volumebarChange()
{
    QTreeWidgetItem* row = SelectedRow();
    if (m_filling || !row)
        return;
    // The bar's range 0..127 fits the byte unchanged.
    VoiceList()[RowVoice(row)]->Header.Volume = static_cast<uint8_t>(volumebar->value());
    ShowRow(row);
}

void TWiedergabeForm::panoramabarChange()
{
    QTreeWidgetItem* row = SelectedRow();
    if (m_filling || !row)
        return;
    // Goes through int8_t so a negative pan survives as a byte: -20 is stored as 236, and VoicePan
    // reads it back as -20.
    VoiceList()[RowVoice(row)]->Header.Pan = static_cast<uint8_t>(int8_t(panoramabar->value()));
    ShowRow(row);
}

void TWiedergabeForm::CMidiKlaengeChange()
{
    QTreeWidgetItem* row = SelectedRow();
    if (m_filling || !row || CMidiKlaenge->currentIndex() < 0)
        return;
    // The index is capped at 127, the highest MIDI program, in case the name list is longer than
    // that.
    VoiceList()[RowVoice(row)]->Header.MidiProgram = static_cast<uint8_t>(std::min(CMidiKlaenge->currentIndex(), 127));
    ShowRow(row);
}

// Only changes the check marks. The voices' PlaybackState stays as it was until TakePlayFlags
// copies them over.
void TWiedergabeForm::CheckRows(const std::function<bool(int voice)>& check)
{
    for (int i = 0; i < stimmenlisteview->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = stimmenlisteview->topLevelItem(i);
        row->setCheckState(NameColumn, check(RowVoice(row)) ? Qt::Checked : Qt::Unchecked);
    }
}

void TWiedergabeForm::BAlleAuswClick()
{
    CheckRows([](int) { return true; });
}

void TWiedergabeForm::BnixClick()
{
    CheckRows([](int) { return false; });
}

void TWiedergabeForm::BNurAktStimmeClick()
{
    // Checks only the row whose voice index equals the cursor's current voice; if that voice has
    // no row, every row ends up unchecked.
    CheckRows([](int voice) { return voice == Cursor.Stiak; });
}

void TWiedergabeForm::BaktundVorlageClick()
{
    CheckRows([](int voice) { return LinkedToCurrentVoice(ActiveWork(), voice, Cursor.Stiak); });
}

void TWiedergabeForm::BwieinLayoutClick()
{
    std::vector<int> voices;
    // The voices are read again on each click, and when the current line gives none the marks are
    // left as they are.
    if (!CurrentLineVoices(voices))
        return;
    CheckRows([&](int voice) { return std::find(voices.begin(), voices.end(), voice) != voices.end(); });
}

// Collects the checked rows in their on-screen order, so the current sort decides which voice gets
// which pan. SpreadPans gives one pan per row, each written at once into the voice. The final call
// moves the pan bar to the current row's new value.
void TWiedergabeForm::BPanoramaClick()
{
    std::vector<QTreeWidgetItem*> checked;
    for (int i = 0; i < stimmenlisteview->topLevelItemCount(); ++i)
        if (stimmenlisteview->topLevelItem(i)->checkState(NameColumn) == Qt::Checked)
            checked.push_back(stimmenlisteview->topLevelItem(i));
    if (checked.empty()) {
        MainWindowHooks().ShowMessage("Es ist keine Stimme zur Wiedergabe ausgew\xE4hlt");
        return;
    }
    const std::vector<int> pans = SpreadPans(int(checked.size()));
    for (size_t i = 0; i < checked.size(); ++i) {
        VoiceList()[RowVoice(checked[i])]->Header.Pan = static_cast<uint8_t>(int8_t(pans[i]));
        ShowRow(checked[i]);
    }
    stimmenlisteviewSelectItem();
}

void TWiedergabeForm::stimmenlisteviewColumnClick(int column)
{
    // Always ascending, so clicking the same header again does not reverse the order.
    stimmenlisteview->sortItems(column, Qt::AscendingOrder);
}

void TWiedergabeForm::MIDIbtnClick()
{
    OpenMidiSetUp();
}

// Voices without a row keep the PlaybackState they had.
void TWiedergabeForm::TakePlayFlags()
{
    for (int i = 0; i < stimmenlisteview->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = stimmenlisteview->topLevelItem(i);
        VoiceList()[RowVoice(row)]->Header.PlaybackState = row->checkState(NameColumn) == Qt::Checked ? 1 : 0;
    }
}

// Asks for a target file and exports the playback of the checked voices to it. A cancelled choice
// (empty path) or a failed build writes nothing. The play flags are taken first so the export uses
// the marks currently shown, and they stay in the voices even if the dialog is closed later.
void TWiedergabeForm::Button1Click()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Midi-Datei speichern unter";
    choice.Filter = "Midi (*.mid)";
    choice.DefaultSuffix = "mid";
    if (IsReservedWorkPath(WorkHeader().FilePath)) {
        // A work without a file of its own: its title, where such files go.
        choice.Folder = OutputFolder(Settings.Folders[5]);
        choice.ProposedName = OutputFileName(".mid");
    } else {
        const std::string proposal = ProposedMidiFileName(WorkHeader().FilePath, Settings.Folders[5]);
        // The proposal is split at its last slash: "/a/b/x.mid" gives folder "/a/b/" and name
        // "x.mid", and a proposal with no slash gives an empty folder and the whole text as the
        // name.
        const size_t slash = proposal.find_last_of('/');
        choice.Folder = slash == std::string::npos ? std::string() : proposal.substr(0, slash + 1);
        choice.ProposedName = slash == std::string::npos ? proposal : proposal.substr(slash + 1);
    }
    const std::string path = AskForFile(choice);
    if (path.empty())
        return;
    TakePlayFlags();
    TMidiSystem* system = ProgramMidiSystem();
    if (!system || !BuildPlaybackMidiData(*system, MidiExportRequest()))
        return;
    SaveMidiFile(system->MidiData2, path);
}

void TWiedergabeForm::showEvent(QShowEvent* event)
{
    // Fills only on the first show, so hiding and showing again keeps what the user changed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    TMvdDialog::showEvent(event);
}

// Only the check marks are stored here. The option boxes are copied by ShowPlaybackOptionsDialog
// after exec returns.
bool TWiedergabeForm::StoreValues()
{
    TakePlayFlags();
    return true;
}

// Runs the dialog modally over the active window. Volume, pan and sound edits have already reached
// the voices whatever the result; the five options are written only when exec returns mrOk.
void ShowPlaybackOptionsDialog(const std::function<void()>& openMidiSetUp)
{
    TWiedergabeForm form(QApplication::activeWindow());
    form.OpenMidiSetUp = openMidiSetUp;
    if (form.exec() != mrOk)
        return;
    TWorkHeader& header = WorkHeader();
    header.PlayRepeats = form.XWiederhSpielen->isChecked() ? 1 : 0;
    header.AccidentalsRestOfBar = form.XVorzeichenGueltigFuerTaktrest->isChecked() ? 1 : 0;
    header.AlwaysPlayCurrentVoice = form.Ximmeraktivestimme->isChecked() ? 1 : 0;
    header.FollowPlayedNote = form.Cmitlaufen->isChecked() ? 1 : 0;
    header.MovementStartRepeats = form.XSatzanfangWdh->isChecked() ? 1 : 0;
}

} // namespace mvd
