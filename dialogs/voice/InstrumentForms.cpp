/*
 * Builds the modal dialogs that edit one accordion instrument definition, and the list dialog that
 * opens them. TInstrumentForm keeps a working copy of the record and a keyboard of
 * TInstrumentButton widgets, each identified by an integer tag that encodes its row and button. A
 * left click on a button edits its push tone and a right click its pull tone: both open a menu of
 * tones, and the chosen tone is written to the copy and every button sharing that tag is redrawn.
 * Each of the three model subclasses lays out its own keyboard and options in BuildKeyboard, which
 * ShowRecord calls from the subclass constructor, and writes its own options in StoreOptions.
 * EditInstrumentDefinition runs a form and, on OK or save-as-new, replaces or appends the record
 * in the model's list and stores the list; Tinstrumentenauswahlform lists the instruments and
 * calls it.
 */
#include "InstrumentForms.h"

#include "AccordionPreviews.h"
#include "Hooks.h"
#include "Canvas.h"
#include "InstrumentEditing.h"
#include "TextCodec.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

// Neighbouring buttons in a row are one Pitch apart vertically, and the layouts shift whole rows
// by Pitch / 2 to stagger them.
constexpr int Pitch = 32; // button distance in pixels

// The keyboard's widget: a scaling keyboard asks for its size at scale 1.
class TKeyboardArea : public QWidget {
public:
    using QWidget::QWidget;
    // Stays invalid unless a layout sets it, in which case sizeHint falls back to QWidget's own
    // hint.
    QSize Hint;
    QSize sizeHint() const override { return Hint.isValid() ? Hint : QWidget::sizeHint(); }
};
// Tags from 10000 up are Club bass buttons, built as place * 10000 + bass row * 1000 + slot. For
// example, place 7, row 2, slot 1 gives 72001, which decodes to row 72 % 10 = 2 and slot 1. Tags
// 100 to 9999 are treble buttons (row * 100 + button), and lower tags are Schwyz bass buttons.
constexpr int ClubBassTag = 10000;
// The twelve tones of an octave as tone values.
constexpr double ToneClasses[12] = { 0, 0.5, 1, 1.5, 2, 3, 3.5, 4, 4.5, 5, 5.5, 6 };

// True for treble tags such as 203 (row 2, button 3); false for Schwyz bass tags below 100 and for
// Club bass tags.
bool IsTrebleTag(int tag)
{
    return tag >= 100 && tag < ClubBassTag;
}

// Drops the slot with / 1000 and the place with % 10, so the place factor never leaks into the
// row.
int ClubBassRow(int tag)
{
    return tag / 1000 % 10;
}

int ClubBassSlot(int tag)
{
    return tag % 1000;
}

// The key decides how the tone is spelled: treble rows pass their row key, Club bass passes 0 and
// Schwyz bass passes -1.
QString ToneName(int key, double tone)
{
    return ToQString(ButtonPitchName(key, tone));
}

QString Lower(const QString& name)
{
    // Lowercases only the first character, for example "Fis" becomes "fis"; an empty name is
    // returned unchanged.
    return name.isEmpty() ? name : name.left(1).toLower() + name.mid(1);
}

const char* ClubBassLabel(int row, int slot)
{
    static const char* const Labels[2][8]
        = { { "A 1", "D 7", "A7 1'", "", "", "a 2", "d 8", "a7 2'" },
              { "B 3", "C 5", "B7 3'", "", "", "b 4", "c 6", "b7 4'" } };
    // Any row or slot outside 1..2 and 1..8 yields an empty label instead of indexing past the
    // table.
    return row >= 1 && row <= 2 && slot >= 1 && slot <= 8 ? Labels[row - 1][slot - 1] : "";
}

} // namespace

// TInstrumentButton ---------------------------------------------------------

TInstrumentButton::TInstrumentButton(int tag, QWidget* parent)
    : QAbstractButton(parent)
    , Tag(tag)
{
    // The layouts place buttons assuming this 30-pixel size; only the Club keyboard resizes them
    // later, when it scales.
    setFixedSize(30, 30);
    // Without focus, keyboard activation cannot trigger the clicked path and open the tone menu
    // unintentionally.
    setFocusPolicy(Qt::NoFocus);
    // A click (also the keyboard's or a script's) edits the push tone.
    connect(this, &QAbstractButton::clicked, this, [this] { emit Chosen(Tag, false, mapToGlobal(rect().center())); });
}

// The right button is handled entirely here and never reaches QAbstractButton, so it produces no
// pressed state and no clicked signal; it reports pull = true at the cursor position.
void TInstrumentButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit Chosen(Tag, true, event->globalPosition().toPoint());
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void TInstrumentButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the one-pixel pen of the ellipse outline is not clipped at the widget
    // edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Arial 7 pt, smaller where a long name ("cis3") would leave its half.
    QFont font(QStringLiteral("Arial"));
    // A single circle has almost its whole width for one name; a split button gives each name half
    // the width. For a 30-pixel button, r is 28 wide, so the room is 24 or 13 pixels.
    const qreal room = Single ? r.width() - 4 : r.width() / 2 - 1;
    // A scaled keyboard (the Club model's) scales the names with it.
    for (int pixels = std::max(9, height() * 9 / 30); pixels >= 6; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(PushName) <= room && metrics.horizontalAdvance(PullName) <= room)
            break;
    }
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1));
    // A button whose push and pull tones match is drawn as one light circle with one name.
    if (Single) {
        p.setBrush(QColor(225, 225, 225));
        p.drawEllipse(r);
        p.drawText(r, Qt::AlignCenter, PushName);
        return;
    }
    // The split picture: push on the dark left half in white, pull on the
    // light right half in black.
    p.setBrush(QColor(225, 225, 225));
    p.drawEllipse(r);
    p.save();
    // The left half is clipped so the dark ellipse covers only that half of the light ellipse
    // drawn before it.
    p.setClipRect(QRectF(r.left(), r.top(), r.width() / 2, r.height()));
    p.setBrush(QColor(70, 70, 70));
    p.drawEllipse(r);
    p.restore();
    p.setPen(Qt::white);
    p.drawText(QRectF(r.left(), r.top(), r.width() / 2, r.height()), Qt::AlignCenter, PushName);
    p.setPen(Qt::black);
    p.drawText(QRectF(r.center().x(), r.top(), r.width() / 2, r.height()), Qt::AlignCenter, PullName);
}

// The shared frame ------------------------------------------------------------

TInstrumentForm::TInstrumentForm(TAccordionModel model, const TAccordionInstrument& instrument, QWidget* parent)
    : TMvdDialog(parent)
    , m_model(model)
    , m_record(instrument)
    , m_originalName(instrument.Name())
{
    // Builds the frame shared by all models: the name line with a hidden shift button, an empty
    // options row that BuildKeyboard fills, and the keyboard area with its mouse legend.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Name"), this));
    Ename = new QLineEdit(this);
    Ename->setObjectName(QStringLiteral("Ename"));
    Ename->setMaxLength(InstrumentNameLength);
    top->addWidget(Ename, 1);
    Verschiebenbtn = new QToolButton(this);
    Verschiebenbtn->setObjectName(QStringLiteral("Verschiebenbtn"));
    Verschiebenbtn->setText(QStringLiteral("Tastenbelegung verschieben"));
    Verschiebenbtn->setPopupMode(QToolButton::InstantPopup);
    Verschiebenbtn->hide();
    top->addWidget(Verschiebenbtn);
    Body()->addLayout(top);
    m_options = new QHBoxLayout;
    Body()->addLayout(m_options);
    auto* keyboardRow = new QHBoxLayout;
    Tastatur = new TKeyboardArea(this);
    Tastatur->setObjectName(QStringLiteral("Tastatur"));
    keyboardRow->addWidget(Tastatur);
    auto* legend = new QLabel(QStringLiteral("D[ruck] = Linke Maustaste\nZ[ug] = rechte Maustaste "), this);
    legend->setStyleSheet(QStringLiteral("color: #204080"));
    legend->setAlignment(Qt::AlignTop);
    keyboardRow->addWidget(legend);
    keyboardRow->addStretch(1);
    Body()->addLayout(keyboardRow, 1);

    // One menu is reused for every button; knopfMouseDown clears and refills it on each click.
    tonlistbox = new QMenu(this);
    tonlistbox->setObjectName(QStringLiteral("tonlistbox"));

    Neubtn = new QPushButton(QStringLiteral("Als neues Instrument speichern"), this);
    Neubtn->setObjectName(QStringLiteral("Neubtn"));
    // Placed at position 1 of the dialog's button row.
    ButtonRow()->insertWidget(1, Neubtn);
    connect(Neubtn, &QPushButton::clicked, this, [this] {
        // Closes with mrNewInstrument, which EditInstrumentDefinition treats as "append a new
        // record" instead of replacing the edited one.
        if (StoreValues())
            done(mrNewInstrument);
    });
    connect(Ename, &QLineEdit::textChanged, this, &TInstrumentForm::EnameChange);
}

void TInstrumentForm::EnameChange()
{
    // Saving as a new instrument is allowed only while the typed name is not already used in this
    // model's list.
    Neubtn->setEnabled(InstrumentNameIsNew(m_model, FromQString(Ename->text())));
}

int TInstrumentForm::NameKey(int row) const
{
    // The auxiliary row of the Club model and the Schwyzerörgeli is written
    // with sharps.
    return row == 3 && m_model != TAccordionModel::Steirische ? 0 : m_record.RowKey(row);
}

// Buttons are owned by the keyboard area and also listed in Buttons, which RedrawAll and
// tonlistboxClick walk. Each button is drawn from the current record as soon as it is created.
TInstrumentButton* TInstrumentForm::AddButton(int tag, const QString& name, int x, int y)
{
    auto* button = new TInstrumentButton(tag, Tastatur);
    button->setObjectName(name);
    button->move(x, y);
    connect(button, &TInstrumentButton::Chosen, this, &TInstrumentForm::knopfMouseDown);
    Buttons.push_back(button);
    DrawButton(button);
    return button;
}

namespace {

double ToneOf(const TAccordionInstrument& r, TAccordionModel model, int tag, bool pull)
{
    if (IsTrebleTag(tag)) {
        // Pull uses the other record half, 1 minus the push half, so the model decides which half
        // holds the push tones.
        const int half = pull ? 1 - PushHalf(model) : PushHalf(model);
        return r.Tone(tag / 100, half, tag % 100);
    }
    // Club bass buttons store push in half 0 and pull in half 1 of their bass row.
    if (tag >= ClubBassTag)
        return r.ClubBass(ClubBassRow(tag), pull ? 1 : 0, ClubBassSlot(tag));
    // Schwyz bass has one tone per tag, so push and pull read the same value.
    return r.SchwyzBass(tag);
}

void SetToneOf(TAccordionInstrument& r, TAccordionModel model, int tag, bool pull, double tone)
{
    if (IsTrebleTag(tag)) {
        const int half = pull ? 1 - PushHalf(model) : PushHalf(model);
        r.SetTone(tag / 100, half, tag % 100, tone);
    } else if (tag >= ClubBassTag) {
        r.SetClubBass(ClubBassRow(tag), pull ? 1 : 0, ClubBassSlot(tag), tone);
    } else {
        r.SetSchwyzBass(tag, tone);
    }
}

} // namespace

void TInstrumentForm::DrawButton(TInstrumentButton* button)
{
    const int tag = button->Tag;
    const double push = ToneOf(m_record, m_model, tag, false);
    const double pull = ToneOf(m_record, m_model, tag, true);
    QString pushName, pullName;
    if (IsTrebleTag(tag)) {
        const int key = NameKey(tag / 100);
        pushName = ToneName(key, push);
        pullName = ToneName(key, pull);
    } else if (tag >= ClubBassTag) {
        const int slot = ClubBassSlot(tag);
        pushName = ToneName(0, push);
        pullName = ToneName(0, pull);
        if (slot >= 6) {
            pushName = Lower(pushName) + (slot == 8 && !pushName.isEmpty() ? QStringLiteral("7") : QString());
            pullName = Lower(pullName) + (slot == 8 && !pullName.isEmpty() ? QStringLiteral("7") : QString());
        }
    } else {
        // The Schwyz bass and chord buttons with the same number share one tag; only the object
        // name tells the chord button apart, so that its name is lowercased.
        pushName = ToneName(-1, push);
        if (button->objectName().startsWith(QLatin1String("Akkord")))
            pushName = Lower(pushName);
        pullName = pushName;
    }
    // This decides between the single and the split picture in paintEvent, and between one name
    // and "push / pull" in the tooltip.
    button->Single = SameTone(push, pull);
    button->PushName = pushName;
    button->PullName = pullName;
    button->setToolTip(button->Single ? pushName : pushName + QStringLiteral(" / ") + pullName);
    button->update();
}

void TInstrumentForm::RedrawAll()
{
    for (TInstrumentButton* button : Buttons)
        DrawButton(button);
}

// Each combo box lists the keys -6..6 at indices 0..12, and the item data holds the key. For
// example, key -2 sits at index 4.
QComboBox* TInstrumentForm::AddKeyBox(int row, const QString& caption, QLayout* layout)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("Tonart%1").arg(row));
    for (int key = -6; key <= 6; ++key)
        box->addItem(ToQString(RowKeyName(key)), key);
    const int stored = m_record.StoredRowKey(row);
    // A stored key outside the table shows no item and is written back as it is.
    box->setCurrentIndex(stored >= -6 && stored <= 6 ? stored + 6 : -1);
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("LTonart%1").arg(row));
    label->setBuddy(box);
    layout->addWidget(label);
    layout->addWidget(box);
    // Tonart is indexed by row - 1. StoreValues reads it back for rows 1 to 4, so rows without a
    // box stay null and are skipped there.
    Tonart[static_cast<size_t>(row - 1)] = box;
    connect(box, &QComboBox::activated, this, [this, row, box] {
        // Only a user's choice (activated, not currentIndexChanged) writes the key. The names
        // depend on the key, so all buttons are redrawn.
        m_record.SetRowKey(row, box->currentData().toInt());
        RedrawAll();
    });
    return box;
}

void TInstrumentForm::AddKeyBoxes(int rows)
{
    auto* keys = new QVBoxLayout;
    for (int row = 1; row <= rows; ++row) {
        auto* line = new QHBoxLayout;
        AddKeyBox(row, QStringLiteral("Tonart %1. Reihe").arg(row), line);
        keys->addLayout(line);
    }
    m_options->addLayout(keys);
}

// Must run after the subclass is constructed, so that its BuildKeyboard override runs. EnameChange
// is called explicitly because setText fires textChanged only when the text actually changes.
void TInstrumentForm::ShowRecord()
{
    BuildKeyboard();
    Ename->setText(ToQString(m_record.Name()));
    EnameChange();
}

void TInstrumentForm::AddShiftMenu(int rows)
{
    // Each menu entry carries menuTag = row * 100 + 1 for up and row * 100 for down. For example,
    // row 3 down gives 300, which nachoben1Click decodes back to row 3, down.
    auto* menu = new QMenu(Verschiebenbtn);
    for (int row = 1; row <= rows; ++row) {
        QMenu* sub = menu->addMenu(QStringLiteral("Tastenbelegung Reihe %1").arg(row));
        // This object name is what reihengrpClick searches for to hide the submenus of rows that
        // are not shown.
        sub->menuAction()->setObjectName(QStringLiteral("Reihe%1").arg(row));
        for (bool up : { true, false }) {
            QAction* a = sub->addAction(up ? QStringLiteral("nach oben") : QStringLiteral("nach unten"));
            a->setObjectName(QStringLiteral("Reihe%1%2").arg(row).arg(up ? QStringLiteral("nachoben") : QStringLiteral("nachunten")));
            const int menuTag = row * 100 + (up ? 1 : 0);
            // Reachable by name from the dialog as from the menu.
            addAction(a);
            connect(a, &QAction::triggered, this, [this, menuTag] { nachoben1Click(menuTag); });
        }
    }
    Verschiebenbtn->setMenu(menu);
    Verschiebenbtn->show();
}

void TInstrumentForm::nachoben1Click(int menuTag)
{
    // The whole row's tones are shifted in the working copy, so every button is redrawn, not only
    // the ones in that row.
    ShiftRowTones(m_record, menuTag / 100, menuTag % 100 == 1);
    RedrawAll();
}

void TInstrumentForm::AddToneEntry(const QString& caption, double tone, double current)
{
    QAction* a = tonlistbox->addAction(caption);
    a->setObjectName(QStringLiteral("Ton") + QString::number(tone));
    a->setCheckable(true);
    // The entry matching the button's current tone is shown checked.
    a->setChecked(SameTone(tone, current));
    connect(a, &QAction::triggered, this, [this, tone] { tonlistboxClick(tone); });
}

// Treble buttons get six octaves of twelve tones, 72 entries, each octave 7 tone units above the
// last; for example, octave 2 with class 1.5 gives 15.5. Bass buttons get only the first octave,
// spelled with key 0.
void TInstrumentForm::FillToneList(int tag, double current)
{
    const int octaves = IsTrebleTag(tag) ? 6 : 1;
    const int key = IsTrebleTag(tag) ? NameKey(tag / 100) : 0;
    for (int octave = 0; octave < octaves; ++octave)
        for (double c : ToneClasses) {
            const double tone = octave * 7 + c;
            AddToneEntry(ToneName(key, tone), tone, current);
        }
}

void TInstrumentForm::knopfMouseDown(int tag, bool pull, QPoint at)
{
    // The tag and the half are remembered because the menu action only carries the tone;
    // tonlistboxClick uses them to know what to write.
    m_editTag = tag;
    m_editPull = pull;
    tonlistbox->clear();
    FillToneList(tag, ToneOf(m_record, m_model, tag, pull));
    // exec blocks until the menu closes; the tone is applied through the triggered action.
    tonlistbox->exec(at);
}

void TInstrumentForm::tonlistboxClick(double tone)
{
    SetToneOf(m_record, m_model, m_editTag, m_editPull, tone);
    // All buttons with the tag are redrawn, because the Schwyz bass and chord buttons share one
    // tag and both show the new tone.
    for (TInstrumentButton* button : Buttons)
        if (button->Tag == m_editTag)
            DrawButton(button);
}

bool TInstrumentForm::StoreValues()
{
    // A box with no current item, because its stored key lay outside -6..6, leaves that row's
    // stored key untouched.
    for (int row = 1; row <= 4; ++row) {
        QComboBox* box = Tonart[static_cast<size_t>(row - 1)];
        if (box && box->currentIndex() >= 0)
            m_record.SetRowKey(row, box->currentData().toInt());
    }
    // Model options are written before the name, and always; the name is rewritten only when it
    // differs from the one the dialog opened with. The result is always true.
    StoreOptions();
    const std::string name = FromQString(Ename->text());
    if (name != m_originalName)
        WriteInstrumentName(m_record, name);
    return true;
}

// Steirische Harmonika ------------------------------------------------------------

TSTEIRInstrumentForm::TSTEIRInstrumentForm(const TAccordionInstrument& instrument, QWidget* parent)
    : TInstrumentForm(TAccordionModel::Steirische, instrument, parent)
{
    setObjectName(QStringLiteral("STEIRInstrumentForm"));
    setWindowTitle(QStringLiteral("Instrumentendefinition Steirische Harmonika"));
    // Called from this constructor, where BuildKeyboard and FillToneList resolve to this class's
    // versions.
    ShowRecord();
}

int TSTEIRInstrumentForm::ButtonsOfRow(int row) const
{
    // Row 1 has 15 buttons, down to 12 on row 4.
    return 16 - row;
}

void TSTEIRInstrumentForm::BuildKeyboard()
{
    AddKeyBoxes(4);

    reihengrp = new QGroupBox(QStringLiteral(" Reihenzahl "), this);
    reihengrp->setObjectName(QStringLiteral("reihengrp"));
    auto* rowsLayout = new QVBoxLayout(reihengrp);
    static const char* const RowCaptions[3]
        = { "zweireihiges Instrument", "dreireihiges Instrument", "vierreihiges Instrument" };
    const int stored = m_record.StoredRowCount();
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(RowCaptions[i]), reihengrp);
        radio->setObjectName(QStringLiteral("Reihenzahl%1").arg(i + 2));
        // A stored row count outside 2..4 leaves every radio button unchecked, and StoreOptions
        // then keeps that count.
        radio->setChecked(stored == i + 2);
        rowsLayout->addWidget(radio);
        Reihenzahl[static_cast<size_t>(i)] = radio;
        connect(radio, &QRadioButton::clicked, this, [this, i] { reihengrpClick(i + 2); });
    }
    m_options->addWidget(reihengrp);

    auto* right = new QVBoxLayout;
    Bass4grp = new QGroupBox(QStringLiteral(" Bass der 4. Reihe "), this);
    Bass4grp->setObjectName(QStringLiteral("Bass4grp"));
    auto* bass = new QVBoxLayout(Bass4grp);
    RBassD = new QRadioButton(QStringLiteral("als \"D\" schreiben"), Bass4grp);
    RBassD->setObjectName(QStringLiteral("RBassD"));
    RBassF = new QRadioButton(QStringLiteral("als \"F\" schreiben"), Bass4grp);
    RBassF->setObjectName(QStringLiteral("RBassF"));
    (m_record.FourthRowBassF() ? RBassF : RBassD)->setChecked(true);
    bass->addWidget(RBassD);
    bass->addWidget(RBassF);
    right->addWidget(Bass4grp);
    CWechselbass = new QCheckBox(QStringLiteral("Wechselbass der 1. Reihe \"X\""), this);
    CWechselbass->setObjectName(QStringLiteral("CWechselbass"));
    CWechselbass->setChecked(m_record.AlternatingBass());
    right->addWidget(CWechselbass);
    Druckenbtn = new QPushButton(QStringLiteral("Drucken"), this);
    Druckenbtn->setObjectName(QStringLiteral("Druckenbtn"));
    connect(Druckenbtn, &QPushButton::clicked, this, &TSTEIRInstrumentForm::DruckenbtnClick);
    right->addWidget(Druckenbtn);
    m_options->addLayout(right);
    m_options->addStretch(1);

    AddShiftMenu(4);
    // Row 1 rightmost, button 1 at the bottom, each row half a button
    // higher than the one to its right.
    for (int row = 1; row <= 4; ++row)
        for (int b = 1; b <= ButtonsOfRow(row); ++b)
            AddButton(row * 100 + b, QStringLiteral("Taste%1_%2").arg(row).arg(b), 10 + (4 - row) * 36,
                10 + (15 - b) * Pitch - (row - 1) * Pitch / 2 + 3 * Pitch / 2);
    // The height, 20 + 512 + 16 = 548, leaves room for the 15-button first row after its offset.
    Tastatur->setFixedSize(10 + 4 * 36, 20 + 16 * Pitch + Pitch / 2);
    // An invalid stored count shows all four rows.
    reihengrpClick(stored >= 2 && stored <= 4 ? stored : 4);
}

void TSTEIRInstrumentForm::reihengrpClick(int rows)
{
    // The row count is the tag divided by 100, so only rows up to the chosen count stay visible.
    // The hidden buttons keep their tones in the record.
    for (TInstrumentButton* button : Buttons)
        button->setVisible(button->Tag / 100 <= rows);
    for (int row = 3; row <= 4; ++row) {
        Tonart[static_cast<size_t>(row - 1)]->setVisible(row <= rows);
        if (auto* label = findChild<QLabel*>(QStringLiteral("LTonart%1").arg(row)))
            label->setVisible(row <= rows);
        if (QAction* entry = findChild<QAction*>(QStringLiteral("Reihe%1").arg(row)))
            entry->setVisible(row <= rows);
    }
    // The fourth-row bass option applies only when four rows are shown.
    Bass4grp->setVisible(rows == 4);
}

void TSTEIRInstrumentForm::StoreOptions()
{
    // Only a checked radio button writes the count, so if none is checked the stored count is left
    // as it was.
    for (int i = 0; i < 3; ++i)
        if (Reihenzahl[static_cast<size_t>(i)]->isChecked())
            m_record.SetRowCount(i + 2);
    // The option bytes are written only when the user changed the control,
    // so that a stored value other than 0 and 1 survives an OK.
    if (RBassF->isChecked() != m_record.FourthRowBassF())
        m_record.Record[2014] = RBassF->isChecked() ? 1 : 0;
    if (CWechselbass->isChecked() != m_record.AlternatingBass())
        m_record.Record[2015] = CWechselbass->isChecked() ? 1 : 0;
}

void TSTEIRInstrumentForm::FillToneList(int tag, double current)
{
    // An extra "leer" entry first offers NoButtonTone for a button position left empty.
    AddToneEntry(QStringLiteral("leer"), NoButtonTone, current);
    TInstrumentForm::FillToneList(tag, current);
}

std::function<bool(QPrinter&)>& InstrumentPrintDialog()
{
    // Returned by reference so the dialog step can be replaced. By default it shows a print dialog
    // over the active window and reports acceptance.
    static std::function<bool(QPrinter&)> dialog = [](QPrinter& printer) {
        QPrintDialog chooser(&printer, QApplication::activeWindow());
        return chooser.exec() == QDialog::Accepted;
    };
    return dialog;
}

void TSTEIRInstrumentForm::DruckenbtnClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    // StoreValues writes the dialog's current name, keys and options into m_record. The swap then
    // moves that result into shown and puts the earlier copy back, so printing does not commit
    // anything before OK.
    TAccordionInstrument shown = m_record;
    StoreValues();
    std::swap(shown, m_record);
    printer.setDocName(QStringLiteral("Instrumentenbelegung ") + ToQString(shown.Name()));
    if (!InstrumentPrintDialog()(printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // Sizes are given for a page 3200 units high. For example, a paint area 6400 pixels high gives
    // scale 2: a drawing unit of 10, offsets 200 and 100, and an 36-pixel footer font.
    const double scale = printer.pageLayout().paintRectPixels(printer.resolution()).height() / 3200.0;
    int last = 0;
    {
        // The canvas exists only inside this block, so it is destroyed before the painter draws
        // the footer and ends the page.
        TCanvas canvas(painter);
        // The drawing's unit of size is five page units.
        last = DrawAccordionKeyboard(
            canvas, shown, scale * 5, static_cast<int>(scale * 100), static_cast<int>(scale * 50));
    }
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, static_cast<int>(scale * 18)));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // DrawAccordionKeyboard's result is used as a y position, and the footer is placed just below
    // it.
    painter.drawText(QPointF(scale * 50, last + scale * 19), QStringLiteral("Gedruckt mit MELVARD 2.00 - Build 198"));
    painter.end();
}

// Club model ---------------------------------------------------------------

TCLUBInstrumentForm::TCLUBInstrumentForm(const TAccordionInstrument& instrument, QWidget* parent)
    : TInstrumentForm(TAccordionModel::Club, instrument, parent)
{
    setObjectName(QStringLiteral("CLUBInstrumentForm"));
    setWindowTitle(QStringLiteral("Instrument \u00e4ndern"));
    ShowRecord();
}

int TCLUBInstrumentForm::ButtonsOfRow(int row) const
{
    // Row 3, the auxiliary row, has 11 buttons; the others have 12.
    return row == 3 ? 11 : 12;
}

void TCLUBInstrumentForm::BuildKeyboard()
{
    AddKeyBoxes(2);
    auto* notation = new QGroupBox(QStringLiteral("Notation Hilfsreihe in"), this);
    notation->setObjectName(QStringLiteral("Notationgrp"));
    auto* n = new QVBoxLayout(notation);
    RBTonarten = new QRadioButton(QStringLiteral("b-Tonarten"), notation);
    RBTonarten->setObjectName(QStringLiteral("RBTonarten"));
    RKreuzTonarten = new QRadioButton(QStringLiteral("#-Tonarten"), notation);
    RKreuzTonarten->setObjectName(QStringLiteral("RKreuzTonarten"));
    const int stored = m_record.StoredRowKey(3);
    // A stored row-3 key other than 0 or 1 leaves both radio buttons unchecked, and StoreOptions
    // then keeps it.
    RBTonarten->setChecked(stored == 0);
    RKreuzTonarten->setChecked(stored == 1);
    n->addWidget(RBTonarten);
    n->addWidget(RKreuzTonarten);
    m_options->addWidget(notation);
    m_options->addWidget(new QLabel(QStringLiteral("3. Reihe ist Hilfsreihe"), this));
    m_options->addStretch(1);
    AddShiftMenu(3);

    for (int row = 1; row <= 3; ++row)
        for (int b = FirstButtonOfRow(row); b < FirstButtonOfRow(row) + ButtonsOfRow(row); ++b)
            AddButton(row * 100 + b, QStringLiteral("Taste%1_%2").arg(row).arg(b), 10 + (3 - row) * 36,
                10 + (13 - b) * Pitch + (row == 1 ? 0 : Pitch / 2));
    // The bass side: two columns (bass rows), bass buttons below the chords.
    static constexpr int Slots[6] = { 1, 2, 3, 6, 7, 8 };
    int place = 0;
    for (int p = 1; p <= 2; ++p)
        for (int i = 0; i < 6; ++i) {
            const int s = Slots[i];
            // The running place (1 to 12) makes each bass tag unique, while the row and slot can
            // still be decoded from it.
            ++place;
            TInstrumentButton* button = AddButton(place * ClubBassTag + p * 1000 + s,
                QStringLiteral("Bass%1_%2").arg(p).arg(s), 3 * 36 + 50 + (p - 1) * 70, 30 + (5 - i) * (Pitch + 14));
            auto* label = new QLabel(QString::fromUtf8(ClubBassLabel(p, s)), Tastatur);
            label->move(button->x() + 32, button->y() + 8);
        }
    auto* bassCaption = new QLabel(QStringLiteral("BASS"), Tastatur);
    bassCaption->move(3 * 36 + 50, 6);
    // The Club keyboard grows and shrinks with the window: every button and
    // label keeps its place at scale 1 and is laid out again on a resize.
    m_baseSize = QSize(3 * 36 + 50 + 140, 20 + 13 * Pitch + Pitch / 2);
    for (QWidget* child : Tastatur->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Labels are sized to their text before their scale-1 geometry is recorded, so
        // ScaleKeyboard scales real sizes.
        child->adjustSize();
        m_baseGeometry.push_back({ child, child->geometry() });
    }
    static_cast<TKeyboardArea*>(Tastatur)->Hint = m_baseSize;
    // The keyboard can shrink only down to MinimumClubScale of the base size.
    Tastatur->setMinimumSize(m_baseSize * MinimumClubScale);
    Tastatur->resize(m_baseSize);
    Tastatur->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Gives the keyboard the bulk of the extra space in whichever box layout holds it, so it grows
    // ahead of the legend.
    for (auto* row : findChildren<QBoxLayout*>())
        if (row->indexOf(Tastatur) >= 0)
            row->setStretchFactor(Tastatur, 10);
    // Resizes reach this dialog through eventFilter, which rescales the children.
    Tastatur->installEventFilter(this);
}

double ClubKeyboardScale(QSize area, QSize base)
{
    if (base.isEmpty() || area.isEmpty())
        return 1;
    // The smaller of the two ratios keeps the whole keyboard visible. For example, area 447×904
    // against 298×452 gives min(2, 1.5) = 1.5, which is then clamped between MinimumClubScale and
    // MaximumClubScale. An empty area or base gives 1.
    const double scale = std::min(double(area.height()) / base.height(), double(area.width()) / base.width());
    return std::clamp(scale, MinimumClubScale, MaximumClubScale);
}

bool TCLUBInstrumentForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Tastatur && event->type() == QEvent::Resize)
        ScaleKeyboard(ClubKeyboardScale(Tastatur->size(), m_baseSize));
    // The event is always passed on, so the resize itself proceeds normally.
    return TInstrumentForm::eventFilter(watched, event);
}

void TCLUBInstrumentForm::ScaleKeyboard(double scale)
{
    // Repeated resizes that map to the same scale skip the relayout.
    if (scale == m_scale)
        return;
    m_scale = scale;
    // Positions are computed from the stored scale-1 geometry, not the current one, so repeated
    // scaling never accumulates rounding. For example, x 158 at scale 1.5 becomes 237.
    const auto scaled = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    QFont labelFont = Tastatur->font();
    // The label font is derived from the keyboard's own font each time, not from the label's
    // already scaled font.
    labelFont.setPointSizeF(labelFont.pointSizeF() * scale);
    for (const auto& [child, base] : m_baseGeometry) {
        if (!child)
            continue;
        if (auto* button = qobject_cast<TInstrumentButton*>(child.data())) {
            // The button's paintEvent picks its font size from this new height.
            button->setFixedSize(scaled(30), scaled(30));
        } else {
            // Labels grow with their text rather than being cut.
            child->setFont(labelFont);
            child->adjustSize();
        }
        child->move(scaled(base.x()), scaled(base.y()));
    }
}

void TCLUBInstrumentForm::StoreOptions()
{
    // Row 3's key holds the notation choice: 0 for flat keys, 1 for sharp keys. With neither
    // checked, the stored value is kept.
    if (RBTonarten->isChecked())
        m_record.SetRowKey(3, 0);
    else if (RKreuzTonarten->isChecked())
        m_record.SetRowKey(3, 1);
}

void TCLUBInstrumentForm::FillToneList(int tag, double current)
{
    if (IsTrebleTag(tag)) {
        TInstrumentForm::FillToneList(tag, current);
    } else {
            // Bass slots 6 to 8 are chord buttons, so their tone names are offered in lowercase to
            // match the drawn names.
            const bool chord = ClubBassSlot(tag) >= 6;
        for (double tone : ToneClasses) {
            const QString name = ToneName(0, tone);
            AddToneEntry(chord ? Lower(name) : name, tone, current);
        }
    }
    // Every Club button, treble or bass, ends its menu with "Taste fehlt", which sets
    // NoButtonTone.
    AddToneEntry(QStringLiteral("Taste fehlt"), NoButtonTone, current);
}

// Schwyzerörgeli ---------------------------------------------------------------

TSCHWYZInstrumentForm::TSCHWYZInstrumentForm(const TAccordionInstrument& instrument, QWidget* parent)
    : TInstrumentForm(TAccordionModel::Schwyz, instrument, parent)
{
    setObjectName(QStringLiteral("SCHWYZInstrumentForm"));
    setWindowTitle(QStringLiteral("Instrumentendefinition Schwyzer\u00f6rgeli"));
    ShowRecord();
}

void TSCHWYZInstrumentForm::BuildKeyboard()
{
    AddKeyBoxes(2);
    m_options->addWidget(new QLabel(QStringLiteral("3. Reihe; Hilfsreihe"), this));
    m_options->addStretch(1);
    for (int row = 1; row <= 3; ++row)
        for (int b = 1; b <= ButtonsOfRow(row); ++b)
            AddButton(row * 100 + b, QStringLiteral("Taste%1_%2").arg(row).arg(b), 10 + (3 - row) * 36,
                10 + (12 - b) * Pitch + (row == 2 ? 0 : Pitch / 2));
    for (int i = 1; i <= 9; ++i) {
        // Bass and chord button i share the tag i and therefore one tone; they differ only in
        // column and name.
        AddButton(i, QStringLiteral("Bass%1").arg(i), 3 * 36 + 50, 10 + (9 - i) * (Pitch + 6));
        AddButton(i, QStringLiteral("Akkord%1").arg(i), 3 * 36 + 90, 10 + (9 - i) * (Pitch + 6));
    }
    Tastatur->setFixedSize(3 * 36 + 140, 20 + 12 * Pitch + Pitch / 2);
}

void TSCHWYZInstrumentForm::FillToneList(int tag, double current)
{
    if (IsTrebleTag(tag)) {
        TInstrumentForm::FillToneList(tag, current);
        return;
    }
    // A bass tone menu offers one octave, spelled with key -1 as the buttons are drawn, with no
    // empty-button entry.
    for (double tone : ToneClasses)
        AddToneEntry(ToneName(-1, tone), tone, current);
}

// Editing one instrument ---------------------------------------------------------

TInstrumentEdit EditInstrumentDefinition(QWidget* parent, TAccordionModel model, int index)
{
    TInstrumentList& list = InstrumentList(model);
    // An index outside the list opens nothing and reports Cancelled.
    if (index < 0 || index >= static_cast<int>(list.size()))
        return TInstrumentEdit::Cancelled;
    std::unique_ptr<TInstrumentForm> form;
    switch (model) {
    case TAccordionModel::Club:
        form = std::make_unique<TCLUBInstrumentForm>(list[static_cast<size_t>(index)], parent);
        break;
    case TAccordionModel::Schwyz:
        form = std::make_unique<TSCHWYZInstrumentForm>(list[static_cast<size_t>(index)], parent);
        break;
    // Any model other than Club and Schwyz gets the Steirische form.
    default:
        form = std::make_unique<TSTEIRInstrumentForm>(list[static_cast<size_t>(index)], parent);
        break;
    }
    const int result = form->exec();
    TInstrumentEdit edit = TInstrumentEdit::Cancelled;
    if (result == mrOk) {
        // The form's record, including tone edits made directly in it, replaces the list entry
        // only on OK.
        list[static_cast<size_t>(index)] = form->Record();
        edit = TInstrumentEdit::Replaced;
    } else if (result == mrNewInstrument) {
        list.push_back(form->Record());
        edit = TInstrumentEdit::Appended;
    } else {
        // On any other result, such as Cancel, the list is not stored again.
        return edit;
    }
    std::string path;
    // When storing fails, the changed list stays in memory and the edit result is still returned,
    // so the caller's view matches the list.
    if (!StoreInstrumentList(model, path))
        MainWindowHooks().ShowMessage("Die Instrumentendefinitionen konnten nicht gespeichert werden (" + path
            + ")! Die \xC4nderung gilt nur bis zum Programmende.");
    return edit;
}

// The instrument list ---------------------------------------------------------

Tinstrumentenauswahlform::Tinstrumentenauswahlform(TAccordionModel model, QWidget* parent)
    : TMvdDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("instrumentenauswahlform"));
    setWindowTitle(QStringLiteral("Instrumentendefinitionen"));
    auto* row = new QHBoxLayout;
    instrumentview = new QTreeWidget(this);
    instrumentview->setObjectName(QStringLiteral("instrumentview"));
    instrumentview->setHeaderLabels({ QStringLiteral("Nr"), QStringLiteral("Name") });
    instrumentview->setRootIsDecorated(false);
    instrumentview->setMinimumSize(360, 220);
    row->addWidget(instrumentview, 1);
    auto* side = new QVBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("bearbeiten"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    side->addWidget(BitBtn1);
    auto* note = new QLabel(QStringLiteral("Das Anlegen neuer Instrumente erfolgt durch Bearbeiten einer bestehenden "
                                           "Definition und Vergabe eines neuen Namens"),
        this);
    note->setWordWrap(true);
    note->setMaximumWidth(200);
    side->addWidget(note);
    side->addStretch(1);
    row->addLayout(side);
    Body()->addLayout(row, 1);
    connect(BitBtn1, &QPushButton::clicked, this, &Tinstrumentenauswahlform::BitBtn1Click);
    // Rows are added in list order, so row i shows list entry i.
    for (int i = 0; i < static_cast<int>(InstrumentList(model).size()); ++i)
        AddRow(i);
    if (instrumentview->topLevelItemCount() > 0)
        instrumentview->setCurrentItem(instrumentview->topLevelItem(0));
}

void Tinstrumentenauswahlform::AddRow(int index)
{
    auto* item = new QTreeWidgetItem(instrumentview);
    // Column 0 shows the row's 1-based position; the count already includes this new item, so the
    // first row shows "1".
    item->setText(0, QString::number(instrumentview->topLevelItemCount()));
    item->setText(1, ToQString(InstrumentList(m_model)[static_cast<size_t>(index)].Name()));
    // The 0-based list index is kept in the item so that BitBtn1Click can find the record however
    // the view is sorted.
    item->setData(0, Qt::UserRole, index);
}

void Tinstrumentenauswahlform::BitBtn1Click()
{
    const QList<QTreeWidgetItem*> selected = instrumentview->selectedItems();
    // Falls back to the current item when nothing is selected; with neither, nothing is opened.
    QTreeWidgetItem* item = selected.isEmpty() ? instrumentview->currentItem() : selected.first();
    if (!item)
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    switch (EditInstrumentDefinition(this, m_model, index)) {
    case TInstrumentEdit::Replaced:
        item->setText(1, ToQString(InstrumentList(m_model)[static_cast<size_t>(index)].Name()));
        break;
    case TInstrumentEdit::Appended:
        // An appended record is the last in the list, so it gets a new last row, which is then
        // made current.
        AddRow(static_cast<int>(InstrumentList(m_model).size()) - 1);
        instrumentview->setCurrentItem(instrumentview->topLevelItem(instrumentview->topLevelItemCount() - 1));
        break;
    case TInstrumentEdit::Cancelled:
        break;
    }
}

void ShowInstrumentList(QWidget* parent, TAccordionModel model)
{
    Tinstrumentenauswahlform form(model, parent);
    form.exec();
}

} // namespace mvd
