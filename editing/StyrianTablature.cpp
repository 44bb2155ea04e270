/*
 * Writes a range of bars as tablature for a button accordion of up to four rows, and encodes
 * buttons as notes. For each bar, TranscribeBar collects the notes' instrument tones and picks the
 * key row, moving one row in for a chord of that row. It chooses push or pull by how many notes
 * each direction can play, then writes each note as a button of the first row in SearchOrder that
 * sounds it. Push bars get bellows lines, AddLetters adds accompaniment letters or chord symbols,
 * and the bar is sorted, given the tablature header and written. Direction and bass alternation
 * carry over from bar to bar, so bars are done in order.
 */
#include "StyrianTablature.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "TablatureReading.h"
#include "Settings.h"
#include "Work.h"

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

// Plain marks nothing. Head gives a head type; Sign gives head 0 with an accidental, optionally
// bracketed.
constexpr TRowMarking Plain {};
constexpr TRowMarking Head(int h) { return { static_cast<uint8_t>(h), 0, false }; }
constexpr TRowMarking Sign(int a, bool bracketed = false) { return { 0, static_cast<uint8_t>(a), bracketed }; }

// Looked up by type in FindStyrianVariant. The four markings are row 3 short, row 3 long, row 4
// short and row 4 long.
const std::array<TStyrianVariant, 11> Variants = { {
    { 2, "Klassisch 1 (3.+4. Reihe: Doppelkreuze vorangestellt)", Sign(1), Sign(1), Sign(1), Sign(1) },
    { 22, "Klassisch 2 (wie 1 - Doppelkreuze 4. Reihe eingeklammert)", Sign(1), Sign(1), Sign(1, true),
        Sign(1, true) },
    { 3, "Modern 1 (3.+4. Reihe: Rautenk\xF6pfe)", Head(1), Head(1), Head(1), Head(1) },
    { 4, "Modern 2 (3.+4. Reihe: Doppelkreuze als Notenk\xF6pfe)", Head(7), Sign(1), Head(7), Sign(1) },
    { 5, "Modern 3 (3.+4. Reihe: Doppelkreuzk\xF6pfe, Halbe im Kreis)", Head(7), Head(7), Head(7), Head(7) },
    { 6, "Gemischt 1 (3. Reihe: Doppelkreuze; 4. Reihe: Rautenk\xF6pfe)", Head(7), Head(7), Head(1), Head(1) },
    { 7, "Melvard (3.+4. Reihe: Kreuze)", Head(9), Head(9), Head(9), Head(9) },
    { 15, "Gemischt 2 (3. Reihe: Kreuze; 4. Reihe: Doppelkreuze vorangestellt)", Head(7), Sign(1), Head(9),
        Head(9) },
    { 23, "Gemischt 3 (3. Reihe: Kreuze; 4. Reihe: Kreuze d\xFCnn)", Head(7), Sign(1), Head(11), Sign(9) },
    { 24, "Vellmarsch", Sign(9), Sign(9), Sign(10), Sign(10) },
    { 25, "Gemischt 4 (3. Reihe: Doppelkreuze; 4. Reihe: Dreiecke)", Head(11), Head(12), Head(16), Head(13) },
} };

// Pitch step of tablature number 0 in rows 1 to 4; each further number adds two steps.
constexpr int RowSteps[4] = { 23, 22, 21, 20 };
constexpr int RowConstants[4] = { 5, 3, 2, 1 };
// Push and Pull index playable and rowCount, so they must stay 1 and 0.
constexpr int Push = 1;
constexpr int Pull = 0;
constexpr double SamePosition = 0.1;

struct TNoteTone {
    TScoreElement* Note;
    double Tone; // instrument tone: the note's tone value - 7
};

// Folds a tone above 7 down by sevens until it is at most 7, so 16 becomes 2. Tones of 7 or less
// are returned as they are.
double Reduced(double tone)
{
    while (tone > 7)
        tone -= 7;
    return tone;
}

// Takes the lowest button from 1 to lastButton that sounds the tone; button is left untouched when
// none does.
bool RowSounds(const TAccordionInstrument& instrument, int row, int direction, double tone, int lastButton,
    int& button)
{
    for (int b = 1; b <= lastButton; ++b) {
        if (SameTone(instrument.Tone(row, direction, b), tone)) {
            button = b;
            return true;
        }
    }
    return false;
}

// The rows searched for a note, in order: the key row, its neighbours, the
// row two below, then the others from row 1 upward.
std::vector<int> SearchOrder(int keyRow, int rows)
{
    // Key row 3 of 4 gives 3, 2, 4, 1; key row 1 of 3 gives 1, 2, 3.
    std::vector<int> order = { keyRow };
    if (keyRow > 1)
        order.push_back(keyRow - 1);
    if (keyRow < rows)
        order.push_back(keyRow + 1);
    if (keyRow > 2)
        order.push_back(keyRow - 2);
    for (int r = 1; r <= rows; ++r)
        if (std::find(order.begin(), order.end(), r) == order.end())
            order.push_back(r);
    return order;
}

class TStyrianTranscriber {
public:
    TStyrianTranscriber(TTransformJob& job, const TAccordionInstrument& instrument, int forced, TTransJournal& journal)
        : m_job(job)
        , m_instrument(instrument)
        , m_forced(forced)
        , m_journal(journal)
        , m_rows(instrument.RowCount())
    {
    }

    void Run(double position);

private:
    void TranscribeBar(TBar* source, double position);
    int KeyRow(int keyByte) const;
    void AddLetters(TBar* bar, const TBar* source, int row, int direction);
    void Letter(TBar* bar, double at, char c, int width, bool first);
    char BassLetter(int row) const;

    TTransformJob& m_job;
    const TAccordionInstrument& m_instrument;
    int m_forced;
    TTransJournal& m_journal;
    int m_rows;
    // -1 matches neither direction, so the first bar always sets m_alternation. m_alternation (0
    // or 1) picks the alternating bass, and m_startFlag, set by Run, makes AddLetters choose
    // patterns by bar width.
    int m_previousDirection = -1;
    int m_alternation = 0;
    bool m_startFlag = false;
};

// The last row whose key plus 8 equals the key byte wins. With no match the row is 2, limited to
// the row count.
int TStyrianTranscriber::KeyRow(int keyByte) const
{
    int row = 2;
    for (int r = 1; r <= m_rows; ++r)
        if (m_instrument.RowKey(r) + 8 == keyByte)
            row = r;
    return std::min(row, m_rows);
}

// Row 1 is 'A', row 2 'B' and so on. On instruments of more than three rows that ask for it, row 4
// gives 'F' instead of 'D'.
char TStyrianTranscriber::BassLetter(int row) const
{
    char c = static_cast<char>('A' + std::clamp(row, 1, 26) - 1);
    if (c == 'D' && m_rows > 3 && m_instrument.FourthRowBassF())
        c = 'F';
    return c;
}

void TStyrianTranscriber::Letter(TBar* bar, double at, char c, int width, bool first)
{
    // Every letter after the first is dropped at or past the bar width, so short bars lose later
    // beats. The first is always written, and each later one extends the bellows mark at its
    // position.
    if (!first && width <= at)
        return;
    TElementPtr e = NewElement();
    TScoreElement* raw = e.get();
    SetElementKind(raw, KindLetter);
    SetElementPosition(raw, at);
    SetHorizontalOffset(raw, 5);
    SetElementLayer(raw, 0);
    SetSymbolVerticalPosition(raw, m_job.ChordHeight + 20);
    SetElementByte(raw, 6, 1);
    SetElementByte(raw, 7, static_cast<uint8_t>(c));
    SetElementByte(raw, 8, static_cast<uint8_t>(m_job.TablatureFont));
    SetElementByte(raw, 9, 0);
    bar->Elements.Add(std::move(e));
    if (!first)
        ExtendBellowsMarkAt(bar, at);
}

void TStyrianTranscriber::AddLetters(TBar* bar, const TBar* source, int row, int direction)
{
    const int num = source->Header.Numerator;
    const int den = source->Header.Denominator;
    // Positions run from 1 at 128 per whole note, so a full bar ends at num * 128 / den + 1: 65
    // for 2/4, 97 for 3/4 and 129 for 4/4. Uppercase letters are basses, and lowercase letters are
    // chords of the same row.
    const int width = GetBarContentLength(bar) + 1;
    const auto& acc = m_job.Accompaniment;
    const bool t24 = num == 2 && den == 4, t44 = num == 4 && den == 4, t34 = num == 3 && den == 4;
    const bool t68 = num == 6 && den == 8, t38 = num == 3 && den == 8;
    const bool pull = direction == Pull;
    const bool alternatingBass = m_instrument.AlternatingBass();
    const char chordDelta = 'a' - 'A';
    auto bass = [&](int r) { return BassLetter(r); };
    auto chord = [&](int r) { return static_cast<char>(BassLetter(r) + chordDelta); };

    const int fullEnd = den > 0 ? num * 128 / den + 1 : 0;
    // An accompanied 2/4, 4/4 or 3/4 bar shorter than full, with section flag bit 0 set, gets
    // chord symbols instead of letters: every 16 units in 2/4, every 32 otherwise. A 4/4 bar of
    // width 40 gets them at 1 and 33.
    if (((t24 && acc[0]) || (t44 && acc[1]) || (t34 && acc[2])) && width < fullEnd
        && (source->Header.SectionFlags & 1)) {
        const int step = t24 ? 16 : 32;
        for (int at = 1; at + 1 <= width; at += step) {
            TElementPtr e = NewElement();
            TScoreElement* raw = e.get();
            SetElementKind(raw, KindChordSymbol);
            SetElementPosition(raw, at);
            TChordSymbolFields f {};
            f[1] = 7;
            f[17] = 1;
            f[18] = t24 ? 3 : 2;
            PackChordSymbol(raw, f);
            SetSymbolVerticalPosition(raw, m_job.ChordHeight + 20);
            SetHorizontalOffset(raw, 20);
            bar->Elements.Add(std::move(e));
            if (at + step + 1 > width)
                break;
        }
        return;
    }
    // Four beats: bass, chord, a third beat chosen by style s (1 bass, 2 alternate bass, other
    // values chord), then chord. With m_startFlag only the width decides. u is 32 in 4/4 or a
    // 129-wide bar and 16 otherwise, so 2/4 puts letters at 1, 17, 33 and 49.
    if ((!m_startFlag && ((t24 && acc[0]) || (t44 && acc[1]))) || (m_startFlag && (width == 65 || width == 129))) {
        const int u = (t44 || width == 129) ? 32 : 16;
        const int s = t44 ? acc[1] : acc[0];
        int first = row;
        // On pull with style 2 above row 1, the first bass drops one row while m_alternation is 1;
        // this pattern never flips m_alternation.
        if (!m_startFlag && row > 1 && pull && s == 2)
            first = row - m_alternation;
        Letter(bar, 1, bass(first), width, true);
        Letter(bar, 1 + u, chord(row), width, false);
        if (s == 1)
            Letter(bar, 1 + 2 * u, bass(row), width, false);
        else if (s == 2)
            Letter(bar, 1 + 2 * u, row > 1 ? bass(pull ? row : row - 1) : (alternatingBass ? 'X' : bass(row)), width, false);
        else
            Letter(bar, 1 + 2 * u, chord(row), width, false);
        Letter(bar, 1 + 3 * u, chord(row), width, false);
        return;
    }
    // The bass one row lower when applies holds and m_alternation is 1. On row 1, 'X' stands for
    // the alternate bass if the instrument has one.
    const auto alternatingFirst = [&](bool applies) {
        if (row > 1)
            return bass(applies ? row - m_alternation : row);
        return m_alternation && alternatingBass ? 'X' : bass(row);
    };
    if ((!m_startFlag && t34 && acc[2]) || (m_startFlag && width == 97)) {
        Letter(bar, 1, alternatingFirst(!m_startFlag && acc[2] == 2), width, true);
        Letter(bar, 33, chord(row), width, false);
        Letter(bar, 65, chord(row), width, false);
        // The three-beat patterns flip m_alternation each bar, so their first bass alternates from
        // bar to bar.
        m_alternation ^= 1;
        return;
    }
    if (!m_startFlag && t38 && acc[4]) {
        Letter(bar, 1, alternatingFirst(acc[2] == 2), width, true);
        Letter(bar, 17, chord(row), width, false);
        Letter(bar, 33, chord(row), width, false);
        m_alternation ^= 1;
        return;
    }
    // Six letters every 16 units. The fourth letter follows style acc[3] as in the four-beat case,
    // and style 4 makes the sixth letter an alternate bass.
    if (!m_startFlag && t68 && acc[3]) {
        const bool twoFour = acc[0] == 2 || acc[1] == 2;
        char first = bass(row);
        if (twoFour && pull)
            first = row > 1 ? bass(row - 1) : (alternatingBass ? 'X' : bass(row));
        Letter(bar, 1, first, width, true);
        Letter(bar, 17, chord(row), width, false);
        Letter(bar, 33, chord(row), width, false);
        const int s = acc[3];
        const char alternating = row > 1 ? bass(!pull ? row - m_alternation : row) : (alternatingBass ? 'X' : bass(row));
        Letter(bar, 49, s == 1 ? bass(row) : s == 2 ? alternating : chord(row), width, false);
        Letter(bar, 65, chord(row), width, false);
        const char lastAlternating = row > 1 ? bass(!pull ? row - 1 : row) : (alternatingBass && !pull ? 'X' : bass(row));
        Letter(bar, 81, s == 4 ? lastAlternating : chord(row), width, false);
    }
}

void TStyrianTranscriber::TranscribeBar(TBar* source, double position)
{
    std::unique_ptr<TBar> prepared = PrepareTranscriptionBar(m_job, source, false);
    TBar* bar = prepared.get();
    const int barIndex = source->BarIndex;
    int row = KeyRow(bar->Header.Key);

    int clef = bar->Header.Clef;
    int key = bar->Header.Key;
    std::vector<TNoteTone> notes;
    for (const auto& e : bar->Elements) {
        const int kind = GetElementKind(e.get());
        if (kind == KindClefChange)
            clef = GetElementByte(e.get(), 6);
        else if (kind == KindKeyChange)
            key = GetElementByte(e.get(), 7);
        else if (IsNoteKind(kind))
            notes.push_back({ e.get(), NoteToneValue(e.get(), clef, key) - 7 });
    }
    const int k = static_cast<int>(notes.size());

    // Chord test: a bar of the key row's chord moves one row in.
    int c = 0;
    // Counts the notes whose octave-folded tone matches one of three push buttons from the row's
    // offset. If every note matches, there are more than two notes, and at least two different
    // steps occur, the row moves up by one, never past the top row.
    if (row < m_rows) {
        const int b = m_instrument.RowOffset(row);
        for (const TNoteTone& n : notes) {
            for (int button = b; button <= b + 2; ++button) {
                const double t = m_instrument.Tone(row, Push, button);
                if (IsButtonTone(t) && SameTone(Reduced(n.Tone), Reduced(t))) {
                    ++c;
                    break;
                }
            }
        }
    }
    // Every note has another of a different step exactly when the bar holds
    // two steps or more.
    const bool twoSteps = std::any_of(notes.begin(), notes.end(),
        [&](const TNoteTone& n) { return GetPitchStep(n.Note) != GetPitchStep(notes.front().Note); });
    const int d = twoSteps ? k : 0;
    if (c == k && d > 2 && k > 2 && row < m_rows)
        ++row;

    int playable[2] = { 0, 0 };
    int rowCount[2] = { 0, 0 };
    // playable counts, for each direction, the notes that some row sounds within its first 15
    // buttons. rowCount counts those matches that fall in the chosen row.
    for (const TNoteTone& n : notes) {
        for (int direction : { Pull, Push }) {
            bool found = false;
            for (int r = 1; r <= m_rows; ++r) {
                int button = 0;
                if (RowSounds(m_instrument, r, direction, n.Tone, 15, button)) {
                    found = true;
                    if (r == row)
                        ++rowCount[direction];
                }
            }
            playable[direction] += found;
        }
    }
    bool reported = false;
    // The bar is reported only when neither direction plays every note.
    if (playable[Pull] < k && playable[Push] < k) {
        ReportUntranscribable(0, barIndex, ToneNotAvailableText, m_journal);
        reported = true;
    }
    int direction;
    // A forced 0 or 1 wins. Otherwise the direction that plays more notes is used, with push
    // chosen for a chord bar of two or more notes. On a tie, the direction whose key row plays
    // more wins, and push wins when even.
    if (m_forced == 0 || m_forced == 1)
        direction = m_forced;
    else if (playable[Pull] < playable[Push] || (c == k && k > 1))
        direction = Push;
    else if (playable[Push] < playable[Pull])
        direction = Pull;
    else
        direction = rowCount[Push] >= rowCount[Pull] ? Push : Pull;
    // A change of direction restarts the alternation: 0 on push, 1 on pull.
    if (direction != m_previousDirection)
        m_alternation = direction == Push ? 0 : 1;
    m_previousDirection = direction;

    const std::vector<int> order = SearchOrder(row, m_rows);
    bool hidden = false;
    // The notes were collected in list order, so they are met in the same order.
    auto it = notes.begin();
    // The search here goes up to button 20, wider than the 15 used for playability, so a note
    // counted unplayable can still be written.
    for (const auto& e : bar->Elements) {
        const int kind = GetElementKind(e.get());
        if (kind == KindKeyChange) {
            SetInvisible(e.get(), true);
            continue;
        }
        if (!IsNoteKind(kind))
            continue;
        const double tone = (it++)->Tone;
        bool written = false;
        for (int r : order) {
            int button = 0;
            if (RowSounds(m_instrument, r, direction, tone, 20, button)) {
                SetTablatureButton(e.get(), button - m_instrument.RowOffset(r) - StyrianRowConstant(r), r, m_job.TablatureType);
                // Attached marks follow the note to its new step.
                MoveAttachedMarks(bar, e.get(), GetPitchStep(e.get()));
                written = true;
                break;
            }
        }
        if (!written) {
            SetInvisible(e.get(), true);
            hidden = true;
        }
    }
    // A note hidden without the bar being reported would vanish unnoticed.
    if (hidden && !reported)
        ReportUntranscribable(0, barIndex, ToneNotAvailableText, m_journal);

    const int num = source->Header.Numerator;
    const int den = source->Header.Denominator;
    // Push bars get a bellows line at each distinct position of a note or rest. Rests of note
    // value up to 2 get none in 2/4, 4/4 or 3/4 bars whose accompaniment is off.
    if (direction == Push) {
        const double height = StyrianBellowsHeight();
        double previous = -1;
        // count is taken before the loop, so elements that AddBellowsLine appends are not visited.
        const int count = bar->Elements.Count();
        for (int i = 0; i < count; ++i) {
            TScoreElement* e = bar->Elements[i];
            const int kind = GetElementKind(e);
            if (!IsRestOrNoteKind(kind))
                continue;
            const double at = GetElementPosition(e);
            if (std::abs(at - previous) < SamePosition)
                continue;
            previous = at;
            if (IsRestKind(kind) && GetNoteValue(e) <= 2) {
                const bool t24 = num == 2 && den == 4, t44 = num == 4 && den == 4, t34 = num == 3 && den == 4;
                if ((t24 && !m_job.Accompaniment[0]) || (t44 && !m_job.Accompaniment[1])
                    || (t34 && !m_job.Accompaniment[2]))
                    continue;
            }
            AddBellowsLine(bar, at, height);
        }
    }
    // The nominal length is fixed from the content before the letters are added; AddLetters
    // measures the same content.
    bar->Header.NominalLength = static_cast<uint16_t>(GetBarContentLength(bar) + 1);
    AddLetters(bar, source, row, direction);
    // Letters and lines were appended at the end, so the elements are sorted into position order.
    SortBarElements(bar);
    bar->Header.StaffLines = 0;
    bar->Header.Key = 8;
    bar->Header.Clef = SteirischeClef;
    if (m_job.AutoFormat)
        FormatBar(bar, JobFormatSet(m_job));
    WriteTranscribedBar(m_job, bar, barIndex, position);
}

void TStyrianTranscriber::Run(double position)
{
    // m_startFlag is set only by a time signature change at position 1 of the first bar, and it
    // then holds for every bar of the run. LastBar is clamped to the bar count.
    TVoice* source = VoiceList().Get(m_job.SourceVoice);
    const int first = m_job.FirstBar - 1;
    const int last = std::min(m_job.LastBar - 1, source->Bars.Count() - 1);
    if (first <= last) {
        for (const auto& e : source->Bars[first]->Elements)
            if (GetElementKind(e.get()) == KindTimeSignatureChange && GetElementPosition(e.get()) == 1.0)
                m_startFlag = true;
    }
    for (int i = first; i <= last; ++i)
        TranscribeBar(source->Bars[i], position);
}

} // namespace

const std::array<TStyrianVariant, 11>& StyrianVariants()
{
    return Variants;
}

const TStyrianVariant* FindStyrianVariant(int type)
{
    for (const TStyrianVariant& v : Variants)
        if (v.Type == type)
            return &v;
    return nullptr;
}

bool IsStyrianRowHead(int head)
{
    // Head 0 never counts as a row head.
    for (const TStyrianVariant& v : Variants)
        for (const TRowMarking& m : { v.Row3Short, v.Row3Long, v.Row4Short, v.Row4Long })
            if (m.Head != 0 && m.Head == head)
                return true;
    return false;
}

int StyrianRowConstant(int row)
{
    // Rows outside 1..4 give 0.
    return row >= 1 && row <= 4 ? RowConstants[row - 1] : 0;
}

void SetTablatureButton(TScoreElement* note, int number, int row, int type)
{
    // Rows outside 1..4 leave the note untouched. The step is 2 * number + RowSteps, clamped to
    // 1..54: number 3 in row 1 gives 29, and number 0 in row 4 gives 20. Numbers below -99 keep
    // the old step.
    if (row < 1 || row > 4)
        return;
    SetAccidental(note, 0);
    SetAccidentalBracket(note, 0);
    if (number >= -99)
        SetPitchStep(note, std::clamp(2 * number + RowSteps[row - 1], 1, 54));
    TRowMarking marking = Plain;
    // Rows 1 and 2, and an unknown type, get the plain marking; rows 3 and 4 take the variant's
    // marking, the long one for note values below 4.
    if (row >= 3) {
        if (const TStyrianVariant* v = FindStyrianVariant(type)) {
            const bool longNote = GetNoteValue(note) < 4;
            marking = row == 3 ? (longNote ? v->Row3Long : v->Row3Short) : (longNote ? v->Row4Long : v->Row4Short);
        }
    }
    SetNoteHeadType(note, marking.Head);
    if (marking.Accidental) {
        SetAccidental(note, marking.Accidental);
        SetAccidentalBracket(note, marking.Bracketed ? 1 : 0);
        // The space before is only ever raised, to the table entry, to make room for the
        // accidental.
        SetSpaceBefore(note, std::max<int>(GetSpaceBefore(note), ParameterSet().SpaceTable(0, 26 + 1)));
    }
}

void TranscribeStyrian(TTransformJob& job, const TAccordionInstrument& instrument, int forcedDirection,
    TTransJournal& journal, double position)
{
    TStyrianTranscriber transcriber(job, instrument, forcedDirection, journal);
    transcriber.Run(position);
}

void UseAlternativeStyrianButton(const TAccordionInstrument& instrument, TBar* bar, int index)
{
    // Row and direction are read from a copy of the bar, and the tone is read with clef 0 and key
    // byte 8. Rows after the current one are tried, wrapping around: from row 2 of 4 the order is
    // 3, 4, 1. The marking follows the settings' default tab code, not a job.
    if (!bar || index < 0 || index >= bar->Elements.Count() || !IsNoteKind(GetElementKind(bar->Elements[index])))
        return;
    std::unique_ptr<TBar> copy = CreateBar();
    AssignBarContent(copy.get(), bar);
    TScoreElement* note = copy->Elements[index];
    int row = 0;
    int pullFlag = 0;
    ReadStyrianTablatureNote(instrument, copy.get(), note, row, pullFlag);
    const int direction = pullFlag ? Pull : Push;
    const double tone = NoteToneValue(note, 0, 8) - 7;
    const int rows = instrument.RowCount();
    for (int step = 1; step <= rows; ++step) {
        const int r = (row - 1 + step) % rows + 1;
        if (r == row)
            continue;
        int button = 0;
        if (RowSounds(instrument, r, direction, tone, 20, button)) {
            SetTablatureButton(bar->Elements[index], button - instrument.RowOffset(r) - StyrianRowConstant(r), r,
                Settings.DefaultTabCode);
            return;
        }
    }
}

} // namespace mvd
