/*
 * Shows and edits one voice's header in a tabbed dialog: names, template voice, instrument and
 * MIDI sound, volume and panorama, eight colours, five categories, the verse texts, and statistics
 * that ComputeVoiceStatistics supplies for display only. The header, the verse list and the work
 * are held by reference. FormShow copies the verses and colours into working copies and fills the
 * controls from the header, the settings' resource lists and the work's voices. Edits go only to
 * those copies and controls until StoreValues writes them back, truncated to the field lengths.
 * While FormShow fills, m_filling keeps the instrument box from overwriting the short name and the
 * MIDI sound.
 */
#include "StimmenparamForm.h"

#include "Bar.h"
#include "DialogKit.h"
#include "Hooks.h"
#include "MemIniFile.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "Settings.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>

namespace mvd {

namespace {

// Named line edit whose maximum length matches the substr limit that StoreValues applies to the
// same field.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QWidget* Page(QTabWidget* pages, const char* name, const QString& caption)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(name));
    pages->addTab(page, caption);
    return page;
}

QLabel* NamedLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QString DayText(int32_t day)
{
    // Counts the day number from the base date given in the code and formats it as dd.MM.yyyy; 0
    // means no date and gives empty text.
    return day == 0 ? QString() : QDate(1899, 12, 30).addDays(day).toString(QStringLiteral("dd.MM.yyyy"));
}

QString Duration(int64_t seconds)
{
    // Formats the time as hours:minutes, each padded to two digits, and drops the seconds: 3725
    // gives "01:02", 360000 gives "100:00", and a negative value gives "00:00".
    seconds = std::max<int64_t>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 3600, 2, 10, QLatin1Char('0')).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

// Splits at every '#' and keeps empty parts, so the result always has at least one element and
// callers may read [0] without a check: "Flute#Fl#74" gives Flute, Fl and 74; "a#" gives a and an
// empty part; an empty text gives one empty part.
std::vector<std::string> SplitHash(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t hash = text.find('#', start);
        parts.push_back(text.substr(start, hash == std::string::npos ? std::string::npos : hash - start));
        if (hash == std::string::npos)
            return parts;
        start = hash + 1;
    }
}

} // namespace

// Goes through every bar: each element of kind below 70 counts as a note and each other element as
// a symbol, and each bar's text lines count as words. Only full-size note kinds enter the pitch
// range, compared after the clef offset at that element. The comparisons are strict, so a tie
// keeps the earliest bar, which the tooltips report. A bar without such a note, an empty bar
// included, counts as a rest bar. A null voice gives the default statistics.
TVoiceStatistics ComputeVoiceStatistics(TVoice* voice, int voiceIndex)
{
    TVoiceStatistics s;
    if (!voice)
        return s;
    int highest = 0;
    int lowest = 0;
    s.Bars = voice->Bars.Count();
    for (int b = 0; b < voice->Bars.Count(); ++b) {
        TBar* bar = voice->Bars[b];
        bool normalNote = false;
        s.Words += static_cast<int64_t>(bar->TextLines.size());
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* e = bar->Elements[i];
            const int kind = GetElementKind(e);
            if (kind < 70)
                ++s.Notes;
            else
                ++s.Symbols;
            if (!IsNoteKind(kind) || GetCueSize(e))
                continue;
            normalNote = true;
            int key = 0;
            const int clef = GetClefAndKeyAtElement(bar, voiceIndex, i, key);
            const int pitch = ApplyClefOffset(GetPitchStep(e), clef);
            // The first note sets both extremes, because HasNotes turns true only after both
            // tests.
            if (!s.HasNotes || pitch > highest) {
                highest = pitch;
                s.Highest = PitchName(GetPitchStep(e), clef);
                s.HighestBar = b + 1;
            }
            if (!s.HasNotes || pitch < lowest) {
                lowest = pitch;
                s.Lowest = PitchName(GetPitchStep(e), clef);
                s.LowestBar = b + 1;
            }
            s.HasNotes = true;
        }
        if (!normalNote)
            ++s.RestBars;
    }
    return s;
}

// Categories are copied; the header, verses and work are referenced and stay untouched until
// StoreValues.
Tstimmenparamform::Tstimmenparamform(TVoiceHeader& header, std::vector<std::string>& verses, TWork& work,
    int voiceIndex, std::vector<std::string> categories, QWidget* parent)
    : TMvdDialog(parent)
    , m_header(header)
    , m_verses(verses)
    , m_work(work)
    , m_voiceIndex(voiceIndex)
    , m_categories(std::move(categories))
{
    setObjectName(QStringLiteral("stimmenparamform"));
    setWindowTitle(QStringLiteral("Stimmenparameter"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Body()->addWidget(PageControl1);

    QWidget* general = Page(PageControl1, "Allgemein", QStringLiteral("Allgemein"));
    auto* g = new QGridLayout(general);
    Ename = Edit(general, "Ename", 40);
    Ekomponist = Edit(general, "Ekomponist", 25);
    Esetzer = Edit(general, "Esetzer", 20);
    instrumentbox = new QComboBox(general);
    instrumentbox->setObjectName(QStringLiteral("instrumentbox"));
    instrumentbox->setEditable(true);
    instrumentbox->lineEdit()->setMaxLength(37);
    Einstrumentkurz = Edit(general, "Einstrumentkurz", 13);
    vorlagenstimmebox = new QComboBox(general);
    vorlagenstimmebox->setObjectName(QStringLiteral("vorlagenstimmebox"));
    LDaten = NamedLabel(general, "LDaten");
    const std::pair<const char*, QWidget*> rows[] = { { "Name", Ename }, { "Komponist", Ekomponist },
        { "Setzer", Esetzer }, { "Instrument", instrumentbox }, { "Instrumentenkurzbez.", Einstrumentkurz },
        { "Vorlagenstimme", vorlagenstimmebox } };
    int r = 0;
    // Caption in column 0 and control in column 1; r continues below for the date line and the
    // hide option.
    for (const auto& [caption, control] : rows) {
        g->addWidget(new QLabel(QString::fromLatin1(caption), general), r, 0);
        g->addWidget(control, r++, 1);
    }
    g->addWidget(LDaten, r++, 0, 1, 2);
    Crestausblenden
        = new QCheckBox(QStringLiteral("Bisher dargestellte Stimmen im Konzeptmodus ausblenden"), general);
    Crestausblenden->setObjectName(QStringLiteral("Crestausblenden"));
    g->addWidget(Crestausblenden, r++, 0, 1, 2);
    g->setRowStretch(r, 1);

    QWidget* sound = Page(PageControl1, "Klang", QStringLiteral("Klang"));
    auto* k = new QGridLayout(sound);
    midibox = new QComboBox(sound);
    midibox->setObjectName(QStringLiteral("midibox"));
    volumebar = new QSlider(Qt::Horizontal, sound);
    volumebar->setObjectName(QStringLiteral("volumebar"));
    // Volume runs 0..128 and panorama -100..100; each slider's label follows its valueChanged
    // signal.
    volumebar->setRange(0, 128);
    panoramabar = new QSlider(Qt::Horizontal, sound);
    panoramabar->setObjectName(QStringLiteral("panoramabar"));
    panoramabar->setRange(-100, 100);
    LVolume = NamedLabel(sound, "LVolume");
    LPanorama = NamedLabel(sound, "LPanorama");
    BitBtn2 = new QPushButton(QStringLiteral("Klangtest"), sound);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    k->addWidget(new QLabel(QStringLiteral("MIDI-Instrument"), sound), 0, 0);
    k->addWidget(midibox, 0, 1, 1, 2);
    k->addWidget(new QLabel(QStringLiteral("Lautst\u00e4rke"), sound), 1, 0);
    k->addWidget(volumebar, 1, 1);
    k->addWidget(LVolume, 1, 2);
    k->addWidget(new QLabel(QStringLiteral("Panorama"), sound), 2, 0);
    k->addWidget(panoramabar, 2, 1);
    k->addWidget(LPanorama, 2, 2);
    k->addWidget(BitBtn2, 3, 1);
    k->setRowStretch(4, 1);

    QWidget* colours = Page(PageControl1, "Farben", QStringLiteral("Farben"));
    auto* c = new QGridLayout(colours);
    // Eight colour rows; each "Ändern" button captures its slot n, 0..7, for farbaendernClick.
    for (int n = 0; n < 8; ++n) {
        c->addWidget(new QLabel(QString::number(n + 1), colours), n, 0);
        Swatches[static_cast<size_t>(n)] = new QLabel(colours);
        Swatches[static_cast<size_t>(n)]->setFixedSize(60, 18);
        c->addWidget(Swatches[static_cast<size_t>(n)], n, 1);
        auto* change = new QPushButton(QStringLiteral("\u00c4ndern"), colours);
        change->setObjectName(QStringLiteral("farbaendern%1").arg(n + 1));
        connect(change, &QPushButton::clicked, this, [this, n] { farbaendernClick(n); });
        c->addWidget(change, n, 2);
    }
    BitBtn3 = new QPushButton(QStringLiteral("Standard laden"), colours);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn5 = new QPushButton(QStringLiteral("als Standard speichern"), colours);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    c->addWidget(BitBtn3, 8, 1);
    c->addWidget(BitBtn5, 8, 2);

    QWidget* categories_ = Page(PageControl1, "Kategorie", QStringLiteral("Kategorie"));
    auto* kat = new QGridLayout(categories_);
    for (int n = 0; n < 5; ++n) {
        QComboBox*& box = Ckat[static_cast<size_t>(n)];
        box = new QComboBox(categories_);
        box->setObjectName(QStringLiteral("Ckat%1").arg(n + 1));
        box->setEditable(true);
        box->lineEdit()->setMaxLength(29);
        kat->addWidget(new QLabel(QStringLiteral("Kategorie %1").arg(n + 1), categories_), n, 0);
        kat->addWidget(box, n, 1);
    }
    kat->setRowStretch(5, 1);

    QWidget* versesPage = Page(PageControl1, "Strophen", QStringLiteral("Strophen"));
    auto* v = new QGridLayout(versesPage);
    // Verses are numbered from 2 on this page, matching LStrophe's "Strophe index+2".
    v->addWidget(new QLabel(QStringLiteral("Die Strophenz\u00e4hlung beginnt bei 2."), versesPage), 0, 0, 1, 3);
    LStrophe = NamedLabel(versesPage, "LStrophe");
    StrMemo = new QPlainTextEdit(versesPage);
    StrMemo->setObjectName(QStringLiteral("StrMemo"));
    StrMemo->verticalScrollBar()->setObjectName(QStringLiteral("StrMemoVertikal"));
    StrMemo->horizontalScrollBar()->setObjectName(QStringLiteral("StrMemoHorizontal"));
    StrScroll = new QScrollBar(Qt::Vertical, versesPage);
    StrScroll->setObjectName(QStringLiteral("StrScroll"));
    strNewBtn = new QPushButton(QStringLiteral("Neue Strophe"), versesPage);
    strNewBtn->setObjectName(QStringLiteral("strNewBtn"));
    StrDelBtn = new QPushButton(QStringLiteral("Strophe l\u00f6schen"), versesPage);
    StrDelBtn->setObjectName(QStringLiteral("StrDelBtn"));
    v->addWidget(LStrophe, 1, 0);
    v->addWidget(StrMemo, 2, 0, 1, 2);
    v->addWidget(StrScroll, 2, 2);
    v->addWidget(strNewBtn, 3, 0);
    v->addWidget(StrDelBtn, 3, 1);

    // FormShow finds this tab by its object name "Statistik" to hide it in the wizard.
    QWidget* stats = Page(PageControl1, "Statistik", QStringLiteral("Statistik"));
    auto* st = new QGridLayout(stats);
    LNotensymbole = NamedLabel(stats, "LNotensymbole");
    LSonstige = NamedLabel(stats, "LSonstige");
    LWorte = NamedLabel(stats, "LWorte");
    LSumme = NamedLabel(stats, "LSumme");
    LTaktanzahl = NamedLabel(stats, "LTaktanzahl");
    LPausentakte = NamedLabel(stats, "LPausentakte");
    LHoechsterTon = NamedLabel(stats, "LHoechsterTon");
    LTiefsterTon = NamedLabel(stats, "LTiefsterTon");
    LZeiten = NamedLabel(stats, "LZeiten");
    const std::pair<const char*, QLabel*> statRows[] = { { "Notensymbole", LNotensymbole },
        { "Sonstige Symbole", LSonstige }, { "Worte", LWorte }, { "Summe", LSumme }, { "Taktanzahl", LTaktanzahl },
        { "Pausentaktanzahl", LPausentakte }, { "H\xF6" "chster Ton", LHoechsterTon },
        { "Tiefster Ton", LTiefsterTon }, { "Eingabemodus / \xC4ndernmodus / Summe", LZeiten } };
    r = 0;
    for (const auto& [caption, label] : statRows) {
        st->addWidget(new QLabel(ToQString(caption), stats), r, 0);
        st->addWidget(label, r++, 1);
    }
    st->setRowStretch(r, 1);

    connect(instrumentbox, &QComboBox::currentTextChanged, this, [this] { instrumentboxChange(); });
    connect(volumebar, &QSlider::valueChanged, this, [this](int value) { LVolume->setText(QString::number(value)); });
    connect(panoramabar, &QSlider::valueChanged, this, [this](int value) { LPanorama->setText(QString::number(value)); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(strNewBtn, &QPushButton::clicked, this, [this] { strNewBtnClick(); });
    connect(StrDelBtn, &QPushButton::clicked, this, [this] { StrDelBtnClick(); });
    connect(StrScroll, &QScrollBar::valueChanged, this, [this] { StrScrollChange(); });
}

void Tstimmenparamform::FormShow()
{
    // m_filling stays true while the controls are refilled, so instrument box signals do nothing
    // until the header's own values are in place.
    m_filling = true;
    m_workingVerses = m_verses;
    for (QComboBox* box : Ckat) {
        box->clear();
        for (const std::string& category : m_categories)
            box->addItem(ToQString(category));
    }
    // m_instruments keeps the full '#'-separated lines, while the box shows only the part before
    // the first '#'.
    ReadResourceList(Settings.MidiKlang, m_sounds);
    std::vector<TResourceEntry> instruments;
    ReadResourceList(Settings.Instrumente, instruments);
    m_instruments.clear();
    instrumentbox->clear();
    for (const TResourceEntry& entry : instruments) {
        m_instruments.push_back(entry.Name);
        instrumentbox->addItem(ToQString(SplitHash(entry.Name)[0]));
    }
    Ename->setText(ToQString(m_header.Name));
    Ekomponist->setText(ToQString(m_header.Composer));
    Esetzer->setText(ToQString(m_header.Setter));
    m_verse = -1;
    // Shows the first working verse, or hides the verse controls when there is none.
    ShowVerse(m_workingVerses.empty() ? -1 : 0);

    // The template list offers "[keine]" with data -1, then every other voice that has no template
    // itself, each with its voice index as data.
    vorlagenstimmebox->clear();
    vorlagenstimmebox->addItem(QStringLiteral("[keine]"), -1);
    for (int i = 0; i < m_work.VoiceList.Count(); ++i) {
        const TVoice* other = m_work.VoiceList[i];
        if (i == m_voiceIndex || other->Header.TemplateVoice >= 0)
            continue;
        vorlagenstimmebox->addItem(ToQString(GetVoiceDisplayName(other)), i);
    }
    // A template naming no listed voice shows none and stays as it is.
    vorlagenstimmebox->setCurrentIndex(vorlagenstimmebox->findData(m_header.TemplateVoice));
    LDaten->setText(QStringLiteral("Erstellung: ") + DayText(m_header.DateCreated) + QStringLiteral("   \u00c4nderung: ")
        + DayText(m_header.DateChanged));
    for (size_t i = 0; i < Ckat.size(); ++i)
        Ckat[i]->setEditText(ToQString(m_header.Categories[i]));
    instrumentbox->setEditText(ToQString(m_header.InstrumentName));
    Einstrumentkurz->setText(ToQString(m_header.ShortName));
    midibox->clear();
    // Sorted by name ignoring case; the sort is stable, so equal names keep the file's order. Each
    // item's data is the entry's Line, which is matched against the header's MidiProgram here and
    // written back in StoreValues; a program with no match leaves no item current.
    std::vector<const TResourceEntry*> sorted;
    for (const TResourceEntry& entry : m_sounds)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const TResourceEntry* a, const TResourceEntry* b) { return ToQString(a->Name).compare(ToQString(b->Name), Qt::CaseInsensitive) < 0; });
    for (const TResourceEntry* entry : sorted)
        midibox->addItem(ToQString(entry->Name), entry->Line);
    midibox->setCurrentIndex(midibox->findData(static_cast<int>(m_header.MidiProgram)));
    volumebar->setValue(m_header.Volume);
    LVolume->setText(QString::number(volumebar->value()));
    // Pan is a byte read as signed, so 246 shows as -10; the slider's range clamps values below
    // -100 or above 100.
    panoramabar->setValue(static_cast<int8_t>(m_header.Pan));
    LPanorama->setText(QString::number(panoramabar->value()));

    // Statistics use the voice at m_voiceIndex, or show zeros when the index is outside the work.
    const TVoiceStatistics s = ComputeVoiceStatistics(
        m_voiceIndex >= 0 && m_voiceIndex < m_work.VoiceList.Count() ? m_work.VoiceList[m_voiceIndex] : nullptr,
        m_voiceIndex);
    LNotensymbole->setText(QString::number(s.Notes));
    LSonstige->setText(QString::number(s.Symbols));
    LWorte->setText(QString::number(s.Words));
    LSumme->setText(QString::number(s.Notes + s.Symbols + s.Words));
    LTaktanzahl->setText(QString::number(s.Bars));
    LPausentakte->setText(QString::number(s.RestBars));
    // Without full-size notes the pitch labels and their tooltips stay empty.
    LHoechsterTon->setText(s.HasNotes ? ToQString(s.Highest) : QString());
    LTiefsterTon->setText(s.HasNotes ? ToQString(s.Lowest) : QString());
    LHoechsterTon->setToolTip(s.HasNotes ? QStringLiteral("Erstes Auftreten in Takt \u00a7%1").arg(s.HighestBar) : QString());
    LTiefsterTon->setToolTip(s.HasNotes ? QStringLiteral("Erstes Auftreten in Takt \u00a7%1").arg(s.LowestBar) : QString());
    // Entry time, other time and their sum; the sum is formed in int64_t.
    LZeiten->setText(Duration(m_header.NoteEntrySeconds) + QStringLiteral(" / ") + Duration(m_header.OtherModeSeconds)
        + QStringLiteral(" / ") + Duration(int64_t(m_header.NoteEntrySeconds) + m_header.OtherModeSeconds));

    // Colours are edited in the working copy m_colours; the header keeps its own until
    // StoreValues.
    m_colours = {};
    std::copy(m_header.Colours.begin(), m_header.Colours.end(), m_colours.begin());
    PaintSwatches();
    const int statistics = PageControl1->indexOf(PageControl1->findChild<QWidget*>(QStringLiteral("Statistik")));
    // WizardStep 1 passes 3 and 4 to SetWizardStep, and WizardStep 2 passes 1 and 2; both hide the
    // statistics tab and show the hide option preset from HideShownVoices. Otherwise the back
    // button and the option are hidden, the option is cleared, and RestorePage may leave page 0.
    if (WizardStep == 1 || WizardStep == 2) {
        const bool inWork = WizardStep == 1;
        SetWizardStep(inWork ? 3 : 1, inWork ? 4 : 2, QStringLiteral("Stimmenparameter"), inWork);
        PageControl1->setTabVisible(statistics, false);
        Crestausblenden->show();
        Crestausblenden->setChecked(HideShownVoices);
        PageControl1->setCurrentIndex(0);
    } else {
        setWindowTitle(QStringLiteral("Stimmenparameter"));
        Zurueckbtn->hide();
        Crestausblenden->hide();
        Crestausblenden->setChecked(false);
        PageControl1->setCurrentIndex(0);
        RestorePage();
    }
    m_filling = false;
    // A new voice starts on its names, whatever page was used last.
    if (LoadDefaultColours) {
        BitBtn3Click();
        PageControl1->setCurrentIndex(0);
    }
}

// Compares the typed text exactly, case included, with the first part of each instrument line. On
// the first match a second part fills the short name, up to 13 characters, and a third part,
// rounded to an integer, selects that MIDI program if the list holds it; missing parts leave the
// fields as they are. Example: "Flute#Fl#74" sets "Fl" and program 74.
void Tstimmenparamform::instrumentboxChange()
{
    if (m_filling)
        return;
    const std::string text = FromQString(instrumentbox->currentText());
    for (const std::string& line : m_instruments) {
        const std::vector<std::string> parts = SplitHash(line);
        if (parts[0] != text)
            continue;
        if (parts.size() > 1)
            Einstrumentkurz->setText(ToQString(parts[1].substr(0, 13)));
        if (parts.size() > 2) {
            const int item = midibox->findData(StrToIntRounded(parts[2]));
            if (item >= 0)
                midibox->setCurrentIndex(item);
        }
        return;
    }
}

void Tstimmenparamform::BitBtn2Click()
{
    if (midibox->currentIndex() < 0)
        return;
    // Plays a test note with the selected item's program and the slider's current volume, before
    // anything is stored; nothing plays when no sound is selected.
    MidiHooks().PlayMidiNote(midibox->currentData().toInt(), 65, volumebar->value(), 600, true);
}

void Tstimmenparamform::PaintSwatches()
{
    // Repaints all eight swatches as stylesheet backgrounds from the working colours.
    for (size_t i = 0; i < Swatches.size(); ++i)
        Swatches[i]->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                                       .arg(ColorRefToQColor(m_colours[i]).name()));
}

void Tstimmenparamform::farbaendernClick(int slot)
{
    // ChooseColour edits a copy, so a declined choice leaves the slot unchanged.
    uint32_t colour = m_colours[static_cast<size_t>(slot)];
    if (!ChooseColour(colour))
        return;
    m_colours[static_cast<size_t>(slot)] = colour;
    PaintSwatches();
}

void Tstimmenparamform::BitBtn3Click()
{
    // Loads kcolor1..kcolor8 from section "Default" of the settings file into the working colours
    // only; a missing key reads as 0.
    const TMemIniFile ini(SettingsFilePath);
    for (int n = 0; n < 8; ++n)
        m_colours[static_cast<size_t>(n)] = static_cast<uint32_t>(
            StrToIntRounded(ini.ReadString("Default", "kcolor" + std::to_string(n + 1), "0")));
    PaintSwatches();
}

void Tstimmenparamform::BitBtn5Click()
{
    // Without a settings path nothing is written.
    if (SettingsFilePath.empty())
        return;
    TMemIniFile ini(SettingsFilePath);
    // Colours are written as signed 32-bit text, so a value above 0x7FFFFFFF is written negative;
    // BitBtn3Click casts the value it reads back to uint32_t. UpdateFile then saves the file.
    for (int n = 0; n < 8; ++n)
        ini.WriteString("Default", "kcolor" + std::to_string(n + 1),
            std::to_string(static_cast<int32_t>(m_colours[static_cast<size_t>(n)])));
    ini.UpdateFile();
}

void Tstimmenparamform::StoreVerse()
{
    // Saves the memo into the working verse on show; with no verse shown (m_verse -1) it does
    // nothing.
    if (m_verse >= 0 && static_cast<size_t>(m_verse) < m_workingVerses.size())
        m_workingVerses[static_cast<size_t>(m_verse)] = FromQString(StrMemo->toPlainText());
}

void Tstimmenparamform::ShowVerse(int index)
{
    const int count = static_cast<int>(m_workingVerses.size());
    const bool any = count > 0;
    StrMemo->setVisible(any);
    StrDelBtn->setVisible(any);
    LStrophe->setVisible(any);
    StrScroll->setVisible(count >= 2);
    if (!any) {
        m_verse = -1;
        return;
    }
    // Clamps to the working verses, so index 2 of two verses shows index 1.
    m_verse = std::clamp(index, 0, count - 1);
    {
        // Signals are blocked so that StrScrollChange does not run and save the memo, which still
        // holds the old text, into the newly shown verse.
        const QSignalBlocker block(StrScroll);
        StrScroll->setRange(0, count - 1);
        StrScroll->setValue(m_verse);
    }
    StrMemo->setPlainText(ToQString(m_workingVerses[static_cast<size_t>(m_verse)]));
    LStrophe->setText(QStringLiteral("Strophe %1").arg(m_verse + 2));
}

void Tstimmenparamform::StrScrollChange()
{
    // Saves first, so the edit of the verse being left is not lost.
    StoreVerse();
    ShowVerse(StrScroll->value());
}

void Tstimmenparamform::strNewBtnClick()
{
    // Saves the current memo, appends an empty verse and shows it as the last.
    StoreVerse();
    m_workingVerses.emplace_back();
    ShowVerse(static_cast<int>(m_workingVerses.size()) - 1);
}

void Tstimmenparamform::StrDelBtnClick()
{
    if (m_verse < 0)
        return;
    // Erases the shown verse without saving the memo, then shows the same index; ShowVerse clamps
    // it to the new last verse or hides the editor when no verse remains.
    m_workingVerses.erase(m_workingVerses.begin() + m_verse);
    const int at = m_verse;
    m_verse = -1;
    ShowVerse(at);
}

bool Tstimmenparamform::StoreValues()
{
    // Texts are truncated to the lengths the edits allow.
    m_header.Name = FromQString(Ename->text()).substr(0, 40);
    m_header.Composer = FromQString(Ekomponist->text()).substr(0, 25);
    m_header.Setter = FromQString(Esetzer->text()).substr(0, 20);
    for (size_t i = 0; i < Ckat.size(); ++i)
        m_header.Categories[i] = FromQString(Ckat[i]->currentText()).substr(0, 29);
    if (vorlagenstimmebox->currentIndex() >= 0)
        m_header.TemplateVoice = vorlagenstimmebox->currentData().toInt();
    m_header.InstrumentName = FromQString(instrumentbox->currentText()).substr(0, 37);
    m_header.ShortName = FromQString(Einstrumentkurz->text()).substr(0, 13);
    // The program is limited to 0..255 for the byte field; with no current item the header keeps
    // its program.
    if (midibox->currentIndex() >= 0)
        m_header.MidiProgram = static_cast<uint8_t>(std::clamp(midibox->currentData().toInt(), 0, 255));
    // A volume or panorama beyond the bars' ranges stays unless moved.
    if (volumebar->value() != std::min<int>(m_header.Volume, 128))
        m_header.Volume = static_cast<uint8_t>(volumebar->value());
    // Pan goes back through int8_t, so slider value -10 is stored as 246.
    if (panoramabar->value() != std::clamp<int>(static_cast<int8_t>(m_header.Pan), -100, 100))
        m_header.Pan = static_cast<uint8_t>(static_cast<int8_t>(panoramabar->value()));
    std::copy(m_colours.begin(), m_colours.end(), m_header.Colours.begin());
    // The shown verse is saved before the working verses replace the caller's list, so its last
    // edit is kept; StorePage remembers the tab, and the form always accepts.
    StoreVerse();
    m_verses = m_workingVerses;
    StorePage(PageControl1);
    return true;
}

} // namespace mvd
