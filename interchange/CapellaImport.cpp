/*
 * Turns a parsed capella file into voices of the work. ImportCapellaFile loads the bytes;
 * ImportCapellaBytes parses them, lets the staff-choice hook pick templates, checks the limits
 * with FitsTheImport and then makes one voice per chosen template for TCapImporter to fill. The
 * importer walks every system's staff records in order. Clef, key and metre run on across systems,
 * but only records of the chosen template make bars. Within a record, each capella voice is a
 * layer with its own TVoiceState, and the layers share bars by index. Ties, slurs and hairpins
 * carry across objects in the PendingTies slots. Accidentals and end-of-bar key and metre changes
 * are settled once each record is complete.
 */
#include "CapellaImport.h"

#include "Bar.h"
#include "BarSpaces.h"
#include "BufferList.h"
#include "Delphi.h"
#include "FontRec.h"
#include "FontTable.h"
#include "Hooks.h"
#include "ImportCommon.h"
#include "ImportLosses.h"
#include "MemoryStream.h"
#include "ParameterSet.h"
#include "PendingTies.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "Selection.h"
#include "ScoreElement.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace mvd {

namespace {

// FitsTheImport refuses staves with more voices than this, and m_hairpinEnds has one row per
// layer.
constexpr int MaxLayers = 6;
// Slots of a layer's row that slurs and hairpins use; their closing loops
// look at these only.
constexpr int SpanSlots = 6;
// The span byte an arc gets when no slot could hold its partner.
constexpr int NoSpan = 255;
// Added to a crescendo's countdown so that CloseHairpins can tell which end opens. A span of 3
// starts at 515; after the start chord and two more chords or rests it is 512, and the next chord
// closes it with the opening at the end.
constexpr int HairpinOpenEnd = 512;
// Bars a file may make a voice reach while it is read: beyond them it is
// refused; the bars past MaxStoredBars are then dropped and reported.
constexpr int MaxBars = 65535;
// Element positions and the running X are clamped to this, one before the bar's end position.
constexpr double LastNotePosition = EndOfBarPosition - 1;
// Per-bar limit on text lines; lyrics and texts beyond it are skipped.
constexpr size_t MaxTextLines = 255;
constexpr int FontSlotA = 5;
constexpr int FontSlotB = 6;
constexpr int ScaleSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };

// Rounds toward minus infinity for positive b: FloorDiv(-1, 7) = -((6 + 1) / 7) = -1, and
// FloorMod(-1, 7) = 6.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((b - 1 - a) / b); }
int FloorMod(int a, int b) { return a - b * FloorDiv(a, b); }

// Semitones of the natural letter at a diatonic position (0 = the C of MIDI
// key 12).
int NaturalPitch(int diatonic) { return 12 + 12 * FloorDiv(diatonic, 7) + ScaleSemitones[FloorMod(diatonic, 7)]; }

// The default choice takes every template in order and never declines.
TCapellaStaffChoice EveryStaff()
{
    return [](const std::string&, const std::vector<TCapStaffTemplate>& staves, std::vector<int>& chosen) {
        chosen.clear();
        for (size_t i = 0; i < staves.size(); ++i)
            chosen.push_back(static_cast<int>(i));
        return true;
    };
}

// The metre of a capella metre object or staff: numerator 1..49, bits 0-6 of
// the denominator byte the exponent + 1 (2..9), bit 7 shown as a symbol.
struct TMetre {
    // The defaults give 4/4, since Exponent 2 makes a denominator of 1 << 2 = 4.
    int Numerator = 4;
    int Exponent = 2;
    bool Symbol = false;

    // Both parts must be in range at once. Numerator 3 with byte 0x83 gives e = 3, a 3/4 metre
    // with the symbol bit set.
    static bool Valid(int numerator, int denominator)
    {
        const int e = denominator & 0x7F;
        return numerator >= 1 && numerator <= 49 && e >= 2 && e <= 9;
    }
    // Each part is taken only when it is in range, so a bad part keeps the earlier value; the
    // symbol bit is always taken.
    void Update(int numerator, int denominator)
    {
        if (numerator >= 1 && numerator <= 49)
            Numerator = numerator;
        const int e = denominator & 0x7F;
        if (e >= 2 && e <= 9)
            Exponent = e - 1;
        Symbol = (denominator & 0x80) != 0;
    }
    int Denominator() const { return 1 << Exponent; }
    // 1 "c" for 4/4, 2 "C" for 2/2 when shown as a symbol.
    int SymbolForm() const
    {
        if (!Symbol)
            return 0;
        // Only 4/4 and 2/2 have a symbol form; any other metre shows digits even with the bit set.
        return Numerator == 4 && Exponent == 2 ? 1 : Numerator == 2 && Exponent == 1 ? 2 : 0;
    }
};

// Values an import cannot take are found before anything is created.
bool FitsTheImport(const TCapFile& file, const std::vector<int>& chosen)
{
    // Any chosen index outside the templates makes the whole import fail before any voice exists.
    for (int k : chosen) {
        if (k < 0 || k >= static_cast<int>(file.Templates.size()))
            return false;
        int64_t bars = 0;
        for (const TCapSystem& system : file.Systems)
            for (const TCapStaff& staff : system.Staves) {
                if (staff.Template != k)
                    continue;
                if (staff.Voices.size() > static_cast<size_t>(MaxLayers))
                    return false;
                for (const TCapVoice& voice : staff.Voices)
                    for (const TCapObject& o : voice.Objects) {
                        // A key object above 14 is refused.
                        if (o.Kind == 3 && o.Value > 14)
                            return false;
                        // An upper bound on the bars a voice can reach, summed in 64 bits so that
                        // many large rests cannot overflow it.
                        bars += o.Kind == 0 ? o.MultiBarRest : 1;
                    }
            }
        // Each object starts at most one bar, a multi-bar rest its count.
        if (bars > MaxBars)
            return false;
    }
    return true;
}

class TCapImporter {
public:
    // m_params is bound to the parameter set ParameterSet() returns and is read for spacing and
    // symbol defaults.
    TCapImporter(const TCapFile& file, const std::string& path)
        : m_file(file)
        , m_path(path)
        , m_params(ParameterSet())
    {
    }

    // Resets all state that runs on across records (key map, pending ties, hairpin ends, clef from
    // the template, key byte 8, default metre), so each voice starts alike. ReadStaff then filters
    // the staves of each system by template.
    void ImportStaff(int k, TVoice* voice)
    {
        m_voice = voice;
        m_staff = k;
        SetKeyPitchMap(m_map, 0);
        ResetPendingTies();
        m_hairpinEnds.fill({});
        m_clef = CapClefCode(static_cast<uint8_t>(m_file.Templates[k].Clef), 0);
        m_key = 8;
        m_metre = TMetre();
        for (size_t s = 0; s < m_file.Systems.size(); ++s) {
            MainWindowHooks().warnung("Importiere '" + voice->Header.Name + "', Zeile " + std::to_string(s + 1));
            for (const TCapStaff& staff : m_file.Systems[s].Staves)
                ReadStaff(staff);
        }
    }

private:
    // State of one capella voice within one staff record. X at 1.0 means nothing has advanced in
    // the bar, and BarlineSeen starts true so that the first object opens a bar. Counter is the
    // index of the next bar this layer moves into.
    struct TVoiceState {
        int Layer = 0;
        double X = 1.0;
        int MultiBar = 1;
        bool BarlineSeen = true;
        bool RepeatStart = false;
        int Counter = 0;
        TBar* Bar = nullptr;
        // The current bar was appended for this record's last object.
        bool FreshBar = false;
    };

    void ReadStaff(const TCapStaff& staff)
    {
        // The metre is taken from every staff, not only the chosen template's, so the running
        // metre follows the whole file.
        m_metre.Update(staff.MetreNumerator, staff.MetreDenominator);
        if (staff.Template != m_staff)
            return;
        // Every layer starts at the same bar index, so the first layer appends bars and later
        // layers reuse them.
        const int start = m_voice->Bars.Count();
        m_pending.clear();
        for (size_t j = 0; j < staff.Voices.size(); ++j) {
            TVoiceState v;
            v.Layer = static_cast<int>(j);
            v.Counter = start;
            for (const TCapObject& o : staff.Voices[j].Objects)
                ReadObject(v, o);
            // A multi-bar rest that closes the record still gets its bars.
            AppendMultiBarCopies(v);
            // A bar that holds no note or rest keeps its metre's length.
            if (v.Bar && GetBarContentLength(v.Bar) > 0)
                v.Bar->Header.NominalLength = static_cast<uint16_t>(GetBarContentLength(v.Bar));
        }
        // Pending notes grouped by bar, so that each bar sees only its own.
        std::stable_sort(m_pending.begin(), m_pending.end(), [](const TPendingAccidental& a, const TPendingAccidental& b) {
            return a.Note->Place.Bar->Place.Index < b.Note->Place.Bar->Place.Index;
        });
        for (auto first = m_pending.begin(); first != m_pending.end();) {
            TBar* bar = first->Note->Place.Bar;
            const auto last = std::find_if(first, m_pending.end(), [bar](const TPendingAccidental& p) { return p.Note->Place.Bar != bar; });
            SettleBarAccidentals(bar, std::vector<TPendingAccidental>(first, last));
            first = last;
        }
        // Bars without notes still take their elements in position order.
        for (int b = start; b < m_voice->Bars.Count(); ++b)
            SettleBarAccidentals(m_voice->Bars[b], {});
        // Runs after all layers so that key and metre changes from any layer are seen together.
        PlaceEndChanges();
    }

    // Flushes a pending multi-bar rest. A rest of 3 bars leaves MultiBar 3, so two more bars
    // follow: copies of the rest's bar when past the end, otherwise the bars another layer already
    // made. v.Bar ends on the last of them.
    void AppendMultiBarCopies(TVoiceState& v)
    {
        while (v.MultiBar > 1 && v.Bar) {
            // The first layer with the rest made the copies; later ones step over them.
            if (v.Counter >= m_voice->Bars.Count()) {
                std::unique_ptr<TBar> copy = CreateBar();
                TBar* added = m_voice->Bars.Add(std::move(copy));
                AssignBar(added, v.Bar);
                added->Header.BarNumber = v.Counter + 1;
                added->Header.SectionFlags = 0;
                // Copies are numbered in sequence, carry no section start and have the 0x80 bit
                // set in their metre display.
                added->Header.MetreDisplay |= 0x80;
                v.Bar = added;
            } else {
                v.Bar = m_voice->Bars[v.Counter];
            }
            ++v.Counter;
            --v.MultiBar;
        }
        v.MultiBar = 1;
    }

    // Pending rest copies come first so that the new bar follows them. A new bar takes the running
    // metre, clef and key; a 3/4 metre gives a nominal length of Round(3 * 128 / 4) + 1 = 97.
    void StartBar(TVoiceState& v)
    {
        AppendMultiBarCopies(v);
        v.X = 1.0;
        if (v.Counter >= m_voice->Bars.Count()) {
            const int index = m_voice->Bars.Count();
            std::unique_ptr<TBar> owned = CreateBar();
            TBarHeader& h = owned->Header;
            h.EndBarline = 1;
            h.EndBarlineSpacing = EndBarlineSpacing(m_params, 1);
            h.StartBarline = v.RepeatStart ? 1 : 0;
            h.StartBarlineSpacing = StartBarlineSpacing(m_params, h.StartBarline);
            h.BarNumber = index + 1;
            // Only the voice's first bar opens a section with a tempo.
            if (index == 0) {
                h.SectionFlags = 1;
                h.Tempo = 100;
            }
            h.Numerator = static_cast<uint8_t>(m_metre.Numerator);
            h.Denominator = static_cast<uint8_t>(m_metre.Denominator());
            h.NominalLength = static_cast<uint16_t>(Round(m_metre.Numerator * 128.0 / m_metre.Denominator()) + 1);
            h.Clef = static_cast<uint8_t>(m_clef);
            h.Key = static_cast<uint8_t>(m_key);
            // Every bar after the first gets the 0x80 bit in its metre display.
            h.MetreDisplay = static_cast<uint8_t>(m_metre.SymbolForm() + (index > 0 ? 0x80 : 0));
            v.Bar = m_voice->Bars.Add(std::move(owned));
            v.FreshBar = true;
        } else {
            v.Bar = m_voice->Bars[v.Counter];
            v.FreshBar = false;
        }
        ++v.Counter;
        // The key map is reset from the bar's key at each bar, so accidentals do not carry over
        // from the bar before.
        SetKeyPitchMap(m_map, v.Bar->Header.Key - 8);
    }

    double BarLength(const TBar* bar) const
    {
        // 6/8 gives 96; a zero denominator counts as 1.
        return bar->Header.Numerator * 128.0 / std::max<int>(1, bar->Header.Denominator);
    }

    void ReadObject(TVoiceState& v, const TCapObject& o)
    {
        const bool timed = o.Kind == 0 || o.Kind == 1;
        // A bar starts after a barline, before the first object, or when a rest or chord would
        // begin past the bar's length.
        if (v.BarlineSeen || !v.Bar || (timed && v.X > BarLength(v.Bar)))
            StartBar(v);
        // StartBar has used RepeatStart by now. Untimed objects other than the first after a
        // barline leave both flags alone.
        if (v.BarlineSeen || timed) {
            v.BarlineSeen = false;
            v.RepeatStart = false;
        }
        switch (o.Kind) {
        case 0: ReadRest(v, o); break;
        case 1:
        case 7: ReadChord(v, o); break;
        case 2: ReadClef(v, o); break;
        case 3: ReadKey(v, o); break;
        case 4: ReadMetre(v, o); break;
        case 5: ReadBarline(v, o); break;
        default: break;
        }
    }

    TScoreElement* Add(TBar* bar, int kind, double position, int layer)
    {
        TElementPtr owned = NewElement();
        TScoreElement* e = owned.get();
        SetElementKind(e, kind);
        // Positions are rounded and kept below the bar's end.
        SetElementPosition(e, std::min<double>(Round(position), LastNotePosition));
        SetElementLayer(e, layer);
        bar->Elements.Add(std::move(owned));
        return e;
    }

    // Value, dots and tuplet of a rest or note as the object head gives them.
    void SetDuration(TScoreElement* e, const TCapObject& o, int duration)
    {
        // The note value is the capella duration plus 2, and dots are stored as 4 plus their
        // count.
        SetNoteValue(e, duration + 2);
        SetDots(e, o.Dots > 0 ? 4 + o.Dots : 0);
        if (o.Tuplet > 1) {
            SetTupletNumber(e, o.Tuplet);
            // The tuplet fills the time of the next smaller power of two.
            int base = 2;
            // Tuplet 3 gives base 2, 5 to 7 give 4 and 9 gives 8; tuplets of 0 or 1 count as none.
            while (base * 2 < o.Tuplet)
                base *= 2;
            SetTupletBase(e, base);
        } else {
            SetTupletNumber(e, 1);
        }
    }

    static double Advance(TScoreElement* e, const TCapObject& o)
    {
        // Two dots give 1 + 0.5 + 0.25 = 1.75 times the plain value.
        const double dots = 1 + (o.Dots >= 1 ? 0.5 : 0) + (o.Dots >= 2 ? 0.25 : 0) + (o.Dots >= 3 ? 0.125 : 0);
        return NoteValueDuration(GetNoteValue(e)) * GetTupletFactor(e) * dots;
    }

    // Each rest or chord ticks the open slurs and hairpins of its layer; free slots (-1) and those
    // at 0 are left as they are.
    void CountDown(int layer)
    {
        TPendingTies& t = PendingTies();
        for (int s = 0; s < PendingTieSlots; ++s) {
            if (t.SlurCountdowns[layer][s] > 0)
                --t.SlurCountdowns[layer][s];
            if (t.Hairpins[layer][s] > 0)
                --t.Hairpins[layer][s];
        }
    }

    // Durations beyond 7 are read as 7.
    static int DurationCode(const TCapObject& o) { return std::min(o.Duration, 7); }

    void ReadRest(TVoiceState& v, const TCapObject& o)
    {
        TScoreElement* e = Add(v.Bar, KindRest, v.X, v.Layer);
        SetStemLength(e, 0);
        // A multi-bar rest is written with duration 0; its length comes from the bars copied for
        // it.
        SetDuration(e, o, o.MultiBarRest > 1 ? 0 : DurationCode(o));
        SetInvisible(e, o.Invisible);
        SetRelativeWidth(e, std::min(DefaultElementSpace(e), 63));
        if (o.MultiBarRest > 1)
            v.MultiBar = o.MultiBarRest;
        v.X = std::min(v.X + Advance(e, o), LastNotePosition);
        CountDown(v.Layer);
        for (const TCapDrawing& d : o.Drawings)
            if (d.Kind == 3)
                AddText(v.Bar, nullptr, d, v.X, v.Layer);
    }

    // Only the top two bits of the symbol's default byte 3 are kept.
    int SlurByte6(int kind) const { return m_params.SymbolDefaultByte(kind, 3) & 0xC0; }

    TScoreElement* AddArc(TBar* bar, TScoreElement* note, int kind, int span)
    {
        // Start arcs sit right of their note and end arcs left of it; the arc's span byte is its
        // slot or NoSpan.
        TScoreElement* s = Add(bar, kind, GetElementPosition(note), GetElementLayer(note));
        const int step = GetPitchStep(note);
        SetHorizontalOffset(s, kind == KindSlurStart ? 10 : -10);
        SetSymbolWordA(s, kind == KindSlurStart ? 50 : -50);
        SetSymbolWordB(s, step == 0 ? 50 : -50);
        SetElementByte(s, 6, static_cast<uint8_t>(SlurByte6(KindSlurStart)));
        SetElementByte(s, 11, static_cast<uint8_t>(span));
        Attach(s, note);
        return s;
    }

    static void Attach(TScoreElement* s, TScoreElement* note)
    {
        // Partner id ties the symbol to its note, and the stem decides on which side it extends.
        SetSymbolVerticalPosition(s, GetPitchStep(note));
        SetSymbolAttached(s, true);
        s->PartnerId = note->Id;
        SetSymbolExtent(s, GetStemLength(note) > 0 ? -2 : 2);
    }

    // Cue-size elements already at the position move left for the next grace note.
    static void ShiftElementsAtTime(TBar* bar, double position)
    {
        for (const TElementPtr& p : bar->Elements) {
            TScoreElement* e = p.get();
            // The tolerance treats positions that differ only by rounding as the same time.
            if (GetCueSize(e) && std::fabs(GetElementPosition(e) - position) < 0.00004)
                SetHorizontalOffset(e, GetHorizontalOffset(e, Cursor.CurrentLayout) - 17);
        }
    }

    void ReadChord(TVoiceState& v, const TCapObject& o)
    {
        TBar* bar = v.Bar;
        const double at = std::min<double>(Round(v.X), LastNotePosition);
        // Each non-empty verse adds a text line and a word element. Byte 9 holds the verse number
        // (verse + 1, capped at 255), and each verse sits one VerseSpacing lower than the one
        // before.
        for (size_t verse = 0; verse < o.Lyrics.size(); ++verse) {
            const TCapSyllable& syllable = o.Lyrics[verse];
            if (syllable.Text.empty() || bar->TextLines.size() >= MaxTextLines)
                continue;
            bar->TextLines.push_back(TextLine(syllable.Text + (syllable.Hyphen ? "-" : syllable.Extender ? "_" : "")));
            TScoreElement* w = Add(bar, KindWord, v.X, v.Layer);
            SetElementByte(w, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
            SetElementByte(w, 6, syllable.Aligned ? 0 : 1);
            SetElementByte(w, 9, static_cast<uint8_t>(std::min<size_t>(verse + 1, 255)));
            SetSymbolVerticalPosition(w, LyricDefaultHeight(m_params) - m_params.VerseSpacing() * double(verse));
        }

        TScoreElement* last = nullptr;
        for (const TCapHead& head : o.Heads) {
            // Every head becomes its own note at the same X. Only the last one takes the slurs,
            // hairpins and texts.
            TScoreElement* e = Add(bar, KindFirstNote, v.X, v.Layer);
            SetDuration(e, o, DurationCode(o));
            SetBeamState(e, GetNoteValue(e) > 4 ? 1 : 0);
            SetStemLength(e, 7);
            SetInvisible(e, o.Invisible);
            if (o.Grace) {
                ShiftElementsAtTime(bar, at);
                SetCueSize(e, true);
                SetHorizontalOffset(e, -20);
            }
            const int pitch = CapStepToPitch(m_clef, m_key - 1, head.Degree, head.Alteration + 2) - 2;
            int mapAccidental = 0;
            // The map's accidental is needed only to show a note the file marked invisible.
            const int rawStep = PitchToStaffStep(m_map, pitch, m_clef, mapAccidental);
            // The model's staff holds steps 1..54; pitches beyond are drawn at its edge.
            const int step = std::clamp(rawStep, 1, 54);
            SetPitchStep(e, step);
            if (mapAccidental != 0)
                SetInvisible(e, false);
            SetRelativeWidth(e, std::min(DefaultElementSpace(e), 63));
            SetAccidentalOffset(e, 0);
            // The note's distance from the natural letter on its step is kept for
            // SettleBarAccidentals after the whole record.
            m_pending.push_back({ e, pitch - NaturalPitch(ApplyClefOffset(step, m_clef)) });
            AddHeadSymbols(bar, e, o, step, v.Layer);
            last = e;
        }

        if (last) {
            for (const TCapDrawing& d : o.Drawings)
                if (d.Kind == 9)
                    StartSlur(bar, last, d, v.Layer);
            CloseSlurs(bar, last, v.Layer);
            for (const TCapDrawing& d : o.Drawings)
                if (d.Kind == 11)
                    StartHairpin(bar, last, d, v.Layer);
            CloseHairpins(bar, last, v.Layer);
            for (const TCapDrawing& d : o.Drawings)
                if (d.Kind == 3)
                    AddText(bar, last, d, v.X, v.Layer);
        }
        // Grace and no-time chords take no time; CountDown still ticks for them.
        if (last && !o.Grace && !o.NoTime)
            v.X = std::min(v.X + Advance(last, o), LastNotePosition);
        CountDown(v.Layer);
    }

    void AddHeadSymbols(TBar* bar, TScoreElement* note, const TCapObject& o, int step, int layer)
    {
        // A tie waiting at this step in this layer ends on this note.
        if (HasPendingTie(step, layer)) {
            const int slot = RegisterPendingTie(step, layer, true);
            AddArc(bar, note, KindSlurEnd, slot >= 0 ? slot : NoSpan);
        }
        if (o.TieFlags & 2) {
            // A full row drops the tie: its start shows no partner.
            const int slot = RegisterPendingTie(step, layer, false);
            AddArc(bar, note, KindSlurStart, slot >= 0 ? slot : NoSpan);
        }
        struct TMark { int Kind; int Variant; };
        static const TMark marks[7] = { { 0, 0 }, { KindStaccato, 0 }, { KindPortato, 0 }, { KindPortato, 1 },
                                        { KindStaccato, 1 }, { KindAccent, 0 }, { KindAccent, 1 } };
        // Articulation codes 1..6 index the table; any other code adds nothing.
        if (o.Articulation >= 1 && o.Articulation <= 6) {
            const TMark& m = marks[o.Articulation];
            TScoreElement* s = Add(bar, m.Kind, GetElementPosition(note), layer);
            SetHorizontalOffset(s, 0);
            SetElementByte(s, 6, static_cast<uint8_t>(m.Variant));
            SetSpaceBeforeHighBits(s, 0);
            Attach(s, note);
        }
    }

    void StartSlur(TBar* bar, TScoreElement* note, const TCapDrawing& d, int layer)
    {
        // Slurs wait in the slots their closing loop covers; with those
        // taken the slur shows no partner.
        TPendingTies& t = PendingTies();
        int slot = -1;
        // The first free slot among the first SpanSlots is taken, and its countdown is the
        // drawing's span.
        for (int s = 0; s < SpanSlots && slot < 0; ++s)
            if (t.Ties[layer][s] == -1)
                slot = s;
        AddArc(bar, note, KindSlurStart, slot >= 0 ? slot : NoSpan);
        if (slot >= 0) {
            t.Ties[layer][slot] = PendingSlurKey;
            t.SlurCountdowns[layer][slot] = d.Span;
        }
    }

    void CloseSlurs(TBar* bar, TScoreElement* note, int layer)
    {
        TPendingTies& t = PendingTies();
        for (int s = 0; s < SpanSlots; ++s) {
            // Only slots whose countdown has reached 0 end here and are freed; free slots hold -1
            // and are skipped.
            if (t.SlurCountdowns[layer][s] != 0)
                continue;
            AddArc(bar, note, KindSlurEnd, s);
            t.Ties[layer][s] = -1;
            t.SlurCountdowns[layer][s] = -1;
        }
    }

    // A set without a hairpin opening would draw every wedge as a line.
    int HairpinOpening() const
    {
        // Default byte 4 of the hairpin start symbol is its opening.
        const int opening = m_params.SymbolDefaultByte(KindHairpinStart, 4);
        return opening > 0 ? opening : 100;
    }

    // Integer division truncates toward zero: 160 gives 10, and -40 gives 20 + 2 = 22.
    static int HairpinHeight(int32_t second) { return 20 - second / 16; }

    void StartHairpin(TBar* bar, TScoreElement* note, const TCapDrawing& d, int layer)
    {
        // A decrescendo opens at its start, so only a crescendo's countdown carries
        // HairpinOpenEnd.
        const int countdown = d.Decrescendo ? d.Span : d.Span + HairpinOpenEnd;
        // Six open hairpins in the layer: one more has no slot to end in.
        const int slot = RegisterPendingSlur(layer, countdown);
        if (slot < 0)
            return;
        // The end point waits here until CloseHairpins uses it, under the slot the start took.
        m_hairpinEnds[layer][slot] = { d.EndFirst, d.EndSecond };
        TScoreElement* s = Add(bar, KindHairpinStart, GetElementPosition(note), layer);
        SetHorizontalOffset(s, std::clamp<int32_t>(d.First, -255, 255));
        SetSymbolVerticalPosition(s, HairpinHeight(d.Second));
        SetElementByte(s, 6, static_cast<uint8_t>(slot + SlurByte6(KindHairpinStart)));
        // The view pairs the two ends by their span number.
        SetElementByte(s, 11, static_cast<uint8_t>(slot));
        SetElementByte(s, 7, d.Decrescendo ? HairpinOpening() : 0);
        SetSymbolAttached(s, true);
        s->PartnerId = note->Id;
    }

    void CloseHairpins(TBar* bar, TScoreElement* note, int layer)
    {
        TPendingTies& t = PendingTies();
        for (int s = 0; s < SpanSlots; ++s) {
            const int countdown = t.Hairpins[layer][s];
            // A slot closes at 0 or at HairpinOpenEnd; the latter gives the end its opening.
            if (countdown != 0 && countdown != HairpinOpenEnd)
                continue;
            const THairpinEnd& end = m_hairpinEnds[layer][s];
            TScoreElement* e = Add(bar, KindHairpinEnd, GetElementPosition(note), layer);
            SetHorizontalOffset(e, std::clamp<int32_t>(end.First, -255, 255));
            SetSymbolVerticalPosition(e, HairpinHeight(end.Second));
            SetElementByte(e, 6, static_cast<uint8_t>(s + SlurByte6(KindSlurStart)));
            SetElementByte(e, 11, static_cast<uint8_t>(s));
            SetElementByte(
                e, 7, countdown == HairpinOpenEnd ? HairpinOpening() : 0);
            SetSymbolAttached(e, true);
            e->PartnerId = note->Id;
            t.Hairpins[layer][s] = -1;
        }
    }

    void AddText(TBar* bar, TScoreElement* note, const TCapDrawing& d, double x, int layer)
    {
        if (bar->TextLines.size() >= MaxTextLines)
            return;
        bar->TextLines.push_back(TextLine(d.Text));
        TScoreElement* w = Add(bar, KindWord, x, layer);
        SetElementByte(w, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
        SetSymbolVerticalPosition(w, HairpinHeight(d.Second));
        SetHorizontalOffset(w, std::clamp<int32_t>(d.First, -255, 255));
        // Alignment 0 and 1 map to themselves; any other value maps to 2.
        SetElementByte(w, 6, static_cast<uint8_t>(d.Alignment == 0 ? 0 : d.Alignment == 1 ? 1 : 2));
        SetElementByte(w, 8, WorkFont(d.FontIndex));
        SetElementByte(w, 9, 0);
        if (note) {
            SetSymbolAttached(w, true);
            w->PartnerId = note->Id;
        }
    }

    // Lines are cut to the model's length limit.
    static std::string TextLine(const std::string& text) { return text.substr(0, MaxBarTextLineLength); }

    // The work font of a font of the file, added to the work's table at
    // its first use.
    uint8_t WorkFont(int index)
    {
        // Any index outside the file's fonts falls back to work font 0.
        if (index < 0 || index >= static_cast<int>(m_file.Fonts.size()))
            return 0;
        if (m_fontIds.size() < m_file.Fonts.size())
            m_fontIds.resize(m_file.Fonts.size(), -1);
        // Each file font is looked up in the work once; m_fontIds holds -1 until then.
        if (m_fontIds[index] < 0) {
            const TCapFont& f = m_file.Fonts[index];
            TFontRec rec;
            rec.Name = f.Face.substr(0, MaxFontNameLength);
            // Height -12000 gives size 12; a weight of 600 or more counts as bold.
            rec.Size = -f.Height / 1000;
            rec.Extra = f.Width;
            rec.Italic = f.Italic ? FontStyleOn : 0;
            rec.Underline = f.Underline ? FontStyleOn : 0;
            rec.Bold = f.Weight >= 600 ? FontStyleOn : 0;
            m_fontIds[index] = FindFontInWork(WorkHeader(), rec, FontSlotA, FontSlotB);
        }
        return static_cast<uint8_t>(m_fontIds[index]);
    }

    // Nothing of the bar is read yet: a change belongs to the bar itself.
    static bool AtBarStart(const TVoiceState& v) { return v.X == 1.0; }

    void ReadClef(TVoiceState& v, const TCapObject& o)
    {
        // The running clef follows every clef object, even one that draws nothing.
        const int code = CapClefCode(static_cast<uint8_t>(o.Value), m_clef);
        m_clef = code;
        TBar* bar = v.Bar;
        // In a section's first bar, a clef before any time has passed replaces the bar's own clef.
        if (bar->Header.SectionFlags == 1 && AtBarStart(v)) {
            bar->Header.Clef = static_cast<uint8_t>(code);
            return;
        }
        // A clef equal to the bar's own adds no change element.
        if (bar->Header.Clef == code)
            return;
        AddClefChange(bar, std::min<double>(Round(v.X), LastNotePosition), code, v.Layer, m_params);
    }

    // An end-of-bar change and the room behind the end barline it needs.
    TScoreElement* AddEndChange(TBar* bar, int kind, int layer, int spaceAfter)
    {
        TScoreElement* e = AddEndOfBarChange(bar, kind, layer, m_params);
        // Only the middle spacing byte is set to the room the change needs.
        bar->Header.EndBarlineSpacing[1] = static_cast<uint8_t>(spaceAfter);
        if (std::find(m_endChanges.begin(), m_endChanges.end(), bar) == m_endChanges.end())
            m_endChanges.push_back(bar);
        return e;
    }

    // A key and a metre change at one bar end stand beside each other.
    void PlaceEndChanges()
    {
        // Only bars holding both a key and a metre change have their end space recalculated.
        for (TBar* bar : m_endChanges) {
            bool key = false;
            bool metre = false;
            for (const TElementPtr& e : bar->Elements) {
                key = key || GetElementKind(e.get()) == KindKeyChange;
                metre = metre || GetElementKind(e.get()) == KindTimeSignatureChange;
            }
            if (key && metre)
                RecalcBarEndSpace(bar);
        }
        m_endChanges.clear();
    }

    void ReadKey(TVoiceState& v, const TCapObject& o)
    {
        // The model stores the key as b + 1 and the key map as b - 7, so b = 7 gives key byte 8
        // and map key 0.
        const int b = o.Value;
        TBar* bar = v.Bar;
        if (bar->Header.SectionFlags == 1) {
            bar->Header.Key = static_cast<uint8_t>(b + 1);
        } else if (bar->Header.Key != b + 1) {
            // A key at the start of a bar is this bar's key; the change is
            // drawn at the end of the bar before.
            TBar* changed = bar;
            if (AtBarStart(v) && bar->Place.Index > 0) {
                bar->Header.Key = static_cast<uint8_t>(b + 1);
                changed = m_voice->Bars[bar->Place.Index - 1];
            }
            if (changed != bar || changed->Header.Key != b + 1) {
                // The room is taken from the key in force before the change: an old key byte of 10
                // gives 15.
                TScoreElement* e = AddEndChange(changed, KindKeyChange, v.Layer, std::abs(m_key - 7) * 5);
                SetElementByte(e, 6, static_cast<uint8_t>(m_key));
                SetElementByte(e, 7, static_cast<uint8_t>(b + 1));
                for (int n = 8; n <= 10; ++n)
                    SetElementByte(e, n, 0);
            }
        }
        // Updated even when no element is added, so the notes after it are spelt in the new key.
        SetKeyPitchMap(m_map, b - 7);
        m_key = b + 1;
    }

    void ReadMetre(TVoiceState& v, const TCapObject& o)
    {
        // The running metre takes the valid parts even when the object as a whole is refused.
        m_metre.Update(o.Value, o.Value2);
        if (!TMetre::Valid(o.Value, o.Value2))
            return;
        TBar* changed = v.Bar;
        if (AtBarStart(v)) {
            // A metre at the start of a bar is this bar's; a change is drawn
            // at the end of the bar before, as a key change is.
            TBarHeader& h = v.Bar->Header;
            // A metre equal to the bar's own changes nothing.
            if (h.Numerator == m_metre.Numerator && h.Denominator == m_metre.Denominator())
                return;
            h.Numerator = static_cast<uint8_t>(m_metre.Numerator);
            h.Denominator = static_cast<uint8_t>(m_metre.Denominator());
            h.NominalLength = static_cast<uint16_t>(Round(m_metre.Numerator * 128.0 / m_metre.Denominator()) + 1);
            h.MetreDisplay = static_cast<uint8_t>(m_metre.SymbolForm() | (h.MetreDisplay & 0x80));
            // The first bar takes the metre in its header only, since no bar comes before it.
            if (v.Bar->Place.Index == 0)
                return;
            changed = m_voice->Bars[v.Bar->Place.Index - 1];
        }
        // Away from the bar start, the change is drawn at the end of the current bar.
        TScoreElement* e = AddEndChange(changed, KindTimeSignatureChange, v.Layer, 15);
        SetElementByte(e, 6, static_cast<uint8_t>(m_metre.Numerator));
        SetElementByte(e, 7, static_cast<uint8_t>(m_metre.Denominator()));
        SetElementByte(e, 8, static_cast<uint8_t>(m_metre.SymbolForm()));
        SetElementByte(e, 9, 0);
        SetElementByte(e, 10, 0);
    }

    void ReadBarline(TVoiceState& v, const TCapObject& o)
    {
        TBar* bar = v.Bar;
        // A barline before anything of its bar closes the bar before; the
        // bar just opened for it stays empty and is taken back.
        if (AtBarStart(v) && bar->Place.Index > 0) {
            const int index = bar->Place.Index;
            // Only the layer's own fresh, empty last bar is taken back; a bar another layer made
            // stays.
            if (v.FreshBar && bar->Elements.Count() == 0 && index == m_voice->Bars.Count() - 1) {
                m_voice->Bars.Delete(index);
                --v.Counter;
                v.FreshBar = false;
            }
            bar = m_voice->Bars[index - 1];
            v.Bar = bar;
        }
        TBarHeader& h = bar->Header;
        v.RepeatStart = false;
        // Low four bits: 0 to 3 choose the end barline, 4 marks a repeat start for the next bar
        // and 5 does both.
        switch (o.Value & 15) {
        case 0: h.EndBarline = 1; break;
        case 1: h.EndBarline = 2; break;
        case 2: h.EndBarline = 4; break;
        case 3: h.EndBarline = 3; break;
        case 4: v.RepeatStart = true; break;
        case 5:
            h.EndBarline = 3;
            v.RepeatStart = true;
            break;
        default: break;
        }
        const std::array<uint8_t, 3> end = EndBarlineSpacing(m_params, h.EndBarline);
        h.EndBarlineSpacing[2] = end[2];
        // The spacing bytes keep room already reserved, such as room for end changes.
        h.EndBarlineSpacing[0] = std::max(h.EndBarlineSpacing[0], end[0]);
        h.EndBarlineSpacing[1] = std::max(h.EndBarlineSpacing[1], end[1]);
        // A repeat sign the bar opens with stays.
        if (h.StartBarline != 1) {
            const std::array<uint8_t, 3> start = StartBarlineSpacing(m_params, 0);
            h.StartBarline = 0;
            h.StartBarlineSpacing[2] = start[2];
            h.StartBarlineSpacing[0] = std::max(h.StartBarlineSpacing[0], start[0]);
            h.StartBarlineSpacing[1] = std::max(h.StartBarlineSpacing[1], start[1]);
        }
        // The next object of this layer opens a new bar.
        v.BarlineSeen = true;
    }

    struct THairpinEnd {
        int32_t First = 0;
        int32_t Second = 0;
    };

    // Members that run on across the staves of one voice; m_pending and m_endChanges are cleared
    // for each record.
    const TCapFile& m_file;
    std::string m_path;
    TParameterSet& m_params;
    TVoice* m_voice = nullptr;
    int m_staff = 0;
    int m_clef = 0;
    // Key byte 8 is the key that maps to key 0.
    int m_key = 8;
    TMetre m_metre;
    TKeyPitchMap m_map;
    std::array<std::array<THairpinEnd, SpanSlots>, MaxLayers> m_hairpinEnds{};
    std::vector<int> m_fontIds;
    std::vector<TBar*> m_endChanges;
    // Notes of the staff record being read, settled once it is complete.
    std::vector<TPendingAccidental> m_pending;
};

// The element setters write layout overrides while a layout is current;
// imported elements take their own values.
class TConceptViewScope {
public:
    TConceptViewScope()
        : m_previous(Cursor.CurrentLayout)
    {
        // -1 makes the setters write the elements' own values instead of a layout's overrides.
        Cursor.CurrentLayout = -1;
    }
    ~TConceptViewScope() { Cursor.CurrentLayout = m_previous; }
    TConceptViewScope(const TConceptViewScope&) = delete;
    TConceptViewScope& operator=(const TConceptViewScope&) = delete;

private:
    int m_previous;
};

// Never reads past the text, so a short text comes back whole.
std::string Cut(const std::string& text, size_t length) { return text.substr(0, std::min(text.size(), length)); }

} // namespace

// Keys are clamped to -7..7. Each row packs an accidental as value / 100 (sign kept) and a step as
// |value| % 100, so -101 gives accidental -1 and step 1, and 102 gives accidental 1 and step 2.
void SetKeyPitchMap(TKeyPitchMap& map, int key)
{
    key = std::clamp(key, -7, 7);
    static const int flats[12] = { 0, -101, 1, 2, -103, 3, -104, 4, 5, -106, 6, -107 };
    static const int none[12] = { 0, -101, 1, 2, 102, 3, -104, 4, 5, 105, 6, 106 };
    static const int sharps[12] = { 0, -101, 1, 2, 102, 3, 103, 4, 5, 105, 6, 106 };
    const int* row = key < 0 ? flats : key == 0 ? none : sharps;
    for (int i = 0; i < 12; ++i) {
        map.Accidental[i] = row[i] / 100;
        map.Step[i] = std::abs(row[i]) % 100;
    }
    // The letters the key alters take its accidental, spelt on the key's
    // own letter (a sharp, e sharp and h sharp; c flat and f flat too).
    static const int flatOrder[7] = { 1, 6, 11, 4, 9, 2, 7 };
    static const int sharpOrder[7] = { 9, 4, 11, 6, 1, 8, 3 };
    // For flat keys the classes in flatOrder take the step of the class above, with 7 added when
    // that class wraps past 11, and the class above is marked 3. Class 11, for example, gets
    // Step[0] + 7.
    for (int n = 0; n < -key; ++n) {
        const int i = flatOrder[n];
        const int above = (i + 1) % 12;
        map.Accidental[i] = 0;
        map.Step[i] = map.Step[above] + (above < i ? 7 : 0);
        map.Accidental[above] = 3;
    }
    // Sharp keys work the same way downward through sharpOrder.
    for (int n = 0; n < key; ++n) {
        const int i = sharpOrder[n];
        const int below = (i + 11) % 12;
        map.Accidental[i] = 0;
        map.Step[i] = map.Step[below];
        map.Accidental[below] = 3;
    }
    map.Key = key;
}

TKeyPitchMap BuildKeyPitchMap(int key)
{
    TKeyPitchMap map;
    SetKeyPitchMap(map, key);
    return map;
}

int CapStepToPitch(int clef, int keyByte, int degree, int alterationField)
{
    // Degrees count from the c nearest the middle line of the clef; an
    // octave clef moves that c with it.
    int c = degree + 42;
    // Only the low six bits are the clef form; bits 6 and 7 are the octave flags CapClefCode sets.
    const int form = clef & 0x3F;
    if (form == 1)
        c -= 14;
    else if (form == 2 || form == 3)
        c -= 7;
    if (clef & 0x80)
        c -= 7;
    if (clef & 0x40)
        c += 7;
    // Degree 0 in form 0 without flags gives c = 42, so 0 + 12 * 6 = 72 before the alteration and
    // key term. The key term is FloorMod((keyByte - 7) * 7 + 60, 12): 0 for byte 7 and 7 for byte
    // 8.
    return ScaleSemitones[FloorMod(c, 7)] + 12 * FloorDiv(c, 7) + alterationField
        + FloorMod((keyByte - 7) * 7 + 60, 12);
}

int PitchToStaffStep(const TKeyPitchMap& map, int pitch, int clef, int& accidental)
{
    // Map accidental -1 becomes 4, 0 stays 0, 1 becomes 2 and anything else becomes 3.
    const int i = FloorMod(pitch - 9, 12);
    switch (map.Accidental[i]) {
    case -1: accidental = 4; break;
    case 0: accidental = 0; break;
    case 1: accidental = 2; break;
    default: accidental = 3; break;
    }
    // The octave comes from FloorDiv(pitch + 3, 12): pitch 9 gives 1, so the step is Step[0] + 7 -
    // 9.
    const int diatonic = map.Step[i] + FloorDiv(pitch + 3, 12) * 7 - 9;
    return diatonic - ApplyClefOffset(0, clef);
}

namespace {

// A work file holds no more bars a voice: the bars after them are dropped
// and counted in the import report.
void KeepStoredBars(TVoice& voice)
{
    // Bars are destroyed from the end while one purge batch is held, and the count lost goes to
    // the import report.
    const int lost = voice.Bars.Count() - MaxStoredBars;
    if (lost <= 0)
        return;
    const TSelectionPurgeBatch batch;
    for (int b = voice.Bars.Count() - 1; b >= MaxStoredBars; --b) {
        DestroyBar(voice.Bars[b]);
        voice.Bars.Delete(b);
    }
    ImportLosses().Add(TImportLoss::BarsBeyondLimit, lost);
}

} // namespace

TCapellaStaffChoice& CapellaStaffChoiceHook()
{
    // The default chooser; callers may replace it through the returned reference.
    static TCapellaStaffChoice hook = EveryStaff();
    return hook;
}

bool ImportCapellaBytes(const uint8_t* data, size_t size, const std::string& path, std::vector<int>& voices)
{
    TCapFile file;
    try {
        file = ReadCapellaFile(data, size);
    } catch (const ECapellaFormat&) {
        return false;
    }
    std::vector<int> chosen;
    const TCapellaStaffChoice& choose = CapellaStaffChoiceHook();
    // A chooser that declines ends the import as a success with no voices; an empty hook falls
    // back to every staff.
    if (!(choose ? choose(path, file.Templates, chosen) : EveryStaff()(path, file.Templates, chosen)))
        return true;
    // Sorted and deduplicated, so each template gives at most one voice, in template order.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    // All limits are checked before any voice is created, so a refused file leaves the work as it
    // was.
    if (!FitsTheImport(file, chosen))
        return false;

    // The scope covers every element setter of the import.
    TConceptViewScope conceptView;
    TCapImporter importer(file, path);
    for (int k : chosen) {
        const TCapStaffTemplate& t = file.Templates[k];
        TVoice* voice = VoiceList().Add(CreateVoice());
        ResetVoice(voice);
        voice->Header.OwnIndex = static_cast<uint16_t>(voice->Place.Index);
        // The voice name carries a fixed prefix and is cut to the model's limit; the other names
        // are cut to 37 and 13 characters.
        voice->Header.Name = Cut("CAPIMPORT " + t.Name, MaxVoiceNameLength);
        voice->Header.InstrumentName = Cut(t.Instrument, 37);
        voice->Header.ShortName = Cut(t.ShortName, 13);
        voice->Header.MidiProgram = static_cast<uint8_t>(t.Program);
        voice->Header.Volume = static_cast<uint8_t>(t.Volume);
        importer.ImportStaff(k, voice);
        KeepStoredBars(*voice);
        // A staff that no system uses gives no voice.
        if (voice->Bars.Count() == 0)
            VoiceList().Delete(voice->Place.Index);
        else
            voices.push_back(voice->Place.Index);
    }
    // Staves chosen of which no system holds a bar: the systems did not
    // read as the head promised.
    return chosen.empty() || !voices.empty();
}

bool ImportCapellaFile(const std::string& path, std::vector<int>& voices)
{
    // A folder opens as a stream but fails on its first read.
    if (IsFolderPath(path)) {
        MainWindowHooks().warnung(FolderRefusalText(path));
        return false;
    }
    std::error_code ec;
    // Missing files are reported before any bytes are read.
    if (!std::filesystem::exists(FsPath(path), ec)) {
        MainWindowHooks().warnung("Capella-Datei nicht gefunden!");
        return false;
    }
    TMemoryStream bytes;
    if (!LoadFileToStream(path, bytes))
        return false;
    return ImportCapellaBytes(bytes.Data.data(), bytes.Data.size(), path, voices);
}

} // namespace mvd
