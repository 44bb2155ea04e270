/*
 * Turns a range of bars of a source voice into accordion tablature for two instrument layouts. The
 * Club path works one time position at a time: TranscribeClub prepares each bar, copies it into an
 * output bar without its notes, then calls TranscribeClubBar for each distinct position.
 * TranscribeClubBar picks a bellows direction, rewrites the chord symbols there into bass-button
 * codes and adds one tablature note per melody note. The Schwyz path picks one direction for the
 * whole bar, rewrites the prepared bar's notes in place, adds bellows lines to push bars and maps
 * chord roots and basses onto nine bass buttons. Both paths hide notes no button plays, report
 * such bars in the journal, then sort the bar, set its header, format it when asked and write it
 * back.
 */
#include "ClubTablature.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "TablatureReading.h"
#include "Work.h"

#include <algorithm>
#include <cmath>

namespace mvd {

// Reported at most once per Schwyz bar, whether neither direction plays every note or a note has
// no button in the chosen direction.
const char* const SchwyzNotAllTonesText = "Nicht alle T\xF6ne konnten transkribiert werden!";

namespace {

// Positions closer than this count as the same time position, both for grouping and for matching
// bellows lines.
constexpr double SamePosition = 0.1;
constexpr int RowConstant = 2;
// These values are both the instrument half passed to the tone lookups and the index into the Club
// note counts; the Schwyz path keeps its own local numbering, with push as 1.
constexpr int ClubPush = 0;
constexpr int ClubPull = 1;
// The Club path adds a bellows line only at positions below this.
constexpr double LastBellowsPosition = 500;

// Header staff-line count: types 8 and 18 give 8, types 9 and 19 give 9, and every other type
// gives 0.
int StaffLinesOfType(int type)
{
    switch (type) {
    case 8:
    case 18:
        return 8;
    case 9:
    case 19:
        return 9;
    default:
        return 0;
    }
}

// These types place bellows lines at vertical position 0 instead of 4, and Schwyz chord symbols at
// height 2 instead of 6.
bool LowBass(int type)
{
    return type == 9 || type == 11 || type == 19 || type == 21;
}

// Bits 1 and 2 give plus and minus half a tone; 0, or both bits together (3), give no shift.
double AccidentalShift(int bits)
{
    return bits == 1 ? 0.5 : bits == 2 ? -0.5 : 0;
}

// The last row whose key plus 8 equals the key byte wins; when no row matches, row 2 is returned.
int KeyRowOf(const TAccordionInstrument& instrument, int keyByte, int lastRow)
{
    int row = 2;
    for (int r = 1; r <= lastRow; ++r)
        if (instrument.RowKey(r) + 8 == keyByte)
            row = r;
    return row;
}

// Rows are tried in the order given and buttons from 1 up within each row, so a tone found on two
// rows goes to the earlier row; callers put the key row first to prefer it. Row and button are
// written only on success.
bool FindMelodyButton(const TAccordionInstrument& instrument, const std::array<int, 3>& rows, int half, double tone,
    int& row, int& button)
{
    for (int r : rows)
        for (int b = 1; b <= MaxAccordionButtons; ++b)
            if (SameTone(instrument.Tone(r, half, b), tone)) {
                row = r;
                button = b;
                return true;
            }
    return false;
}

// The instrument tones a note may be: as written, then as resolved in its key.
std::vector<double> CandidateTones(TBar* bar, int index, int clef, int key)
{
    TScoreElement* note = bar->Elements[index];
    // Both candidates use the same minus-7 offset as the Schwyz note tones, so they compare
    // against the same instrument tone table.
    std::vector<double> tones = { NoteToneValue(note, clef, key) - 7 };
    TScoreElement resolved;
    PitchOfNoteInKey(bar, index, clef, resolved, key);
    const int accidental = GetAccidental(&resolved);
    // The resolved tone is added only when its accidental is neither 1 nor 5. A note therefore has
    // one or two candidates, written pitch first, and callers stop at the first one that has a
    // button.
    if (accidental != 1 && accidental != 5)
        tones.push_back(NoteToneValue(&resolved, clef, key) - 7);
    return tones;
}

// Root buttons are 6 and 7, or 6 to 8 for a seventh chord, searched in the given row and
// direction; the first button with the same tone wins.
bool ClubChordMatch(const TAccordionInstrument& instrument, int row, int direction, const TChordSymbolFields& f,
    int& button, bool seventh)
{
    const double tone = ChordRootTone(f[1], f[2]);
    const int last = seventh ? 8 : 7;
    for (int b = 6; b <= last; ++b)
        if (SameTone(instrument.ClubBass(row, direction, b), tone)) {
            button = b;
            return true;
        }
    return false;
}

// Bass buttons are 1 to 3 of the row and direction; the first button with the same tone wins.
bool ClubBassMatch(const TAccordionInstrument& instrument, int row, int direction, const TChordSymbolFields& f,
    int& button)
{
    const double tone = ChordBassTone(f[5], f[6]);
    for (int b = 1; b <= 3; ++b)
        if (SameTone(instrument.ClubBass(row, direction, b), tone)) {
            button = b;
            return true;
        }
    return false;
}

// A chord counts as a seventh only when attribute 17 is set and attribute 18 equals 7.
bool IsSeventhChord(const TChordSymbolFields& f)
{
    return f[17] && f[18] == 7;
}

// Rewrites the chord fields in place, bass first and root second, trying row 1 before row 2 for
// each; style 0 and style 1 produce different codes.
void WriteClubChord(const TAccordionInstrument& instrument, int direction, int style, TChordSymbolFields& f)
{
    // The bass clears attributes 17 and 18 before the root is looked up; the
    // seventh button is still the chord's own, as the direction found it.
    const bool seventh = IsSeventhChord(f);
    if (f[5] != 0) {
        int row = 0;
        int button = 0;
        for (int r = 1; r <= 2 && !row; ++r)
            if (ClubBassMatch(instrument, r, direction, f, button))
                row = r;
        if (row) {
            f[7] = 0;
            const int i = button == 3 ? 1 : button;
            if (style == 0) {
                f[6] = f[9] = f[10] = f[12] = f[13] = f[14] = f[17] = f[18] = 0;
                f[11] = 1;
                // Button 3 is coded like button 1 and adds a flag. Example: style 0, row 2, button
                // 3 gives i 1, so the code is 2 and attribute 9 is set; row 1, button 2 gives the
                // code 4.
                f[5] = static_cast<uint8_t>(i == 1 ? (row == 1 ? 1 : 2) : (row == 1 ? 4 : 3));
                if (button == 3)
                    f[9] = 1;
            } else {
                f[6] = f[10] = 0;
                // Example: style 1, row 2, button 2 gives the code 5; row 1, button 3 gives the
                // code 1 with attribute 8 set.
                f[5] = static_cast<uint8_t>(i == 1 ? (row == 1 ? 1 : 3) : (row == 1 ? 7 : 5));
                if (button == 3)
                    f[8] = 1;
                f[14] = 1;
            }
        } else {
            // This branch does not set attribute 14, so the value tested here is whatever the
            // chord already carried.
            f[5] = f[14] ? 10 : 0;
        }
    }
    if (f[1] < 7) {
        int row = 0;
        int button = 0;
        for (int r = 1; r <= 2 && !row; ++r)
            if (ClubChordMatch(instrument, r, direction, f, button, seventh))
                row = r;
        if (row) {
            // Button 8, the seventh, is coded like button 6. Example: style 1, row 1, button 8
            // gives the code 2 and sets attributes 15 and 14.
            const int i = button == 8 ? 6 : button;
            if (style == 0) {
                f[2] = f[10] = f[14] = f[17] = f[18] = f[12] = f[13] = 0;
                f[11] = 1;
                f[1] = static_cast<uint8_t>(i == 6 ? (row == 2 ? 1 : 0) : (row == 2 ? 2 : 3));
                if (button == 8) {
                    f[17] = 1;
                    f[18] = 7;
                }
            } else {
                f[2] = f[10] = f[17] = f[18] = 0;
                f[1] = static_cast<uint8_t>(i == 6 ? (row == 1 ? 2 : 4) : (row == 1 ? 8 : 6));
                if (button == 8)
                    f[15] = 1;
                f[14] = 1;
            }
        } else {
            // In style 1 a bass that was found has already set attribute 14, so an unmatched root
            // then becomes 10 rather than 8.
            f[1] = f[14] ? 10 : 8;
        }
    } else if (style == 1) {
        f[1] = 10;
        f[14] = 1;
    }
}

// The bellows lines of a push bar: under every note, and every rest shorter
// than a whole note, at a new position; and under every other symbol that
// stands while such a note still sounds (a bass change on a held note), so
// that the line runs on. The bar is sorted here, so one pass finds them.
void AddSchwyzBellowsLines(TBar* bar, double symbolPosition)
{
    SortBarElements(bar);
    struct TLine {
        double At;
        bool Present;
    };
    std::vector<TLine> lines;
    // Start and latest end of the notes at the current sounding position; both are -1 before the
    // first note.
    double soundAt = -1;
    double soundUntil = -1;
    for (const auto& e : bar->Elements) {
        const int kind = GetElementKind(e.get());
        const double at = GetElementPosition(e.get());
        const bool present = kind == KindBellowsLine;
        if (IsRestOrNoteKind(kind)) {
            // Rests whose note value is 2 or less are skipped entirely and do not open a position.
            if (!IsNoteKind(kind) && GetNoteValue(e.get()) <= 2)
                continue;
            // Only a note or rest at a new position restarts the span; further notes at the same
            // position can only lengthen it.
            if (std::abs(at - soundAt) >= SamePosition) {
                soundAt = at;
                soundUntil = at;
            }
            soundUntil = std::max(soundUntil, at + GetElementDuration(e.get()));
        } else if (!present && (at < soundAt + SamePosition || at >= soundUntil)) {
            continue;
        }
        // Entries within SamePosition of the previous slot merge into it, so a slot is marked
        // present if any of its entries is already a bellows line.
        if (!lines.empty() && std::abs(lines.back().At - at) < SamePosition)
            lines.back().Present |= present;
        else
            lines.push_back({ at, present });
    }
    for (const TLine& line : lines)
        if (!line.Present)
            AddBellowsLine(bar, line.At, symbolPosition);
}

void FinishHeader(TBar* bar, int type, int clef)
{
    bar->Header.StaffLines = static_cast<uint8_t>(StaffLinesOfType(type));
    // Every finished tablature bar gets key byte 8, whatever the source key was.
    bar->Header.Key = 8;
    bar->Header.Clef = static_cast<uint8_t>(clef);
}

} // namespace

double ChordRootTone(int code, int accidentalBits)
{
    // Example: code 0 gives 5, code 2 gives 0, code 6 gives 4; with bits 1, code 2 gives 0.5.
    return (code <= 1 ? code + 5 : code - 2) + AccidentalShift(accidentalBits);
}

double ChordBassTone(int code, int accidentalBits)
{
    // Example: code 1 gives 5, code 3 gives 0, code 7 gives 4.
    return (code <= 2 ? code + 4 : code - 3) + AccidentalShift(accidentalBits);
}

void TranscribeClubBar(const TTransformJob& job, TBar* prepared, TBar* output, const TAccordionInstrument& instrument,
    double position, int forcedDirection, bool& hidden)
{
    // The key row is searched among rows 1 to RowCount minus 1, and at least row 1. When the key
    // row is 1 or 2, other is the remaining one of those two.
    const int s = KeyRowOf(instrument, output->Header.Key, std::max(1, instrument.RowCount() - 1));
    const int other = 3 - s;
    int clef = prepared->Header.Clef;
    int key = prepared->Header.Key;
    std::vector<int> group;
    // The scan stops past position + 0.15. Elements at the position form the group, and earlier
    // key and clef changes update the key and clef used to read the group's notes.
    for (int i = 0; i < prepared->Elements.Count(); ++i) {
        TScoreElement* e = prepared->Elements[i];
        const double at = GetElementPosition(e);
        if (at > position + 0.15)
            break;
        if (std::abs(at - position) < SamePosition) {
            group.push_back(i);
        } else if (at < position) {
            if (GetElementKind(e) == KindKeyChange)
                key = GetElementByte(e, 7);
            else if (GetElementKind(e) == KindClefChange)
                clef = GetElementByte(e, 6);
        }
    }
    // With nothing at the position, the output bar is left unchanged.
    if (group.empty())
        return;
    const bool hasSound = std::any_of(group.begin(), group.end(),
        [&](int i) { return IsRestOrNoteKind(GetElementKind(prepared->Elements[i])); });

    int g = -1;
    // A forced value inverts: 0 gives ClubPull (1) and 1 gives ClubPush (0). Any other value lets
    // the bar decide.
    if (forcedDirection == 0 || forcedDirection == 1) {
        g = 1 - forcedDirection;
    } else if (!hasSound) {
        SortBarElements(output);
        double before = -1;
        for (const auto& e : output->Elements)
            if (IsRestOrNoteKind(GetElementKind(e.get())) && GetElementPosition(e.get()) < position - SamePosition)
                before = GetElementPosition(e.get());
        if (before >= 0)
            g = HasBellowsMarkAt(output, before) ? ClubPush : ClubPull;
    } else {
        // Takes the last chord symbol with root code below 7 at or before the position, or else
        // the first one after it. Its root is then tried in the key row and the other row, push
        // before pull, and the first match sets g.
        TScoreElement* chord = nullptr;
        for (const auto& e : prepared->Elements) {
            if (GetElementKind(e.get()) != KindChordSymbol || (GetElementByte(e.get(), 6) & 15) >= 7)
                continue;
            if (GetElementPosition(e.get()) <= position + SamePosition || !chord)
                chord = e.get();
            if (GetElementPosition(e.get()) > position + SamePosition)
                break;
        }
        if (chord) {
            TChordSymbolFields f;
            UnpackChordSymbol(chord, f);
            int button = 0;
            for (int row : { s, other })
                for (int direction : { ClubPush, ClubPull })
                    if (g < 0 && ClubChordMatch(instrument, row, direction, f, button, IsSeventhChord(f)))
                        g = direction;
        } else {
            // Without such a chord, the basses of the group's chord symbols are tried in the same
            // order.
            for (int i : group) {
                TScoreElement* e = prepared->Elements[i];
                if (GetElementKind(e) != KindChordSymbol)
                    continue;
                TChordSymbolFields f;
                UnpackChordSymbol(e, f);
                int button = 0;
                for (int row : { s, other })
                    for (int direction : { ClubPush, ClubPull })
                        if (g < 0 && f[5] != 0 && ClubBassMatch(instrument, row, direction, f, button))
                            g = direction;
            }
            if (g < 0) {
                // Otherwise each melody note counts once per direction in which any row has a
                // button for it; a tie goes to pull. Example: 2 and 2 gives pull.
                int count[2] = { 0, 0 };
                for (int i : group) {
                    if (!IsNoteKind(GetElementKind(prepared->Elements[i])))
                        continue;
                    for (int direction : { ClubPush, ClubPull }) {
                        int row = 0;
                        int button = 0;
                        for (double t : CandidateTones(prepared, i, clef, key))
                            if (FindMelodyButton(instrument, { 1, 2, 3 }, direction, t, row, button)) {
                                ++count[direction];
                                break;
                            }
                    }
                }
                g = count[ClubPull] >= count[ClubPush] ? ClubPull : ClubPush;
            }
        }
    }
    if (g < 0)
        g = ClubPush;

    // The output bar is a copy of the prepared one: the symbols attached to
    // the notes are already there and stay; notes and bellows lines are
    // written again.
    for (int i = output->Elements.Count() - 1; i >= 0; --i) {
        TScoreElement* e = output->Elements[i];
        const int kind = GetElementKind(e);
        if (std::abs(GetElementPosition(e) - position) < SamePosition && (IsNoteKind(kind) || kind == KindBellowsLine))
            DeleteElementAt(output, i);
    }
    // The style chooses which code set WriteClubChord writes.
    const int style = job.Accompaniment[0] ? 1 : 0;
    for (int i : group) {
        TScoreElement* e = prepared->Elements[i];
        const int kind = GetElementKind(e);
        if (kind == KindChordSymbol) {
            TChordSymbolFields f;
            UnpackChordSymbol(e, f);
            WriteClubChord(instrument, g, style, f);
            // Output chord symbols are matched by the byte 9 numbers TranscribeClub gives each
            // chord in the bar. Each match receives the rewritten fields and is placed at
            // ChordHeight + 20.
            for (const auto& target : output->Elements)
                if (GetElementKind(target.get()) == KindChordSymbol
                    && GetElementByte(target.get(), 9) == GetElementByte(e, 9)) {
                    PackChordSymbol(target.get(), f);
                    SetSymbolVerticalPosition(target.get(), job.ChordHeight + 20);
                }
        } else if (IsNoteKind(kind)) {
            TElementPtr copy = NewElement();
            *copy = *e;
            int row = 0;
            int button = 0;
            bool found = false;
            for (double t : CandidateTones(prepared, i, clef, key))
                if (FindMelodyButton(instrument, { s, other, 3 }, g, t, row, button)) {
                    found = true;
                    break;
                }
            // The raw pointer is taken before the move, because output->Elements owns the copy
            // from then on.
            TScoreElement* raw = copy.get();
            output->Elements.Add(std::move(copy));
            if (found) {
                // The written button is relative to the row. Example: button 7 on a row with
                // offset 1 becomes 7 - 1 - 2 = 4.
                SetSchwyzTablatureButton(raw, button - instrument.RowOffset(row) - RowConstant, row);
                MoveAttachedMarks(output, raw, GetPitchStep(raw));
            } else {
                SetInvisible(raw, true);
                hidden = true;
            }
        }
    }
    if (g == ClubPush && position < LastBellowsPosition)
        AddBellowsLine(output, position, LowBass(job.TablatureType) ? 0 : 4);
}

void TranscribeClub(TTransformJob& job, const TAccordionInstrument& instrument, int forcedDirection,
    TTransJournal& journal, double position)
{
    TVoice* source = VoiceList().Get(job.SourceVoice);
    // FirstBar is 1-based, and LastBar is cut to the number of bars the source voice has.
    const int last = std::min(job.LastBar, source->Bars.Count());
    for (int index = job.FirstBar - 1; index < last; ++index) {
        TBar* sourceBar = source->Bars[index];
        int number = 0;
        // This numbers the source bar's chord symbols 1, 2, … in byte 9, changing the source voice
        // itself, so that TranscribeClubBar can match each prepared chord to its copy in the
        // output.
        for (const auto& e : sourceBar->Elements)
            if (GetElementKind(e.get()) == KindChordSymbol)
                SetElementByte(e.get(), 9, static_cast<uint8_t>(++number));
        std::unique_ptr<TBar> prepared = PrepareTranscriptionBar(job, sourceBar, true);
        // The output keeps the prepared bar's ids, so the symbols attached
        // to a note find the note's tablature copy, which takes its id.
        std::unique_ptr<TBar> output = CreateBar();
        AssignBarContent(output.get(), prepared.get());
        output->VoiceIndex = prepared->VoiceIndex;
        // Only notes are removed; the attached symbols stay in the output for the new tablature
        // notes to take over.
        for (int i = output->Elements.Count() - 1; i >= 0; --i)
            if (IsNoteKind(GetElementKind(output->Elements[i])))
                DeleteElementAt(output.get(), i);
        bool hidden = false;
        double previous = -1;
        for (const auto& e : prepared->Elements) {
            const double at = GetElementPosition(e.get());
            // Each distinct position is handled once. A negative position handles every position,
            // otherwise only the one near it.
            if (std::abs(at - previous) < SamePosition)
                continue;
            previous = at;
            if (position < 0 || std::abs(at - position) < SamePosition)
                TranscribeClubBar(job, prepared.get(), output.get(), instrument, at, forcedDirection, hidden);
        }
        // A bar with any unplayable note is reported once.
        if (hidden)
            ReportUntranscribable(0, index, ToneNotAvailableText, journal);
        SortBarElements(output.get());
        FinishHeader(output.get(), job.TablatureType, ClubClef);
        if (job.AutoFormat)
            FormatBar(output.get(), JobFormatSet(job));
        WriteTranscribedBar(job, output.get(), index, position);
    }
}

void TranscribeSchwyz(TTransformJob& job, const TAccordionInstrument& instrument, int forcedDirection,
    TTransJournal& journal, double position)
{
    constexpr int Push = 1;
    constexpr int Pull = 0;
    TVoice* source = VoiceList().Get(job.SourceVoice);
    const int last = std::min(job.LastBar, source->Bars.Count());
    for (int index = job.FirstBar - 1; index < last; ++index) {
        std::unique_ptr<TBar> prepared = PrepareTranscriptionBar(job, source->Bars[index], false);
        TBar* bar = prepared.get();
        // Unlike the Club path, the key row is chosen among rows 1 and 2 only.
        const int o = KeyRowOf(instrument, bar->Header.Key, 2);
        int clef = bar->Header.Clef;
        int key = bar->Header.Key;
        struct TNote {
            int Index;
            double Tone;
        };
        std::vector<TNote> notes;
        // Each note's tone is read under the clef and key in force at its index.
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* e = bar->Elements[i];
            const int kind = GetElementKind(e);
            if (kind == KindClefChange)
                clef = GetElementByte(e, 6);
            else if (kind == KindKeyChange)
                key = GetElementByte(e, 7);
            else if (IsNoteKind(kind))
                notes.push_back({ i, NoteToneValue(e, clef, key) - 7 });
        }
        const int k = static_cast<int>(notes.size());
        int playable[2] = { 0, 0 };
        int keyRowMatches[2] = { 0, 0 };
        // Every note is tried in both directions on rows 1 to 3. keyRowMatches counts the notes
        // whose first match lies on the key row.
        for (const TNote& n : notes)
            for (int direction : { Pull, Push }) {
                int row = 0;
                int button = 0;
                // Each note counts once per direction, for the row of its first match.
                if (FindMelodyButton(instrument, { 1, 2, 3 }, direction, n.Tone, row, button)) {
                    ++playable[direction];
                    keyRowMatches[direction] += row == o;
                }
            }
        bool reported = false;
        if (playable[Pull] < k && playable[Push] < k) {
            ReportUntranscribable(0, index, SchwyzNotAllTonesText, journal);
            reported = true;
        }
        int direction;
        // A forced value is used as it stands, with 1 meaning push here. Otherwise the direction
        // playing more notes wins, then the one with more key-row matches, and a full tie gives
        // push. Example: 5 and 5 playable, key-row matches 3 and 4 gives pull.
        if (forcedDirection == 0 || forcedDirection == 1)
            direction = forcedDirection;
        else if (playable[Push] != playable[Pull])
            direction = playable[Push] > playable[Pull] ? Push : Pull;
        else
            direction = keyRowMatches[Push] >= keyRowMatches[Pull] ? Push : Pull;

        bool hidden = false;
        // All key changes in the tablature bar are hidden.
        for (const auto& e : bar->Elements)
            if (GetElementKind(e.get()) == KindKeyChange)
                SetInvisible(e.get(), true);
        for (const TNote& n : notes) {
            TScoreElement* e = bar->Elements[n.Index];
            int row = 0;
            int button = 0;
            if (FindMelodyButton(instrument, { o, 3 - o, 3 }, direction, n.Tone, row, button)) {
                const int former = GetPitchStep(e);
                SetSchwyzTablatureButton(e, button - instrument.RowOffset(row) - RowConstant, row);
                // Attached marks are moved from the note's former pitch step to its new one.
                MoveAttachedMarks(bar, e, GetPitchStep(e), former);
            } else {
                SetInvisible(e, true);
                hidden = true;
            }
        }
        if (hidden && !reported)
            ReportUntranscribable(0, index, SchwyzNotAllTonesText, journal);

        if (direction == Push)
            AddSchwyzBellowsLines(bar, LowBass(job.TablatureType) ? 0 : 4);
        for (const auto& e : bar->Elements) {
            if (GetElementKind(e.get()) != KindChordSymbol)
                continue;
            TChordSymbolFields f;
            UnpackChordSymbol(e.get(), f);
            // A bass code from 1 to 7 becomes the number of the first of the nine Schwyz bass
            // buttons with the same tone; when no button matches, the code is kept.
            for (int b = 1; b <= 9; ++b) {
                if (f[5] != 0 && f[5] <= 7 && SameTone(instrument.SchwyzBass(b), ChordBassTone(f[5], f[6]))) {
                    f[5] = static_cast<uint8_t>(b);
                    f[6] = f[10] = f[12] = f[13] = 0;
                    f[11] = f[14] = 1;
                    break;
                }
            }
            // Root codes above 7 become 10, and code 7 is left as it is. Lower roots map to the
            // first of the nine buttons with the same tone.
            if (f[1] > 7) {
                f[1] = 10;
            } else {
                for (int b = 1; b <= 9; ++b)
                    if (f[1] < 7 && SameTone(instrument.SchwyzBass(b), ChordRootTone(f[1], f[2]))) {
                        f[1] = static_cast<uint8_t>(b);
                        f[2] = f[10] = f[17] = f[18] = f[12] = f[13] = 0;
                        f[11] = f[14] = 1;
                        break;
                    }
            }
            PackChordSymbol(e.get(), f);
            SetSymbolVerticalPosition(e.get(), LowBass(job.TablatureType) ? 2 : 6);
        }
        SortBarElements(bar);
        FinishHeader(bar, job.TablatureType, SchwyzClef);
        if (job.AutoFormat)
            FormatBar(bar, JobFormatSet(job));
        WriteTranscribedBar(job, bar, index, position);
    }
}

} // namespace mvd
