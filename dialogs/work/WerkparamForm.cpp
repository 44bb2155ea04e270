/*
 * Builds and runs the "Werkparameter" dialog over a work header: the constructor lays out three
 * tabs, FormShow fills every control from the header and the work, and StoreValues writes the
 * controls back into the header. Each of the twelve percussion rows keeps the two header bytes it
 * was shown in m_given, plus a m_touched flag. Its controls' change signals set that flag unless
 * m_filling marks a fill by code. RowBytes returns the given bytes for an untouched row and
 * rebuilds them from the controls otherwise. Only ShowRow fills m_given, so FormShow must run
 * before StoreValues or the save-as-default button.
 */
#include "WerkparamForm.h"

#include "ChangeDetection.h"
#include "DialogKit.h"
#include "FontRec.h"
#include "GlyphTables.h"
#include "KitWidgets.h"
#include "MemIniFile.h"
#include "MusicChar.h"
#include "PercussionRows.h"
#include "ResourceFiles.h"
#include "ScoreElement.h"
#include "Settings.h"
#include "SpinEditEx.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

namespace mvd {

namespace {

// One row per byte pair of the header's percussion table; the per-row arrays in the class also
// hold 12, so the two must agree.
constexpr int PercussionRows = 12;
// Range offered by each row's position spin box; ShowRow and RowBytes clamp to the same range.
constexpr int LowestPosition = -15;
// (position + 20) x 9 + head must fit a byte for every head.
constexpr int HighestPosition = 7;

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QRadioButton* Radio(QWidget* parent, const QString& caption, const char* name)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

// Day counts start at 30.12.1899, so 0 gives "30.12.1899" and 1 gives "31.12.1899".
QString DayText(int32_t day)
{
    return QDate(1899, 12, 30).addDays(day).toString(QStringLiteral("dd.MM.yyyy"));
}

// Head kind i - 1 drawn as the quarter's head; item 0 stays empty.
QPixmap HeadPicture(int item)
{
    QPixmap picture(28, 28);
    picture.fill(Qt::transparent);
    if (item <= 0)
        return picture;
    QPainter painter(&picture);
    QFont font(MusicFontFamily());
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const uint8_t glyph = HeadGlyph(item - 1, 4, 0);
    // A glyph of 0 stands for none, and the picture then stays transparent.
    if (glyph != 0)
        painter.drawText(QRect(0, -12, 28, 40), Qt::AlignCenter, QString(MusicChar(glyph)));
    return picture;
}

// The nine pictures are drawn once for every row of every dialog, and
// kept past the application (a picture must not outlive it).
const QIcon& HeadIcon(int item)
{
    // Built on the first call and shared by every head box; callers pass 0..8, matching the nine
    // items each box gets.
    static const std::vector<QIcon>* icons = [] {
        auto* made = new std::vector<QIcon>;
        for (int i = 0; i <= 8; ++i)
            made->emplace_back(HeadPicture(i));
        return made;
    }();
    return (*icons)[static_cast<size_t>(item)];
}

} // namespace

bool ReadResourceList(const std::string& path, std::vector<TResourceEntry>& entries)
{
    // Cleared first, so a failed read or an empty path returns false with an empty list, and
    // FormShow then offers sound boxes without items.
    entries.clear();
    std::vector<std::string> lines;
    if (path.empty() || !ReadTextLines(path, lines))
        return false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        entries.push_back({ StrToIntRounded(line.substr(0, comma)), line.substr(comma + 1), static_cast<int>(i) });
    }
    return true;
}

TElementCounts CountElements(const TWork& work)
{
    TElementCounts counts;
    for (int v = 0; v < work.VoiceList.Count(); ++v) {
        const TVoice* voice = work.VoiceList[v];
        for (int b = 0; b < voice->Bars.Count(); ++b) {
            for (const auto& element : voice->Bars[b]->Elements) {
                const int kind = GetElementKind(element.get());
                // Kinds from KindRest through KindLastNote count as notes; every other element
                // counts as a symbol.
                if (kind >= KindRest && kind <= KindLastNote)
                    ++counts.Notes;
                else
                    ++counts.Symbols;
            }
        }
    }
    return counts;
}

Twerkparamform::Twerkparamform(TWorkHeader& header, TWork& work, QWidget* parent)
    : TMvdDialog(parent)
    , m_header(header)
    , m_work(work)
{
    setObjectName(QStringLiteral("werkparamform"));
    setWindowTitle(QStringLiteral("Werkparameter"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Body()->addWidget(PageControl1);

    // "Basis"
    auto* basis = new QWidget(PageControl1);
    basis->setObjectName(QStringLiteral("Basis"));
    PageControl1->addTab(basis, QStringLiteral("Basis"));
    auto* form = new QGridLayout(basis);
    // The maximum lengths set here match the lengths StoreValues cuts each field to.
    Ewerkname = Edit(basis, "Ewerkname", 40);
    Ekomponist = Edit(basis, "Ekomponist", 40);
    Ebearbeiter = Edit(basis, "Ebearbeiter", 40);
    Esetzer = Edit(basis, "Esetzer", 40);
    Enummer = Edit(basis, "Enummer", 34);
    Ebesetzung = Edit(basis, "Ebesetzung", 140);
    Ekommentar = Edit(basis, "Ekommentar", 161);
    const std::pair<const char*, QLineEdit*> rows[] = { { "Werkname", Ewerkname }, { "Komponist", Ekomponist },
        { "Bearbeiter", Ebearbeiter }, { "Setzer", Esetzer }, { "Verlagsnummer", Enummer },
        { "Besetzung", Ebesetzung }, { "Kommentar", Ekommentar } };
    int r = 0;
    for (const auto& [caption, edit] : rows) {
        form->addWidget(new QLabel(QString::fromLatin1(caption), basis), r, 0);
        form->addWidget(edit, r++, 1, 1, 3);
    }
    auto* fontGroup = new QGroupBox(QStringLiteral("Notenzeichensatz"), basis);
    fontGroup->setObjectName(QStringLiteral("GNotenzeichensatz"));
    auto* fontLayout = new QHBoxLayout(fontGroup);
    Lnotenfont = new QLabel(fontGroup);
    Lnotenfont->setObjectName(QStringLiteral("Lnotenfont"));
    fontbtn = new QPushButton(QStringLiteral("\u00e4&ndern"), fontGroup);
    fontbtn->setObjectName(QStringLiteral("fontbtn"));
    fontLayout->addWidget(Lnotenfont);
    for (const uint8_t glyph : { uint8_t('w'), uint8_t(0xFA), uint8_t(0xCF), uint8_t('&'), uint8_t('?'), uint8_t('B') }) {
        auto* sample = new QLabel(QString(MusicChar(glyph)), fontGroup);
        // Kept in Samples so ShowMusicFont can switch all sample labels to the chosen font.
        Samples.push_back(sample);
        fontLayout->addWidget(sample);
    }
    fontLayout->addStretch(1);
    fontLayout->addWidget(fontbtn);
    form->addWidget(fontGroup, r++, 0, 1, 4);
    auto* counting = new QGroupBox(QStringLiteral("Taktz\u00e4hlung"), basis);
    counting->setObjectName(QStringLiteral("GTaktzaehlung"));
    auto* countingLayout = new QVBoxLayout(counting);
    // Each radio pair sits in its own group box, so checking one unchecks only its partner.
    RZaehlungKlassisch
        = Radio(counting, QStringLiteral("Klassisch (H\u00e4user werden gleich nummeriert)"), "RZaehlungKlassisch");
    RZaehlungFortlaufend = Radio(
        counting, QStringLiteral("Fortlaufend (entspricht der \u00a7-Z\u00e4hlung)"), "RZaehlungFortlaufend");
    countingLayout->addWidget(RZaehlungKlassisch);
    countingLayout->addWidget(RZaehlungFortlaufend);
    auto* type = new QGroupBox(QStringLiteral(" Werktyp "), basis);
    type->setObjectName(QStringLiteral("GWerktyp"));
    auto* typeLayout = new QVBoxLayout(type);
    REnsemble = Radio(type, QStringLiteral("Ensemble"), "REnsemble");
    RSammlung = Radio(type, QStringLiteral("Sammlung"), "RSammlung");
    typeLayout->addWidget(REnsemble);
    typeLayout->addWidget(RSammlung);
    form->addWidget(counting, r, 0, 1, 2);
    form->addWidget(type, r++, 2, 1, 2);
    XSchreibgeschuetzt = new QCheckBox(QStringLiteral("Datei schreibgesch\u00fctzt"), basis);
    XSchreibgeschuetzt->setObjectName(QStringLiteral("XSchreibgeschuetzt"));
    // Shown only; the user cannot change it, so StoreValues writes back what FormShow read.
    XSchreibgeschuetzt->setEnabled(false);
    form->addWidget(XSchreibgeschuetzt, r++, 0, 1, 4);
    LDatei = new QLabel(basis);
    LDatei->setObjectName(QStringLiteral("LDatei"));
    form->addWidget(LDatei, r++, 0, 1, 4);
    Informationen = new QGroupBox(QStringLiteral("Informationen"), basis);
    Informationen->setObjectName(QStringLiteral("Informationen"));
    auto* info = new QGridLayout(Informationen);
    LNoten = new QLabel(Informationen);
    LNoten->setObjectName(QStringLiteral("LNoten"));
    LSymbole = new QLabel(Informationen);
    LSymbole->setObjectName(QStringLiteral("LSymbole"));
    LGesamt = new QLabel(Informationen);
    LGesamt->setObjectName(QStringLiteral("LGesamt"));
    LPruefsumme = new QLabel(Informationen);
    LPruefsumme->setObjectName(QStringLiteral("LPruefsumme"));
    info->addWidget(LPruefsumme, 0, 0, 1, 3);
    info->addWidget(LNoten, 4, 0);
    info->addWidget(LSymbole, 4, 1);
    info->addWidget(LGesamt, 4, 2);
    form->addWidget(Informationen, r++, 0, 1, 4);

    // "Eingabe-Hilfen"
    auto* aids = new QWidget(PageControl1);
    aids->setObjectName(QStringLiteral("EingabeHilfen"));
    PageControl1->addTab(aids, QStringLiteral("Eingabe-Hilfen"));
    auto* aidsLayout = new QVBoxLayout(aids);
    const char* aidCaptions[4] = { "St\xFCtzstellen der B\xF6gen anzeigen", "Grenzen der Layoutzeilen markieren",
        "unsichtbare Noten darstellen", "Randzeilen in Layout farbig" };
    for (int i = 0; i < 4; ++i) {
        // Hilfen[i] maps to ViewSettings.Switches[i] in both FormShow and StoreValues.
        Hilfen[static_cast<size_t>(i)] = new QCheckBox(ToQString(aidCaptions[i]), aids);
        Hilfen[static_cast<size_t>(i)]->setObjectName(QStringLiteral("XHilfe%1").arg(i + 1));
        aidsLayout->addWidget(Hilfen[static_cast<size_t>(i)]);
    }
    aidsLayout->addStretch(1);

    // "Schlagwerkwiedergabe"
    auto* drums = new QWidget(PageControl1);
    drums->setObjectName(QStringLiteral("Schlagwerkwiedergabe"));
    PageControl1->addTab(drums, QStringLiteral("Schlagwerkwiedergabe"));
    auto* grid = new QGridLayout(drums);
    grid->addWidget(new QLabel(QStringLiteral("Position"), drums), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Notenkopf"), drums), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Klang"), drums), 0, 3);
    for (int n = 0; n < PercussionRows; ++n) {
        const size_t i = static_cast<size_t>(n);
        grid->addWidget(new QLabel(QString::number(n + 1), drums), n + 1, 0);
        SPerc[i] = new TSpinEditEx(drums);
        SPerc[i]->setObjectName(QStringLiteral("SPerc%1").arg(n + 1));
        SPerc[i]->SetMinValue(LowestPosition);
        SPerc[i]->SetMaxValue(HighestPosition);
        CKopf[i] = new QComboBox(drums);
        CKopf[i]->setObjectName(QStringLiteral("CKopf%1").arg(n + 1));
        CKopf[i]->setIconSize(QSize(28, 28));
        // The item index equals the head value first % 9 that ShowRow selects and RowBytes reads;
        // item 0 has an empty picture and the text "-1", and items 1..8 draw head kinds 0..7.
        for (int item = 0; item <= 8; ++item)
            CKopf[i]->addItem(HeadIcon(item), QString::number(item - 1));
        CKlang[i] = new QComboBox(drums);
        CKlang[i]->setObjectName(QStringLiteral("CKlang%1").arg(n + 1));
        grid->addWidget(SPerc[i], n + 1, 1);
        grid->addWidget(CKopf[i], n + 1, 2);
        grid->addWidget(CKlang[i], n + 1, 3);
        // A change to any of a row's three controls marks that row touched unless ShowRow is
        // filling it, so only user edits make RowBytes rebuild the bytes.
        const auto touch = [this, i] {
            if (!m_filling)
                m_touched[i] = true;
        };
        connect(SPerc[i], &QLineEdit::textChanged, this, touch);
        connect(CKopf[i], &QComboBox::currentIndexChanged, this, touch);
        connect(CKlang[i], &QComboBox::currentIndexChanged, this, touch);
    }
    standardbtn = new QPushButton(QStringLiteral("Standard laden"), drums);
    standardbtn->setObjectName(QStringLiteral("standardbtn"));
    alsstandardbtn = new QPushButton(QStringLiteral("als Standard speichern"), drums);
    alsstandardbtn->setObjectName(QStringLiteral("alsstandardbtn"));
    grid->addWidget(standardbtn, PercussionRows + 1, 1);
    grid->addWidget(alsstandardbtn, PercussionRows + 1, 2, 1, 2);

    connect(fontbtn, &QPushButton::clicked, this, [this] { fontbtnClick(); });
    connect(standardbtn, &QPushButton::clicked, this, [this] { standardbtnClick(); });
    connect(alsstandardbtn, &QPushButton::clicked, this, [this] { alsstandardbtnClick(); });
}

void Twerkparamform::ShowRow(int row, uint8_t first, uint8_t second)
{
    const size_t i = static_cast<size_t>(row);
    m_filling = true;
    // First byte 48 shows position 48 / 9 - 20 = -15 and head 48 % 9 = 3. Byte 0 would give -20,
    // which is shown as -15, yet an untouched row still writes back the 0.
    SPerc[i]->SetValue(std::clamp(first / 9 - 20, LowestPosition, HighestPosition));
    CKopf[i]->setCurrentIndex(first % 9);
    const int sound = PercussionRowSound(second);
    // A sound index past the list leaves the box without a selection; RowBytes then keeps the
    // given second byte even for a touched row.
    CKlang[i]->setCurrentIndex(sound < CKlang[i]->count() ? sound : -1);
    m_filling = false;
    // Set after the controls, and touched is cleared last, so the signals of this fill never leave
    // the row marked.
    m_given[i] = { first, second };
    m_touched[i] = false;
}

std::array<uint8_t, 2> Twerkparamform::RowBytes(int row) const
{
    const size_t i = static_cast<size_t>(row);
    if (!m_touched[i])
        return m_given[i];
    // Clamped again because typed text can lie outside the range; position -15 with head 3 encodes
    // as (-15 + 20) * 9 + 3 = 48.
    const int position = std::clamp<int>(static_cast<int>(SPerc[i]->GetIntValue()), LowestPosition, HighestPosition);
    // No selection (-1) counts as head 0.
    const int head = std::max(0, CKopf[i]->currentIndex());
    const int sound = CKlang[i]->currentIndex();
    // A row of a head drawn like its class's own stays one while its class
    // does (the box shows both alike) and its sound fits beside it.
    const uint8_t alike = head == m_given[i][0] % 9 ? m_given[i][1] : 0;
    return { static_cast<uint8_t>((position + 20) * 9 + head),
        sound >= 0 ? PercussionKeyByte(sound, alike) : m_given[i][1] };
}

void Twerkparamform::ShowMusicFont()
{
    Lnotenfont->setText(ToQString(m_musicFont));
    // The program's own music font stands in for a font the system lacks.
    QFont font;
    font.setFamilies({ ToQString(m_musicFont), MusicFontFamily() });
    font.setPixelSize(22);
    for (QLabel* sample : Samples)
        sample->setFont(font);
}

void Twerkparamform::FormShow()
{
    // The sound boxes must be filled before ShowRow, which compares the sound index with their
    // count. Clearing a box fires its change signal and marks the row touched; the ShowRow that
    // follows clears the mark again.
    ReadResourceList(Settings.Schlag, m_sounds);
    for (int n = 0; n < PercussionRows; ++n) {
        QComboBox* box = CKlang[static_cast<size_t>(n)];
        box->clear();
        for (const TResourceEntry& entry : m_sounds)
            box->addItem(ToQString(entry.Name), entry.Number);
        // Row n takes the header bytes at 2n and 2n + 1.
        ShowRow(n, m_header.PercussionEntries[static_cast<size_t>(2 * n)],
            m_header.PercussionEntries[static_cast<size_t>(2 * n + 1)]);
    }
    Ewerkname->setText(ToQString(m_header.Title));
    Ekomponist->setText(ToQString(m_header.Composer));
    Ebearbeiter->setText(ToQString(m_header.Arranger));
    Esetzer->setText(ToQString(m_header.Setter));
    Enummer->setText(ToQString(m_header.Number));
    Ebesetzung->setText(ToQString(m_header.Instrumentation));
    Ekommentar->setText(ToQString(m_header.Comment));
    m_musicFont = m_header.MusicFont;
    ShowMusicFont();
    // A value no radio stands for checks none, and stays unless one is clicked.
    RZaehlungKlassisch->setChecked(m_header.BarNumbering == 0);
    RZaehlungFortlaufend->setChecked(m_header.BarNumbering == 1);
    REnsemble->setChecked(m_header.WorkType == 0);
    RSammlung->setChecked(m_header.WorkType == 1);
    XSchreibgeschuetzt->setChecked(m_header.WriteProtected != 0);
    for (size_t i = 0; i < 4; ++i)
        Hilfen[i]->setChecked(m_header.ViewSettings.Switches[i] != 0);

    LDatei->setText(QStringLiteral("Datei: ") + QString::fromStdString(m_header.FilePath));
    const TElementCounts counts = CountElements(m_work);
    LNoten->setText(QStringLiteral("Noten: %1").arg(counts.Notes));
    LSymbole->setText(QStringLiteral("Symbole: %1").arg(counts.Symbols));
    LGesamt->setText(QStringLiteral("Gesamt: %1").arg(counts.Notes + counts.Symbols));
    // A checksum handed in by the opener is shown as it is; otherwise ComputeWorkChecksum passes
    // over the whole work on every FormShow.
    QString text = QStringLiteral("Dateiversion: 2.-%1\nPr\u00fcfsumme: %2/%3\nSpeicherung: %4\nErstellung: %5")
                       .arg(m_header.WorkFileVersion)
                       .arg(KnownChecksum ? *KnownChecksum : ComputeWorkChecksum(m_work))
                       .arg(m_header.ChecksumBaseline)
                       .arg(m_header.SaveCounter)
                       .arg(DayText(m_header.DateCreated));
    // A saved date of 0 adds no "Änderung" line.
    if (m_header.DateSaved != 0)
        text += QStringLiteral("\n\u00c4nderung: ") + DayText(m_header.DateSaved);
    text += QStringLiteral("\nParametersatz: ") + ToQString(ParameterSetName(m_work.ParameterSet));
    text += QStringLiteral("\nStimmen: %1  Layout: %2  Schriften: %3")
                .arg(m_work.VoiceList.Count())
                .arg(m_work.LayoutList.Count())
                .arg(m_header.FontTable.size());
    LPruefsumme->setText(text);

    if (WizardStep == 1) {
        // As part of the new-work sequence the dialog shows itself as step 2 of 4 without the file
        // line and the information box. Run alone, it hides the back button instead.
        SetWizardStep(2, 4, QStringLiteral("Werkparameter"), true);
        LDatei->hide();
        Informationen->hide();
    } else {
        Zurueckbtn->hide();
        setWindowTitle(QStringLiteral("Werkparameter"));
    }
    PageControl1->setCurrentIndex(0);
}

void Twerkparamform::fontbtnClick()
{
    TFontRec font;
    font.Name = m_musicFont;
    font.Size = -12;
    // Cancelling the chooser keeps the current font.
    if (!ChooseFont(font))
        return;
    // Cut to 27 characters, the same length StoreValues applies.
    m_musicFont = font.Name.substr(0, 27);
    ShowMusicFont();
}

void Twerkparamform::standardbtnClick()
{
    const TMemIniFile ini(SettingsFilePath);
    for (int n = 0; n < PercussionRows; ++n) {
        // Key "drumN" in section "Default" holds "first;second", with "20;0" as the default. That
        // default shows position 20 / 9 - 20 = -18, clamped to -15, and head 2; ShowRow clears the
        // touched flag, so OK still stores 20 and 0.
        const std::string text = ini.ReadString("Default", "drum" + std::to_string(n + 1), "20;0");
        const size_t semicolon = text.find(';');
        const int first = StrToIntRounded(text.substr(0, semicolon));
        // Without a semicolon the second byte is 0.
        const int second = semicolon == std::string::npos ? 0 : StrToIntRounded(text.substr(semicolon + 1));
        // Clamped into byte range before narrowing, so 300 becomes 255 instead of wrapping.
        ShowRow(n, static_cast<uint8_t>(std::clamp(first, 0, 255)), static_cast<uint8_t>(std::clamp(second, 0, 255)));
    }
}

void Twerkparamform::alsstandardbtnClick()
{
    // Without a settings file path nothing is written.
    if (SettingsFilePath.empty())
        return;
    TMemIniFile ini(SettingsFilePath);
    for (int n = 0; n < PercussionRows; ++n) {
        // Untouched rows write their given bytes, so saving right after loading keeps values the
        // controls cannot show.
        const std::array<uint8_t, 2> bytes = RowBytes(n);
        ini.WriteString("Default", "drum" + std::to_string(n + 1),
            std::to_string(bytes[0]) + ";" + std::to_string(bytes[1]));
    }
    // Called once, after all twelve rows are set.
    ini.UpdateFile();
}

bool Twerkparamform::StoreValues()
{
    // Each text is cut to the same length its edit allows.
    m_header.Title = FromQString(Ewerkname->text()).substr(0, 40);
    m_header.Composer = FromQString(Ekomponist->text()).substr(0, 40);
    m_header.Arranger = FromQString(Ebearbeiter->text()).substr(0, 40);
    m_header.Setter = FromQString(Esetzer->text()).substr(0, 40);
    m_header.Number = FromQString(Enummer->text()).substr(0, 34);
    m_header.Instrumentation = FromQString(Ebesetzung->text()).substr(0, 140);
    m_header.Comment = FromQString(Ekommentar->text()).substr(0, 161);
    m_header.MusicFont = m_musicFont.substr(0, 27);
    m_header.WriteProtected = XSchreibgeschuetzt->isChecked() ? 1 : 0;
    if (REnsemble->isChecked() || RSammlung->isChecked())
        m_header.WorkType = RSammlung->isChecked() ? 1 : 0;
    if (RZaehlungKlassisch->isChecked() || RZaehlungFortlaufend->isChecked())
        m_header.BarNumbering = RZaehlungFortlaufend->isChecked() ? 1 : 0;
    for (int n = 0; n < PercussionRows; ++n) {
        const std::array<uint8_t, 2> bytes = RowBytes(n);
        m_header.PercussionEntries[static_cast<size_t>(2 * n)] = bytes[0];
        m_header.PercussionEntries[static_cast<size_t>(2 * n + 1)] = bytes[1];
    }
    // The count is set to 12 whatever the header held before.
    m_header.PercussionCount = PercussionRows;
    for (size_t i = 0; i < 4; ++i)
        m_header.ViewSettings.Switches[i] = Hilfen[i]->isChecked() ? 1 : 0;
    // Always accepts; nothing here can reject the input.
    return true;
}

} // namespace mvd
