#include "MidiFileImport.h"

#include "Bar.h"
#include "BarSpaces.h"
#include "ByteCursor.h"
#include "CapellaImport.h"
#include "Cp1252.h"
#include "Delphi.h"
#include "Hooks.h"
#include "ImportCommon.h"
#include "ImportLosses.h"
#include "MemIniFile.h"
#include "ParameterSet.h"
#include "PercussionTable.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SymbolEntry.h"
#include "TextElementUpkeep.h"
#include "Voice.h"
#include "Work.h"
#include "WorkSaving.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace mvd {

namespace {

const char* const TextFileError = "Fehler im MIDI File!";
const char* const TextNotMidi = "Kein MIDI-File!";
const char* const TextType2 = "MIDI-Files Typ 2 werden nicht unterst\xFCtzt!";
const char* const TextFormat2 = "MIDI File Format 2 wird nicht unterst\xFCtzt!";
const char* const TextImportType2 = "MIDI-Fileformat Typ 2 wird nicht unterst\xFCtzt!";
const char* const TextSmpte = "SMPTE-Formate werden nicht unterst\xFCtzt!";
const char* const TextMissingTracks = "Es fehlen Tracks im File!";
const char* const TextTooManyTracks = "Zu viele Tracks im MIDI-File (h\xF6" "chstens 41)!";
const char* const TextCannotOpen = "Kann Datei nicht \xF6" "ffnen! Zuviele Dateien offen?";

constexpr int DirectiveNewTempo = 3;

constexpr size_t MaxMetaText = 40;
// Capacities of the voice header's composer and instrument name.
constexpr size_t MaxComposer = 25;
constexpr size_t MaxInstrumentName = 37;
constexpr int Strands = 4;
constexpr int Unplaced = 255;
constexpr int OpenNote = -1;

// A broken event inside a track chunk.
struct EMidiStructure {};
// The progress told said to stop.
struct EImportStopped {};
// Events read between two tellings of the progress.
constexpr int EventsPerProgress = 256;

struct TMidiHeader {
    int Format = 0;
    int Tracks = 0;
    int Division = 0;
};

enum class THeaderFault { None, NotMidi, Broken, Type2, Smpte };

// "MThd", its length (6 or more; extra bytes skipped), format, track count
// and division. Formats above 2, division 0 and more tracks than the record
// holds are Broken; the caller words each fault.
THeaderFault ReadHeader(TByteCursor& c, TMidiHeader& h)
{
    try {
        if (c.Remaining() < 4 || c.Text(4) != "MThd")
            return THeaderFault::NotMidi;
        const uint32_t length = c.U32BE();
        if (length < 6 || length > c.Remaining())
            return THeaderFault::Broken;
        TByteCursor header = c.Sub(length);
        h.Format = header.U16BE();
        h.Tracks = header.U16BE();
        h.Division = header.U16BE();
    } catch (const EByteCursor&) {
        return THeaderFault::Broken;
    }
    if (h.Format == 2)
        return THeaderFault::Type2;
    if (h.Format > 2)
        return THeaderFault::Broken;
    if (h.Format == 0)
        h.Tracks = 1;
    if (h.Division & 0x8000)
        return THeaderFault::Smpte;
    if (h.Division == 0)
        return THeaderFault::Broken;
    return THeaderFault::None;
}

// A text of the file as the model keeps it: one that is valid UTF-8 read as
// such (a sharp or flat sign as "#" or "b", a character the code page lacks
// as "?", told in `replaced`), any other byte for byte (Windows-1252 reads
// every Latin-1 letter as it is).
std::string ModelTextOf(std::string text, int* replaced = nullptr)
{
    int count = 0;
    if (IsValidUtf8(text))
        text = Utf8ToModelText(text, count);
    if (replaced)
        *replaced = count;
    return text;
}

std::string MetaText(const uint8_t* data, size_t length)
{
    std::string text(reinterpret_cast<const char*>(data), length);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return ModelTextOf(std::move(text)).substr(0, MaxMetaText);
}

// A time signature's numerator and denominator, or false when it would give
// a bar or a beat of no length. A bar longer than 256 units gets numerator 1.
bool TimeSignature(const uint8_t* data, size_t length, int& n, int& d)
{
    if (length < 2 || data[0] == 0 || data[1] > 6)
        return false;
    n = data[0];
    d = 1 << data[1];
    if (128 / d * n > 256)
        n = 1;
    return true;
}

bool KeySignature(const uint8_t* data, size_t length, int& key)
{
    if (length < 1)
        return false;
    key = static_cast<int8_t>(data[0]);
    return key >= -7 && key <= 7;
}

// The status of the next event: a channel status sets the running status,
// a data byte needs one; d1 is the first data byte of a channel event.
int ReadStatus(TByteCursor& t, int& running, int& d1)
{
    const int b = t.U8();
    if (b & 0x80) {
        if (b < 0xF0) {
            running = b;
            d1 = t.U8();
        }
        return b;
    }
    if (running == 0)
        throw EMidiStructure();
    d1 = b;
    return running;
}

class TInfoReader {
public:
    TInfoReader(Tmidifileinfostruk& info, std::vector<TMidiMetreRecord>& metres, std::vector<TMidiKeyRecord>& keys)
        : m_info(info)
        , m_metres(metres)
        , m_keys(keys)
    {
    }

    void ReadTrack(TByteCursor t, int i)
    {
        int64_t tick = 0;
        int running = 0;
        while (!t.AtEnd()) {
            tick += t.VarLen();
            int d1 = 0;
            const int status = ReadStatus(t, running, d1);
            switch (status >> 4) {
            case 0x8: case 0xA: case 0xB: case 0xE: t.U8(); break;
            case 0xC:
                if ((status & 15) != MidiPercussionChannel && m_info.Programs[i] < 0)
                    m_info.Programs[i] = static_cast<int16_t>(d1);
                break;
            case 0xD: break;
            case 0x9: {
                int32_t& low = m_info.LowestNote[i][status & 15];
                low = std::min<int32_t>(low, d1);
                t.U8();
                break;
            }
            default:
                if (status == 0xF0 || status == 0xF7) {
                    t.Skip(t.VarLen());
                } else if (status == 0xFF) {
                    const int type = t.U8();
                    const uint32_t length = t.VarLen();
                    const uint8_t* data = t.Block(length);
                    if (type == 47) {
                        Finish(i);
                        return;
                    }
                    Meta(i, tick, type, data, length);
                } else {
                    throw EMidiStructure();
                }
            }
        }
        Finish(i);
    }

private:
    void Finish(int i) { m_info.Clef[i] = static_cast<uint8_t>(MidiStartClef(m_info, i, -1)); }

    void Meta(int i, int64_t tick, int type, const uint8_t* data, size_t length)
    {
        int n = 0;
        int d = 0;
        int key = 0;
        if (type == 3) {
            m_info.TrackNames[i] = MetaText(data, length);
        } else if (type == 4) {
            m_info.InstrumentNames[i] = MetaText(data, length);
        } else if (type == 88 && TimeSignature(data, length, n, d)) {
            m_timeSignatures.push_back({ tick, n, d });
            if (tick == 0) {
                m_info.MetreNumerator = n;
                m_info.MetreDenominator = d;
            }
        } else if (type == 89 && KeySignature(data, length, key)) {
            if (tick == 0)
                m_info.Key = key;
            else
                m_keyEvents.push_back({ tick, key });
        } else if (type == 81 && length >= 3) {
            const int64_t microseconds = (int64_t { data[0] } << 16) | (int64_t { data[1] } << 8) | data[2];
            if (microseconds == 0)
                ImportLosses().Add(TImportLoss::MidiTempoZero);
            else
                m_info.Tempos.push_back({ tick, microseconds });
        }
    }

public:
    // Once every track is read: bars of the time signatures and key changes
    // under the metre in force at their ticks, whichever tracks hold them.
    void Finish()
    {
        const auto byTick = [](const auto& a, const auto& b) { return a.Tick < b.Tick; };
        std::stable_sort(m_timeSignatures.begin(), m_timeSignatures.end(), byTick);
        std::stable_sort(m_keyEvents.begin(), m_keyEvents.end(), byTick);
        std::stable_sort(m_info.Tempos.begin(), m_info.Tempos.end(), byTick);
        std::vector<int64_t> bars;
        int64_t t0 = 0;
        // Before any time signature bars are 4/4, as the import builds them.
        int64_t l0 = 128;
        int64_t b0 = 0;
        for (const TTimeSignature& t : m_timeSignatures) {
            const int64_t bar = (t.Tick - t0) * 32 / m_info.Division / l0 + b0;
            m_metres.push_back({ t.Numerator, t.Denominator, bar });
            bars.push_back(bar);
            t0 = t.Tick;
            l0 = 128 / t.Denominator * t.Numerator;
            b0 = bar;
        }
        t0 = 0;
        l0 = 128;
        b0 = 0;
        size_t next = 0;
        for (const TKeyEvent& k : m_keyEvents) {
            for (; next < m_timeSignatures.size() && m_timeSignatures[next].Tick <= k.Tick; ++next) {
                t0 = m_timeSignatures[next].Tick;
                l0 = 128 / m_timeSignatures[next].Denominator * m_timeSignatures[next].Numerator;
                b0 = bars[next];
            }
            m_keys.push_back({ k.Key, (k.Tick - t0) * 32 / m_info.Division / l0 + b0 });
        }
    }

private:
    struct TTimeSignature {
        int64_t Tick;
        int Numerator;
        int Denominator;
    };
    struct TKeyEvent {
        int64_t Tick;
        int Key;
    };

    Tmidifileinfostruk& m_info;
    std::vector<TMidiMetreRecord>& m_metres;
    std::vector<TMidiKeyRecord>& m_keys;
    std::vector<TTimeSignature> m_timeSignatures;
    std::vector<TKeyEvent> m_keyEvents;
};

// One note of the track being read; positions are model units counted from
// 1 in the bar being collected.
struct TImportNote {
    int Channel = 0;
    int64_t Start = 1;
    int Key = 60;
    // -1 open; below -1 an open note cut to the magnitude; 0 dropped.
    int64_t Length = OpenNote;
    int Strand = Unplaced;
    int Chord = Unplaced;
    bool Carried = false; // came over from the bar before
    bool Shortened = false; // counted as cut short by a later note
    // Shorter than the smallest value as played; counted once its bar is
    // built, when no stroke can join it any more.
    bool Lengthened = false;
    // Names the note for the note-offs of strokes that joined it.
    int64_t Id = 0;
    // Strokes of its key and place that joined it and whose note-offs are
    // still to come; the note lasts until the latest of them.
    int Held = 0;
    // Its own note-off came while strokes that joined it still sound.
    bool OwnEnded = false;
    // Units from the voice's start: where the latest note-off come so far
    // ends it, and where its quantised note-off ended it as played (-1
    // while not known).
    int64_t LatestEnd = -1;
    int64_t PlayedEnd = -1;
    // The staff step a meeting on its own step moved it to, kept for the
    // rest of its tie; -1 while it stands where the key map spells it.
    int Step = -1;
};

// A note-off still to come that ends no record of its own channel: one of
// a note written whole when a stroke of its key had cut it (CutEnd, in
// units from the voice's start), or one of a stroke that joined the note
// already at its key and place (Note, that note's id, and NoteChannel, its
// channel), which then lasts until this note-off if it is the latest.
struct TOwedOff {
    int64_t CutEnd = -1;
    bool Counted = false;
    int64_t Note = -1;
    int NoteChannel = -1;
};

// A note written whole as cut while strokes that joined it still sound:
// the first of their note-offs past the cut counts it.
struct TCutJoinedNote {
    int64_t CutEnd = 0;
    int Held = 0;
};

// The note-offs owed to one key and channel, oldest first.
struct TOwedOffs {
    size_t Head = 0;
    std::vector<TOwedOff> Owed;
};

constexpr int KeyBytes = 256;
// The staff steps an imported note stands on.
constexpr int LowestStaffStep = 1;
constexpr int HighestStaffStep = 54;

// MIDI key of a diatonic position (0 the C of key 12) without alteration.
int NaturalPitch(int diatonic)
{
    static constexpr int scale[7] = { 0, 2, 4, 5, 7, 9, 11 };
    const int octave = diatonic >= 0 ? diatonic / 7 : -((6 - diatonic) / 7);
    return 12 + 12 * octave + scale[diatonic - 7 * octave];
}

// Two keys that the key map spells on one step and that stand at one
// position would be drawn as one head: one of them goes to the step beside
// (E flat with E gives D sharp and E, G sharp with G gives A flat and G),
// with every piece of its tie, also in the bars built before. The pieces of
// the bar being built and of the notes tied on out of it are kept for
// that, and the accidentals to settle of the bars those notes came
// through. A chord of E flat and E between D and F stays as read: the
// accidentals show each key.
class TStepSpelling {
public:
    void SetClef(int clef) { m_clef = clef; }

    // A piece of a note written into the bar being built, and a tie at it.
    void AddPiece(int64_t record, TScoreElement* note) { m_bar.push_back({ record, note, {}, m_seq }); }
    void AddTie(TScoreElement* tie)
    {
        std::array<TScoreElement*, 2>& ties = m_bar.back().Ties;
        ties[ties[0] ? 1 : 0] = tie;
    }

    // Before the bar's accidentals are settled: pending holds the bar's
    // pieces as they were added. Tells the notes moved and their steps.
    void Spell(std::vector<TPendingAccidental>& pending, std::vector<std::pair<int64_t, int>>& moved)
    {
        if (pending.size() != m_bar.size())
            return;
        OrderHeads(pending);
        for (size_t first = 0; first < m_heads.size();) {
            const int64_t at = m_heads[first].At;
            size_t end = first + 1;
            while (end < m_heads.size() && m_heads[end].At == at)
                ++end;
            bool respelled = false;
            for (size_t a = first; a < end && !respelled;) {
                size_t b = a + 1;
                bool differ = false;
                for (; b < end && m_heads[b].Step == m_heads[a].Step; ++b)
                    differ = differ || pending[m_heads[b].Index].Alter != pending[m_heads[a].Index].Alter;
                respelled = differ && MoveOne(pending, a, b, moved);
                a = b;
            }
            if (!respelled) {
                first = end;
                continue;
            }
            // The steps changed: the position is read again, as a meeting
            // of another step may still stand there.
            OrderHeads(pending);
            first = static_cast<size_t>(std::lower_bound(m_heads.begin(), m_heads.end(), at,
                                            [](const THead& h, int64_t p) { return h.At < p; })
                - m_heads.begin());
        }
    }

    // After the bar's accidentals are settled: keeps the pieces of the notes
    // that go on into the next bar (ids sorted) and the accidentals of the
    // bars they stand in, and lets go of the notes that ended.
    void Settled(
        TBar* bar, const std::vector<TPendingAccidental>& pending, const std::vector<int64_t>& goingOn)
    {
        const auto goesOn = [&goingOn](int64_t record) {
            return std::binary_search(goingOn.begin(), goingOn.end(), record);
        };
        for (auto it = m_tiedIn.begin(); it != m_tiedIn.end();) {
            if (goesOn(it->first)) {
                ++it;
                continue;
            }
            for (const TPiece& p : it->second.Pieces)
                --Passed(p.Seq).Pieces;
            it = m_tiedIn.erase(it);
        }
        int kept = 0;
        for (const TPiece& p : m_bar)
            if (goesOn(p.Record)) {
                m_tiedIn[p.Record].Pieces.push_back(p);
                ++kept;
            }
        if (kept > 0)
            m_passed.push_back({ bar, m_seq, pending, kept });
        while (!m_passed.empty() && m_passed.front().Pieces == 0)
            m_passed.pop_front();
        m_bar.clear();
        ++m_seq;
    }

private:
    struct TPiece {
        int64_t Record;
        TScoreElement* Note;
        std::array<TScoreElement*, 2> Ties;
        int64_t Seq; // of its bar
    };
    // A piece of the bar being built: position, step and its index in the
    // bar's pending list and pieces.
    struct THead {
        int64_t At;
        int Step;
        size_t Index;
    };
    // What a step beside was found to be at the pieces of a note in the bars
    // before: taken at one, or free at those before Through.
    struct TCheck {
        int Step;
        bool Taken;
        size_t Through;
    };
    // A note going on: its pieces in the bars before, oldest first.
    struct TTiedIn {
        std::vector<TPiece> Pieces;
        std::vector<TCheck> Checks;
    };
    // A bar built before that pieces of notes going on stand in.
    struct TPassedBar {
        TBar* Bar;
        int64_t Seq;
        std::vector<TPendingAccidental> Pending;
        int Pieces;
    };

    static int64_t PositionOf(TScoreElement* e) { return std::lround(GetElementPosition(e)); }
    int Natural(int step) const { return NaturalPitch(ApplyClefOffset(step, m_clef)); }

    TPassedBar& Passed(int64_t seq)
    {
        return *std::lower_bound(
            m_passed.begin(), m_passed.end(), seq, [](const TPassedBar& p, int64_t s) { return p.Seq < s; });
    }

    void OrderHeads(const std::vector<TPendingAccidental>& pending)
    {
        m_heads.clear();
        for (size_t i = 0; i < pending.size(); ++i)
            m_heads.push_back({ PositionOf(pending[i].Note), GetPitchStep(pending[i].Note), i });
        std::sort(m_heads.begin(), m_heads.end(), [](const THead& x, const THead& y) {
            return std::tie(x.At, x.Step, x.Index) < std::tie(y.At, y.Step, y.Index);
        });
    }

    static bool Moving(const std::vector<int64_t>& moving, int64_t record)
    {
        return std::find(moving.begin(), moving.end(), record) != moving.end();
    }

    // Whether a note other than the moving ones stands on the step at the
    // piece's position.
    bool Taken(const TPiece& piece, int step, const std::vector<int64_t>& moving) const
    {
        const int64_t at = PositionOf(piece.Note);
        if (piece.Seq == m_seq) {
            const auto from = std::lower_bound(m_heads.begin(), m_heads.end(), std::make_pair(at, step),
                [](const THead& h, const std::pair<int64_t, int>& p) {
                    return std::make_pair(h.At, h.Step) < p;
                });
            for (auto h = from; h != m_heads.end() && h->At == at && h->Step == step; ++h)
                if (!Moving(moving, m_bar[h->Index].Record))
                    return true;
            return false;
        }
        for (const TElementPtr& p : piece.Note->Place.Bar->Elements) {
            TScoreElement* e = p.get();
            const int kind = GetElementKind(e);
            if (kind >= KindFirstNote && kind <= KindLastNote && e != piece.Note && GetPitchStep(e) == step
                && PositionOf(e) == at)
                return true;
        }
        return false;
    }

    // Whether the notes' pieces can all go to the step. A bar built before
    // is read once per note and step: a note held through many bars under
    // a meeting in each is not read back through all of them every bar.
    bool Free(const std::vector<int64_t>& moving, int step)
    {
        for (const TPiece& p : m_bar)
            if (Moving(moving, p.Record) && Taken(p, step, moving))
                return false;
        for (const int64_t record : moving) {
            const auto tied = m_tiedIn.find(record);
            if (tied == m_tiedIn.end())
                continue;
            TTiedIn& t = tied->second;
            auto check = std::find_if(
                t.Checks.begin(), t.Checks.end(), [step](const TCheck& c) { return c.Step == step; });
            if (check == t.Checks.end())
                check = t.Checks.insert(t.Checks.end(), { step, false, 0 });
            for (; !check->Taken && check->Through < t.Pieces.size(); ++check->Through)
                check->Taken = Taken(t.Pieces[check->Through], step, moving);
            if (check->Taken)
                return false;
        }
        return true;
    }

    // Moves the notes of one alteration among the heads [a, b) of one step
    // and position to a step beside where no other note stands at any of
    // their pieces and one accidental at most says their key: rather a
    // natural than a sign, rather the notes with a sign than those without
    // (a flat goes down, a sharp up), rather notes struck in this bar than
    // notes tied into it, rather up. False when none can go.
    bool MoveOne(std::vector<TPendingAccidental>& pending, size_t a, size_t b,
        std::vector<std::pair<int64_t, int>>& moved)
    {
        const int step = m_heads[a].Step;
        const auto notesOf = [&](int alter, std::vector<int64_t>& records) {
            records.clear();
            for (size_t k = a; k < b; ++k)
                if (pending[m_heads[k].Index].Alter == alter)
                    records.push_back(m_bar[m_heads[k].Index].Record);
        };
        using TRank = std::tuple<int, int, size_t, int>;
        std::optional<TRank> best;
        int bestAlter = 0;
        int bestTarget = 0;
        std::vector<int64_t> moving;
        for (size_t h = a; h < b; ++h) {
            const int alter = pending[m_heads[h].Index].Alter;
            if (std::any_of(m_heads.begin() + static_cast<std::ptrdiff_t>(a),
                    m_heads.begin() + static_cast<std::ptrdiff_t>(h),
                    [&](const THead& x) { return pending[x.Index].Alter == alter; }))
                continue;
            notesOf(alter, moving);
            size_t tiedIn = 0;
            for (const int64_t record : moving)
                if (const auto tied = m_tiedIn.find(record); tied != m_tiedIn.end())
                    tiedIn += tied->second.Pieces.size();
            for (const int side : { 1, -1 }) {
                const int target = step + side;
                const int newAlter = alter + Natural(step) - Natural(target);
                const TRank rank { std::abs(newAlter), -std::abs(alter), tiedIn, -side };
                if (target < 1 || target > 54 || std::abs(newAlter) > 1 || (best && !(rank < *best)))
                    continue;
                if (Free(moving, target)) {
                    best = rank;
                    bestAlter = alter;
                    bestTarget = target;
                }
            }
        }
        if (!best)
            return false;
        notesOf(bestAlter, moving);
        const int newAlter = Natural(step) + bestAlter - Natural(bestTarget);
        std::vector<TPassedBar*> resettle;
        const auto move = [&](TPiece& p) {
            SetPitchStep(p.Note, bestTarget);
            for (TScoreElement* tie : p.Ties)
                if (tie)
                    SetSymbolVerticalPosition(tie, bestTarget);
            std::vector<TPendingAccidental>* list = &pending;
            if (p.Seq != m_seq) {
                TPassedBar& passed = Passed(p.Seq);
                list = &passed.Pending;
                if (std::find(resettle.begin(), resettle.end(), &passed) == resettle.end())
                    resettle.push_back(&passed);
            }
            for (TPendingAccidental& q : *list)
                if (q.Note == p.Note)
                    q.Alter = newAlter;
        };
        for (const int64_t record : moving)
            if (const auto tied = m_tiedIn.find(record); tied != m_tiedIn.end())
                std::for_each(tied->second.Pieces.begin(), tied->second.Pieces.end(), move);
        for (TPiece& p : m_bar)
            if (Moving(moving, p.Record))
                move(p);
        // What was read of the bars before no longer holds.
        for (auto& [record, tied] : m_tiedIn)
            tied.Checks.clear();
        // A bar built before is read again from its notes' keys.
        for (TPassedBar* passed : resettle) {
            for (const TPendingAccidental& q : passed->Pending)
                SetAccidental(q.Note, 0);
            SettleBarAccidentals(passed->Bar, passed->Pending);
        }
        for (const int64_t record : moving)
            moved.emplace_back(record, bestTarget);
        return true;
    }

    int m_clef = 0;
    int64_t m_seq = 0; // bars settled so far: the sequence number of the bar being built
    std::vector<TPiece> m_bar; // pieces of the bar being built, as added
    std::unordered_map<int64_t, TTiedIn> m_tiedIn; // of the notes going on
    std::deque<TPassedBar> m_passed; // oldest first
    std::vector<THead> m_heads; // of the bar being built, by position and step
};

class TTrackImporter {
public:
    TTrackImporter(TVoice* voice, const Tmidifileinfostruk& info, const TMidiHeader& header,
        const std::vector<TMidiKeyRecord>& keys, const std::vector<TMidiMetreRecord>& metres,
        const TMidiTrackProgress& progress)
        : m_voice(voice)
        , m_progress(progress)
        , m_info(info)
        , m_division(header.Division)
        , m_params(ParameterSet())
        , m_keys(keys)
        , m_metres(metres)
    {
        const auto byBar = [](const auto& a, const auto& b) { return a.Bar < b.Bar; };
        std::stable_sort(m_keys.begin(), m_keys.end(), byBar);
        std::stable_sort(m_metres.begin(), m_metres.end(), byBar);
        m_q = std::max<int64_t>(1, m_division >> std::clamp(info.SmallestValue, 0, 5));
        m_qUnits = std::max<int64_t>(1, m_q * 32 / m_division);
    }

    // filterChannel -1 takes every channel, but the drums of channel 10
    // when they make a voice of their own.
    void Configure(int filterChannel, bool skipDrums, int split, int clef, bool polyphony)
    {
        m_filter = filterChannel;
        m_skipDrums = skipDrums;
        m_split = split;
        m_clef = clef;
        m_spelling.SetClef(clef);
        m_polyphony = polyphony;
        // A drum staff has no key signature.
        m_percussion = (clef & 0x3F) == MidiPercussionClef;
        SetKeyPitchMap(m_map, m_info.Key == MidiNoKey || m_percussion ? 0 : m_info.Key);
        if (m_info.MetreDenominator > 0 && m_info.MetreNumerator > 0)
            SetMetre(m_info.MetreNumerator, m_info.MetreDenominator);
    }

    // Whether the voice shows the file's changes of tempo (the first part
    // chosen does); every voice starts in the file's first tempo.
    void CarryTempo(bool marks) { m_tempoMarks = marks; }

    // The elements the voice may take; where they run out the track ends.
    void LimitElements(int64_t elements) { m_elementLimit = std::max<int64_t>(1, elements); }

    // The conductor track: key signatures (when the record states no key),
    // names and programs; its notes belong to no imported voice.
    void ReadConductor(TByteCursor t)
    {
        int64_t tick = 0;
        int running = 0;
        std::string meta;
        int type = -1;
        while (!t.AtEnd()) {
            if (!ReadImportEvent(t, tick, running, TNotes::Ignore, meta, type))
                return;
            int key = 0;
            if (type == 89 && m_info.Key == MidiNoKey && !m_percussion
                && KeySignature(Bytes(meta), meta.size(), key))
                SetKeyPitchMap(m_map, key);
            TakeName(type, meta);
        }
    }

    // Reads the track into the voice; the progress saying stop throws
    // EImportStopped.
    void ReadTrack(TByteCursor t)
    {
        int64_t tick = LeadInTicks();
        m_leadIn = tick;
        m_track = &t;
        m_trackSize = t.Remaining();
        StartTempo();
        if (m_info.MetreDenominator == 0)
            for (; m_metreNext < m_metres.size() && m_metres[m_metreNext].Bar <= 0; ++m_metreNext)
                if (m_metres[m_metreNext].Bar == 0) {
                    SetMetre(m_metres[m_metreNext].Numerator, m_metres[m_metreNext].Denominator);
                    ++m_metreNext;
                    break;
                }
        int running = 0;
        std::string meta;
        int type = -1;
        bool ended = false;
        while (!ended && !t.AtEnd()) {
            // An event that the bars left to the voice cannot reach ends the
            // track before a bar of the time up to it is built.
            TByteCursor ahead = t;
            if (!WithinBarLimit(tick + ahead.VarLen())) {
                CutTrack(t, EndPosition(tick), running, TLimit::Bars);
                break;
            }
            if (m_elements >= m_elementLimit) {
                CutTrack(t, EndPosition(tick), running, TLimit::Elements);
                break;
            }
            ended = !ReadImportEvent(t, tick, running, TNotes::Collect, meta, type);
            if (!ended)
                TakeName(type, meta);
            if (++m_events % EventsPerProgress == 0)
                TellProgress();
            while (tick > BarTicks() + m_q && m_elements < m_elementLimit) {
                // The bar built takes its own length; changes come after it.
                const int64_t built = BarTicks();
                NextBar();
                tick -= built;
            }
            if (tick > BarTicks() + m_q) {
                // The elements ran out while notes sounded on: the track
                // ends where the next bar starts.
                CutTrack(t, 1, running, TLimit::Elements, true);
                break;
            }
        }
        // Notes still sounding end with the track, each at least a quantum.
        const int64_t end = EndPosition(tick);
        std::erase_if(m_notes, [](const TImportNote& n) { return n.Length == 0; });
        for (TImportNote& n : m_notes)
            if (n.Length < 0)
                FinishLength(n, end);
        do {
            if (m_voice->Bars.Count() >= MidiImportMaxBars) {
                CountUnwritten();
                break;
            }
            NextBar();
        } while (!m_notes.empty());
        m_track = nullptr;
        ImportLosses().Add(TImportLoss::TextReplaced, m_replaced[0] + m_replaced[1] + m_replaced[2]);
        TBar* last = m_voice->Bars[m_voice->Bars.Count() - 1];
        last->Header.EndBarline = 4;
        last->Header.EndBarlineSpacing = EndBarlineSpacing(m_params, 4);
        for (const TPlacedTempo& t : m_placedTempi)
            AddImportDirective(t.Mark, m_voice, t.Bar, t.Position, DirectiveNewTempo,
                { static_cast<uint8_t>(t.Tempo >> 8), static_cast<uint8_t>(t.Tempo & 0xFF), 0, 0, 0 });
    }

private:
    static const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

    // Bars stay within 256 units, whatever the record holds.
    static void ClampMetre(int& n, int& d)
    {
        d = std::clamp(d, 1, 64);
        n = std::clamp(n, 1, 255);
        if (128 / d * n > 256)
            n = 1;
    }
    void SetMetre(int n, int d)
    {
        ClampMetre(n, d);
        m_n = n;
        m_d = d;
        m_l = 128 / d * n;
    }

    int64_t TicksOfBar(int64_t length) const { return std::max<int64_t>(1, length * m_division / 32); }

    // Whether the bars that a tick counter at `at` has the reading build,
    // under the metres to come, leave room for the track's last bar. Counts
    // the bars without building them: a long silence costs nothing before
    // it is known to fit.
    bool WithinBarLimit(int64_t at) const
    {
        int64_t bars = m_voice->Bars.Count();
        int64_t length = m_l;
        size_t next = m_metreNext;
        while (at > TicksOfBar(length) + m_q) {
            if (bars + 1 >= MidiImportMaxBars)
                return false;
            at -= TicksOfBar(length);
            ++bars;
            for (; next < m_metres.size() && m_metres[next].Bar <= bars; ++next)
                if (m_metres[next].Bar == bars) {
                    int n = m_metres[next].Numerator;
                    int d = m_metres[next].Denominator;
                    ClampMetre(n, d);
                    length = 128 / d * n;
                }
        }
        return true;
    }

    // What ends a track before its end.
    enum class TLimit { Bars, Elements };

    // The rest of the track lies beyond what a voice can hold: the notes
    // sounding at `end` (a position of the bar being collected) end there,
    // at least a smallest value after they start, and the later ones are
    // left out; the report counts both.
    void CutTrack(TByteCursor& t, int64_t end, int running, TLimit limit, bool dropLater = false)
    {
        m_limit = limit;
        int cut = 0;
        int later = 0;
        std::erase_if(m_notes, [&](const TImportNote& n) {
            const bool after = dropLater && n.Start > end && !n.Carried && n.Length != 0;
            later += after ? 1 : 0;
            return after;
        });
        // No note-off will come: every note is finished here, one whose own
        // note-off came where the latest of those came.
        for (TImportNote& n : m_notes) {
            if (n.Length == 0)
                continue;
            if (n.OwnEnded && n.Length < 0)
                FinishLength(n, n.LatestEnd - m_unitsBefore + 1);
            const int64_t room = std::max(end - n.Start, m_qUnits);
            if (n.Length == OpenNote || n.Length > room || -n.Length > room) {
                n.Length = room;
                ++cut;
            } else if (n.Length < OpenNote) {
                // Cut by a later note while it sounded on past here.
                n.Length = -n.Length;
                CountShortened(n, room);
            }
        }
        ImportLosses().Add(CutKind(), cut, LimitName());
        ImportLosses().Add(BeyondKind(), later, LimitName());
        std::string meta;
        int type = -1;
        for (int64_t at = 0; !t.AtEnd();) {
            if (!ReadImportEvent(t, at, running, TNotes::Count, meta, type))
                break;
            if (++m_events % EventsPerProgress == 0)
                TellProgress();
        }
    }

    TImportLoss CutKind() const
    {
        return m_limit == TLimit::Bars ? TImportLoss::MidiNoteCutAtBarLimit : TImportLoss::MidiNoteCutAtElementLimit;
    }
    TImportLoss BeyondKind() const
    {
        return m_limit == TLimit::Bars ? TImportLoss::MidiNoteBeyondBarLimit
                                       : TImportLoss::MidiNoteBeyondElementLimit;
    }
    std::string LimitName() const
    {
        return m_limit == TLimit::Bars ? std::string() : std::to_string(m_elementLimit);
    }

    // The notes the last bar a voice can have did not take in whole.
    void CountUnwritten()
    {
        for (const TImportNote& n : m_notes) {
            if (n.Length == 0)
                continue;
            ImportLosses().Add(n.Carried ? TImportLoss::MidiNoteCutAtBarLimit : TImportLoss::MidiNoteBeyondBarLimit);
        }
        m_notes.clear();
    }

    // How far the track has come: the larger share of its bytes read and
    // of the bars a voice can have.
    void TellProgress()
    {
        if (!m_progress)
            return;
        const int64_t read = m_track && m_trackSize > 0
            ? static_cast<int64_t>(m_trackSize - m_track->Remaining()) * 1000
                / static_cast<int64_t>(m_trackSize)
            : 1000;
        const int64_t bars = int64_t { m_voice->Bars.Count() } * 1000 / MidiImportMaxBars;
        if (!m_progress(static_cast<int>(std::min<int64_t>(999, std::max(read, bars)))))
            throw EImportStopped();
    }

    int64_t LeadInTicks() const
    {
        if (m_info.LeadInMode == 1)
            return static_cast<int64_t>(Round(m_info.LeadInRestValue / 32.0 * m_division));
        if (m_info.LeadInMode == 2)
            return m_info.LeadInTicks;
        return 0;
    }

    int64_t BarTicks() const { return TicksOfBar(m_l); }
    int64_t StartPosition(int64_t t) const { return m_q * ((t + m_q / 2) / m_q) * 32 / m_division + 1; }
    int64_t EndPosition(int64_t t) const
    {
        return m_q * (std::max<int64_t>(0, t + m_q / 2 - 1) / m_q) * 32 / m_division + 1;
    }

    // The names of the voice; what their last texts replaced is counted
    // once the track is read.
    void TakeName(int type, const std::string& meta)
    {
        if (type < 2 || type > 4)
            return;
        const std::string text = ModelTextOf(meta, &m_replaced[static_cast<size_t>(type - 2)]);
        TVoiceHeader& h = m_voice->Header;
        if (type == 2)
            h.Composer = CutName(text, MaxComposer);
        else if (type == 3)
            h.Name = text.substr(0, MaxVoiceNameLength);
        else
            h.InstrumentName = CutName(text, MaxInstrumentName);
    }

    // The voice's name is the opener's, which counts its own cut.
    static std::string CutName(const std::string& text, size_t length)
    {
        if (text.size() > length)
            ImportLosses().Add(TImportLoss::TextTooLong);
        return text.substr(0, length);
    }

    bool PassesChannel(int channel) const
    {
        return m_filter >= 0 ? channel == m_filter : !(m_skipDrums && channel == MidiPercussionChannel);
    }

    bool Passes(int channel, int key) const
    {
        if (!PassesChannel(channel))
            return false;
        if (m_split > 0)
            return key >= m_split;
        if (m_split < 0)
            return key < -m_split;
        return true;
    }

    // What an event reader does with notes: collects them, ignores them
    // (the conductor track) or, past the bars a voice can have, counts
    // those the voice would have taken as left out.
    enum class TNotes { Collect, Ignore, Count };

    // One event; false at the end of the track. type is the meta type of a
    // meta event, else -1.
    bool ReadImportEvent(
        TByteCursor& t, int64_t& tick, int& running, TNotes notes, std::string& meta, int& type)
    {
        type = -1;
        tick += t.VarLen();
        int d1 = 0;
        const int status = ReadStatus(t, running, d1);
        const int channel = status & 15;
        switch (status >> 4) {
        case 0x8:
        case 0x9: {
            const int velocity = t.U8();
            if (notes == TNotes::Ignore || !Passes(channel, d1))
                break;
            if (notes == TNotes::Count) {
                if ((status >> 4) == 0x9 && velocity > 0)
                    ImportLosses().Add(BeyondKind(), 1, LimitName());
                break;
            }
            // A key the staff cannot hold is a stroke of the key it goes
            // to, its note-off too.
            const int key = m_percussion ? d1 : KeyOnStaff(d1);
            if ((status >> 4) == 0x9 && velocity > 0) {
                // A start between two steps of the smallest value moves to the nearer.
                if (tick % m_q != 0)
                    ImportLosses().Add(TImportLoss::MidiStartMoved);
                if (key != d1)
                    ImportLosses().Add(
                        key > d1 ? TImportLoss::MidiKeyBelowStaff : TImportLoss::MidiKeyAboveStaff, 1,
                        OctavesText(std::abs(key - d1) / 12));
                AddNote(channel, key, StartPosition(tick));
            } else {
                EndNote(channel, key, EndPosition(tick));
            }
            break;
        }
        case 0xC:
            if (notes != TNotes::Count && PassesChannel(channel))
                m_voice->Header.MidiProgram = static_cast<uint8_t>(d1);
            break;
        case 0xD: break;
        case 0xA: case 0xB: case 0xE: t.U8(); break;
        default:
            if (status == 0xF0 || status == 0xF7) {
                t.Skip(t.VarLen());
            } else if (status == 0xFF) {
                type = t.U8();
                const uint32_t length = t.VarLen();
                const uint8_t* data = t.Block(length);
                meta.assign(reinterpret_cast<const char*>(data), std::min<size_t>(length, 255));
                const size_t zero = meta.find('\0');
                if (zero != std::string::npos && type >= 1 && type <= 7)
                    meta.resize(zero);
                if (type == 47)
                    return false;
            } else {
                throw EMidiStructure();
            }
        }
        return true;
    }

    // Records of the key and channel in the list whose note-offs are to come.
    int& Sounding(int channel, int key) { return m_sounding[static_cast<size_t>(channel * KeyBytes + key)]; }
    // Strokes still sounding that joined a note of the key and channel.
    int& Joined(int channel, int key) { return m_joined[static_cast<size_t>(channel * KeyBytes + key)]; }

    void Owe(int channel, int key, const TOwedOff& off) { m_owed[channel * KeyBytes + key].Owed.push_back(off); }

    // Units from the voice's start of a position of the bar being collected.
    int64_t VoiceUnits(int64_t position) const { return m_unitsBefore + position - 1; }

    void AddNote(int channel, int key, int64_t start)
    {
        // One note a key and place: a stroke where a note of its key starts
        // already (also on another channel, or quantised onto it) is that
        // note. The list is ordered by start and events come in time order,
        // so such a note stands among the last.
        for (size_t i = m_notes.size(); i-- > 0 && m_notes[i].Start >= start;) {
            TImportNote& r = m_notes[i];
            if (r.Start == start && r.Key == key && r.Length != 0 && !r.Carried) {
                Join(r, channel, key);
                return;
            }
        }
        // A note that strokes joined sounds on through them after its own
        // note-off: struck again, it ends as any note does.
        int& sounding = Sounding(channel, key);
        if (sounding > 0 || Joined(channel, key) > 0) {
            if (TImportNote* same = Restrike(channel, key, start)) {
                Join(*same, channel, key);
                return;
            }
        }
        ++sounding;
        TImportNote n;
        n.Channel = channel;
        n.Key = key;
        n.Start = start;
        n.Id = m_nextId++;
        // Events come in time order: the note mostly goes to the end.
        const auto at = std::upper_bound(m_notes.begin(), m_notes.end(), start,
            [](int64_t s, const TImportNote& r) { return s < r.Start; });
        m_notes.insert(at, n);
    }

    // A stroke where its key's note stands already is that note, which
    // sounds on until the stroke's note-off if that comes last: a quarter
    // that a roll ends on, or a whole that a grace stroke just before it
    // falls on, keeps its length whatever stroke came first. A note
    // finished already opens again.
    void Join(TImportNote& r, int channel, int key)
    {
        ImportLosses().Add(TImportLoss::MidiNoteDoubled);
        if (r.Length > 0) {
            r.OwnEnded = true;
            r.LatestEnd = r.PlayedEnd;
            r.Length = OpenNote;
            r.Lengthened = false;
        }
        ++r.Held;
        ++Joined(r.Channel, key);
        Owe(channel, key, { -1, false, r.Id, r.Channel });
    }

    // A key struck again on its channel while its note sounds ends that
    // note where the new one starts, as a cut whose note-off is still to
    // come (the note-off ends the earliest note of its key and channel and
    // tells whether the cut took anything off). So a key sounds once at a
    // time on a channel, and however many notes a track leaves sounding,
    // what a bar carries on stays within one note a key and channel. The
    // sounding note when the new stroke is that note (struck again where it
    // came over from the bar before), else none.
    TImportNote* Restrike(int channel, int key, int64_t start)
    {
        for (size_t i = m_notes.size(); i-- > 0;) {
            TImportNote& r = m_notes[i];
            if (r.Key != key || r.Channel != channel || r.Length > 0)
                continue;
            if (r.Length == 0) {
                // Left out for want of a strand: the new note may find one.
                const bool owes = !r.OwnEnded;
                m_notes.erase(m_notes.begin() + static_cast<std::ptrdiff_t>(i));
                if (owes) {
                    --Sounding(channel, key);
                    Owe(channel, key, {});
                }
            } else if (r.Start >= start) {
                return &r;
            } else if (r.Length == OpenNote || -r.Length > start - r.Start) {
                r.Length = -(start - r.Start);
            }
            // Only the newest note of a key and channel sounds.
            break;
        }
        return nullptr;
    }

    // A note-off ends the earliest note of its key and channel that it has
    // not ended yet (first in, first out).
    void EndNote(int channel, int key, int64_t end)
    {
        if (const auto owed = m_owed.find(channel * KeyBytes + key); owed != m_owed.end()) {
            const TOwedOff off = owed->second.Owed[owed->second.Head++];
            if (owed->second.Head == owed->second.Owed.size())
                m_owed.erase(owed);
            if (off.Note >= 0) {
                --Joined(off.NoteChannel, key);
                EndJoinedStroke(off.Note, end);
            }
            else if (off.CutEnd >= 0 && !off.Counted && VoiceUnits(end) > off.CutEnd)
                ImportLosses().Add(TImportLoss::MidiNoteShortened);
            return;
        }
        int& sounding = Sounding(channel, key);
        size_t found = m_notes.size();
        for (size_t i = m_notes.size(), left = static_cast<size_t>(std::max(0, sounding)); left > 0 && i-- > 0;) {
            const TImportNote& n = m_notes[i];
            if (n.Key == key && n.Channel == channel && n.Length <= 0 && !n.OwnEnded) {
                found = i;
                --left;
            }
        }
        if (found == m_notes.size())
            return;
        --sounding;
        TImportNote& n = m_notes[found];
        n.LatestEnd = std::max(n.LatestEnd, VoiceUnits(end));
        if (n.Held > 0)
            n.OwnEnded = true;
        else
            EndRecord(found);
    }

    // The note-off of a stroke that joined a note; the note may be gone
    // (written whole as cut, or left out).
    void EndJoinedStroke(int64_t id, int64_t end)
    {
        for (size_t i = m_notes.size(); i-- > 0;) {
            TImportNote& n = m_notes[i];
            if (n.Id != id)
                continue;
            n.LatestEnd = std::max(n.LatestEnd, VoiceUnits(end));
            if (--n.Held == 0 && n.OwnEnded)
                EndRecord(i);
            return;
        }
        const auto cut = m_cutJoined.find(id);
        if (cut == m_cutJoined.end())
            return;
        if (VoiceUnits(end) > cut->second.CutEnd) {
            ImportLosses().Add(TImportLoss::MidiNoteShortened);
            m_cutJoined.erase(cut);
        } else if (--cut->second.Held == 0) {
            m_cutJoined.erase(cut);
        }
    }

    // Every note-off of the note has come: it ends at the latest, or goes
    // when it was left out.
    void EndRecord(size_t i)
    {
        TImportNote& n = m_notes[i];
        if (n.Length == 0)
            m_notes.erase(m_notes.begin() + static_cast<std::ptrdiff_t>(i));
        else
            FinishLength(n, n.LatestEnd - m_unitsBefore + 1);
    }

    // The length of a sounding note that ends at the position: at least the
    // smallest value, or as far as a later note cut it.
    void FinishLength(TImportNote& n, int64_t end)
    {
        const int64_t length = std::max(end - n.Start, m_qUnits);
        n.PlayedEnd = VoiceUnits(end);
        n.Held = 0;
        n.OwnEnded = false;
        if (n.Length == OpenNote) {
            n.Lengthened = end - n.Start < m_qUnits && !n.Carried;
            n.Length = length;
            return;
        }
        n.Length = -n.Length;
        CountShortened(n, length);
    }

    void CountShortened(TImportNote& n, int64_t length)
    {
        if (n.Length < length && !n.Shortened) {
            n.Shortened = true;
            ImportLosses().Add(TImportLoss::MidiNoteShortened);
        }
    }

    // Without polyphony notes sound one after the other: ends go on to the
    // half beat, then a note is cut where the next one starts, and notes
    // starting together take the shortest finished length among them. The
    // list is ordered by start, so each note looks at its own group and the
    // next start only.
    void ResolveOverlaps()
    {
        const int64_t h = std::max(1, (128 / m_d) / 2);
        for (TImportNote& n : m_notes)
            if (n.Length > 0)
                n.Length = h * ((n.Start + n.Length - 1 + h - 1) / h) - n.Start + 1;
        const size_t count = m_notes.size();
        size_t first = 0;
        while (first < count) {
            size_t last = first;
            while (last < count && m_notes[last].Start == m_notes[first].Start)
                ++last;
            // The two shortest lengths of the group's notes that are not open.
            int64_t shortest = INT64_MAX;
            int64_t second = INT64_MAX;
            size_t at = count;
            for (size_t i = first; i < last; ++i) {
                const int64_t len = m_notes[i].Length;
                if (len == 0 || len == OpenNote)
                    continue;
                const int64_t m = len < 0 ? -len : len;
                if (m < shortest) {
                    second = shortest;
                    shortest = m;
                    at = i;
                } else if (m < second) {
                    second = m;
                }
            }
            for (size_t i = first; i < last; ++i) {
                TImportNote& r = m_notes[i];
                const int64_t m = i == at ? second : shortest;
                if (m == INT64_MAX)
                    continue;
                if (r.Length > 0 && r.Length > m)
                    r.Length = m;
                else if (r.Length < 0 && (m < -r.Length || r.Length == OpenNote))
                    r.Length = -m;
            }
            first = last;
        }
        int64_t next = INT64_MAX; // the nearest later start of a note not dropped
        size_t last = count;
        while (last > 0) {
            size_t group = last - 1;
            while (group > 0 && m_notes[group - 1].Start == m_notes[last - 1].Start)
                --group;
            bool sounding = false;
            for (size_t i = group; i < last; ++i) {
                TImportNote& r = m_notes[i];
                sounding = sounding || r.Length != 0;
                if (next == INT64_MAX)
                    continue;
                const int64_t room = next - r.Start;
                if (r.Length > 0 && r.Start + r.Length > next)
                    r.Length = room;
                else if (r.Length == OpenNote || (r.Length < OpenNote && -r.Length > room))
                    r.Length = -room;
            }
            if (sounding)
                next = m_notes[group].Start;
            last = group;
        }
        // What the file gave a finished note, against what it keeps: the
        // length as played, not as an earlier bar resolved it (ends went on
        // to the half beat then); a note still sounding is counted when it
        // ends.
        for (TImportNote& n : m_notes)
            if (n.Length > 0 && n.PlayedEnd >= 0)
                CountShortened(n, std::max(n.PlayedEnd - VoiceUnits(n.Start), m_qUnits));
    }

    // Builds the next bar from the note list, then places the key and metre
    // changes that take effect after it. The callers keep within the bar
    // limit.
    void NextBar()
    {
        TellProgress();
        const int64_t barTicks = BarTicks();
        const int64_t barLength = m_l;
        BuildImportVoice();
        m_first = false;
        const int64_t count = m_voice->Bars.Count();
        TBar* bar = m_voice->Bars[m_voice->Bars.Count() - 1];
        for (; m_keyNext < m_keys.size() && m_keys[m_keyNext].Bar <= count; ++m_keyNext) {
            if (m_keys[m_keyNext].Bar < count || m_percussion)
                continue;
            const int key = m_keys[m_keyNext].Key;
            // A key the file states again is no change.
            if (key == m_map.Key)
                continue;
            TScoreElement* e = AddEndOfBarChange(bar, KindKeyChange, 0, m_params);
            SetElementByte(e, 6, bar->Header.Key);
            SetElementByte(e, 7, static_cast<uint8_t>(key + 8));
            for (int b = 8; b <= 10; ++b)
                SetElementByte(e, b, 0);
            AdjustSpaceForVerticalSymbol(bar, bar->Elements.Count() - 1, KeyChangeAtBarEnd, true);
            SetKeyPitchMap(m_map, key);
        }
        bool metre = false;
        for (; m_metreNext < m_metres.size() && m_metres[m_metreNext].Bar <= count; ++m_metreNext) {
            if (m_metres[m_metreNext].Bar < count)
                continue;
            const TMidiMetreRecord& r = m_metres[m_metreNext];
            SetMetre(r.Numerator, r.Denominator);
            if (metre)
                continue;
            metre = true;
            TScoreElement* e = AddEndOfBarChange(bar, KindTimeSignatureChange, 0, m_params);
            SetElementByte(e, 6, static_cast<uint8_t>(m_n));
            SetElementByte(e, 7, static_cast<uint8_t>(m_d));
            for (int b = 8; b <= 10; ++b)
                SetElementByte(e, b, 0);
            bar->Header.EndBarlineSpacing[1] = 12;
        }
        if (metre) {
            // The change carries the last record of the bar.
            for (const TElementPtr& p : bar->Elements)
                if (GetElementKind(p.get()) == KindTimeSignatureChange) {
                    SetElementByte(p.get(), 6, static_cast<uint8_t>(m_n));
                    SetElementByte(p.get(), 7, static_cast<uint8_t>(m_d));
                }
            RecalcBarEndSpace(bar);
        }
        PlaceTempi(bar, barTicks, barLength);
        m_barStart += barTicks;
        m_unitsBefore += barLength;
        m_elements += bar->Elements.Count();
    }

    int TempoOf(const TMidiTempoRecord& r) const
    {
        const double bpm = 60e6 / double(r.MicrosecondsPerQuarter);
        const double limited = std::clamp(bpm, double(LowestImportTempo), double(HighestImportTempo));
        if (limited != bpm && m_tempoMarks)
            ImportLosses().Add(TImportLoss::TempoLimited);
        return static_cast<int>(std::lround(limited));
    }

    // The tempo at the file's start is the voice's first tempo; a file that
    // sets none there plays at the standard's 120.
    void StartTempo()
    {
        m_tempo = MidiDefaultTempo;
        m_tempoNext = 0;
        const std::vector<TMidiTempoRecord>& tempi = m_info.Tempos;
        for (; m_tempoNext < tempi.size() && tempi[m_tempoNext].Tick <= 0; ++m_tempoNext)
            m_tempo = TempoOf(tempi[m_tempoNext]);
    }

    // Changes of tempo inside the bar just built become tempo marks at their
    // place, at the note there or the next one, and play from that note.
    void PlaceTempi(TBar* bar, int64_t barTicks, int64_t barLength)
    {
        const std::vector<TMidiTempoRecord>& tempi = m_info.Tempos;
        for (; m_tempoNext < tempi.size() && tempi[m_tempoNext].Tick + m_leadIn < m_barStart + barTicks; ++m_tempoNext) {
            const int tempo = TempoOf(tempi[m_tempoNext]);
            if (tempo == m_tempo)
                continue;
            m_tempo = tempo;
            if (!m_tempoMarks)
                continue;
            const int64_t dt = std::max<int64_t>(0, tempi[m_tempoNext].Tick + m_leadIn - m_barStart);
            const double position
                = static_cast<double>(std::min(barLength, m_q * ((dt + m_q / 2) / m_q) * 32 / m_division + 1));
            int at = -1;
            for (int i = 0; i < bar->Elements.Count(); ++i) {
                TScoreElement* e = bar->Elements[i];
                const int kind = GetElementKind(e);
                if (kind >= KindFirstNote && kind <= KindLastNote && GetElementPosition(e) > position - 0.05
                    && (at < 0 || GetElementPosition(e) < GetElementPosition(bar->Elements[at])))
                    at = i;
            }
            TScoreElement* mark = nullptr;
            if (at >= 0) {
                int q = at;
                AttachSymbolToElement(KindTempo, bar, at, -1, q);
                mark = bar->Elements[at];
            } else {
                TElementPtr owned = NewElement();
                mark = owned.get();
                SetElementKind(mark, KindTempo);
                SetElementPosition(mark, position);
                SetSymbolVerticalPosition(mark, 30);
                bar->Elements.Add(std::move(owned));
            }
            SetElementByte(mark, 6, 2); // a quarter
            SetElementByte(mark, 7, static_cast<uint8_t>(std::clamp(tempo, 2, 255)));
            if (GetElementByte(mark, 8) == 0)
                SetElementByte(mark, 8, 80);
            SetElementByte(mark, 10, 0);
            m_placedTempi.push_back({ mark, bar->BarIndex, GetElementPosition(mark), tempo });
        }
    }

    void BuildImportVoice()
    {
        // The notes starting in this bar have their lengths as played.
        for (TImportNote& n : m_notes)
            if (n.Lengthened && n.Start <= m_l) {
                ImportLosses().Add(TImportLoss::MidiNoteLengthened);
                n.Lengthened = false;
            }
        if (!m_polyphony)
            ResolveOverlaps();
        std::array<int64_t, Strands> end;
        std::array<int64_t, Strands> lastStart;
        end.fill(1);
        lastStart.fill(-1);

        const int index = m_voice->Bars.Count();
        std::unique_ptr<TBar> owned = CreateBar();
        TBarHeader& h = owned->Header;
        h.BarNumber = index + 1;
        h.Key = static_cast<uint8_t>(m_map.Key + 8);
        h.Clef = static_cast<uint8_t>(m_clef);
        h.EndBarline = 1;
        h.EndBarlineSpacing = EndBarlineSpacing(m_params, 1);
        h.StartBarline = 0;
        h.StartBarlineSpacing = StartBarlineSpacing(m_params, 0);
        h.Numerator = static_cast<uint8_t>(m_n);
        h.Denominator = static_cast<uint8_t>(m_d);
        h.MetreDisplay = static_cast<uint8_t>(m_first ? std::clamp(m_info.MetreSymbol, 0, 2) : 0x80);
        h.DenominatorDisplay = 0;
        h.SectionFlags = m_first ? 1 : 0;
        if (m_first)
            h.Tempo = m_tempo;
        h.NominalLength = static_cast<uint16_t>(m_l + 1);
        TBar* bar = m_voice->Bars.Add(std::move(owned));

        const int64_t L = m_l;
        int chord = 0;
        m_pending.clear();
        std::vector<TImportNote>& kept = m_kept;
        kept.clear();
        for (TImportNote& n : m_notes) {
            if (n.Length == 0) {
                if (n.Channel >= 0)
                    kept.push_back(n);
                continue;
            }
            if (n.Start > L) {
                // Starts in a later bar.
                n.Start -= L;
                kept.push_back(n);
                continue;
            }
            int64_t J = n.Length;
            if (n.Length < 0 || n.Start + n.Length > L + 1) {
                J = L - n.Start + 1;
                if (n.Length < OpenNote)
                    J = std::min(J, -n.Length);
            }
            int s = n.Strand;
            if (s == Unplaced) {
                for (int k = 0; k < Strands && s == Unplaced; ++k)
                    if (end[k] <= n.Start || (lastStart[k] == n.Start && end[k] == n.Start + J))
                        s = k;
                if (s == Unplaced) {
                    // Four strands busy: the note is left out; a sounding
                    // one waits for its note-off.
                    ImportLosses().Add(TImportLoss::MidiNoteDropped);
                    if (n.Length < 0) {
                        n.Length = 0;
                        n.Start = 1;
                        kept.push_back(n);
                    }
                    continue;
                }
            }
            WriteRests(bar, s, end[s], std::min(n.Start, L + 1));
            chord = n.Start == lastStart[s] ? chord + 1 : 0;
            lastStart[s] = n.Start;
            end[s] = n.Start + J;
            if (n.Chord == Unplaced)
                n.Chord = chord;
            n.Strand = s;
            const bool goesOn = WriteImportNote(bar, n, s, L);
            if (goesOn) {
                TImportNote rest = n;
                rest.Start = 1;
                rest.Carried = true;
                if (n.Length > 0)
                    rest.Length = n.Length - J;
                else if (n.Length < OpenNote)
                    rest.Length = n.Length + J;
                kept.push_back(rest);
            } else if (n.Length < OpenNote) {
                // Cut while it still sounds, the note is written whole now:
                // its note-off, still to come, tells whether the cut took
                // anything off; one that came already, while strokes that
                // joined it sounded on, tells it now.
                const int64_t cutEnd = VoiceUnits(n.Start - n.Length);
                if (n.OwnEnded) {
                    if (n.LatestEnd > cutEnd && !n.Shortened)
                        ImportLosses().Add(TImportLoss::MidiNoteShortened);
                    else if (n.Held > 0 && !n.Shortened)
                        m_cutJoined[n.Id] = { cutEnd, n.Held };
                } else {
                    --Sounding(n.Channel, n.Key);
                    Owe(n.Channel, n.Key, { cutEnd, n.Shortened });
                }
            }
        }
        if (end[0] < L + 1)
            WriteRestPieces(bar, 0, end[0], L + 1 - end[0]);
        m_notes.swap(kept);
        if (!m_percussion) {
            m_moved.clear();
            m_spelling.Spell(m_pending, m_moved);
            for (const auto& [record, step] : m_moved)
                for (TImportNote& n : m_notes)
                    if (n.Id == record)
                        n.Step = step;
        }
        SettleBarAccidentalsInPlace(bar, m_pending);
        m_goingOn.clear();
        for (const TImportNote& n : m_notes)
            if (n.Carried)
                m_goingOn.push_back(n.Id);
        std::sort(m_goingOn.begin(), m_goingOn.end());
        m_spelling.Settled(bar, m_pending, m_goingOn);
    }

    // Rests from the strand's end up to the start, split at beats.
    void WriteRests(TBar* bar, int strand, int64_t from, int64_t to)
    {
        const int64_t beat = 128 / m_d;
        while (from < to) {
            const int64_t boundary = ((from - 1) / beat + 1) * beat + 1;
            const int64_t piece = std::min(to, boundary) - from;
            WriteRestPieces(bar, strand, from, piece);
            from += piece;
        }
    }

    void WriteRestPieces(TBar* bar, int strand, int64_t at, int64_t length)
    {
        while (length > 0) {
            const TSplitValue v = SplitDurationToValue(static_cast<int>(length), true);
            const int64_t piece = length - v.Rest;
            TScoreElement* e = NewPiece(bar, at, strand);
            SetElementKind(e, KindRest);
            SetAccidental(e, 0);
            SetStemLength(e, 0);
            SetValue(e, v);
            at += piece;
            length -= piece;
        }
    }

    TScoreElement* NewPiece(TBar* bar, int64_t at, int strand)
    {
        TElementPtr owned = NewElement();
        TScoreElement* e = owned.get();
        // Every piece starts from the plain quarter, never from what the
        // user last entered.
        e->Packed = DefaultNote.Packed;
        SetElementPosition(e, static_cast<double>(at));
        SetElementLayer(e, strand);
        bar->Elements.Add(std::move(owned));
        return e;
    }

    void SetValue(TScoreElement* e, const TSplitValue& v)
    {
        SetNoteValue(e, v.Code);
        SetDots(e, v.Dots);
        SetBeamState(e, GetElementKind(e) != KindRest && v.Code > 4 ? 1 : 0);
        SetRelativeWidth(e, std::min(DefaultElementSpace(e), 63));
        SetHorizontalOffset(e, 0);
        SetSpaceAfter(e, 0);
    }

    // Writes the note's part in this bar as tied pieces; true when it goes
    // on into the next bar.
    bool WriteImportNote(TBar* bar, const TImportNote& n, int strand, int64_t L)
    {
        int64_t e = n.Length;
        bool tiedOn = false;
        if (n.Length < 0 || n.Start + n.Length > L + 1) {
            e = L + 1 - n.Start;
            tiedOn = true;
            if (n.Length < OpenNote && -n.Length <= e) {
                e = -n.Length;
                tiedOn = false;
            }
        }
        const int beat = BeatLengthOfDenominator(m_d);
        TStaffNote place = m_percussion ? DrumNote(n.Key) : PitchNote(n.Key);
        if (n.Step >= 0)
            place = { n.Step, 0, n.Key - NaturalPitch(ApplyClefOffset(n.Step, m_clef)) };
        int64_t g = n.Start;
        bool before = n.Carried;
        while (e > 0) {
            int64_t room = e;
            if ((g - 1) % beat != 0)
                room = std::min(room, beat - (g - 1) % beat);
            const TSplitValue v = SplitDurationToValue(static_cast<int>(room), false);
            const int64_t piece = room - v.Rest;
            TScoreElement* note = NewPiece(bar, g, strand);
            SetPitchStep(note, place.Step);
            SetNoteHeadType(note, place.Head);
            SetStemLength(note, m_params.DefaultStemLengthA() / 10.0);
            SetValue(note, v);
            SetAccidental(note, 0);
            m_pending.push_back({ note, place.Alteration, g != n.Start });
            m_spelling.AddPiece(n.Id, note);
            const bool more = e > piece || tiedOn;
            if (before)
                m_spelling.AddTie(AddTie(bar, note, KindSlurEnd, n.Chord));
            if (more)
                m_spelling.AddTie(AddTie(bar, note, KindSlurStart, n.Chord));
            before = true;
            g += piece;
            e -= piece;
        }
        return tiedOn;
    }

    // A key's step, head and alteration on the staff.
    struct TStaffNote {
        int Step = 20;
        int Head = 0;
        int Alteration = 0;
    };

    TStaffNote PitchNote(int key) const
    {
        int accidental = 0;
        const int step
            = std::clamp(PitchToStaffStep(m_map, key, m_clef, accidental), LowestStaffStep, HighestStaffStep);
        return { step, 0, key - NaturalPitch(ApplyClefOffset(step, m_clef)) };
    }

    // The staff holds the keys from its lowest step with a double flat to
    // its highest with a double sharp; a key beyond goes by octaves into
    // them rather than onto the step at the end with a wrong alteration,
    // and is named in the report.
    int KeyOnStaff(int key) const
    {
        const int lowest = NaturalPitch(ApplyClefOffset(LowestStaffStep, m_clef)) - 2;
        const int highest = NaturalPitch(ApplyClefOffset(HighestStaffStep, m_clef)) + 2;
        while (key < lowest)
            key += 12;
        while (key > highest)
            key -= 12;
        return key;
    }

    static std::string OctavesText(int octaves)
    {
        if (octaves == 1)
            return "eine Oktave";
        if (octaves == 2)
            return "zwei Oktaven";
        return std::to_string(octaves) + " Oktaven";
    }

    // A drum key's place, kept through the work's percussion table: where
    // a row of the table writes it already, else its usual place in drum
    // notation with a row for it while the table has room, else the step
    // of its pitch with a head no row takes. Decided once per key.
    TStaffNote DrumNote(int key)
    {
        const auto known = m_drumNotes.find(key);
        if (known != m_drumNotes.end())
            return known->second;
        TWorkHeader& header = ActiveWork().Header;
        std::optional<TPercussionPlace> place = PercussionTablePlace(header, key);
        if (!place)
            if (const std::optional<TPercussionPlace> usual = StandardDrumPlace(key)) {
                const TPercussionRow row = AddPercussionRow(header, *usual, key);
                if (row == TPercussionRow::Added || row == TPercussionRow::Present)
                    place = usual;
            }
        TStaffNote note = PitchNote(key);
        if (place)
            note = { std::clamp(place->Step, 1, 54), place->Head, 0 };
        else
            note.Head = PitchDrumPlace(header, note.Step, key).Head;
        m_drumNotes.emplace(key, note);
        return note;
    }

    TScoreElement* AddTie(TBar* bar, TScoreElement* note, int kind, int span)
    {
        TElementPtr owned = NewElement();
        TScoreElement* s = owned.get();
        SetElementKind(s, kind);
        SetElementPosition(s, GetElementPosition(note));
        SetElementLayer(s, GetElementLayer(note));
        SetSymbolAttached(s, true);
        s->PartnerId = note->Id;
        SetSymbolVerticalPosition(s, GetPitchStep(note));
        SetHorizontalOffset(s, kind == KindSlurStart ? 10 : -10);
        SetSymbolWordA(s, kind == KindSlurStart ? 50 : -50);
        SetSymbolWordB(s, -50);
        SetElementByte(s, 11, static_cast<uint8_t>(span));
        SetSymbolExtent(s, -static_cast<int8_t>(m_params.SymbolDefaultByte(kind, 1)));
        const uint8_t b6 = GetElementByte(s, 6);
        SetElementByte(s, 6, static_cast<uint8_t>((b6 & 0x38) | (m_params.SymbolDefaultByte(KindSlurStart, 3) & 0xC0)));
        bar->Elements.Add(std::move(owned));
        return s;
    }

    TVoice* m_voice;
    TMidiTrackProgress m_progress;
    // The track being read, while it is, for the progress.
    const TByteCursor* m_track = nullptr;
    size_t m_trackSize = 0;
    int64_t m_events = 0;
    const Tmidifileinfostruk& m_info;
    int64_t m_division;
    const TParameterSet& m_params;
    std::vector<TMidiKeyRecord> m_keys;
    std::vector<TMidiMetreRecord> m_metres;
    size_t m_keyNext = 0;
    size_t m_metreNext = 0;
    int64_t m_q = 1;
    int64_t m_qUnits = 1;
    int m_filter = -1;
    bool m_skipDrums = false;
    int m_split = 0;
    int m_clef = 0;
    bool m_percussion = false;
    std::map<int, TStaffNote> m_drumNotes; // by key
    bool m_polyphony = false;
    bool m_first = true;
    int m_n = 4;
    int m_d = 4;
    int64_t m_l = 128;
    TKeyPitchMap m_map;
    // Tempo: the one in force, the next record of the file, the lead-in and
    // the tick at which the next bar starts, counted as the track's ticks.
    bool m_tempoMarks = true;
    int m_tempo = MidiDefaultTempo;
    size_t m_tempoNext = 0;
    int64_t m_leadIn = 0;
    int64_t m_barStart = 0;
    struct TPlacedTempo {
        TScoreElement* Mark;
        int Bar;
        double Position;
        int Tempo;
    };
    std::vector<TPlacedTempo> m_placedTempi;
    std::vector<TImportNote> m_notes;
    int64_t m_nextId = 0;
    // Per channel and key byte, the notes whose note-offs are to come: the
    // owed ones first (they are older), then the sounding records of the
    // list.
    std::vector<int> m_sounding = std::vector<int>(16 * KeyBytes);
    std::unordered_map<int, TOwedOffs> m_owed;
    std::vector<int> m_joined = std::vector<int>(16 * KeyBytes);
    std::unordered_map<int64_t, TCutJoinedNote> m_cutJoined;
    // Units of the bars built, elements they hold, and how many the voice
    // may take.
    int64_t m_unitsBefore = 0;
    int64_t m_elements = 0;
    int64_t m_elementLimit = INT64_MAX;
    TLimit m_limit = TLimit::Bars;
    // Characters of the composer, name and instrument name replaced.
    std::array<int, 3> m_replaced {};
    std::vector<TImportNote> m_kept; // the notes a bar leaves for the next, swapped with m_notes
    std::vector<TPendingAccidental> m_pending;
    TStepSpelling m_spelling;
    std::vector<std::pair<int64_t, int>> m_moved;
    std::vector<int64_t> m_goingOn; // ids of the notes tied on into the next bar, sorted
};

} // namespace

void Tmidifileinfostruk::ClearTracks()
{
    for (auto& row : LowestNote)
        row.fill(MidiNoLowestNote);
    Programs.fill(-1);
}

void Tmidifileinfostruk::Clear()
{
    Tmidifileinfostruk fresh;
    fresh.FileName = FileName;
    *this = fresh;
}

bool ReadMidiFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string* problem)
{
    bytes.clear();
    TMemoryStream stream;
    std::string why;
    bool ok = false;
    try {
        ok = LoadNamedFile(path, stream, why, nullptr, MaxMidiFileSize);
    } catch (...) {
        ok = false;
    }
    if (problem)
        *problem = why;
    if (ok)
        bytes = std::move(stream.Data);
    return ok;
}

bool CheckMidiBytes(const uint8_t* data, size_t size, Tmidifileinfostruk& info)
{
    info.ErrorText = TextFileError;
    TByteCursor c(data, size);
    TMidiHeader h;
    switch (ReadHeader(c, h)) {
    case THeaderFault::Type2:
        info.ErrorText = TextFormat2;
        return false;
    case THeaderFault::NotMidi:
    case THeaderFault::Broken:
        return false;
    default:
        // The track reader words the rest.
        info.Format = h.Format;
        return true;
    }
}

bool CheckMidiFile(const std::string& path, Tmidifileinfostruk& info)
{
    std::vector<uint8_t> bytes;
    if (!ReadMidiFileBytes(path, bytes)) {
        // A folder, pipe or device is named in the error text alone.
        info.ErrorText = NonFileRefusalText(path);
        if (info.ErrorText.empty()) {
            info.ErrorText = TextFileError;
            MainWindowHooks().ShowMessage(TextCannotOpen);
        }
        return false;
    }
    return CheckMidiBytes(bytes.data(), bytes.size(), info);
}

bool ReadMidiInfoBytes(const uint8_t* data, size_t size, Tmidifileinfostruk& info,
    std::vector<TMidiMetreRecord>& metres, std::vector<TMidiKeyRecord>& keys)
{
    info.Clear();
    metres.clear();
    keys.clear();
    TByteCursor c(data, size);
    TMidiHeader h;
    switch (ReadHeader(c, h)) {
    case THeaderFault::NotMidi: info.ErrorText = TextNotMidi; return false;
    case THeaderFault::Broken: info.ErrorText = TextFileError; return false;
    case THeaderFault::Type2: info.ErrorText = TextType2; return false;
    case THeaderFault::Smpte: info.ErrorText = TextSmpte; return false;
    case THeaderFault::None: break;
    }
    if (h.Tracks > MidiImportMaxTracks) {
        info.ErrorText = TextTooManyTracks;
        return false;
    }
    info.Format = h.Format;
    info.TrackCount = h.Tracks;
    info.Division = h.Division;
    TInfoReader reader(info, metres, keys);
    int i = 0;
    while (i < h.Tracks && !c.AtEnd()) {
        try {
            const std::string name = c.Text(4);
            const uint32_t length = c.U32BE();
            TByteCursor chunk = c.Sub(length);
            // Other chunks are stepped over by their length.
            if (name != "MTrk")
                continue;
            reader.ReadTrack(chunk, i);
        } catch (const EByteCursor&) {
            info.ErrorText = "Strukturfehler in Track " + std::to_string(i);
        } catch (const EMidiStructure&) {
            info.ErrorText = "Strukturfehler in Track " + std::to_string(i);
        }
        if (!info.ErrorText.empty()) {
            metres.clear();
            return false;
        }
        ++i;
    }
    if (i < h.Tracks) {
        info.ErrorText = TextMissingTracks;
        return false;
    }
    reader.Finish();
    return true;
}

bool ReadMidiFileInfo(const std::string& path, Tmidifileinfostruk& info, std::vector<TMidiMetreRecord>& metres,
    std::vector<TMidiKeyRecord>& keys)
{
    std::vector<uint8_t> bytes;
    if (!ReadMidiFileBytes(path, bytes)) {
        info.Clear();
        info.ErrorText = NonFileRefusalText(path);
        if (info.ErrorText.empty())
            info.ErrorText = TextCannotOpen;
        return false;
    }
    return ReadMidiInfoBytes(bytes.data(), bytes.size(), info, metres, keys);
}

TSplitValue SplitDurationToValue(int length, bool rest)
{
    TSplitValue v;
    if (length <= 0)
        return v;
    int b = 0;
    while ((length >> (b + 1)) != 0)
        ++b;
    v.Code = 9 - b;
    int used = 1 << b;
    int dots = 0;
    for (int bit = b - 1; !rest && bit >= 1 && dots < 3 && (length & (1 << bit)); --bit) {
        used += 1 << bit;
        ++dots;
    }
    v.Dots = dots > 0 ? 4 + dots : 0;
    v.Rest = length - used;
    return v;
}

int BeatLengthOfDenominator(int d)
{
    int p = 1;
    while (p * 2 <= d && p < 128)
        p *= 2;
    return 128 / std::max(1, p);
}

int MidiStartClef(const Tmidifileinfostruk& info, int track, int channel)
{
    if (track < 0 || track >= MidiImportMaxTracks || channel > 15)
        return 0;
    const auto& lowest = info.LowestNote[static_cast<size_t>(track)];
    const auto sounds = [&](int c) { return lowest[static_cast<size_t>(c)] != MidiNoLowestNote; };
    bool drums = channel == MidiPercussionChannel;
    int low = channel >= 0 ? lowest[static_cast<size_t>(channel)] : MidiNoLowestNote;
    if (channel < 0) {
        // Drums beside other channels make a voice of their own.
        drums = sounds(MidiPercussionChannel);
        for (int c = 0; c < 16; ++c)
            if (c != MidiPercussionChannel) {
                low = std::min(low, lowest[static_cast<size_t>(c)]);
                drums = drums && !sounds(c);
            }
    }
    if (drums)
        return MidiPercussionClef;
    return low <= 40 ? 1 : 0;
}

bool MidiDrumsApart(const Tmidifileinfostruk& info, int track)
{
    if (info.Format != 1 || track < 1 || track >= MidiImportMaxTracks)
        return false;
    const auto& lowest = info.LowestNote[static_cast<size_t>(track)];
    if (lowest[MidiPercussionChannel] == MidiNoLowestNote)
        return false;
    for (int c = 0; c < 16; ++c)
        if (c != MidiPercussionChannel && lowest[static_cast<size_t>(c)] != MidiNoLowestNote)
            return true;
    return false;
}

int MidiImportVoiceCount(const Tmidifileinfostruk& info)
{
    int voices = 0;
    if (info.Format == 1) {
        for (int t = 1; t < std::min(info.TrackCount, MidiImportMaxTracks); ++t)
            if (info.Selected[static_cast<size_t>(t)])
                voices += (info.SplitPoint[static_cast<size_t>(t)] != 0 ? 2 : 1) + (MidiDrumsApart(info, t) ? 1 : 0);
    } else {
        for (size_t ch = 0; ch < 16; ++ch)
            if (info.Selected[ch])
                voices += info.SplitPoint[ch] != 0 ? 2 : 1;
    }
    return std::max(1, voices);
}

bool ImportMidiTrackBytes(int voice, const uint8_t* data, size_t size, int track, int channel, int part,
    const std::vector<TMidiKeyRecord>& keys, const std::vector<TMidiMetreRecord>& metres,
    const Tmidifileinfostruk& info, const TMidiTrackProgress& progress)
{
    TStimmenListe& voices = VoiceList();
    if (voice < 0 || voice >= voices.Count())
        return false;
    TByteCursor c(data, size);
    TMidiHeader h;
    const THeaderFault fault = ReadHeader(c, h);
    if (fault == THeaderFault::Type2)
        MainWindowHooks().ShowMessage(TextImportType2);
    if (fault != THeaderFault::None || h.Tracks > MidiImportMaxTracks)
        return false;
    const int sign = part == 0 ? 1 : -1;
    int split = 0;
    int clef = 0;
    bool polyphony = false;
    // The drums of a format-1 track that holds other channels too come in
    // as a voice of their own (channel 10), as those of a format-0 file do.
    bool drumsApart = false;
    if (h.Format == 1) {
        if (track < 0 || track >= MidiImportMaxTracks)
            return false;
        drumsApart = MidiDrumsApart(info, track);
        // Any other channel asked for reads the whole track, as ever.
        if (!(drumsApart && channel == MidiPercussionChannel))
            channel = -1;
        split = channel >= 0 ? 0 : info.SplitPoint[track];
        clef = channel >= 0 ? MidiPercussionClef : info.Clef[track];
        polyphony = channel < 0 && info.Polyphony[track] != 0;
    } else {
        if (channel < 0 || channel > 15)
            return false;
        split = info.SplitPoint[channel];
        clef = info.Clef[channel];
        track = 0;
    }
    if (split != 0)
        clef = part == 0 ? 0 : 1;
    TTrackImporter importer(voices[voice], info, h, keys, metres, progress);
    importer.Configure(channel, h.Format == 1 && drumsApart, sign * split, clef, polyphony);
    // Every voice the file gives takes its share of what one import builds.
    importer.LimitElements(MidiImportMaxElements / MidiImportVoiceCount(info));
    // The first part chosen (its upper voice, the pitched one of a track
    // whose drums come apart) shows the changes of tempo; with nothing
    // recorded as chosen, every part does.
    const int own = h.Format == 1 ? track : channel;
    const int first = static_cast<int>(std::find(info.Selected.begin(), info.Selected.end(), 1) - info.Selected.begin());
    importer.CarryTempo(part == 0 && (first >= MidiImportMaxTracks || first == own)
        && !(h.Format == 1 && channel >= 0));
    try {
        int i = 0;
        while (!c.AtEnd()) {
            const std::string name = c.Text(4);
            const uint32_t length = c.U32BE();
            TByteCursor chunk = c.Sub(length);
            if (name != "MTrk")
                continue;
            if (i == track) {
                importer.ReadTrack(chunk);
                return true;
            }
            if (i == 0)
                importer.ReadConductor(chunk);
            ++i;
        }
    } catch (const EByteCursor&) {
    } catch (const EMidiStructure&) {
    } catch (const EImportStopped&) {
    }
    return false;
}

bool ImportMidiTrack(int voice, const std::string& path, int track, int channel, int part,
    const std::vector<TMidiKeyRecord>& keys, const std::vector<TMidiMetreRecord>& metres,
    const Tmidifileinfostruk& info, const TMidiTrackProgress& progress)
{
    std::vector<uint8_t> bytes;
    if (!ReadMidiFileBytes(path, bytes))
        return false;
    return ImportMidiTrackBytes(
        voice, bytes.data(), bytes.size(), track, channel, part, keys, metres, info, progress);
}

} // namespace mvd
