// The on-screen piano: key shapes, the piano box under the score, entry of
// a pitch from a piano key or a MIDI key, and the instrument chart drawn
// over the score.
#include "Piano.h"

#include "AccordionInstrument.h"
#include "AccordionPreviews.h"
#include "Canvas.h"
#include "ActionImages.h"
#include "Bar.h"
#include "Hooks.h"
#include "MainWindow.h"
#include "ParameterSet.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "ScoreArea.h"
#include "ScoreElement.h"
#include "Work.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace mvd {

std::vector<TPianoKey> PianoKeyShapes(uint8_t octaveByte, uint8_t lowestEntry, int octaveShift)
{
    // An octave byte of 0 still gives one octave, so the piano is never empty for that reason
    // alone.
    const int octaves = std::max<int>(1, octaveByte);
    // Worked example: octaveByte 2, lowestEntry 6, shift 0 gives first 4, so octaves 4 and 5 make
    // notes 48 to 71, that is 14 white keys ending at left 238.
    const int first = 10 - static_cast<int>(lowestEntry) + octaveShift;
    // Octaves wholly outside 0..127 make no key; the range starts at a C, so
    // only the top octave can be cut.
    const int from = std::max(first, 0);
    // 127 / 12 is 10, so octave 10 can appear; its notes above 127 are cut by the breaks below.
    // White keys keep 120, 122, 124, 125 and 127, black keys keep 121, 123 and 126.
    const int to = std::min(first + octaves - 1, 127 / 12);
    std::vector<TPianoKey> keys;
    static constexpr int whites[] = { 0, 2, 4, 5, 7, 9, 11 };
    static constexpr int blacks[] = { 1, 3, 6, 8, 10 };
    // Offsets of the five black keys inside one octave of seven white keys, 119 pixels wide. C
    // sharp at 9 spans 9 to 21 and so straddles the C/D edge at 17.
    static constexpr int blackLefts[] = { 9, 29, 60, 79, 98 };
    int left = 0;
    for (int octave = from; octave <= to; ++octave)
        for (int semitone : whites) {
            const int note = 12 * octave + semitone;
            if (note > 127)
                break;
            keys.push_back({ note, left, 0, PianoWhiteWidth, PianoWhiteHeight, false });
            left += PianoWhiteWidth;
        }
    for (int octave = from; octave <= to; ++octave)
        for (int i = 0; i < 5; ++i) {
            const int note = 12 * octave + blacks[i];
            if (note > 127)
                break;
            // Black keys are placed per octave, counted from the first octave made, so they line
            // up with the white keys, which start at left 0 with that same octave.
            keys.push_back({ note, blackLefts[i] + 119 * (octave - from), -1, PianoBlackWidth, PianoBlackHeight, true });
        }
    return keys;
}

TKlaviatur::TKlaviatur(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("klaviatur"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Resetting the pressed key means a release arriving after new keys were set reports nothing. The
// width is the rightmost key edge, at least 1 for an empty set, and the height is always the white
// key height.
void TKlaviatur::SetKeys(std::vector<TPianoKey> keys)
{
    m_keys = std::move(keys);
    m_pressed = -1;
    int width = 0;
    for (const TPianoKey& k : m_keys)
        width = std::max(width, k.Left + k.Width);
    setFixedSize(std::max(width, 1), PianoWhiteHeight);
    update();
}

const TPianoKey* TKlaviatur::KeyAt(QPoint point) const
{
    // Black keys are tried first because each one overlaps two white rectangles; a point on a
    // black key must hit it and not the white key beneath. The pointer returned points into
    // m_keys, so it is invalid after the next SetKeys.
    for (bool black : { true, false })
        for (const TPianoKey& k : m_keys)
            if (k.Black == black && QRect(k.Left, k.Top, k.Width, k.Height).contains(point))
                return &k;
    return nullptr;
}

// Returns the first key whose note number matches, or nullptr when the range does not contain that
// note.
const TPianoKey* TKlaviatur::KeyOf(int tag) const
{
    for (const TPianoKey& k : m_keys)
        if (k.Tag == tag)
            return &k;
    return nullptr;
}

void TKlaviatur::SetMiddleCColour(uint32_t colour)
{
    // The low byte is red, so for example 0x00FF0000 gives pure blue.
    m_middleC = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    update();
}

void TKlaviatur::SetKeysEnabled(bool enabled)
{
    // An unchanged state returns early, so a press in progress is not dropped and no repaint
    // happens.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Dropping the pressed key makes the following mouse release report nothing.
    m_pressed = -1;
    update();
}

QSize TKlaviatur::sizeHint() const
{
    // Returns the fixed size that SetKeys set, so the scroll area gets the full width of the keys.
    return size();
}

void TKlaviatur::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(rect(), face);
    // Keys are painted in vector order. PianoKeyShapes puts white keys first, so black keys are
    // drawn over the white ones they overlap.
    for (const TPianoKey& k : m_keys) {
        QColor brush = k.Black ? QColor(Qt::black) : QColor(Qt::white);
        QColor pen = k.Black ? QColor(Qt::white) : QColor(Qt::black);
        // Only white key 60 takes the middle C colour. Red for the pressed key overrides it, and
        // the disabled face overrides both.
        if (k.Tag == 60 && !k.Black)
            brush = m_middleC;
        if (!m_enabled) {
            brush = face;
            pen = palette().color(QPalette::Mid);
        } else if (k.Tag == m_pressed) {
            brush = Qt::red;
        }
        p.setPen(pen);
        p.setBrush(brush);
        // A shape's outline lies inside its rectangle.
        p.drawRect(QRect(k.Left, k.Top, k.Width - 1, k.Height - 1));
    }
}

void TKlaviatur::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_enabled)
        return;
    const TPianoKey* key = KeyAt(event->position().toPoint());
    if (!key)
        return;
    // The key is recorded and repainted before OnKeyDown, because the handler may take long and
    // the red key should show meanwhile.
    m_pressed = key->Tag;
    // Painted red before the entry, which can take a moment.
    repaint(QRect(key->Left, key->Top, key->Width, key->Height));
    if (OnKeyDown)
        OnKeyDown(key->Tag);
}

void TKlaviatur::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed < 0)
        return;
    // The pressed key is cleared before OnKeyUp runs, so the callback already sees no key pressed.
    const int tag = std::exchange(m_pressed, -1);
    update();
    if (OnKeyUp)
        OnKeyUp(tag);
}

// The main window's side ----------------------------------------------------

namespace {

    // Indexed by note value d 0 to 5, the same index as img_win().NoteValue(d) and action tag 51 +
    // d in BindPianoButtons.
    const char* const ValueButtonNames[6]
        = { "klav_notwert_ganze", "klav_notwert_halbe", "klav_notwert_viertel", "klav_notwert_achtel", "klav_notwert_16",
              "klav_notwert_32" };

} // namespace

void Tgrundwindow::BuildPianoBox(QVBoxLayout* layout)
{
    mainklaviaturbox = new QWidget(centralWidget() ? centralWidget() : this);
    mainklaviaturbox->setObjectName(QStringLiteral("mainklaviaturbox"));
    auto* row = new QHBoxLayout(mainklaviaturbox);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    auto* buttons = new QWidget(mainklaviaturbox);
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (int d = 0; d < 6; ++d) {
        auto* b = new QToolButton(buttons);
        b->setObjectName(QString::fromLatin1(ValueButtonNames[d]));
        b->setIcon(img_win().NoteValue(d));
        b->setIconSize(QSize(22, 22));
        b->setFocusPolicy(Qt::NoFocus);
        // Six buttons fill a grid of two rows of three; for example d 4 goes to row 1, column 1.
        // Row 2 holds Pause across columns 0 and 1 and Enharm. in column 2.
        grid->addWidget(b, d / 3, d % 3);
        PianoValueButtons[static_cast<size_t>(d)] = b;
    }
    klav_pause = new QToolButton(buttons);
    klav_pause->setObjectName(QStringLiteral("klav_pause"));
    klav_pause->setText(QStringLiteral("Pause"));
    klav_pause->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(klav_pause, 2, 0, 1, 2);
    KlavEnharmonischBtn = new QToolButton(buttons);
    KlavEnharmonischBtn->setObjectName(QStringLiteral("KlavEnharmonischBtn"));
    KlavEnharmonischBtn->setText(QStringLiteral("Enharm."));
    KlavEnharmonischBtn->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(KlavEnharmonischBtn, 2, 2);
    row->addWidget(buttons);

    klaviaturbox = new QScrollArea(mainklaviaturbox);
    klaviaturbox->setObjectName(QStringLiteral("klaviaturbox"));
    klaviaturbox->setFocusPolicy(Qt::NoFocus);
    klaviaturbox->setFrameShape(QFrame::NoFrame);
    klaviaturbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Klaviatur = new TKlaviatur(klaviaturbox);
    klaviaturbox->setWidget(Klaviatur);
    // The height fits the white keys, the horizontal scroll bar and 2 pixels more; there is no
    // vertical bar.
    klaviaturbox->setFixedHeight(PianoWhiteHeight + klaviaturbox->horizontalScrollBar()->sizeHint().height() + 2);
    Klaviatur->OnKeyDown = [this](int tag) { Shape1MouseDown(tag); };
    Klaviatur->OnKeyUp = [this](int tag) { Shape1MouseUp(tag); };
    row->addWidget(klaviaturbox, 1);
    // The box starts hidden; ShowPianoBox shows it once the parameter set says the piano is shown.
    mainklaviaturbox->hide();
    layout->addWidget(mainklaviaturbox);
}

// The value buttons run the piano list's actions of the note values and of
// the rest; "Enharm." the enharmonic command.
void Tgrundwindow::BindPianoButtons()
{
    // A missing button or action is skipped. CommandBusy is checked when the button is clicked,
    // not when it is bound.
    const auto bind = [this](QToolButton* button, TAction* action) {
        if (!button || !action)
            return;
        button->setToolTip(QString::fromStdString(action->Caption));
        connect(button, &QToolButton::clicked, this, [this, action] {
            if (!Modes.CommandBusy)
                ExecuteAction(*action);
        });
    };
    for (int d = 0; d < 6; ++d)
        bind(PianoValueButtons[static_cast<size_t>(d)], KeyActions.FindByTag(51 + d, KlaviaturList));
    bind(klav_pause, KeyActions.FindByTag(50, KlaviaturList));
    if (QAction* enharmonic = FindAction(QStringLiteral("EnharmonischActn")))
        connect(KlavEnharmonischBtn, &QToolButton::clicked, enharmonic, &QAction::trigger);
    else
        KlavEnharmonischBtn->setEnabled(false);
}

int Tgrundwindow::PianoOctaveShift() const
{
    const QAction* high = FindAction(QStringLiteral("TastaturHochActn"));
    const QAction* low = FindAction(QStringLiteral("TastaturTiefActn"));
    // High gives +1, low gives -1, and both checked cancel out to 0.
    return (high && high->isChecked() ? 1 : 0) - (low && low->isChecked() ? 1 : 0);
}

void Tgrundwindow::BuildKeyboardShapes()
{
    if (!Klaviatur)
        return;
    ClearKeyboardShapes();
    const TParameterSet& p = CurrentWork().ParameterSet;
    Klaviatur->SetMiddleCColour(p.PianoMiddleCColour());
    Klaviatur->SetKeys(PianoKeyShapes(p.PianoOctaves(), p.PianoLowestEntry(), PianoOctaveShift()));
}

void Tgrundwindow::ClearKeyboardShapes()
{
    if (Klaviatur)
        Klaviatur->ClearKeys();
}

QString Tgrundwindow::PianoRangeText() const
{
    if (!mainklaviaturbox || mainklaviaturbox->isHidden() || !Klaviatur || Klaviatur->Keys().empty())
        return QString();
    // Starts at opposite ends so any key narrows them; keys 48 to 71 give "48-71".
    int low = 127;
    int high = 0;
    for (const TPianoKey& k : Klaviatur->Keys()) {
        low = std::min(low, k.Tag);
        high = std::max(high, k.Tag);
    }
    return QStringLiteral("%1-%2").arg(low).arg(high);
}

void Tgrundwindow::Shape1MouseDown(int tag)
{
    // Note numbers are pitches in every clef: no clef correction.
    EnterPitchAsNote(tag, true);
    screen_refresh_infobleibt();
    UpdateActionStates();
    AccountEditTime();
}

void Tgrundwindow::Shape1MouseUp(int)
{
    if (Klaviatur)
        Klaviatur->update();
}

// Returns true only when the engine changed the work and the cursor then stands on a note. It
// returns false at once while a command is busy or when the key is outside 0 to 127.
bool Tgrundwindow::EnterPitchAsNote(int key, bool sound, bool joinsChord)
{
    if (Modes.CommandBusy || key < 0 || key > 127)
        return false;
    // Cleared on every way out, an exception of the engine included: a flag
    // left set would silence every later selection, or chain later keys
    // into one chord.
    struct TSuppress {
        explicit TSuppress(bool chord)
        {
            Entry.SoundSuppressed = true;
            Entry.MidiKeyJoinsChord = chord;
        }
        ~TSuppress()
        {
            Entry.SoundSuppressed = false;
            Entry.MidiKeyJoinsChord = false;
        }
    } suppress(joinsChord);
    const TInputCommandResult result = InputEngine(key, 0, 3, SymbolLayoutIndex());
    if (result.Changed)
        NoteWorkChange();
    if (result.Refresh)
        anzeige_aktualisieren();
    // The cursor's element is read after the entry and bounds-checked, since the entry moves the
    // cursor.
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* element = bar && Cursor.Elak >= 0 && Cursor.Elak < bar->Elements.Count()
        ? bar->Elements[Cursor.Elak]
        : nullptr;
    // A refused entry leaves the cursor on an element that was there
    // before: it keeps its accidental.
    if (!result.Changed || !element || !IsNoteKind(GetElementKind(element)))
        return false;
    // The accidental is cleared first and then set again only if the one in force differs from the
    // wanted one.
    SetAccidental(element, 0);
    int step = 0;
    int wanted = -2;
    // -2 means no choice. If the hook leaves it there, the key signature at the element decides.
    // keyByte starts at 8, so an unchanged byte counts as key offset 0.
    MidiHooks().MidiKeyToStaffStep(key, step, wanted);
    const int staffStep = GetPitchStep(element);
    if (wanted == -2) {
        int keyByte = 8;
        const int clef = GetClefAndKeyAtElement(bar, Cursor.Stiak, Cursor.Elak, keyByte);
        wanted = KeyAccidentalForStep(ApplyClefOffset(staffStep, clef), keyByte - 8);
    }
    const int inForce = GetAlterationInForce(bar, staffStep, GetElementPosition(element));
    // Only wanted values -1, 0 and 1 run an action, numbered 68, 69 or 70. For example, wanted 1
    // while 0 is in force runs 70.
    if (inForce != wanted && wanted >= -1 && wanted <= 1)
        action_direktaufruf(69 + wanted);
    // Sound is allowed again before the note is played. The guard clears the flag once more on
    // leaving.
    Entry.SoundSuppressed = false;
    if (sound) {
        // The element is read again because the accidental action may have replaced it.
        const TScoreElement* now = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
        if (now && IsRestOrNoteKind(GetElementKind(now)))
            MidiHooks().PlayVoiceNote(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    }
    return true;
}

void Tgrundwindow::HandleStepPitchMessage(int key, bool joinsChord)
{
    // A MIDI key enters without sound, and the screen is refreshed only when a note was entered.
    if (EnterPitchAsNote(key, false, joinsChord)) {
        screen_refresh_infobleibt();
        DrawSelectionMarks();
        UpdateActionStates();
    }
}

// Turning the piano on rebuilds its keys and the display. ShowPianoBox then matches the box to the
// flag in both directions.
void Tgrundwindow::anzeige_klaviatur_actnExecute()
{
    TParameterSet& p = CurrentWork().ParameterSet;
    p.SetPianoShown(!p.PianoShown());
    if (p.PianoShown()) {
        BuildKeyboardShapes();
        anzeige_aktualisieren();
        AccountEditTime();
    }
    ShowPianoBox();
}

void Tgrundwindow::ShowPianoBox()
{
    if (!mainklaviaturbox)
        return;
    const bool shown = CurrentWork().ParameterSet.PianoShown();
    // Nothing happens while visibility already matches. Keys are built only when the box appears
    // with none.
    if (shown != mainklaviaturbox->isVisible()) {
        if (shown && Klaviatur && Klaviatur->Keys().empty())
            BuildKeyboardShapes();
        mainklaviaturbox->setVisible(shown);
    }
}

void Tgrundwindow::UpdateKeyboardBox()
{
    ShowPianoBox();
    if (!mainklaviaturbox || mainklaviaturbox->isHidden())
        return;
    const TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    const TScoreElement* element = Cursor.Elak >= 0 ? GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak) : nullptr;
    const bool noteOrRest = element && IsRestOrNoteKind(GetElementKind(element));
    const bool unlocked = !Modes.WorkLocked;
    for (QToolButton* b : PianoValueButtons)
        b->setEnabled(noteOrRest && unlocked);
    KlavEnharmonischBtn->setEnabled(noteOrRest && unlocked && FindAction(QStringLiteral("EnharmonischActn")));
    // On a note or rest, Pause follows the lock; elsewhere it needs only a cursor bar.
    klav_pause->setEnabled(noteOrRest ? unlocked : (Cursor.Stiak >= 0 && Cursor.Taak >= 0 && bar));
    const bool symbol = element && !noteOrRest;
    // Keys are disabled in key layouts 4 and 10, or in input mode 1 when the cursor stands on a
    // symbol that is neither note nor rest.
    Klaviatur->SetKeysEnabled(
        !(Modes.KeyLayout == 4 || Modes.KeyLayout == 10 || (Modes.InputMode == 1 && symbol)));
}

void Tgrundwindow::Instrumentenbelegungzeigen1Click()
{
    // Without an instrument file the list is empty and nothing is drawn.
    if (SteirInstrumentList().empty())
        return;
    // The flag is consumed by the next PaintInstrumentChart, which the viewport update brings
    // about.
    m_showInstrumentChart = true;
    notenscroll->viewport()->update();
}

void Tgrundwindow::PaintInstrumentChart(QPainter& painter)
{
    // std::exchange clears the request, so the chart is painted by one paint only.
    if (!std::exchange(m_showInstrumentChart, false) || SteirInstrumentList().empty())
        return;
    // The chart stands at 100, 100 of the window, wherever it is scrolled.
    painter.save();
    painter.translate(notenscroll->ScrollOffset() + QPoint(100, 100));
    {
        // The canvas lives in its own block, so it is destroyed before painter.restore().
        TCanvas canvas(painter);
        DrawAccordionKeyboard(canvas, SteirInstrumentList().front(), 3, 0, 0);
    }
    painter.restore();
    // The next paint draws the score again without the chart.
    m_contentDirty = true;
}

} // namespace mvd
