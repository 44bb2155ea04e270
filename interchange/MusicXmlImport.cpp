#include "MusicXmlImport.h"

#include "Bar.h"
#include "BarSpaces.h"
#include "Cp1252.h"
#include "Delphi.h"
#include "ElementRemoval.h"
#include "ImportCommon.h"
#include "ImportLosses.h"
#include "MemoryStream.h"
#include "MusicXmlMarks.h"
#include "MusicXmlScoreInfo.h"
#include "ParameterSet.h"
#include "PendingTies.h"
#include "PercussionTable.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "ScoreElement.h"
#include "TextElementUpkeep.h"
#include "Voice.h"
#include "Work.h"
#include "WorkSaving.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace mvd {

namespace {

// Any value the model cannot take ends the import; the caller keeps its work.
struct EMusicXmlError {};

[[noreturn]] void Fail() { throw EMusicXmlError{}; }

// A score with more staves per part is not music the model can show.
constexpr int MaxStaves = 32;
// Slurs wait in the pending table under keys above every staff's tie keys.
constexpr int MusicXmlSlurKeys = 4096;
// The span number of a slur start whose end has not been found.
constexpr int UnpairedSlur = 254;
// A voice holds no more bars than a work file can store.
constexpr int MaxBars = MaxStoredBars;
constexpr int MaxElementsPerBar = MusicXmlMaxElementsPerBar;
constexpr double LastNotePosition = MusicXmlLastNotePosition;
constexpr size_t MaxTextLines = MusicXmlMaxTextLines;
constexpr size_t MaxTextLength = MaxBarTextLineLength;
// Layers 1 to 4, the ones note entry and formatting work on.
constexpr int ImportLayers = 4;
constexpr int MaxVerses = 20;
// Grace notes of one run stand this far apart (horizontal offset units);
// none is moved beyond the last offset entry allows.
constexpr int GraceNoteSpacing = 20;
// A tuplet number on the beam's side stands this many steps from the
// outermost head: past a stem's seven steps, the beam and the number's own
// half height.
constexpr int TupletClearBeamSteps = 10;
constexpr int MostGraceNoteOffset = -249;
// Bracket bytes: text in a gap of the line, hooks of 5 x 8 units, and the
// line style that draws the text alone.
constexpr int BracketTextInGap = 3;
constexpr int BracketHook = 5;
constexpr int BracketTextOnly = 3;

// Element names are short and mostly differ in their first letters: an
// inline comparison beats a call.
inline bool SameName(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b)
        if (!*a)
            return true;
    return false;
}

inline bool Named(const pugi::xml_node& node, const char* name) { return SameName(node.name(), name); }

// A child as the readers walk them: its name is asked of the parser once,
// not once per name it is compared with.
struct TXmlChild : pugi::xml_node {
    TXmlChild(const pugi::xml_node& node)
        : pugi::xml_node(node)
        , Name(node.name())
    {
    }
    const char* Name;
};

inline bool Named(const TXmlChild& node, const char* name) { return SameName(node.Name, name); }

// The children of a note the reader acts on. Notes are most of a score, and
// comparing each child with every name in turn would cost a dozen
// comparisons per child: the first letter picks the one name to check.
enum class ENoteChild : uint8_t {
    Other,
    Accidental,
    Beam,
    Chord,
    Dot,
    Duration,
    Grace,
    Instrument,
    Lyric,
    Notations,
    Notehead,
    Pitch,
    Rest,
    Staff,
    Stem,
    TimeModification,
    Type,
    Unpitched,
    Voice,
};

ENoteChild NoteChildKind(const char* name)
{
    // The first letter has picked the candidate, so the comparison mostly
    // runs to the end, where the library's beats a loop per letter.
    const auto is = [name](const char* candidate, ENoteChild kind) {
        return std::strcmp(name, candidate) == 0 ? kind : ENoteChild::Other;
    };
    switch (name[0]) {
    case 'a': return is("accidental", ENoteChild::Accidental);
    case 'b': return is("beam", ENoteChild::Beam);
    case 'c': return is("chord", ENoteChild::Chord);
    case 'd': return name[1] == 'o' ? is("dot", ENoteChild::Dot) : is("duration", ENoteChild::Duration);
    case 'g': return is("grace", ENoteChild::Grace);
    case 'i':
        return is("instrument", ENoteChild::Instrument);
    case 'l': return is("lyric", ENoteChild::Lyric);
    case 'n':
        return name[1] == 'o' && name[2] == 't' && name[3] == 'e' && name[4] == 'h'
            ? is("notehead", ENoteChild::Notehead)
            : is("notations", ENoteChild::Notations);
    case 'p': return is("pitch", ENoteChild::Pitch);
    case 'r': return is("rest", ENoteChild::Rest);
    case 's': return name[1] == 't' && name[2] == 'a' ? is("staff", ENoteChild::Staff) : is("stem", ENoteChild::Stem);
    case 't': return name[1] == 'y' ? is("type", ENoteChild::Type) : is("time-modification", ENoteChild::TimeModification);
    case 'u': return is("unpitched", ENoteChild::Unpitched);
    case 'v': return is("voice", ENoteChild::Voice);
    default: return ENoteChild::Other;
    }
}

struct TNoteChild {
    pugi::xml_node Node;
    ENoteChild Kind;
};

// Text of a number element or attribute; anything that is not a finite
// number refuses the file.
double ReadNumber(const char* text)
{
    if (!text)
        Fail();
    // Durations, octaves and most other numbers are plain whole numbers,
    // read here without strtod and exactly as it would read them.
    const char* p = text + (*text == '-');
    int64_t whole = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 15; ++p, ++digits)
        whole = whole * 10 + (*p - '0');
    if (digits > 0 && !*p)
        return *text == '-' ? -double(whole) : double(whole);
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v))
        Fail();
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    if (*end)
        Fail();
    return v;
}

// Whole numbers beyond this have no meaning in a score and only risk overflow.
int ReadInt(const char* text)
{
    const double v = ReadNumber(text);
    if (std::fabs(v) > 1e9)
        Fail();
    return static_cast<int>(Round(v));
}

bool FindXmlChildValue(const pugi::xml_node& node, const char* name, std::string& value)
{
    for (TXmlChild child : node.children())
        if (Named(child, name)) {
            value = child.child_value();
            return true;
        }
    return false;
}

std::string ModelText(const char* utf8, size_t maxLength) { return ImportedText(utf8, maxLength); }

// The beats of "3+2" are their sum.
int ReadBeats(const char* text)
{
    int sum = 0;
    std::string term;
    const std::string all = text ? text : "";
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '+') {
            sum += ReadInt(term.c_str());
            if (sum > 100000)
                Fail();
            term.clear();
        } else {
            term += all[i];
        }
    }
    return sum;
}

// The position of the value in the list of names, -1 where it is none of them.
template <size_t N>
int NameIndex(const char* value, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (IsValue(value, names[i]))
            return static_cast<int>(i);
    return -1;
}

int NoteTypeCode(const char* type)
{
    static const char* const names[] = { "long", "breve", "whole", "half", "quarter", "eighth", "16th", "32nd", "64th",
        "128th" };
    return NameIndex(type, names);
}

int NoteTypeCode(const std::string& type) { return NoteTypeCode(type.c_str()); }

// The largest value with up to three dots whose length fits the duration
// (model units, 32 to the quarter).
void ValueForDuration(double duration, int& code, int& dots)
{
    code = 9;
    dots = 0;
    for (int c = 0; c <= 9; ++c)
        for (int d = 3; d >= 0; --d) {
            const double length = NoteValueDuration(c) * (2.0 - 1.0 / (1 << d));
            if (length <= duration + 1e-6) {
                code = c;
                dots = d;
                return;
            }
        }
}

// The barline code of the double barline that ends a piece.
constexpr int FinalBarline = 4;
constexpr int TablatureClef = 10;
constexpr int NoClefCode = 11;
constexpr int PercussionClef = 12;
// The voice's notation kind of a percussion staff.
constexpr uint8_t PercussionNotation = 1;
// The bar's staff-line style of a staff of one line.
constexpr uint8_t OneLineStyle = 1;
// The file counts the places of a one-line staff from its line as from the
// bottom line of five; the work's one line is the middle one.
constexpr int OneLineRise = 4;
// How much of an unknown clef sign the report names.
constexpr size_t MaxClefSignName = 20;

// Playback takes a voice whose first bar has the percussion clef for drums.
bool PlaysAsPercussion(const TVoice& voice)
{
    return voice.Bars.Count() > 0 && (voice.Bars[0]->Header.Clef & 0x3F) == PercussionClef;
}

int ClefCode(const pugi::xml_node& node)
{
    std::string sign = "G";
    int line = 0; // none given: the sign's usual line
    int octave = 0;
    for (pugi::xml_node c : node.children()) {
        if (Named(c, "sign"))
            sign = c.child_value();
        else if (Named(c, "line"))
            line = ReadInt(c.child_value());
        else if (Named(c, "clef-octave-change")) {
            const int change = ReadInt(c.child_value());
            if (change == -1)
                octave = 0x80;
            else if (change == 1)
                octave = 0x40;
        }
    }
    struct TRow { const char* Sign; int Line; int Code; };
    static const TRow rows[] = {
        { "G", 2, 0 }, { "F", 4, 1 }, { "C", 3, 2 }, { "C", 4, 3 }, { "C", 1, 4 },
        { "G", 1, 5 }, { "C", 2, 6 }, { "C", 5, 7 }, { "F", 3, 8 }, { "F", 5, 9 },
    };
    bool letter = false;
    for (const TRow& r : rows) {
        if (!IsValue(sign.c_str(), r.Sign))
            continue;
        // The first row of a sign has its usual line.
        if (!letter && line == 0)
            line = r.Line;
        letter = true;
        if (line == r.Line)
            return r.Code | octave;
    }
    // The percussion clef is drawn as such; a tablature sign is replaced by
    // the clef its notes ask for (TablatureClefs). A staff the file shows
    // without a clef keeps the clef it has (ReadClef).
    if (IsValue(sign.c_str(), "percussion"))
        return PercussionClef;
    if (IsValue(sign.c_str(), "TAB"))
        return TablatureClef;
    if (IsValue(sign.c_str(), "none"))
        return NoClefCode | octave;
    // A staff without a clef is never played: one the work has no clef for
    // is read and played in the treble clef, and the report says so.
    const std::string name = sign.empty() ? std::string("leer")
        : letter                          ? sign + ", Linie " + std::to_string(line)
                                          : Utf8ToCp1252(sign).substr(0, MaxClefSignName);
    ImportLosses().Add(TImportLoss::ClefUnreadable, 1, name);
    return octave;
}

// Where notes are read under no clef of their own (none, percussion,
// tablature), they stand as under the treble clef, as unpitched notes
// are written.
int ReadingClef(int clef)
{
    return (clef & 0x3F) >= TablatureClef ? 0 : clef;
}

constexpr int TrebleClef = 0;
constexpr int BassClef = 1;
constexpr int OctaveDownBit = 0x80;

// The clef an ordinary staff gives the notes of a tablature staff where its
// instrument does not name one: the one under which they need the fewest
// ledger lines (octave clefs where the file writes the notes an octave
// lower still). In a tie the earlier clef below wins: fretted instruments
// read the treble clef first. Diatonic steps from C0 with the number of
// notes at each; only the clefs whose first bits are among `clefs`.
int ClefForRange(const std::map<int, int>& steps, std::initializer_list<int> clefs = { TrebleClef, BassClef })
{
    struct TCandidate {
        int Clef;
        int Bottom; // the step of the lowest staff line
    };
    constexpr int E4 = 30;
    constexpr int G2 = 18;
    constexpr TCandidate candidates[] = {
        { TrebleClef, E4 },
        { TrebleClef | OctaveDownBit, E4 - 7 },
        { BassClef, G2 },
        { BassClef | OctaveDownBit, G2 - 7 },
    };
    int best = *clefs.begin();
    long fewest = std::numeric_limits<long>::max();
    for (const TCandidate& c : candidates) {
        if (std::find(clefs.begin(), clefs.end(), c.Clef & 0x3F) == clefs.end())
            continue;
        const int top = c.Bottom + 8;
        long ledgers = 0;
        for (const auto& [step, count] : steps) {
            const int outside = step < c.Bottom ? c.Bottom - step : step > top ? step - top : 0;
            ledgers += static_cast<long>(outside / 2) * count;
        }
        if (ledgers < fewest) {
            fewest = ledgers;
            best = c.Clef;
        }
    }
    return best;
}

// The diatonic step from C0 of a pitch element; false without a step.
bool PitchStepFromC0(const pugi::xml_node& pitch, int& step)
{
    const int letter = StepLetter(pitch.child_value("step"));
    if (letter < 0)
        return false;
    const char* octave = pitch.child_value("octave");
    step = letter + 7 * std::clamp(octave[0] ? std::atoi(octave) : 4, -20, 20);
    return true;
}

bool NameHolds(std::string name, const char* word)
{
    std::transform(name.begin(), name.end(), name.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find(word) != std::string::npos;
}

// What a tablature staff says of its instrument: its strings (the staff's
// lines) and its lowest string's diatonic step from C0.
struct TStrings {
    int Count = 0;
    int Lowest = std::numeric_limits<int>::max();
};

// The clef of a tablature staff's notes on an ordinary staff. Guitar music
// is written in the treble clef an octave down (a six-string staff, or a
// part named guitar) and a four-string bass in the bass clef, an octave
// down where its notes lie low; other instruments by their range.
int TablatureClefFor(const std::string& partName, const TStrings& strings, const std::map<int, int>& steps)
{
    constexpr int C2 = 14;
    const bool bass = NameHolds(partName, "bass") || (strings.Count == 4 && strings.Lowest < C2);
    if (bass)
        return ClefForRange(steps, { BassClef });
    if (strings.Count == 6 || NameHolds(partName, "guitar") || NameHolds(partName, "gitarre"))
        return TrebleClef | OctaveDownBit;
    return ClefForRange(steps);
}

// Per staff of a part (index from 0), the clef that replaces its tablature
// sign, or -1 for a staff without one: the MusicXML tablature keeps the
// pitches, which an ordinary staff shows under a clef of their instrument.
std::vector<int> TablatureClefs(const pugi::xml_node& part, const std::string& partName)
{
    std::vector<bool> tablature;
    std::vector<TStrings> strings;
    for (pugi::xml_node measure : part.children("measure"))
        for (pugi::xml_node attributes : measure.children("attributes")) {
            for (pugi::xml_node clef : attributes.children("clef"))
                if (IsValue(clef.child_value("sign"), "TAB")) {
                    const int staff = std::clamp(clef.attribute("number").as_int(1), 1, 64);
                    if (tablature.size() < static_cast<size_t>(staff))
                        tablature.resize(static_cast<size_t>(staff), false);
                    tablature[static_cast<size_t>(staff - 1)] = true;
                }
            for (pugi::xml_node details : attributes.children("staff-details")) {
                const size_t staff
                    = static_cast<size_t>(std::clamp(details.attribute("number").as_int(1), 1, 64) - 1);
                if (strings.size() <= staff)
                    strings.resize(staff + 1);
                if (pugi::xml_node lines = details.child("staff-lines"))
                    strings[staff].Count = std::atoi(lines.child_value());
                for (pugi::xml_node tuning : details.children("staff-tuning")) {
                    const int letter = StepLetter(tuning.child_value("tuning-step"));
                    if (letter >= 0)
                        strings[staff].Lowest = std::min(strings[staff].Lowest,
                            letter + 7 * std::clamp(std::atoi(tuning.child_value("tuning-octave")), -20, 20));
                }
            }
        }
    std::vector<int> clefs(tablature.size(), -1);
    if (tablature.empty())
        return clefs;
    strings.resize(std::max(strings.size(), tablature.size()));
    std::vector<std::map<int, int>> steps(tablature.size());
    for (pugi::xml_node measure : part.children("measure"))
        for (pugi::xml_node note : measure.children("note")) {
            const char* staffText = note.child_value("staff");
            const size_t staff = static_cast<size_t>(std::clamp(staffText[0] ? std::atoi(staffText) : 1, 1, 64) - 1);
            int step = 0;
            if (staff < tablature.size() && tablature[staff] && PitchStepFromC0(note.child("pitch"), step))
                ++steps[staff][step];
        }
    for (size_t s = 0; s < tablature.size(); ++s)
        if (tablature[s])
            clefs[s] = TablatureClefFor(partName, strings[s], steps[s]);
    return clefs;
}

// Per staff of a part (index from 0), whether its notes are mostly the
// file's unpitched ones: such a staff is a percussion staff whatever clef
// the file writes (often G, or none at all), so that its instruments sound
// as under the percussion clef, also where a note among them gives a pitch.
// A staff of as many pitches as unpitched notes keeps its clef: timpani and
// tuned percussion stay melodic.
std::vector<bool> DrumStaves(const pugi::xml_node& part)
{
    std::vector<int> unpitched;
    std::vector<int> pitched;
    for (pugi::xml_node measure : part.children("measure"))
        for (pugi::xml_node note : measure.children("note")) {
            const bool drum = static_cast<bool>(note.child("unpitched"));
            if (!drum && !note.child("pitch"))
                continue;
            const char* staffText = note.child_value("staff");
            const size_t staff = static_cast<size_t>(std::clamp(staffText[0] ? std::atoi(staffText) : 1, 1, 64) - 1);
            if (unpitched.size() <= staff) {
                unpitched.resize(staff + 1, 0);
                pitched.resize(staff + 1, 0);
            }
            ++(drum ? unpitched : pitched)[staff];
        }
    std::vector<bool> drums(unpitched.size());
    for (size_t s = 0; s < unpitched.size(); ++s)
        drums[s] = unpitched[s] > pitched[s];
    return drums;
}

// One note as the tuplet groups see it.
struct TTupletNote {
    TScoreElement* Note;
    int Staff;
    double Advance;
    bool Beamed;
    bool Beamable; // a note shorter than a quarter, which formatting may beam
    int Actual;
    int Normal;
    int UnitCode; // the value the normal notes count in
};

// A syllable held over further notes.
struct TExtender {
    int Layer;
    TScoreElement* Last; // the last note the syllable is held over so far
    // The held syllable's text line; its word goes on after the line, to
    // the next syllable, with a hyphen.
    TBar* Bar = nullptr;
    size_t TextLine = 0;
    bool GoesOn = false;
    // The file marks the notes it is held over: others do not carry it.
    bool Marked = false;
};

// A tuplet group being read.
struct TOpenTuplet {
    TScoreElement* Start = nullptr; // its bracket start
    TScoreElement* StartNote = nullptr;
    TScoreElement* Last = nullptr;
    bool Explicit = false;
    double Target = 0;
    double Sum = 0;
    bool AllBeamed = true;
    bool AllBeamable = true;
    int Bracket = -1; // what the file says: 1 a line, 0 none, -1 nothing
    int Placement = 0; // what the file says: 1 above, -1 below, 0 nothing
    int Stems = 0; // stems the file gives the group's notes, up less down
    bool Below = false;
    int Span = 0;
    int Highest = -1000;
    int Lowest = 1000;
    std::string Text;
};

// An unpitched instrument of a part: the key its notes sound and the name
// the report gives it.
struct TDrumInstrument {
    int Key = -1;
    std::string Name;
};

struct TPart {
    std::vector<TVoice*> Staves;
    std::map<std::string, TDrumInstrument> Drums; // by instrument id
    std::string Name; // the part's name in the part list
};

// The part's unpitched instruments (the file counts MIDI's keys from 1).
std::map<std::string, TDrumInstrument> DrumInstruments(const pugi::xml_node& scorePart)
{
    constexpr size_t MaxDrumName = 30;
    std::map<std::string, TDrumInstrument> drums;
    for (pugi::xml_node midi : scorePart.children("midi-instrument")) {
        const int number = midi.child("midi-unpitched").text().as_int(0);
        if (number < 1 || number > 128)
            continue;
        const std::string id = midi.attribute("id").value();
        std::string name = id;
        for (pugi::xml_node instrument : scorePart.children("score-instrument"))
            if (id == instrument.attribute("id").value() && *instrument.child_value("instrument-name"))
                name = instrument.child_value("instrument-name");
        drums[id] = { number - 1, Utf8ToCp1252(name).substr(0, MaxDrumName) };
    }
    return drums;
}

// A number the part list gives an instrument; nan where its text holds
// none (such a value is left out, the file is read on).
double InstrumentValue(const pugi::xml_node& node)
{
    const char* text = node.child_value();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r'))
        ++end;
    return end == text || !end || *end || !std::isfinite(v) ? std::nan("") : v;
}

// What the voice header holds of a part's sound, from the first of its MIDI
// instruments that gives each value: the program (the file counts from 1),
// the volume (a percentage of the loudest, which the voice plays as its
// velocity) and the pan (degrees from -90 hard left to 90 hard right; a
// place behind the listener counts as the one in front as far to the side;
// the voice holds -100 to 100).
void ReadPartSound(const pugi::xml_node& scorePart, TVoiceHeader& h)
{
    bool program = false;
    bool volume = false;
    bool pan = false;
    for (pugi::xml_node midi : scorePart.children("midi-instrument")) {
        if (pugi::xml_node p = midi.child("midi-program"); p && !program) {
            const double v = InstrumentValue(p);
            program = v >= 1 && v <= 128 && v == std::floor(v);
            if (program)
                h.MidiProgram = static_cast<uint8_t>(v - 1);
        }
        if (pugi::xml_node p = midi.child("volume"); p && !volume) {
            const double v = InstrumentValue(p);
            volume = v >= 0 && v <= 100;
            if (volume)
                h.Volume = static_cast<uint8_t>(std::lround(v * 127 / 100));
        }
        if (pugi::xml_node p = midi.child("pan"); p && !pan) {
            double v = InstrumentValue(p);
            pan = v >= -180 && v <= 180;
            if (v > 90)
                v = 180 - v;
            else if (v < -90)
                v = -180 - v;
            if (pan)
                h.Pan = static_cast<uint8_t>(static_cast<int8_t>(std::lround(v * 100 / 90)));
        }
    }
}

// The note-head types of the file's percussion heads.
int DrumHead(const char* notehead)
{
    static const char* const names[] = { "x", "cross", "circle-x", "triangle", "diamond", "slash", "none" };
    static const int heads[] = { 11, 11, 12, 13, 14, 6, 2 };
    const int at = notehead ? NameIndex(notehead, names) : -1;
    return at < 0 ? 0 : heads[at];
}

class TMusicXmlReader {
public:
    TMusicXmlReader()
        : m_params(ParameterSet())
        , m_marks(m_params)
    {
    }

    void ReadDocument(const pugi::xml_node& root)
    {
        std::string partId;
        for (pugi::xml_node child : root.children()) {
            if (Named(child, "part-list")) {
                ReadPartList(child);
            } else if (Named(child, "part")) {
                if (pugi::xml_attribute id = child.attribute("id"))
                    partId = id.value();
                const auto it = m_parts.find(partId);
                if (it != m_parts.end())
                    for (TPart& part : it->second)
                        ReadPart(child, part);
            }
        }
        while (!m_openSlurs.empty())
            DropSlur(m_openSlurs.begin()->first);
        // Staff voices inserted inside the voice list moved the later voices.
        TSystemZeilenListe& staves = ActiveWork().ConceptSystemDef.Staves;
        for (int i = 0; i < staves.Count(); ++i)
            staves[i]->Voice = i;
        // Each voice names its own place, as a loaded work's voices do: the
        // undo image of a voice writes it there, and a field left behind
        // would count as a change.
        for (int i = 0; i < VoiceList().Count(); ++i) {
            TVoice& voice = *VoiceList()[i];
            voice.Header.OwnIndex = static_cast<uint16_t>(i);
            // A staff played as percussion is drawn as one, so that the
            // heads its instruments take look as the file writes them.
            if (PlaysAsPercussion(voice))
                voice.Header.NotationKind = PercussionNotation;
        }
        MakeRoomForVerses(ActiveWork().ConceptSystemDef);
        std::vector<TVoice*> voices;
        for (const auto& voice : VoiceList())
            voices.push_back(voice.get());
        m_marks.EndDocument(voices);
        ApplyMusicXmlScoreInfo(root, m_partVoices);
    }

private:
    void ReadPartList(const pugi::xml_node& node)
    {
        bool drums = false;
        for (pugi::xml_node child : node.children("score-part")) {
            InsertNewVoice(VoiceList().Count());
            TVoice* voice = VoiceList()[VoiceList().Count() - 1];
            m_partVoices.push_back(voice);
            if (pugi::xml_attribute id = child.attribute("id")) {
                voice->Header.Name = ModelText(id.value(), MaxVoiceNameLength);
                ReadPartSound(child, voice->Header);
                m_parts[id.value()].push_back(
                    TPart { { voice }, DrumInstruments(child), child.child_value("part-name") });
                drums = drums || !m_parts[id.value()].back().Drums.empty();
            }
        }
        // The table is the file's where it names its drums: rows of the work
        // open before would make them sound other instruments.
        if (drums)
            ClearPercussionTable(ActiveWork().Header);
    }

    void ReadPart(const pugi::xml_node& node, TPart& part)
    {
        m_divisions = 0;
        while (!m_openSlurs.empty())
            DropSlur(m_openSlurs.begin()->first);
        m_pendingClefs.assign(part.Staves.size(), -1);
        m_tablatureClefs = TablatureClefs(node, part.Name);
        m_drumStaves = DrumStaves(node);
        m_writtenClefs.assign(part.Staves.size(), TrebleClef);
        m_staffLines.assign(part.Staves.size(), 0);
        m_staffVoices.assign(part.Staves.size(), {});
        m_accidentals.assign(part.Staves.size(), {});
        m_marks.BeginPart(part.Staves);
        m_measureIndex = -1;
        m_endingStart = -1;
        for (pugi::xml_node measure : node.children("measure")) {
            // A voice holds no more bars: the measures after them are lost.
            if (part.Staves[0]->Bars.Count() >= MaxBars) {
                int lost = 0;
                for (pugi::xml_node rest = measure; rest && lost < INT_MAX;
                     rest = rest.next_sibling("measure"))
                    ++lost;
                ImportLosses().Add(TImportLoss::BarsBeyondLimit, lost);
                break;
            }
            m_marks.BeginMeasure(++m_measureIndex);
            for (size_t staff = 0; staff < part.Staves.size(); ++staff) {
                TBar* bar = AppendMeasureBar(part.Staves[staff]);
                if (IsDrumStaff(static_cast<int>(staff) + 1) && part.Staves[staff]->Bars.Count() == 1)
                    bar->Header.Clef = PercussionClef;
                if (m_pendingClefs[staff] >= 0)
                    bar->Header.Clef = static_cast<uint8_t>(m_pendingClefs[staff]);
                m_pendingClefs[staff] = -1;
            }
            m_position = 1.0;
            m_lastOnset = -1;
            m_endBarlineGiven = false;
            double end = 1.0;
            m_staffStarted.assign(part.Staves.size(), false);
            for (TXmlChild child : measure.children()) {
                if (Named(child, "attributes"))
                    ReadAttributes(child, part);
                else if (Named(child, "note"))
                    ReadNote(child, part);
                else if (Named(child, "backup"))
                    m_position = std::max(1.0, double(Round(m_position - Duration(child))));
                else if (Named(child, "forward"))
                    m_position = std::min(m_position + Duration(child), LastNotePosition);
                else if (Named(child, "barline"))
                    ReadBarline(child, part);
                else if (Named(child, "direction"))
                    m_marks.ReadDirection(child, StaffOf(child, part), m_position, Divisions());
                else if (Named(child, "harmony"))
                    m_marks.ReadHarmony(child, StaffOf(child, part), m_position, Divisions());
                else if (Named(child, "sound"))
                    m_marks.ReadSound(child, 1, m_position);
                end = std::max(end, m_position);
            }
            m_marks.EndMeasure();
            MarkShortMeasure(part, std::strcmp(measure.attribute("implicit").as_string(), "yes") == 0, end);
            for (size_t staff = 0; staff < part.Staves.size(); ++staff) {
                TBar* bar = LastBar(part.Staves[staff]);
                FinishBar(bar, m_accidentals[staff]);
                if (OnOneLine(static_cast<int>(staff) + 1, bar))
                    bar->Header.StaffLines = OneLineStyle;
            }
        }
        // A piece the file ends without a barline of its own ends with the
        // final barline, as printed music does.
        if (m_measureIndex >= 0 && !m_endBarlineGiven)
            for (TVoice* voice : part.Staves) {
                TBarHeader& h = LastBar(voice)->Header;
                h.EndBarline = FinalBarline;
                h.EndBarlineSpacing = EndBarlineSpacing(m_params, FinalBarline);
            }
        FinishPart();
    }

    // A barline every part repeats is counted once.
    void CountOnce(TImportLoss loss)
    {
        if (m_countedBarlines.insert({ m_measureIndex, static_cast<int>(loss) }).second)
            ImportLosses().Add(loss);
    }

    // The staff a direction or harmony names, made when the part had none.
    int StaffOf(const pugi::xml_node& node, TPart& part)
    {
        int staff = 1;
        if (pugi::xml_node number = node.child("staff"))
            staff = ReadInt(number.child_value());
        EnsureStaff(part, staff);
        return staff;
    }

    // The voices of a staff become its layers in the order the part first
    // names them; voices beyond the layers note entry offers share the last.
    int LayerOfVoice(int staff, const char* name)
    {
        std::vector<std::string>& met = m_staffVoices[static_cast<size_t>(staff - 1)];
        const auto it = std::find(met.begin(), met.end(), name);
        if (it != met.end())
            return static_cast<int>(it - met.begin());
        if (met.size() < static_cast<size_t>(ImportLayers))
            met.push_back(name);
        return static_cast<int>(met.size()) - 1;
    }

    static TBar* LastBar(TVoice* voice) { return voice->Bars[voice->Bars.Count() - 1]; }

    // The number of the last counted bar before the voice's last one.
    static int LastCountedNumber(TVoice* voice)
    {
        for (int i = voice->Bars.Count() - 2; i >= 0; --i)
            if (voice->Bars[i]->Header.BarNumber > 0)
                return voice->Bars[i]->Header.BarNumber;
        return 0;
    }

    // An upbeat, or a bar split around a repeat, is shorter than its metre:
    // it ends where its content ends, so that playback and spacing do not
    // fill it up. So does a first measure that holds more than the 4/4 it
    // was given for want of a time signature, so that the next bar does not
    // sound into its end. A measure marked implicit is not counted, and the
    // count goes on from the last counted bar.
    void MarkShortMeasure(TPart& part, bool implicit, double end)
    {
        const int length = static_cast<int>(Round(end));
        for (TVoice* voice : part.Staves) {
            TBarHeader& h = LastBar(voice)->Header;
            const bool first = voice->Bars.Count() == 1;
            const bool assumedMetre = first && (h.MetreDisplay & 0x80);
            if (((implicit || first) && length > 1 && length < h.NominalLength)
                || (assumedMetre && length > h.NominalLength)) {
                h.Incomplete = 1;
                h.NominalLength = static_cast<uint16_t>(length);
            }
            if (implicit)
                h.BarNumber = 0;
            else
                h.BarNumber = LastCountedNumber(voice) + 1;
        }
    }

    // The first bar of a voice is in 4/4 with the metre hidden until a time
    // signature comes; later bars carry their predecessor's settings over.
    TBar* AppendMeasureBar(TVoice* voice)
    {
        const int index = voice->Bars.Count();
        std::unique_ptr<TBar> bar = CreateBar();
        TBarHeader& h = bar->Header;
        if (index > 0) {
            // Measures of a part mostly hold as much as the one before.
            bar->Elements.Reserve(voice->Bars[index - 1]->Elements.Count());
            const TBarHeader& p = voice->Bars[index - 1]->Header;
            h.Clef = p.Clef;
            h.Key = p.Key;
            h.Numerator = p.Numerator;
            h.Denominator = p.Denominator;
            h.DenominatorDisplay = p.DenominatorDisplay;
            h.MetreDisplay = p.MetreDisplay | 0x80;
        } else {
            h.Key = 8;
            h.Numerator = 4;
            h.Denominator = 4;
            h.MetreDisplay = 0x80;
        }
        FinishNewHeader(h, index);
        return voice->Bars.Add(std::move(bar));
    }

    void FinishNewHeader(TBarHeader& h, int index)
    {
        h.NominalLength = static_cast<uint16_t>(Round(h.Numerator * 128.0 / std::max<int>(1, h.Denominator)) + 1);
        h.Tempo = 60;
        h.BarNumber = index + 1;
        h.EndBarline = 1;
        h.EndBarlineSpacing = EndBarlineSpacing(m_params, 1);
        h.StartBarline = 0;
        h.StartBarlineSpacing = StartBarlineSpacing(m_params, 0);
    }

    // A staff named by attributes or by a note gets its voice right behind
    // the part's others, with as many bars as the part has so far.
    void EnsureStaff(TPart& part, int staff)
    {
        if (staff < 1 || staff > MaxStaves)
            Fail();
        while (static_cast<int>(part.Staves.size()) < staff) {
            TVoice* base = part.Staves[0];
            const int index = VoiceList().IndexOf(part.Staves.back()) + 1;
            InsertNewVoice(index);
            TVoice* voice = VoiceList()[index];
            const std::string suffix = " (" + std::to_string(part.Staves.size()) + ")";
            const bool drums = IsDrumStaff(static_cast<int>(part.Staves.size()) + 1);
            voice->Header.Name = (base->Header.Name + suffix).substr(0, MaxVoiceNameLength);
            // Every staff of the part sounds as its instrument.
            voice->Header.MidiProgram = base->Header.MidiProgram;
            voice->Header.Volume = base->Header.Volume;
            voice->Header.Pan = base->Header.Pan;
            for (int i = 0; i < base->Bars.Count(); ++i) {
                const TBarHeader& b = base->Bars[i]->Header;
                std::unique_ptr<TBar> bar = CreateBar();
                TBarHeader& h = bar->Header;
                h.Key = b.Key;
                h.Numerator = b.Numerator;
                h.Denominator = b.Denominator;
                h.DenominatorDisplay = b.DenominatorDisplay;
                h.MetreDisplay = b.MetreDisplay;
                FinishNewHeader(h, i);
                h.Incomplete = b.Incomplete;
                if (b.Incomplete)
                    h.NominalLength = b.NominalLength;
                h.BarNumber = b.BarNumber;
                if (drums)
                    h.Clef = PercussionClef;
                voice->Bars.Add(std::move(bar));
            }
            part.Staves.push_back(voice);
            m_pendingClefs.push_back(-1);
            m_writtenClefs.push_back(TrebleClef);
            m_staffLines.push_back(0);
            m_staffStarted.push_back(false);
            m_staffVoices.emplace_back();
            m_accidentals.emplace_back();
        }
    }

    double Divisions() const { return m_divisions > 0 ? m_divisions : 1.0; }

    // The clef under which the file writes the notes of the staff (from 1)
    // at the place being read, its bar the one given: a percussion staff
    // keeps the one the file gives it apart.
    int WrittenClef(int staff, const TBar* bar) const
    {
        const size_t s = static_cast<size_t>(staff - 1);
        if (IsDrumStaff(staff))
            return m_writtenClefs[s];
        return m_pendingClefs[s] >= 0 ? m_pendingClefs[s] : bar->Header.Clef;
    }

    bool IsDrumStaff(int staff) const
    {
        return staff >= 1 && static_cast<size_t>(staff) <= m_drumStaves.size()
            && m_drumStaves[static_cast<size_t>(staff - 1)];
    }

    double Duration(const pugi::xml_node& node) const
    {
        std::string text;
        if (!FindXmlChildValue(node, "duration", text))
            return 0;
        return DurationOf(text.c_str());
    }

    double DurationOf(const char* text) const
    {
        const double d = ReadNumber(text);
        if (d < 0)
            Fail();
        return std::min(32.0 * d / Divisions(), 4.0 * EndOfBarPosition);
    }

    void ReadAttributes(const pugi::xml_node& node, TPart& part)
    {
        for (pugi::xml_node child : node.children()) {
            int staff = 1;
            if (pugi::xml_attribute number = child.attribute("number"))
                staff = ReadInt(number.value());
            EnsureStaff(part, staff);
            if (Named(child, "key"))
                ReadKey(child, part);
            else if (Named(child, "time"))
                ReadTime(child, part);
            else if (Named(child, "divisions")) {
                m_divisions = ReadNumber(child.child_value());
                if (m_divisions <= 0)
                    Fail();
            } else if (Named(child, "clef"))
                ReadClef(child, part, staff);
            else if (Named(child, "staff-details")) {
                if (pugi::xml_node lines = child.child("staff-lines"))
                    m_staffLines[static_cast<size_t>(staff - 1)] = std::atoi(lines.child_value());
            }
        }
    }

    // A percussion staff the file draws with one line is drawn with the
    // work's one line. A staff of another clef keeps its five: there a
    // note's place is its pitch, which lifting it would change.
    bool OnOneLine(int staff, const TBar* bar) const
    {
        return m_staffLines[static_cast<size_t>(staff - 1)] == 1
            && (bar->Header.Clef & 0x3F) == PercussionClef;
    }

    void ReadKey(const pugi::xml_node& node, TPart& part)
    {
        std::string text;
        if (!FindXmlChildValue(node, "fifths", text))
            return;
        const int fifths = ReadInt(text.c_str());
        if (fifths < -7 || fifths > 7)
            return;
        const uint8_t key = static_cast<uint8_t>(fifths + 8);
        for (TVoice* voice : part.Staves) {
            LastBar(voice)->Header.Key = key;
            if (voice->Bars.Count() > 1)
                MarkKeyForNextBar(voice->Bars[voice->Bars.Count() - 2], key);
        }
    }

    // A key other than the bar before's is drawn as a key change standing at
    // that bar's end (after its barline, with the naturals that cancel the
    // old key); a key stated again makes none, a later one in the same
    // measure replaces it.
    void MarkKeyForNextBar(TBar* before, uint8_t key)
    {
        RemoveBarEndChanges(before, KindKeyChange);
        if (before->Header.Key != key) {
            if (before->Elements.Count() >= MaxElementsPerBar)
                Fail();
            TScoreElement* e = AddEndOfBarChange(before, KindKeyChange, 0, m_params);
            SetElementByte(e, 6, before->Header.Key);
            SetElementByte(e, 7, key);
            for (int b = 8; b <= 10; ++b)
                SetElementByte(e, b, 0);
            AdjustSpaceForVerticalSymbol(before, before->Elements.Count() - 1, KeyChangeAtBarEnd, true);
        }
        RecalcBarEndSpace(before);
    }

    // A clef at the start of a measure for a staff whose clef was another at
    // the end of the bar before is drawn as a cue-sized clef change at that
    // bar's end, so that a line need not start with the bar to show it.
    void MarkClefForNextBar(TBar* before, int code)
    {
        RemoveBarEndChanges(before, KindClefChange);
        int clef = before->Header.Clef;
        double at = -1;
        for (const TElementPtr& e : before->Elements)
            if (GetElementKind(e.get()) == KindClefChange && GetElementPosition(e.get()) >= at) {
                at = GetElementPosition(e.get());
                clef = GetElementByte(e.get(), 6);
            }
        if (clef != code) {
            if (before->Elements.Count() >= MaxElementsPerBar)
                Fail();
            AddClefChange(before, EndOfBarPosition, code, 0, m_params);
        }
        RecalcBarEndSpace(before);
    }

    void ReadTime(const pugi::xml_node& node, TPart& part)
    {
        int beats = 0;
        int beatType = 0;
        for (pugi::xml_node c : node.children()) {
            if (Named(c, "beats"))
                beats = ReadBeats(c.child_value());
            else if (Named(c, "beat-type"))
                beatType = ReadInt(c.child_value());
        }
        if (beats < 1 || beats > 255 || beatType < 1 || beatType > 255)
            return;
        // Common and cut time have signs of their own.
        const std::string symbol = node.attribute("symbol").value();
        const int form = symbol == "common" ? 1 : symbol == "cut" ? 2 : 0;
        for (TVoice* voice : part.Staves) {
            const int count = voice->Bars.Count();
            TBarHeader& h = voice->Bars[count - 1]->Header;
            h.Numerator = static_cast<uint8_t>(beats);
            h.Denominator = static_cast<uint8_t>(beatType);
            h.NominalLength = static_cast<uint16_t>(Round(beats * 128.0 / beatType) + 1);
            h.MetreDisplay = static_cast<uint8_t>(form | (h.MetreDisplay & 0x80));
            if (count == 1) {
                h.MetreDisplay &= 0x7F;
                continue;
            }
            TBar* before = voice->Bars[count - 2];
            RemoveBarEndChanges(before, KindTimeSignatureChange);
            const TBarHeader& p = before->Header;
            if (p.Numerator == beats && p.Denominator == beatType && (p.MetreDisplay & 0x7F) == form)
                continue;
            // A change of metre stands at the end of the bar before and is
            // drawn after its barline: at a line's end the courtesy sign after
            // the last barline. A line that starts with the bar shows the new
            // metre in its line start as well.
            h.MetreDisplay &= 0x7F;
            if (before->Elements.Count() >= MaxElementsPerBar)
                Fail();
            TScoreElement* e = AddEndOfBarChange(before, KindTimeSignatureChange, 0, m_params);
            SetElementByte(e, 6, static_cast<uint8_t>(beats));
            SetElementByte(e, 7, static_cast<uint8_t>(beatType));
            SetElementByte(e, 8, static_cast<uint8_t>(form));
            SetElementByte(e, 9, 0);
            SetElementByte(e, 10, 0);
            RecalcBarEndSpace(before);
        }
    }

    // A later key, time signature or clef in the same measure replaces the
    // change an earlier one made.
    static void RemoveBarEndChanges(TBar* bar, int kind)
    {
        for (int i = bar->Elements.Count() - 1; i >= 0; --i) {
            TScoreElement* e = bar->Elements[i];
            if (GetElementKind(e) == kind && GetElementPosition(e) >= EndOfBarPosition) {
                bar->Elements.Extract(i);
                RecalcBarEndSpace(bar);
            }
        }
    }

    // The clef of the node for the staff (from 1), a tablature sign
    // replaced by the clef of its notes' range.
    int StaffClefCode(const pugi::xml_node& node, int staff) const
    {
        const int code = ClefCode(node);
        if (code == TablatureClef && staff >= 1 && static_cast<size_t>(staff) <= m_tablatureClefs.size()
            && m_tablatureClefs[static_cast<size_t>(staff - 1)] >= 0)
            return m_tablatureClefs[static_cast<size_t>(staff - 1)];
        return code;
    }

    // A clef after the staff's first note of the measure becomes a clef
    // change there and the clef of the following bars; the bar's own clef,
    // under which the earlier notes were read, stays.
    void ReadClef(const pugi::xml_node& node, TPart& part, int staff)
    {
        int code = StaffClefCode(node, staff);
        // A staff shown without a clef is read and played under the one it
        // has; a staff of no clef would never play.
        if ((code & 0x3F) == NoClefCode)
            return;
        // The file writes the places of unpitched notes under its own clef.
        if (IsDrumStaff(staff)) {
            m_writtenClefs[static_cast<size_t>(staff - 1)] = code;
            code = PercussionClef;
        }
        TVoice* voice = part.Staves[staff - 1];
        TBar* bar = LastBar(voice);
        if (!m_staffStarted[staff - 1]) {
            bar->Header.Clef = static_cast<uint8_t>(code);
            if (voice->Bars.Count() > 1)
                MarkClefForNextBar(voice->Bars[voice->Bars.Count() - 2], code);
            return;
        }
        // A clef the file changes on a percussion staff changes nothing there.
        const int current = m_pendingClefs[staff - 1] >= 0 ? m_pendingClefs[staff - 1] : bar->Header.Clef;
        if (IsDrumStaff(staff) && current == PercussionClef)
            return;
        m_pendingClefs[staff - 1] = code;
        if (bar->Elements.Count() >= MaxElementsPerBar)
            Fail();
        AddClefChange(bar, Round(m_position), code, 0, m_params);
    }

    void ReadBarline(const pugi::xml_node& node, TPart& part)
    {
        bool atEnd = true;
        if (pugi::xml_attribute location = node.attribute("location")) {
            const std::string where = location.value();
            if (where == "left")
                atEnd = false;
            else if (where != "right")
                return;
        }
        std::string style;
        bool repeat = false;
        bool voltaStart = false;
        bool voltaStop = false;
        bool discontinued = false;
        std::string label;
        bool hasLabel = false;
        for (pugi::xml_node c : node.children()) {
            if (Named(c, "bar-style")) {
                style = c.child_value();
            } else if (Named(c, "repeat")) {
                repeat = true;
                // The work repeats a section once: more passes are told.
                if (c.attribute("times").as_int(2) > 2)
                    CountOnce(TImportLoss::RepeatPasses);
            } else if (Named(c, "ending")) {
                if (pugi::xml_attribute number = c.attribute("number")) {
                    label = number.value();
                    hasLabel = true;
                }
                const std::string type = c.attribute("type").value();
                if (type == "start" && label != "1" && label != "2")
                    CountOnce(TImportLoss::EndingPasses);
                voltaStart = voltaStart || type == "start";
                // A discontinued ending stays open: it ends without a hook.
                voltaStop = voltaStop || type == "stop";
                discontinued = discontinued || type == "discontinue";
            }
        }
        // An ending that began in an earlier bar closes here under the
        // label its first bar shows.
        const bool closesEarlierEnding = voltaStop && !voltaStart && m_endingStart >= 0
            && m_endingStart < part.Staves[0]->Bars.Count() - 1;
        // The bars between an ending's first and last bar carry its line.
        if ((voltaStop || discontinued) && m_endingStart >= 0)
            CarryEnding(part, discontinued && !voltaStop);
        if (voltaStart)
            m_endingStart = part.Staves[0]->Bars.Count() - 1;
        else if (voltaStop || discontinued)
            m_endingStart = -1;
        // A repeat makes a repeat barline whatever the style, which only
        // chooses between the thick and the thin form.
        int code;
        if (atEnd && repeat) {
            code = style == "light-light" ? 7 : 3;
        } else if (atEnd) {
            code = style == "none"                       ? 0
                : style == "light-light"                 ? 2
                : style == "light-heavy"                 ? 4
                : style == "dotted" || style == "dashed" ? 6
                                                         : 1;
        } else if (repeat) {
            code = style == "light-light" ? 3 : 1;
        } else {
            code = style == "regular" ? 2 : 0;
        }
        m_endBarlineGiven = m_endBarlineGiven || atEnd;
        for (TVoice* voice : part.Staves) {
            TBar* bar = LastBar(voice);
            TBarHeader& h = bar->Header;
            if (atEnd) {
                h.EndBarline = static_cast<uint8_t>(code);
                h.EndBarlineSpacing = EndBarlineSpacing(m_params, code);
            } else {
                h.StartBarline = static_cast<uint8_t>(code);
                h.StartBarlineSpacing = StartBarlineSpacing(m_params, code);
            }
            if (!voltaStart && !voltaStop)
                continue;
            h.VoltaHeight = m_params.VoltaHeight();
            if (h.Volta == 0 && closesEarlierEnding) {
                h.Volta = 2;
            } else if (h.Volta == 0) {
                const int kind = hasLabel && label == "1" ? 1 : hasLabel && label == "2" ? 2 : 3;
                h.Volta = 2 + 8 * kind;
                if (kind == 3 && bar->TextLines.size() < MaxTextLines) {
                    bar->TextLines.push_back(ModelText(label.c_str(), MaxTextLength));
                    h.VoltaText = static_cast<uint8_t>(bar->TextLines.size() - 1);
                }
            }
            if (voltaStart)
                h.Volta |= 1;
            if (voltaStop)
                h.Volta |= 4;
            h.VoltaHookHeight = 10;
        }
    }

    // Every bar after the ending's first one and before the measure read
    // now takes the ending's line without label or hook; a discontinued
    // ending's last bar takes it too.
    void CarryEnding(const TPart& part, bool throughThisBar)
    {
        for (TVoice* voice : part.Staves) {
            const int last = voice->Bars.Count() - (throughThisBar ? 1 : 2);
            for (int b = m_endingStart + 1; b <= last; ++b) {
                TBarHeader& h = voice->Bars[b]->Header;
                if (h.Volta != 0)
                    continue;
                h.Volta = 2;
                h.VoltaHeight = m_params.VoltaHeight();
                h.VoltaHookHeight = 10;
            }
        }
    }

    // Staff step of the pitch under the clef and its alteration.
    static int ReadPitch(const pugi::xml_node& node, int clef, int& alter)
    {
        int letter = 0;
        int octave = 4;
        alter = 0;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            // The three names differ in their first letters.
            const char* name = c.name();
            if (name[0] == 's' && SameName(name, "step")) {
                letter = StepLetter(c.child_value());
                if (letter < 0)
                    Fail();
            } else if (name[0] == 'a' && SameName(name, "alter")) {
                alter = static_cast<int>(std::clamp<int64_t>(Round(ReadNumber(c.child_value())), -2, 2));
            } else if (name[0] == 'o' && SameName(name, "octave")) {
                octave = std::clamp(ReadInt(c.child_value()), -20, 20);
            }
        }
        // Not RemoveClefOffset, which folds low pitches into the staff.
        return letter + 7 * octave - ApplyClefOffset(0, ReadingClef(clef));
    }

    void ReadNote(const pugi::xml_node& node, TPart& part)
    {
        // The note's children are asked of the parser once; the first staff,
        // voice, duration and stem are the ones that count.
        std::vector<TNoteChild>& children = m_noteChildren;
        children.clear();
        pugi::xml_node staffNode, voiceNode, durationNode, stemNode;
        std::vector<pugi::xml_node>& notations = m_noteNotations;
        notations.clear();
        const auto keepFirst = [](pugi::xml_node& kept, const pugi::xml_node& c) {
            if (!kept)
                kept = c;
        };
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            const ENoteChild kind = NoteChildKind(c.name());
            if (kind == ENoteChild::Other)
                continue;
            children.push_back({ c, kind });
            switch (kind) {
            case ENoteChild::Staff: keepFirst(staffNode, c); break;
            case ENoteChild::Voice: keepFirst(voiceNode, c); break;
            case ENoteChild::Duration: keepFirst(durationNode, c); break;
            case ENoteChild::Stem: keepFirst(stemNode, c); break;
            case ENoteChild::Notations: notations.push_back(c); break;
            default: break;
            }
        }
        int staff = 1;
        if (staffNode)
            staff = ReadInt(staffNode.child_value());
        EnsureStaff(part, staff);
        m_staffStarted[staff - 1] = true;
        TVoice* voice = part.Staves[staff - 1];
        TBar* bar = LastBar(voice);
        if (bar->Elements.Count() >= MaxElementsPerBar)
            Fail();

        TElementPtr owned = NewElement();
        TScoreElement* e = owned.get();
        // Every note starts from the plain quarter, never from what the user
        // last entered, so a file always imports the same way.
        e->Packed = DefaultNote.Packed;
        SetElementPosition(e, m_position);
        SetNoteValue(e, 4);
        SetElementLayer(e, LayerOfVoice(staff, voiceNode ? voiceNode.child_value() : ""));
        bar->Elements.Add(std::move(owned));

        double advance = 0;
        bool chord = false;
        int code = -1;
        int dots = 0;
        bool rest = false;
        bool wholeMeasure = false;
        bool pitched = false;
        int step = 20;
        int alter = 0;
        int accidental = -1;
        int actual = 1;
        int normal = 1;
        int normalType = -1;
        bool grace = false;
        bool beamed = false;
        bool unpitched = false;
        const char* instrument = "";
        const char* notehead = nullptr;
        std::vector<pugi::xml_node>& attached = m_noteAttached;
        attached.clear();
        for (const auto& [c, kind] : children) {
            switch (kind) {
            case ENoteChild::Grace:
                grace = true;
                SetCueSize(e, true);
                SetHorizontalOffset(e, -30);
                break;
            case ENoteChild::Pitch:
                step = ReadPitch(c, WrittenClef(staff, bar), alter);
                // Under an octave line a note stands where it is written.
                step -= m_marks.OctaveSteps(staff, GetElementPosition(e));
                pitched = true;
                break;
            case ENoteChild::Unpitched: {
                // The written place on the staff, under the clef the file
                // writes (as under the treble clef where it writes none).
                unpitched = true;
                int at = 0;
                const int letter = StepLetter(c.child_value("display-step"));
                if (letter >= 0) {
                    const char* octave = c.child_value("display-octave");
                    at = letter + 7 * std::clamp(octave[0] ? std::atoi(octave) : 4, -20, 20);
                    step = at - ApplyClefOffset(0, ReadingClef(WrittenClef(staff, bar)));
                } else {
                    step = 20;
                }
                break;
            }
            case ENoteChild::Chord:
                // A chord tone sounds with the note read before it, on
                // whichever staff it stands; the running position already
                // lies one chord duration on.
                chord = m_lastOnset >= 0;
                if (chord)
                    SetElementPosition(e, m_lastOnset);
                break;
            case ENoteChild::Rest:
                rest = true;
                wholeMeasure = std::strcmp(c.attribute("measure").value(), "yes") == 0;
                break;
            case ENoteChild::Duration:
                advance = DurationOf(durationNode.child_value());
                break;
            case ENoteChild::TimeModification: {
                std::string v;
                if (FindXmlChildValue(c, "actual-notes", v))
                    actual = ReadInt(v.c_str());
                if (FindXmlChildValue(c, "normal-notes", v))
                    normal = ReadInt(v.c_str());
                if (FindXmlChildValue(c, "normal-type", v))
                    normalType = NoteTypeCode(v);
                break;
            }
            case ENoteChild::Beam:
                beamed = true;
                break;
            case ENoteChild::Instrument:
                instrument = c.attribute("id").value();
                break;
            case ENoteChild::Notehead:
                notehead = c.child_value();
                break;
            case ENoteChild::Dot:
                dots = std::min(dots + 1, 3);
                break;
            case ENoteChild::Type:
                code = NoteTypeCode(c.child_value());
                break;
            case ENoteChild::Accidental: {
                static const char* const names[] = { "double-sharp", "sharp", "natural", "flat", "flat-flat",
                    "natural-sharp", "natural-flat" };
                if (const int at = NameIndex(c.child_value(), names); at >= 0)
                    accidental = at + 1;
                break;
            }
            case ENoteChild::Notations:
            case ENoteChild::Lyric:
                attached.push_back(c);
                break;
            default:
                break;
            }
        }

        if (actual >= 1 && actual <= 32) {
            SetTupletNumber(e, actual);
            static const int bases[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128 };
            SetTupletBase(e, std::find(std::begin(bases), std::end(bases), normal) != std::end(bases) ? normal : 2);
        }
        if (code < 0) {
            if (rest && wholeMeasure) {
                code = 2;
                dots = 0;
            } else {
                const double factor = actual >= 1 && normal >= 1 ? double(actual) / normal : 1.0;
                ValueForDuration(advance * factor, code, dots);
            }
        }
        SetNoteValue(e, code);
        if (dots > 0)
            SetDots(e, 4 + dots);
        if (rest) {
            SetElementKind(e, KindRest);
        } else {
            // On a one-line staff a note that sounds no instrument sounds
            // the place it stands on, as one entered there does.
            if (OnOneLine(staff, bar))
                step += OneLineRise;
            // The model's staff holds steps 1..54; pitches beyond are drawn at its edge.
            SetPitchStep(e, std::clamp(step, 1, 54));
            // A note of a percussion staff sounds its instrument, one with a
            // pitch too; one that names none sounds its place, and an
            // unpitched note among pitches its pitch: the report says both.
            const int clef = m_pendingClefs[staff - 1] >= 0 ? m_pendingClefs[staff - 1] : bar->Header.Clef;
            if ((unpitched && !pitched) || (pitched && IsDrumStaff(staff))) {
                SetNoteHeadType(e, DrumHead(notehead));
                const bool kept = KeepDrumKey(part, instrument, e, bar, clef, !grace);
                if (pitched && !kept && !grace)
                    ImportLosses().Add(TImportLoss::PitchOnDrumStaff);
            }
            if (unpitched && !pitched && (clef & 0x3F) != PercussionClef && !grace)
                ImportLosses().Add(TImportLoss::UnpitchedAsPitch);
            if (accidental >= 0)
                SetAccidental(e, accidental);
            else if (pitched)
                m_accidentals[static_cast<size_t>(staff - 1)].push_back({ e, alter });
        }
        if (grace && !chord)
            MakeRoomForGraceNote(bar, e);
        if (!chord) {
            m_lastOnset = GetElementPosition(e);
            m_position = std::min(m_position + advance, LastNotePosition);
        }
        SetSpaceBefore(e, m_params.AccidentalSpaceBefore(std::clamp(GetAccidental(e), 0, 7)));
        SetRelativeWidth(e, std::min<int>(m_params.SpaceTable(0, std::clamp(code + 2, 0, 55)), 63));
        SetBeamState(e, !rest && code > 4 ? 1 : 0);

        std::vector<int>& verses = m_noteVerses;
        verses.clear();
        for (const pugi::xml_node& c : attached) {
            if (Named(c, "notations"))
                ReadNotations(c, bar, e, staff);
            else
                verses.push_back(ReadLyric(c, bar, e, staff));
        }
        if (!chord && !rest)
            CarryExtenders(staff, e, verses);
        if (!chord && !grace) {
            TTupletNote t { e, staff, advance, beamed, !rest && code > 4, actual, normal, normalType >= 0 ? normalType : code };
            ReadTuplets(notations, stemNode.child_value(), t);
        }
    }

    // The work's percussion table lets a note of a percussion staff sound
    // its instrument: a place that sounds the key already (by a row, or by
    // its pitch under the percussion clef) needs no row, else a free row is
    // taken. A place keeps the first key given it. An instrument written
    // where another one stands on its staff moves, with all its notes
    // there, to a head of its kind on that step or to the nearest free place
    // (PercussionPlacesNear), so that every instrument of a staff reads and
    // sounds as one of its own. On a staff of its own an instrument keeps
    // the place the file writes; where another staff's instrument sounds
    // that place (the table is the whole work's), it takes a head drawn
    // alike there (PercussionLookAlikes), and where those are others' too
    // or find no row, it sounds that instrument, and the report says so
    // once; so it does where a full table leaves an instrument without a
    // row. False where the note is none of the part's instruments.
    bool KeepDrumKey(const TPart& part, const char* instrument, TScoreElement* note, const TBar* bar, int clef,
        bool sounds)
    {
        const auto drum = *instrument ? part.Drums.find(instrument)
            : part.Drums.size() == 1  ? part.Drums.begin()
                                      : part.Drums.end();
        if ((clef & 0x3F) != PercussionClef || drum == part.Drums.end())
            return false;
        const int key = drum->second.Key;
        const TVoice* voice = bar->Place.Voice;
        const TPercussionPlace written { GetPitchStep(note), GetNoteHeadType(note) };
        auto outcome = m_drumOutcomes.find({ voice, key, written.Step, written.Head });
        if (outcome == m_drumOutcomes.end()) {
            // A note that does not sound takes a place found for a sounding one.
            if (!sounds)
                return true;
            const auto takenOnStaff = [&](const TPercussionPlace& place) {
                const TPercussionPlace seen = PercussionDrawnAs(place);
                const auto drawn = m_staffDrums.find({ voice, seen.Step, seen.Head });
                return drawn != m_staffDrums.end() && drawn->second != key;
            };
            TDrumOutcome found { written, TDrumFit::Taken };
            const bool sharesStaff = takenOnStaff(written);
            if (!sharesStaff)
                found.Fit = TryDrumPlace(written, key, bar->Header.Key);
            // Another staff's instrument sounds the place: a head drawn
            // alike there keeps the staff as the file writes it.
            if (found.Fit == TDrumFit::Taken && !sharesStaff)
                for (const TPercussionPlace& alike : PercussionLookAlikes(written, PlaysAsPercussion(*voice)))
                    if (TryDrumPlace(alike, key, bar->Header.Key) == TDrumFit::Sounds) {
                        found = { alike, TDrumFit::Sounds };
                        break;
                    }
            if (sharesStaff || found.Fit == TDrumFit::Unstorable)
                for (const TPercussionPlace& other : PercussionPlacesNear(written)) {
                    if (takenOnStaff(other))
                        continue;
                    const TDrumFit fit = TryDrumPlace(other, key, bar->Header.Key);
                    if (fit == TDrumFit::Sounds) {
                        found = { other, fit };
                        break;
                    }
                    if (fit == TDrumFit::Full)
                        found.Fit = fit;
                }
            outcome = m_drumOutcomes.emplace(std::make_tuple(voice, key, written.Step, written.Head), found).first;
            const TPercussionPlace seen = PercussionDrawnAs(found.Place);
            m_staffDrums.emplace(std::make_tuple(voice, seen.Step, seen.Head), key);
            if (found.Fit != TDrumFit::Sounds && m_unkeptDrums.insert(drum->second.Name).second)
                ImportLosses().Add(found.Fit == TDrumFit::Taken && !sharesStaff ? TImportLoss::PercussionShared
                                                                                : TImportLoss::PercussionUnkept,
                    1, drum->second.Name);
        }
        const TPercussionPlace& place = outcome->second.Place;
        if (place.Step != written.Step)
            SetPitchStep(note, place.Step);
        if (place.Head != written.Head)
            SetNoteHeadType(note, place.Head);
        return true;
    }

    // Whether the place sounds the key for this import: it does already, or
    // a free row makes it; it is another key's; the table has no row left;
    // or no row can name the place.
    enum class TDrumFit { Sounds, Taken, Full, Unstorable };
    TDrumFit TryDrumPlace(const TPercussionPlace& place, int key, int keyByte)
    {
        const auto claim = m_drumPlaces.find({ place.Step, place.Head });
        if (claim != m_drumPlaces.end())
            return claim->second == key ? TDrumFit::Sounds : TDrumFit::Taken;
        TWorkHeader& header = ActiveWork().Header;
        const int given = PercussionTableKey(header, place);
        if (given >= 0 && given != key)
            return TDrumFit::Taken;
        if (given < 0 && PercussionPitchOfPlace(place, keyByte) != key) {
            switch (AddPercussionRow(header, place, key)) {
            case TPercussionRow::Added:
                break;
            case TPercussionRow::Full:
                return TDrumFit::Full;
            default:
                return TDrumFit::Unstorable;
            }
        }
        m_drumPlaces.emplace(std::make_pair(place.Step, place.Head), key);
        return TDrumFit::Sounds;
    }

    TScoreElement* AddSymbol(TBar* bar, TScoreElement* note, int kind)
    {
        if (bar->Elements.Count() >= MaxElementsPerBar)
            Fail();
        TElementPtr owned = NewElement();
        TScoreElement* s = owned.get();
        SetElementKind(s, kind);
        SetElementPosition(s, GetElementPosition(note));
        SetElementLayer(s, GetElementLayer(note));
        SetSymbolAttached(s, true);
        s->PartnerId = note->Id;
        bar->Elements.Add(std::move(owned));
        return s;
    }

    // Staccatos, accents and tenutos with their wedge and marcato forms;
    // formatting turns them to the head's side.
    void ReadArticulation(const pugi::xml_node& node, TBar* bar, TScoreElement* note)
    {
        struct TMark { const char* Name; int Kind; int Form; };
        static const TMark marks[] = {
            { "staccato", KindStaccato, 0 }, { "staccatissimo", KindStaccato, 1 }, { "accent", KindAccent, 0 },
            { "strong-accent", KindAccent, 1 }, { "tenuto", KindPortato, 0 },
        };
        for (const TMark& m : marks) {
            if (!Named(node, m.Name))
                continue;
            TScoreElement* s = AddSymbol(bar, note, m.Kind);
            SetSymbolVerticalPosition(s, GetPitchStep(note));
            const double extent = MarkExtent(m.Kind);
            SetSymbolExtent(s, extent);
            // Forms 1 and 2 are a sign's shapes over and under the note
            // (formatting turns them when it moves the mark): the one for
            // the side the mark starts on.
            SetElementByte(s, 6, static_cast<uint8_t>(m.Form == 1 && extent > 0 ? 2 : m.Form));
            return;
        }
        m_marks.ReadArticulation(node, note);
    }

    // A mark stands as far from its note as note entry puts it (the extent
    // word of the kind's defaults); a set without one gives the mark
    // distance, as far as it is a distance at all.
    double MarkExtent(int kind) const
    {
        const int word = m_params.SymbolDefaultByte(kind, 4) + 256 * m_params.SymbolDefaultByte(kind, 11);
        const double entered = (word - 32768) / 8.0;
        if (word != 0 && entered != 0 && std::fabs(entered) <= 16)
            return entered;
        return -DefaultExtent(kind);
    }

    int DefaultExtent(int kind) const { return static_cast<int8_t>(m_params.SymbolDefaultByte(kind, 1)); }

    TScoreElement* AddArc(TBar* bar, TScoreElement* note, int kind, int span, int extentKind)
    {
        TScoreElement* s = AddSymbol(bar, note, kind);
        SetSymbolVerticalPosition(s, GetPitchStep(note));
        SetSymbolWordA(s, kind == KindSlurStart ? 50 : -50);
        SetSymbolWordB(s, -50);
        SetElementByte(s, 11, static_cast<uint8_t>(span));
        SetSymbolExtent(s, -DefaultExtent(extentKind));
        const uint8_t b6 = GetElementByte(s, 6);
        SetElementByte(s, 6, static_cast<uint8_t>((b6 & 0x38) | (m_params.SymbolDefaultByte(KindSlurStart, 3) & 0xC0)));
        return s;
    }

    // Ties and slurs draw their span numbers from one pending table, so that
    // no two arcs open at the same time in a layer share a number (the
    // drawing pairs a start with the next end of its number). Ties wait under
    // their staff and step, slurs under their number within the part.
    static int TieKey(int staff, int step) { return staff * 64 + step; }
    static int SlurKey(int number) { return MusicXmlSlurKeys + number; }

    void ReadNotations(const pugi::xml_node& node, TBar* bar, TScoreElement* note, int staff)
    {
        const int step = GetPitchStep(note);
        const int layer = GetElementLayer(note);
        std::vector<TSlurMark>& slurs = m_noteSlurs;
        slurs.clear();
        for (TXmlChild c : node.children()) {
            if (Named(c, "articulations")) {
                for (pugi::xml_node a : c.children())
                    ReadArticulation(a, bar, note);
            } else if (Named(c, "tied")) {
                const char* type = c.attribute("type").value();
                const int key = TieKey(staff, step);
                if (SameName(type, "start")) {
                    const int ended = RegisterPendingTie(key, layer, true);
                    if (ended >= 0)
                        AddArc(bar, note, KindSlurEnd, ended, KindSlurEnd);
                    // A full row drops the tie: its start shows no partner.
                    const int slot = RegisterPendingTie(key, layer, false);
                    AddArc(bar, note, KindSlurStart, slot >= 0 ? slot : 255, KindSlurStart);
                } else if (SameName(type, "stop")) {
                    const int slot = RegisterPendingTie(key, layer, true);
                    AddArc(bar, note, KindSlurEnd, slot >= 0 ? slot : 255, KindSlurEnd);
                }
            } else if (Named(c, "slur")) {
                // A slur names number 1 unless it says otherwise.
                pugi::xml_attribute number = c.attribute("number");
                const int n = number ? ReadInt(number.value()) : 1;
                const char* type = c.attribute("type").value();
                const bool start = SameName(type, "start");
                const char* placement = c.attribute("placement").value();
                const int side = SameName(placement, "above") ? 1 : SameName(placement, "below") ? -1 : 0;
                if (n >= 0 && n <= 255 && (start || SameName(type, "stop")))
                    slurs.push_back({ n, start, side });
            } else if (!Named(c, "tuplet")) {
                m_marks.ReadNotation(c, note, staff);
            }
        }
        // A note that ends one slur and starts the next of the same number
        // closes the first before it opens the second.
        if (slurs.size() > 1)
            std::stable_sort(slurs.begin(), slurs.end(), [](const auto& a, const auto& b) { return a.Start < b.Start; });
        for (const TSlurMark& m : slurs) {
            if (m.Start)
                OpenSlur(bar, note, staff, m.Number, m.Side);
            else
                CloseSlur(bar, note, staff, m.Number, m.Side);
        }
    }

    // A slur start waits under a number that no end carries until its stop
    // arrives in the same staff; one that never closes there (the model has
    // no slurs between staves, and files list such stops before their
    // starts) is taken out again, as it would draw to the end of its line.
    void OpenSlur(TBar* bar, TScoreElement* note, int staff, int number, int side)
    {
        DropSlur(number);
        const int slot = RegisterPendingTie(SlurKey(number), GetElementLayer(note), false);
        if (slot < 0)
            return;
        TScoreElement* s = AddArc(bar, note, KindSlurStart, UnpairedSlur, KindSlurStart);
        SetHorizontalOffset(s, GetHorizontalOffset(note, -1));
        PlaceSlur(s, side);
        m_openSlurs[number] = { s, staff, slot };
    }

    // A slur the file places above or below stays there: formatting leaves
    // a locked slur as it is. Its curve bows to the same side.
    static void PlaceSlur(TScoreElement* s, int side)
    {
        if (side == 0)
            return;
        const double extent = std::fabs(GetSymbolExtent(s));
        SetSymbolExtent(s, side > 0 ? -extent : extent);
        const int shape = std::abs(GetSymbolWordB(s));
        SetSymbolWordB(s, side > 0 ? -shape : shape);
        SetSlurLocked(s, true);
    }

    void CloseSlur(TBar* bar, TScoreElement* note, int staff, int number, int side)
    {
        const auto it = m_openSlurs.find(number);
        if (it == m_openSlurs.end())
            return;
        const TOpenSlur open = it->second;
        if (open.Staff != staff) {
            DropSlur(number);
            return;
        }
        RegisterPendingTie(SlurKey(number), GetElementLayer(open.Start), true);
        m_openSlurs.erase(it);
        SetElementByte(open.Start, 11, static_cast<uint8_t>(open.Slot));
        TScoreElement* s = AddArc(bar, note, KindSlurEnd, open.Slot, KindSlurStart);
        SetHorizontalOffset(s, GetHorizontalOffset(note, -1));
        // The end takes the side the file gives either end. A slur from one
        // voice to another is the start's: it joins its start in its layer
        // and bows on one side, that of the start's voice where the file
        // names none (above the upper voice, below a lower one).
        const bool joinsVoices = GetElementLayer(note) != GetElementLayer(open.Start);
        if (joinsVoices)
            SetElementLayer(s, GetElementLayer(open.Start));
        if (side == 0 && IsSlurLocked(open.Start))
            side = GetSymbolExtent(open.Start) < 0 ? 1 : -1;
        if (side == 0 && joinsVoices)
            side = GetElementLayer(open.Start) < GetElementLayer(note) ? 1 : -1;
        PlaceSlur(s, side);
        if (side != 0 && !IsSlurLocked(open.Start))
            PlaceSlur(open.Start, side);
    }

    void DropSlur(int number)
    {
        const auto it = m_openSlurs.find(number);
        if (it == m_openSlurs.end())
            return;
        TScoreElement* start = it->second.Start;
        RegisterPendingTie(SlurKey(number), GetElementLayer(start), true);
        m_openSlurs.erase(it);
        start->Place.Bar->Elements.Extract(start->Place.Index);
    }

    // A verse is selected by its number; verses the file names otherwise
    // follow in the order the part names them.
    int VerseOf(const pugi::xml_node& lyric)
    {
        const std::string name = lyric.attribute("number") ? lyric.attribute("number").value() : "1";
        char* end = nullptr;
        const long n = std::strtol(name.c_str(), &end, 10);
        if (!name.empty() && end && *end == 0 && n >= 1)
            return static_cast<int>(std::min<long>(n, MaxVerses));
        const auto it = std::find(m_verseNames.begin(), m_verseNames.end(), name);
        if (it != m_verseNames.end())
            return static_cast<int>(it - m_verseNames.begin()) + 1;
        m_verseNames.push_back(name);
        return std::min<int>(static_cast<int>(m_verseNames.size()), MaxVerses);
    }

    // A syllable that a later one of its word follows keeps a hyphen, one
    // held over further notes an underscore, so that the lyric connectors
    // join them: a held syllable of a word that goes on has its line under
    // the notes it is held over and the hyphen after them. Each verse has a
    // line of its own. Returns the verse.
    int ReadLyric(const pugi::xml_node& node, TBar* bar, TScoreElement* note, int staff)
    {
        const int verse = VerseOf(node);
        const char* text = nullptr;
        std::string syllabic;
        pugi::xml_node extend;
        for (pugi::xml_node c : node.children()) {
            if (Named(c, "text"))
                text = c.child_value();
            else if (Named(c, "syllabic"))
                syllabic = c.child_value();
            else if (Named(c, "extend"))
                extend = c;
        }
        const std::pair<int, int> key { staff, verse };
        const std::string extendType = extend.attribute("type").value();
        if (!text) {
            // A note the syllable is held over, with no syllable of its own;
            // the line ends at the one that stops it.
            if (extend) {
                const auto it = m_extenders.find(key);
                if (it != m_extenders.end()) {
                    it->second.Last = note;
                    it->second.Marked = true;
                }
                if (extendType == "stop")
                    CloseExtender(key);
            }
            return verse;
        }
        CloseExtender(key);
        const bool held = extend && extendType != "stop";
        const bool goesOn = syllabic == "begin" || syllabic == "middle";
        // The underscore or hyphen goes into the line too.
        std::string line = ModelText(text, MaxTextLength - (held || goesOn ? 1 : 0));
        if (held)
            line += '_';
        else if (goesOn)
            line += '-';
        if (AddWord(bar, note, verse, line) && held)
            m_extenders[key] = TExtender { GetElementLayer(note), nullptr, bar, bar->TextLines.size() - 1, goesOn };
        return verse;
    }

    TScoreElement* AddWord(TBar* bar, TScoreElement* note, int verse, const std::string& text)
    {
        if (bar->TextLines.size() >= MaxTextLines)
            return nullptr;
        bar->TextLines.push_back(text);
        TScoreElement* s = AddSymbol(bar, note, KindWord);
        SetSymbolVerticalPosition(s, LyricDefaultHeight(m_params) - m_params.VerseSpacing() * double(verse - 1));
        SetElementByte(s, 6, 1); // centred under its note, where the connectors expect it
        SetElementByte(s, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
        SetElementByte(s, 9, static_cast<uint8_t>(verse));
        return s;
    }

    // Notes of a held syllable's layer without a syllable of its verse
    // carry its underscore on, unless the file marks the notes it holds.
    void CarryExtenders(int staff, TScoreElement* note, const std::vector<int>& verses)
    {
        for (auto& [key, extender] : m_extenders)
            if (key.first == staff && extender.Layer == GetElementLayer(note) && !extender.Marked
                && std::find(verses.begin(), verses.end(), key.second) == verses.end())
                extender.Last = note;
    }

    // The underscore line ends under the last note the syllable is held
    // over, where an empty syllable "_" marks it; "_-" where the word goes
    // on. A syllable held over no further note keeps its hyphen.
    void CloseExtender(const std::pair<int, int> key)
    {
        const auto it = m_extenders.find(key);
        if (it == m_extenders.end())
            return;
        const TExtender extender = it->second;
        m_extenders.erase(it);
        TBar* bar = extender.Last ? extender.Last->Place.Bar : nullptr;
        if (bar && AddWord(bar, extender.Last, key.second, extender.GoesOn ? "_-" : "_"))
            SortBar(bar);
        else if (extender.GoesOn)
            extender.Bar->TextLines[extender.TextLine].back() = '-';
    }

    static void SortBar(TBar* bar)
    {
        bar->Elements.Sort([](TScoreElement* a, TScoreElement* b) {
            return GetElementPosition(a) < GetElementPosition(b);
        });
    }

    // Tuplet groups: the ones the file marks with tuplet starts and stops,
    // else the notes of a time modification until they fill its normal
    // notes. Each group gets a bracket whose text is the number.
    void ReadTuplets(const std::vector<pugi::xml_node>& notations, const char* stemText, const TTupletNote& t)
    {
        std::vector<TOpenTuplet>& open = m_tuplets[{ t.Staff, GetElementLayer(t.Note) }];
        std::vector<pugi::xml_node> starts;
        int stops = 0;
        for (const pugi::xml_node& notation : notations)
            for (pugi::xml_node tuplet : notation.children("tuplet")) {
                const char* type = tuplet.attribute("type").value();
                if (SameName(type, "start"))
                    starts.push_back(tuplet);
                else if (SameName(type, "stop"))
                    ++stops;
            }
        for (const pugi::xml_node& start : starts)
            OpenTuplet(open, t, start);
        if (starts.empty() && open.empty() && t.Actual > 1 && t.Normal >= 1)
            OpenTuplet(open, t, pugi::xml_node());
        // A note outside any time modification ends the groups found by
        // theirs: they hold what they have.
        if (t.Actual <= 1 && starts.empty())
            while (!open.empty() && !open.back().Explicit) {
                CloseTuplet(open.back());
                open.pop_back();
            }
        const int stem = SameName(stemText, "up") ? 1 : SameName(stemText, "down") ? -1 : 0;
        for (TOpenTuplet& g : open) {
            g.Stems += stem;
            g.Last = t.Note;
            g.AllBeamed = g.AllBeamed && t.Beamed;
            g.AllBeamable = g.AllBeamable && t.Beamable;
            g.Sum += t.Advance;
            if (IsNoteKind(GetElementKind(t.Note))) {
                g.Highest = std::max(g.Highest, GetPitchStep(t.Note));
                g.Lowest = std::min(g.Lowest, GetPitchStep(t.Note));
            }
        }
        for (; stops > 0; --stops) {
            const auto it = std::find_if(open.rbegin(), open.rend(), [](const TOpenTuplet& g) { return g.Explicit; });
            if (it == open.rend())
                break;
            CloseTuplet(*it);
            open.erase(std::next(it).base());
        }
        while (!open.empty() && !open.back().Explicit && open.back().Sum >= open.back().Target - 1e-6) {
            CloseTuplet(open.back());
            open.pop_back();
        }
    }

    void OpenTuplet(std::vector<TOpenTuplet>& open, const TTupletNote& t, const pugi::xml_node& mark)
    {
        TOpenTuplet g;
        g.Explicit = static_cast<bool>(mark);
        g.Target = t.Normal * NoteValueDuration(std::clamp(t.UnitCode, 0, 9));
        int shown = t.Actual;
        if (pugi::xml_node number = mark.child("tuplet-actual").child("tuplet-number"))
            shown = ReadInt(number.child_value());
        const std::string show = mark.attribute("show-number").value();
        if (show == "both")
            g.Text = std::to_string(shown) + ":" + std::to_string(t.Normal);
        else if (show != "none" && shown > 1)
            g.Text = std::to_string(shown);
        const std::string bracket = mark.attribute("bracket").value();
        g.Bracket = bracket == "yes" ? 1 : bracket == "no" ? 0 : -1;
        const std::string placement = mark.attribute("placement").value();
        g.Placement = placement == "below" ? -1 : placement == "above" ? 1 : 0;
        g.Below = GetElementLayer(t.Note) > 0;
        g.Span = static_cast<int>(open.size());
        TBar* bar = t.Note->Place.Bar;
        g.Start = AddSymbol(bar, t.Note, KindBracketStart);
        g.StartNote = t.Note;
        open.push_back(g);
    }

    // Fills in the bracket start made when the group opened and ends the
    // bracket at the group's last note: above the heads and stems of the
    // group, or below them; without a line where the file asks for none or
    // leaves it open over a beamed group.
    void CloseTuplet(TOpenTuplet& g)
    {
        // Unplaced, the number goes to the beam's side: where the file's
        // stems point, else below for lower layers. Without stems in the
        // file, a group of the first layer that is beamed, or that formatting
        // may beam, gets its stems from formatting, which turns them away
        // from the middle line like this.
        const bool stemsUp = g.Stems != 0 ? g.Stems > 0 : g.Highest + g.Lowest < 40;
        if (g.Placement != 0)
            g.Below = g.Placement < 0;
        else if (g.Stems != 0)
            g.Below = g.Stems < 0;
        else if (!g.Below && (g.AllBeamed || g.AllBeamable))
            g.Below = !stemsUp;
        const bool line = g.Bracket == 1 || (g.Bracket < 0 && !g.AllBeamed);
        if (!g.Last || g.Last == g.StartNote || g.Highest < g.Lowest || (g.Text.empty() && !line)) {
            DropElement(g.Start);
            return;
        }
        // On the stems' side the number clears the stems and the beam
        // (seven steps from the heads); on the heads' side the heads, and
        // the stem of a note on or below the middle line, which points up.
        const double height = g.Below
            ? (stemsUp ? std::min(g.Lowest - 9, 11) : std::min(g.Lowest - TupletClearBeamSteps - 2, 10))
            : (stemsUp ? std::max(g.Highest + TupletClearBeamSteps, 29)
                       : std::max(g.Highest + (g.Highest >= 20 ? 4 : 9), g.Stems == 0 && g.Lowest <= 20 ? 29 : 27));
        TScoreElement* end = AddSymbol(g.Last->Place.Bar, g.Last, KindBracketEnd);
        // The line ends over the last head's right half.
        SetHorizontalOffset(end, 12);
        for (TScoreElement* e : { g.Start, end }) {
            SetSymbolVerticalPosition(e, height);
            SetSymbolExtent(e, 0);
            uint8_t b6 = GetElementByte(e, 6) & 0x1F;
            b6 |= BracketTextInGap << 6;
            if (!g.Below)
                b6 |= 0x20;
            SetElementByte(e, 6, b6);
            SetElementByte(e, 8, static_cast<uint8_t>((BracketHook << 2) | (line ? 0 : BracketTextOnly)));
            SetElementByte(e, 9, 0);
            SetElementByte(e, 11, static_cast<uint8_t>(g.Span));
            TBar* bar = e->Place.Bar;
            if (!g.Text.empty() && bar->TextLines.size() < MaxTextLines) {
                bar->TextLines.push_back(g.Text);
                SetElementByte(e, 9, static_cast<uint8_t>(bar->TextLines.size() - 1));
            } else {
                SetElementByte(e, 6, GetElementByte(e, 6) & 0x3F);
            }
        }
    }

    static void DropElement(TScoreElement* e) { e->Place.Bar->Elements.Extract(e->Place.Index); }

    // What a part leaves open at its end: held syllables end at their last
    // note, tuplet groups at theirs.
    void FinishPart()
    {
        m_marks.EndPart();
        while (!m_extenders.empty())
            CloseExtender(m_extenders.begin()->first);
        for (auto& [key, open] : m_tuplets)
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                CloseTuplet(*it);
        m_tuplets.clear();
        m_verseNames.clear();
    }

    // Grace notes take no time: a run of them stands at its main note's
    // position, each new one nearest the note and the earlier ones moved on
    // to the left, as grace-note entry places them. A chord tone of a grace
    // note keeps the offset of the tone before it.
    static void MakeRoomForGraceNote(TBar* bar, TScoreElement* grace)
    {
        for (const TElementPtr& p : bar->Elements) {
            TScoreElement* x = p.get();
            if (x == grace || !GetCueSize(x) || !IsNoteKind(GetElementKind(x))
                || GetElementLayer(x) != GetElementLayer(grace)
                || std::fabs(GetElementPosition(x) - GetElementPosition(grace)) >= 0.1)
                continue;
            const int offset = GetHorizontalOffset(x, -1) - GraceNoteSpacing;
            if (offset < MostGraceNoteOffset)
                continue;
            SetHorizontalOffset(x, offset);
            SetAccidentalOffset(x, offset);
            // Its slurs go along.
            for (const TElementPtr& q : bar->Elements)
                if (q->PartnerId == x->Id && x->Id != 0 && IsSymbolKind(GetElementKind(q.get())))
                    SetHorizontalOffset(q.get(), offset);
        }
        SetAccidentalOffset(grace, GetHorizontalOffset(grace, -1));
        SetStemLength(grace, -std::fabs(GetStemLength(grace)));
    }

    // The grace notes before a note share one small beam when they are
    // shorter than quarters, and the note makes room for them.
    void SettleGraceNotes(TBar* bar)
    {
        std::set<std::pair<double, int>> runs;
        for (const TElementPtr& p : bar->Elements)
            if (GetCueSize(p.get()) && IsNoteKind(GetElementKind(p.get())))
                runs.insert({ GetElementPosition(p.get()), GetElementLayer(p.get()) });
        for (const auto& [position, layer] : runs) {
            std::set<int> columns;
            bool beamable = true;
            for (const TElementPtr& p : bar->Elements) {
                TScoreElement* x = p.get();
                if (IsNoteKind(GetElementKind(x)) && GetElementLayer(x) == layer
                    && std::fabs(GetElementPosition(x) - position) < 0.1 && GetCueSize(x)) {
                    columns.insert(GetHorizontalOffset(x, -1));
                    beamable = beamable && GetNoteValue(x) > 4;
                }
            }
            if (beamable)
                RebeamGraceNotes(bar, static_cast<int>(Round(position)), layer);
            const int room = static_cast<int>(columns.size()) * m_params.SpaceTable(2, 35);
            for (const TElementPtr& p : bar->Elements) {
                TScoreElement* x = p.get();
                if (IsNoteKind(GetElementKind(x)) && !GetCueSize(x) && GetElementLayer(x) == layer
                    && std::fabs(GetElementPosition(x) - position) < 0.1)
                    SetSpaceBefore(x, std::min(15, GetSpaceBefore(x) + room));
            }
        }
    }

    // Notes with a written accidental keep it; the others are settled.
    void FinishBar(TBar* bar, std::vector<TPendingAccidental>& pending)
    {
        SettleBarAccidentalsInPlace(bar, pending);
        pending.clear();
        SettleGraceNotes(bar);
    }

    TParameterSet& m_params;
    TMusicXmlMarks m_marks;
    int m_measureIndex = 0;
    // The measure being read names the barline at its end.
    bool m_endBarlineGiven = false;
    // The bar index where the part's open ending starts; -1 when none is open.
    int m_endingStart = -1;
    std::set<std::pair<int, int>> m_countedBarlines;
    std::map<std::string, std::vector<TPart>> m_parts;
    // The first voice of every score-part, in the order of the part list.
    std::vector<TVoice*> m_partVoices;
    double m_divisions = 0;
    double m_position = 1;
    // Where the last note of the measure that was no chord tone began; -1
    // before the first.
    double m_lastOnset = -1;
    std::vector<int> m_pendingClefs;
    std::vector<int> m_tablatureClefs; // per staff of the part, -1 without a tablature sign
    std::vector<bool> m_drumStaves; // per staff of the part (DrumStaves)
    // Per staff, the clef the file last wrote where a percussion staff
    // replaces it, under which the file places its unpitched notes.
    std::vector<int> m_writtenClefs;
    std::vector<int> m_staffLines; // per staff, the lines the file gives it; 0 where it gives none
    std::vector<bool> m_staffStarted;
    // Per staff, the MusicXML voices met so far, by layer.
    std::vector<std::vector<std::string>> m_staffVoices;
    std::vector<std::vector<TPendingAccidental>> m_accidentals; // by staff, of the measure being read
    struct TOpenSlur {
        TScoreElement* Start;
        int Staff;
        int Slot;
    };
    std::map<int, TOpenSlur> m_openSlurs;
    std::map<std::pair<int, int>, TExtender> m_extenders; // by staff and verse
    // The key each percussion place sounds for this import, by step and head.
    std::map<std::pair<int, int>, int> m_drumPlaces;
    // Where the notes of a key written at a place of a staff (its voice,
    // key, step, head) stand and whether they sound it there.
    struct TDrumOutcome {
        TPercussionPlace Place;
        TDrumFit Fit;
    };
    std::map<std::tuple<const TVoice*, int, int, int>, TDrumOutcome> m_drumOutcomes;
    // The key whose notes stand at a place of a staff (voice, step, head).
    std::map<std::tuple<const TVoice*, int, int>, int> m_staffDrums;
    std::set<std::string> m_unkeptDrums; // reported
    std::vector<std::string> m_verseNames;
    std::map<std::pair<int, int>, std::vector<TOpenTuplet>> m_tuplets; // by staff and layer
    // Scratch lists of the note being read.
    std::vector<TNoteChild> m_noteChildren;
    std::vector<pugi::xml_node> m_noteNotations;
    std::vector<pugi::xml_node> m_noteAttached; // its notations and lyrics
    std::vector<int> m_noteVerses;
    struct TSlurMark {
        int Number;
        bool Start;
        int Side; // the file's placement: 1 above, -1 below, 0 none
    };
    std::vector<TSlurMark> m_noteSlurs;
};

// Only a part-wise score whose parts became voices is a score.
bool ImportDocument(const pugi::xml_document& doc, const pugi::xml_parse_result& result)
{
    ImportLosses().Clear();
    const pugi::xml_node root = doc.document_element();
    if (!result || std::strcmp(root.name(), "score-partwise") != 0 || !root.child("part"))
        return false;
    try {
        ResetPendingTies();
        TMusicXmlReader reader;
        reader.ReadDocument(root);
        return !VoiceList().Empty();
    } catch (const EMusicXmlError&) {
        return false;
    }
}

} // namespace

bool ImportMusicXml(const std::string& path)
{
    TMemoryStream stream;
    if (!LoadFileToStream(path, stream, MaxMusicXmlFileSize))
        return false;
    return ImportMusicXmlBytes(stream.Data.data(), stream.Data.size());
}

bool ImportMusicXmlBytes(const void* data, size_t size)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
    return ImportDocument(doc, result);
}

} // namespace mvd
