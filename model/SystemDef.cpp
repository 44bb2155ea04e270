#include "SystemDef.h"
#include "VerseRoom.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace mvd {

std::unique_ptr<TSystemDef> CreateSystemDef()
{
    return std::make_unique<TSystemDef>();
}

void DestroySystemDef(TSystemDef* sheet)
{
    if (sheet)
        sheet->Staves.Clear();
}

std::unique_ptr<TSystemDef> CreateItemSystemDef()
{
    return CreateSystemDef();
}

void DestroyItemSystemDef(TSystemDef* sheet)
{
    DestroySystemDef(sheet);
}

namespace {

// Every field except the staff list, which owns its entries and is copied
// entry by entry.
void AssignSheetFields(TSystemDef& t, const TSystemDef& s)
{
    t.Id = s.Id;
    t.Name = s.Name;
    t.DistanceAbove = s.DistanceAbove;
    t.StaffCount = s.StaffCount;
    t.RestStaves = s.RestStaves;
    t.MultiBarRests = s.MultiBarRests;
    t.BarNumberWhere = s.BarNumberWhere;
    t.BarNumberFrame = s.BarNumberFrame;
    t.BarNumberValue1 = s.BarNumberValue1;
    t.BarNumberValue2 = s.BarNumberValue2;
    t.BarNumberByte1 = s.BarNumberByte1;
    t.BarNumberByte2 = s.BarNumberByte2;
    t.Setting8 = s.Setting8;
    t.NoteDensity = s.NoteDensity;
    t.RepeatBarlineForm = s.RepeatBarlineForm;
    t.Byte11 = s.Byte11;
    t.Setting12a = s.Setting12a;
    t.Setting12b = s.Setting12b;
    t.KeyAtLineStart = s.KeyAtLineStart;
    t.ClefAtLineStart = s.ClefAtLineStart;
    t.SheetOptions = s.SheetOptions;
    t.SheetSettings = s.SheetSettings;
    t.BarLineForm = s.BarLineForm;
    t.InstrumentLabels = s.InstrumentLabels;
    t.Separators = s.Separators;
    t.OutlineMarks = s.OutlineMarks;
    t.SettingBytesA = s.SettingBytesA;
    t.SettingLong1 = s.SettingLong1;
    t.SettingByte1 = s.SettingByte1;
    t.SettingLong2 = s.SettingLong2;
    t.Options = s.Options;
    t.SettingBytesB = s.SettingBytesB;
    t.Margin1 = s.Margin1;
    t.Margin2 = s.Margin2;
    t.Description = s.Description;
    t.DescriptionByte = s.DescriptionByte;
}

} // namespace

void AssignSystemDef(TSystemDef* target, const TSystemDef* source)
{
    if (target == source)
        return;
    target->Staves.Clear();
    AssignSheetFields(*target, *source);
    for (const auto& staff : source->Staves)
        target->Staves.Add(std::make_unique<TStaffEntry>(*staff));
}

void InitStaffEntryDefaults(TStaffEntry& staff, int voice)
{
    staff.Voice = voice;
    staff.Setting2 = 1;
    staff.Distance = DefaultStaffDistance;
    staff.Byte6 = 1;
    staff.LineHeight = 20;
    staff.Setting8 = 0;
    staff.Setting9 = 1;
    staff.Sizes.fill(100);
    staff.Sizes[4] = 60; // layers 5 and 6 hold cue notes
    staff.Sizes[5] = 60;
    staff.TwoBytes = {};
}

void InitSystemDefDefaults(TSystemDef* sheet)
{
    sheet->DistanceAbove = DefaultSystemDistance;
    sheet->BarNumberWhere = 0;
    sheet->BarNumberFrame = 0;
    sheet->BarNumberValue1 = 0;
    sheet->BarNumberValue2 = 0;
    sheet->BarNumberByte1 = 8;
    sheet->Setting8 = 30;
    sheet->NoteDensity = 130;
    sheet->Byte11 = 60;
    sheet->Setting12a = 0;
    sheet->Setting12b = 70;
    sheet->KeyAtLineStart = 1;
    sheet->ClefAtLineStart = 1;
    sheet->SheetOptions = {};
    sheet->SheetOptions[2] = 2;
    sheet->SheetOptions[12] = 6;
    sheet->SheetOptions[13] = 2;
    sheet->BarLineForm = 0;
    sheet->OutlineMarks = 0;
    sheet->SettingBytesB[1] = 7;
    if (!sheet->Staves.Empty())
        InitStaffEntryDefaults(*sheet->Staves[0], 0);
}

void SetNewLayoutDistances(TSystemDef& sheet)
{
    const bool part = sheet.Staves.Count() == 1;
    sheet.DistanceAbove = part ? OneStaffSystemDistance : DefaultSystemDistance;
    for (auto& staff : sheet.Staves)
        staff->Distance = part ? OneStaffDistance : DefaultStaffDistance;
}

void SystemLineListPut(TSystemZeilenListe& list, int index, const TStaffEntry& entry)
{
    *list.Get(index) = entry;
}

namespace {

// Steps between a staff's lowest syllable baseline and the bottom line of
// the staff below at the least: the syllables' descent, the lower staff's
// height and room for its high notes.
constexpr int VerseClearanceSteps = 13;
// A syllable's ink in steps: its capitals and accents above the baseline,
// its descenders below; and the least room between a syllable and a note.
constexpr double SyllableAscentSteps = 4;
constexpr double SyllableDescentSteps = 1;
constexpr double SyllableGapSteps = 1;
// The letters of a dynamic above and below its baseline (the f's tail),
// and half the opening of a hairpin, in steps.
constexpr double DynamicsAscentSteps = 4;
constexpr double DynamicsDescentSteps = 1.5;
constexpr double HairpinHalfSteps = 1.5;
// Notes this close in time to a syllable (a sixteenth) stand under it.
constexpr double UnderSyllable = 8;
// The letters of words cover about a sixteenth of the bar's time for every
// two characters from where they start.
constexpr double WordLettersPerSixteenth = 2;

bool IsVerseSyllable(TScoreElement* e) { return GetElementKind(e) == KindWord && GetElementByte(e, 9) != 0; }

// A dynamic whose letters the music font has no sign for draws nothing and
// takes no room.
bool IsBlankDynamic(TScoreElement* e)
{
    return GetElementKind(e) == KindDynamics && !IsDynamicsSign(GetDynamicsLetters(e));
}

// Signs that stand on their own line beside the staff and take as much
// room as a dynamic's letters: tempo marks, chord symbols and fermatas.
// Other words (an instrument's cue over a part) are left to the sheet's
// distance, as they would take songs of one page onto two.
bool IsTextInk(TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return kind == KindTempo || kind == KindChordSymbol || kind == KindFermata;
}

bool HasStem(TScoreElement* e)
{
    const int value = GetNoteValue(e);
    return value >= 3 || value == 0;
}

// How far in the bar's time the letters of words (not a verse) reach
// before and after the element's position, by their alignment: left-aligned
// words run on after it, centred ones half each way, right-aligned ones
// end there.
std::pair<double, double> WordReach(const TBar& bar, TScoreElement* e)
{
    const size_t line = GetElementByte(e, 7);
    const size_t letters = line < bar.TextLines.size() ? bar.TextLines[line].size() : 1;
    const double reach = std::max(1.0, static_cast<double>(letters) / WordLettersPerSixteenth) * UnderSyllable;
    switch (GetElementByte(e, 6) & 3) {
    case 1:
        return { reach / 2, reach / 2 };
    case 2:
        return { reach, 0.0 };
    default:
        return { 0.0, reach };
    }
}

bool HoldsVerses(const TBar& bar)
{
    return std::any_of(bar.Elements.begin(), bar.Elements.end(), [](const auto& e) { return IsVerseSyllable(e.get()); });
}

// The lowest and highest ink of a staff's notes, rests, articulation and
// dynamics in steps (16 the bottom line, 24 the top line): heads, stems
// with their beams, rests of the lower layers, dynamics and hairpins. Elements drawn on a neighbouring staff
// are left out. Only the bars under syllables count: those whose bar of
// `sung` (the same voice or the staff above) holds verses.
struct TInkRange {
    double Lowest = 1e9;
    double Highest = -1e9;
};

TInkRange StaffInk(const TVoice& voice, const TVoice& sung, int firstBar = 0, int lastBar = INT32_MAX)
{
    TInkRange r;
    const bool otherStaff = &voice != &sung;
    const auto text = [&r](double at) {
        r.Lowest = std::min(r.Lowest, at - DynamicsDescentSteps);
        r.Highest = std::max(r.Highest, at + DynamicsAscentSteps);
    };
    // An octave line runs on from its start through the bars up to its
    // end, under every syllable there: the height of the one open, if any.
    constexpr double NoLine = 1e9;
    double openLine = NoLine;
    const auto followLines = [&](const TBar& bar, bool sung) {
        for (const auto& owned : bar.Elements) {
            TScoreElement* e = owned.get();
            const int kind = GetElementKind(e);
            if (GetStaffShift(e) != 0 || (kind != KindLineStart && kind != KindLineEnd))
                continue;
            const double at = GetSymbolVerticalPosition(e, -1);
            openLine = kind == KindLineStart ? at : NoLine;
            if (sung)
                text(at);
        }
    };
    for (int b = std::max(firstBar, 0); b < voice.Bars.Count() && b <= lastBar; ++b) {
        const TBar* bar = voice.Bars[b];
        if (b >= sung.Bars.Count() || !HoldsVerses(*sung.Bars[b])) {
            followLines(*bar, false);
            continue;
        }
        if (openLine < NoLine)
            text(openLine);
        // Syllables stand at their notes' places; what stands a sixteenth
        // or more away from every one of them lies beside the words.
        std::vector<double> sungAt;
        for (const auto& w : sung.Bars[b]->Elements)
            if (IsVerseSyllable(w.get()))
                sungAt.push_back(GetElementPosition(w.get()));
        for (const auto& owned : bar->Elements) {
            TScoreElement* e = owned.get();
            const int kind = GetElementKind(e);
            if (GetStaffShift(e) != 0)
                continue;
            // Words over the staff below reach up to the syllables over
            // all their letters; a cue word clear of them in time, where the
            // singer rests, leaves the staves where they are.
            if (kind == KindWord && otherStaff && !IsVerseSyllable(e) && !IsInvisible(e)) {
                const double at = GetSymbolVerticalPosition(e, -1);
                const auto [before, after] = WordReach(*bar, e);
                const double from = GetElementPosition(e) - before - UnderSyllable;
                const double to = GetElementPosition(e) + after + UnderSyllable;
                if (at > 20 && std::any_of(sungAt.begin(), sungAt.end(), [&](double p) { return p > from && p < to; }))
                    text(at);
                continue;
            }
            if (std::none_of(sungAt.begin(), sungAt.end(), [e](double p) { return std::fabs(GetElementPosition(e) - p) < UnderSyllable; }))
                continue;
            if (IsNoteKind(kind)) {
                const double step = GetPitchStep(e);
                const double stem = HasStem(e) ? GetStemLength(e) : 0;
                // A stem's end carries its flag or beam, one step thick.
                r.Lowest = std::min({ r.Lowest, step - 1, stem > 0 ? step - stem - 1 : step });
                r.Highest = std::max({ r.Highest, step + 1, stem < 0 ? step - stem + 1 : step });
            } else if (kind == KindRest && GetElementLayer(e) > 0) {
                const double place = 20 + GetStemLength(e);
                r.Lowest = std::min(r.Lowest, place - 3);
                r.Highest = std::max(r.Highest, place + 3);
            } else if (kind >= KindStaccato && kind <= KindPortato) {
                const double at = GetSymbolVerticalPosition(e, -1) - GetSymbolExtent(e);
                r.Lowest = std::min(r.Lowest, at - 1);
                r.Highest = std::max(r.Highest, at + 1);
            } else if (kind == KindDynamics && !IsBlankDynamic(e)) {
                const double at = GetSymbolVerticalPosition(e, -1);
                r.Lowest = std::min(r.Lowest, at - DynamicsDescentSteps);
                r.Highest = std::max(r.Highest, at + DynamicsAscentSteps);
            } else if (kind == KindHairpinStart || kind == KindHairpinEnd) {
                const double at = GetSymbolVerticalPosition(e, -1);
                r.Lowest = std::min(r.Lowest, at - HairpinHalfSteps);
                r.Highest = std::max(r.Highest, at + HairpinHalfSteps);
            } else if (IsTextInk(e)) {
                text(GetSymbolVerticalPosition(e, -1));
            }
        }
        followLines(*bar, true);
    }
    return r;
}

double LowestVerse(const TVoice& voice)
{
    double lowest = 1e9;
    for (const auto& bar : voice.Bars)
        for (const auto& e : bar->Elements)
            if (IsVerseSyllable(e.get()))
                lowest = std::min(lowest, GetSymbolVerticalPosition(e.get(), -1));
    return lowest;
}

} // namespace

double LowestVersePosition(int voice, int firstBar, int lastBar)
{
    double lowest = NoVerse;
    if (voice < 0 || voice >= VoiceList().Count())
        return lowest;
    const TTakteListe& bars = VoiceList()[voice]->Bars;
    for (int b = std::max(firstBar, 0); b <= lastBar && b < bars.Count(); ++b)
        for (const auto& e : bars[b]->Elements)
            if (GetElementKind(e.get()) == KindWord && GetElementByte(e.get(), 9) != 0)
                lowest = std::min(lowest, GetSymbolVerticalPosition(e.get(), -1));
    return lowest;
}

double HighestInkUnderVerses(int lowerVoice, int sungVoice, int firstBar, int lastBar)
{
    if (lowerVoice < 0 || lowerVoice >= VoiceList().Count() || sungVoice < 0 || sungVoice >= VoiceList().Count())
        return NoInkBelow;
    const double highest = StaffInk(*VoiceList()[lowerVoice], *VoiceList()[sungVoice], firstBar, lastBar).Highest;
    return highest > -1e8 ? highest : NoInkBelow;
}

namespace {

// How far a text reaches over and under its line, in steps.
constexpr double TextAscentSteps = 4;
constexpr double TextDescentSteps = 1.5;

TStaffLineInk ScanStaffLine(
    int voice, int firstBar, int lastBar, const TScoreElement* except, double from = -1e9, double to = 1e9)
{
    constexpr double TextAscent = TextAscentSteps;
    constexpr double TextDescent = TextDescentSteps;
    constexpr double AccidentalAbove = 3;
    constexpr double AccidentalBelow = 2;
    constexpr double SlurEndReach = 2;
    constexpr double BracketReach = 3;
    TStaffLineInk r;
    if (voice < 0 || voice >= VoiceList().Count())
        return r;
    const TTakteListe& bars = VoiceList()[voice]->Bars;
    const auto note = [&r](double low, double high) {
        r.NotesLowest = std::min(r.NotesLowest, low);
        r.NotesHighest = std::max(r.NotesHighest, high);
    };
    const auto text = [&r](double low, double high) {
        r.SignsLowest = std::min(r.SignsLowest, low);
        r.SignsHighest = std::max(r.SignsHighest, high);
    };
    for (int b = std::max(firstBar, 0); b <= lastBar && b < bars.Count(); ++b)
        for (const auto& owned : bars[b]->Elements) {
            TScoreElement* e = owned.get();
            const int kind = GetElementKind(e);
            if ((!IsSymbolKind(kind) && !IsRestOrNoteKind(kind)) || e == except)
                continue;
            if (const double p = GetElementPosition(e);
                p < from || p > to || GetStaffShift(e) != 0 || IsInvisible(e) || IsBlankDynamic(e))
                continue;
            if (IsNoteKind(kind)) {
                const double step = GetPitchStep(e);
                const double stem = HasStem(e) ? GetStemLength(e) : 0;
                const bool accidental = GetAccidental(e) != 0;
                note(
                    std::min({ step - (accidental ? AccidentalBelow : 1), step - stem - (stem > 0 ? 1 : 0) }),
                    std::max(
                        { step + (accidental ? AccidentalAbove : 1), step - stem + (stem < 0 ? 1 : 0) }));
                continue;
            }
            if (kind == KindRest) {
                if (GetElementLayer(e) > 0)
                    note(20 + GetStemLength(e) - 3, 20 + GetStemLength(e) + 3);
                continue;
            }
            const double at = GetSymbolVerticalPosition(e, -1);
            switch (kind) {
            case KindWord:
                if (GetElementByte(e, 9) != 0)
                    r.LowestVerse = std::min(r.LowestVerse, at);
                else
                    note(at - TextDescent, at + TextAscent);
                break;
            case KindDynamics:
            case KindPedal:
                text(at - TextDescent, at + TextAscent);
                break;
            case KindTempo:
            case KindChordSymbol:
            case KindFermata:
                note(at - TextDescent, at + TextAscent);
                break;
            case KindHairpinStart:
            case KindHairpinEnd:
                note(at - HairpinHalfSteps, at + HairpinHalfSteps);
                break;
            case KindSlurStart:
            case KindSlurEnd:
                note(at - SlurEndReach, at + SlurEndReach);
                break;
            case KindBracketStart:
            case KindBracketEnd:
                note(at - BracketReach, at + BracketReach);
                break;
            case KindStaccato:
            case KindAccent:
            case KindPortato:
                note(at - GetSymbolExtent(e) - 1, at - GetSymbolExtent(e) + 1);
                break;
            default:
                break;
            }
        }
    return r;
}

} // namespace

TStaffLineInk StaffLineInk(int voice, int firstBar, int lastBar, const TScoreElement* except)
{
    return ScanStaffLine(voice, firstBar, lastBar, except);
}

TStaffLineInk StaffLineInkWithSlurs(int voice, int firstBar, int lastBar, const TScoreElement* except)
{
    // A slur's curve stands about this many steps beyond the notes it
    // clears.
    constexpr double SlurBowSteps = 3;
    TStaffLineInk r = ScanStaffLine(voice, firstBar, lastBar, except);
    if (voice < 0 || voice >= VoiceList().Count())
        return r;
    const TTakteListe& bars = VoiceList()[voice]->Bars;
    firstBar = std::max(firstBar, 0);
    lastBar = std::min(lastBar, bars.Count() - 1);
    // The notes from one place to another bow the slur between them away
    // from its ends' side of their middle.
    const auto bow = [&](int fromBar, double from, int toBar, double to, double endHeight) {
        double low = 1e9, high = -1e9;
        for (int b = fromBar; b <= toBar; ++b) {
            const TStaffLineInk notes
                = ScanStaffLine(voice, b, b, except, b == fromBar ? from : -1e9, b == toBar ? to : 1e9);
            low = std::min(low, notes.NotesLowest);
            high = std::max(high, notes.NotesHighest);
        }
        if (low > high)
            return;
        if (endHeight < (low + high) / 2)
            r.NotesLowest = std::min(r.NotesLowest, low - SlurBowSteps);
        else
            r.NotesHighest = std::max(r.NotesHighest, high + SlurBowSteps);
    };
    struct TOpenSlur {
        int Layer;
        int Number;
        int Bar;
        double Position;
        double Height;
    };
    std::vector<TOpenSlur> open;
    for (int b = firstBar; b <= lastBar; ++b)
        for (const auto& owned : bars[b]->Elements) {
            TScoreElement* e = owned.get();
            const int kind = GetElementKind(e);
            if ((kind != KindSlurStart && kind != KindSlurEnd) || GetStaffShift(e) != 0 || e == except)
                continue;
            // The end of a slur stands its extent under its line.
            const double height = GetSymbolVerticalPosition(e, -1) - GetSymbolExtent(e);
            const int layer = GetElementLayer(e);
            const int number = GetElementByte(e, 11);
            if (kind == KindSlurStart) {
                open.push_back({ layer, number, b, GetElementPosition(e), height });
                continue;
            }
            const auto start = std::find_if(open.rbegin(), open.rend(),
                [&](const TOpenSlur& s) { return s.Layer == layer && s.Number == number; });
            if (start == open.rend()) {
                bow(firstBar, -1e9, b, GetElementPosition(e), height);
            } else {
                bow(start->Bar, start->Position, b, GetElementPosition(e), (start->Height + height) / 2);
                open.erase(std::next(start).base());
            }
        }
    for (const TOpenSlur& s : open)
        bow(s.Bar, s.Position, lastBar, 1e9, s.Height);
    return r;
}

TStaffLineInk StaffLineNotes(int voice, int bar, double from, double to)
{
    return ScanStaffLine(voice, bar, bar, nullptr, from, to);
}

TStaffLineInk StaffLineSigns(int voice, int firstBar, int lastBar)
{
    TStaffLineInk r;
    if (voice < 0 || voice >= VoiceList().Count())
        return r;
    const TTakteListe& bars = VoiceList()[voice]->Bars;
    for (int b = std::max(firstBar, 0); b <= lastBar && b < bars.Count(); ++b)
        for (const auto& owned : bars[b]->Elements) {
            TScoreElement* e = owned.get();
            const int kind = GetElementKind(e);
            static_assert(KindDynamics == KindPedal + 1);
            const bool hairpin = kind == KindHairpinStart || kind == KindHairpinEnd;
            if ((kind != KindWord && kind != KindTempo && !hairpin && (kind < KindPedal || kind > KindDynamics))
                || IsBlankDynamic(e))
                continue;
            if (IsVerseSyllable(e)) {
                r.LowestVerse = std::min(r.LowestVerse, GetSymbolVerticalPosition(e, -1));
            } else if (GetStaffShift(e) == 0 && !IsInvisible(e)) {
                const double at = GetSymbolVerticalPosition(e, -1);
                const double low = at - (hairpin ? HairpinHalfSteps : TextDescentSteps);
                const double high = at + (hairpin ? HairpinHalfSteps : TextAscentSteps);
                // Words, tempo marks and hairpins within the staff meet its
                // own notes, which formatting keeps them clear of; off the
                // staff they reach towards the next one as a dynamic does
                // (words stacked at one note as far as the last of them).
                // The staves move apart only where the other staff's ink
                // stands within their reach.
                if ((kind < KindPedal || kind > KindDynamics) && high > 16 && low < 24)
                    continue;
                r.SignsLowest = std::min(r.SignsLowest, low);
                r.SignsHighest = std::max(r.SignsHighest, high);
                r.SignsFrom = std::min(r.SignsFrom, GetElementPosition(e));
                r.SignsTo = std::max(r.SignsTo, GetElementPosition(e));
            }
        }
    return r;
}

int32_t InkRoomDistance(const TStaffLineInk& upper, const TStaffLineInk& lower, int32_t staffSize)
{
    constexpr double Gap = 1.5;
    const auto under = [](double lowest) { return std::max(0.0, 16 - lowest); };
    const auto over = [](double highest) { return std::max(0.0, highest - 24); };
    const double meet = std::max(under(upper.SignsLowest) + over(lower.Highest()),
        under(upper.NotesLowest) + over(lower.SignsHighest));
    if (meet <= 0)
        return 0;
    const double steps = 8 + meet + Gap;
    const int32_t step = std::max(1, staffSize);
    return static_cast<int32_t>(std::ceil(steps * step * 5 / 4));
}

// A syllable at vertical position p stands 16 - p steps below its staff's
// bottom line, and a staff's distance is counted from the bottom line above
// in tenths of a point (4/5 of a model unit).
int32_t VerseRoomDistance(double lowest, int32_t staffSize)
{
    return VerseRoomDistance(lowest, staffSize, NoInkBelow);
}

int32_t VerseRoomDistance(double lowest, int32_t staffSize, double highestBelow)
{
    if (lowest >= NoVerse)
        return 0;
    const double below = std::max<double>(VerseClearanceSteps, SyllableDescentSteps + SyllableGapSteps + highestBelow - 16);
    const double steps = 16 - lowest + below;
    const int32_t step = std::max(1, staffSize);
    return static_cast<int32_t>(std::ceil(steps * step * 5 / 4));
}

// The staff below stands so low that its highest note, stem or mark clears
// the lowest verse.
void MakeRoomForVerses(TSystemDef& sheet)
{
    TSystemZeilenListe& staves = sheet.Staves;
    for (int i = 0; i + 1 < staves.Count(); ++i) {
        const int voice = staves[i]->Voice;
        if (voice < 0 || voice >= VoiceList().Count())
            continue;
        const double lowest = LowestVerse(*VoiceList()[voice]);
        if (lowest > 1e8)
            continue;
        double below = VerseClearanceSteps;
        const int lower = staves[i + 1]->Voice;
        if (lower >= 0 && lower < VoiceList().Count()) {
            const double highest = StaffInk(*VoiceList()[lower], *VoiceList()[voice]).Highest;
            if (highest > -1e8)
                below = std::max(below, SyllableDescentSteps + SyllableGapSteps + highest - 16);
        }
        const double steps = 16 - lowest + below;
        const int32_t step = std::max(1, staves[i + 1]->LineHeight);
        const int32_t needed = static_cast<int32_t>(std::ceil(steps * step * 5 / 4));
        staves[i + 1]->Distance = std::max(staves[i + 1]->Distance, needed);
    }
}

// Every verse of the voice moves down as one, until its syllables clear the
// lowest head, stem, beam, rest, mark and dynamic of the bars that carry them.
void KeepVersesClearOfNotes(TVoice& voice)
{
    double top = -1e9;
    for (const auto& bar : voice.Bars)
        for (const auto& e : bar->Elements)
            if (IsVerseSyllable(e.get()))
                top = std::max(top, GetSymbolVerticalPosition(e.get(), -1) + SyllableAscentSteps);
    if (top < -1e8)
        return;
    const double lowestInk = StaffInk(voice, voice).Lowest;
    if (lowestInk > 1e8 || top + SyllableGapSteps <= lowestInk)
        return;
    const double drop = std::ceil(top + SyllableGapSteps - lowestInk);
    for (const auto& bar : voice.Bars)
        for (const auto& e : bar->Elements)
            if (IsVerseSyllable(e.get()))
                SetSymbolVerticalPosition(e.get(), GetSymbolVerticalPosition(e.get(), -1) - drop);
}

} // namespace mvd
