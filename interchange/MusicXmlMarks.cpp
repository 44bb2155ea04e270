#include "MusicXmlMarks.h"

#include "Bar.h"
#include "Cp1252.h"
#include "FontRec.h"
#include "FontTable.h"
#include "ImportCommon.h"
#include "ImportedSignPlacement.h"
#include "ImportLosses.h"
#include "ParameterSet.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "SymbolCatalogue.h"
#include "SymbolEntry.h"
#include "SystemDef.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace mvd {

namespace {

constexpr int MaxElementsPerBar = MusicXmlMaxElementsPerBar;
constexpr size_t MaxTextLength = MaxBarTextLineLength;
constexpr double LastNotePosition = MusicXmlLastNotePosition;
// Positions of different measures kept apart on one time line.
constexpr double MeasureSpan = 4096;
constexpr double Near = 0.05;

// Horizontal offsets (half model units): an arpeggio stands left of its
// chord, a breath mark after its note.
constexpr int ArpeggioOffset = -20;
constexpr int BreathOffset = 26;

// Font-table entry of words, as word entry takes it.
constexpr size_t WordFontEntry = 9;

// Forms (byte 6) of the signs, as the symbol catalogue orders their glyphs.
constexpr int OrnamentInvertedMordent = 0;
constexpr int OrnamentMordent = 1;
constexpr int OrnamentTrill = 2;
constexpr int OrnamentTurn = 3;
constexpr int OrnamentInvertedTurn = 4;
constexpr int OrnamentShake = 5;
constexpr int OrnamentLongMordent = 6;
constexpr int PedalDown = 0;
constexpr int PedalUp = 1;
constexpr int JumpSegno = 0;
constexpr int JumpCoda = 1;
// Line start signs "8va", "8vb", "15ma", "15mb" and the dashed style.
constexpr int LineSign8va = 2;
constexpr int LineDashed = 2;
constexpr int LineHook = 2;

// Playback directive kinds.
constexpr int DirectiveNewTempo = 3;
constexpr int DirectiveVolumeRamp = 4;
constexpr int DirectiveNewVolume = 5;
constexpr int DirectiveArpeggio = 7;
// A hairpin moves the volume by about one dynamic step, or to a level.
constexpr int HairpinVolumeStep = 20;
constexpr uint8_t HairpinToLevel = 2;
// How far after a hairpin's end a dynamic is the level it leads to (units,
// a half note).
constexpr double HairpinReach = 64;
// An arpeggio spreads its notes over this part of the chord, in percent.
constexpr int ArpeggioSpread = 20;

inline bool Is(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// A number the file writes in a text; nan where it holds none.
double NumberIn(const char* text)
{
    if (!text)
        return std::nan("");
    const auto digit = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    const char* p = text;
    while (*p && !digit(*p) && !((*p == '-' || *p == '+') && digit(p[1])))
        ++p;
    if (!*p)
        return std::nan("");
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    return end == p || !std::isfinite(v) ? std::nan("") : v;
}

// The place of a direction or harmony: the running position moved by its
// offset (in divisions), within the measure's notes.
double OffsetPosition(const pugi::xml_node& node, double position, double divisions)
{
    double at = position;
    if (pugi::xml_node offset = node.child("offset"))
        at += 32.0 * NumberIn(offset.child_value()) / std::max(divisions, 1e-9);
    return std::clamp(std::isfinite(at) ? at : position, 1.0, MusicXmlLastNotePosition);
}

int Placement(const pugi::xml_node& node)
{
    const char* p = node.attribute("placement").value();
    return std::strcmp(p, "above") == 0 ? 1 : std::strcmp(p, "below") == 0 ? -1 : 0;
}

// Velocity of a dynamic the voice keeps after it; -1 for accents, which
// leave the volume as it was.
int DynamicsVolume(const std::string& letters)
{
    struct TLevel {
        const char* Letters;
        int Volume;
    };
    static const TLevel levels[] = {
        { "pppppp", 8 }, { "ppppp", 10 }, { "pppp", 12 }, { "ppp", 20 }, { "pp", 33 }, { "p", 49 }, { "mp", 64 },
        { "mf", 80 }, { "f", 96 }, { "ff", 112 }, { "fff", 124 }, { "ffff", 127 }, { "fffff", 127 }, { "ffffff", 127 },
        { "fp", 49 }, { "sfp", 49 }, { "sfpp", 33 }, { "sfzp", 49 }, { "pf", 96 },
    };
    for (const TLevel& l : levels)
        if (letters == l.Letters)
            return l.Volume;
    return -1;
}

bool DynamicsLetters(const std::string& text)
{
    return !text.empty() && text.size() <= 4 && text.find_first_not_of("pmfrsz") == std::string::npos;
}

// Note value of a tempo mark: 0 whole .. 4 sixteenth; -1 for the others.
int TempoNoteCode(const char* unit)
{
    static const char* const names[] = { "whole", "half", "quarter", "eighth", "16th" };
    for (int i = 0; i < 5; ++i)
        if (IsValue(unit, names[i]))
            return i;
    return -1;
}

// Length of a tempo mark's note in quarters.
double TempoNoteQuarters(int code, bool dotted)
{
    const double length = 4.0 / (1 << std::clamp(code, 0, 4));
    return dotted ? length * 1.5 : length;
}

int AccidentalOfMark(const char* text)
{
    static const char* const names[] = { "double-sharp", "sharp", "natural", "flat", "flat-flat" };
    for (int i = 0; i < 5; ++i)
        if (IsValue(text, names[i]))
            return i + 1;
    if (IsValue(text, "sharp-sharp"))
        return 1;
    return 0;
}

// Tone letters of chord symbols: A 0, B (H) 1, C 2 ... G 6.
int ChordLetter(const char* step)
{
    const int letter = StepLetter(step);
    return letter < 0 ? -1 : (letter + 2) % 7;
}

// Fields of chord symbols.
enum : size_t {
    FRoot = 1,
    FRootAccidental = 2,
    FBass = 5,
    FBassAccidental = 6,
    FType = 10,
    FNaming1 = 11,
    FNaming2 = 12,
    FNaming3 = 13,
    FRows = 17,
};
constexpr int ChordSharp = 1;
constexpr int ChordFlat = 2;
constexpr int AdditionMaj = 2;
constexpr int AdditionPlus = 3;
constexpr int AdditionMinus = 4;
constexpr int AdditionAdd = 5;
constexpr size_t SheetNaming = 14;

int ChordNaming(const TChordSymbolFields& f)
{
    if (f[FNaming3])
        return ConceptSystemDef().SheetOptions[SheetNaming];
    return f[FNaming1] + 2 * f[FNaming2];
}

void SetChordNaming(TChordSymbolFields& f, int naming)
{
    f[FNaming1] = naming == 1;
    f[FNaming2] = naming == 2;
    f[FNaming3] = naming == 3;
}

// A tone of a chord symbol with its accidental as chord entry keeps it: B
// is the German H, and B flat takes the naming that writes "B".
void SetChordTone(TChordSymbolFields& f, size_t tone, size_t accidental, int letter, int alter, bool bass)
{
    f[tone] = static_cast<uint8_t>(bass ? letter + 1 : letter);
    f[accidental] = static_cast<uint8_t>(alter > 0 ? ChordSharp : alter < 0 ? ChordFlat : 0);
    if (letter != 1)
        return;
    if (alter == 0) {
        if (ChordNaming(f) == 1)
            SetChordNaming(f, 0);
    } else if (alter < 0) {
        if (ChordNaming(f) == 0)
            SetChordNaming(f, 2);
        f[accidental] = static_cast<uint8_t>(ChordNaming(f) == 2 ? ChordFlat : 0);
    }
}

// The first free interval group (0..2) of a chord symbol, -1 when none.
int FreeChordRow(const TChordSymbolFields& f)
{
    for (int row = 0; row < 3; ++row)
        if (!f[FRows + 4 * static_cast<size_t>(row)])
            return row;
    return -1;
}

bool AddChordRow(TChordSymbolFields& f, int number, int addition, int modifier)
{
    const int row = FreeChordRow(f);
    if (row < 0 || number < 1 || number > 14)
        return false;
    const size_t at = FRows + 4 * static_cast<size_t>(row);
    f[at] = 1;
    f[at + 1] = static_cast<uint8_t>(number);
    f[at + 2] = static_cast<uint8_t>(addition);
    f[at + 3] = static_cast<uint8_t>(modifier);
    return true;
}

// Chord type and the interval of the kinds the file names; false for a
// kind the work has no form of.
bool ChordKind(const std::string& kind, TChordSymbolFields& f)
{
    struct TKind {
        const char* Name;
        int Type;
        int Number;
    };
    static const TKind kinds[] = {
        { "major", 0, 0 }, { "minor", 1, 0 }, { "augmented", 2, 0 }, { "diminished", 3, 0 }, { "dominant", 0, 7 },
        { "major-seventh", 4, 7 }, { "minor-seventh", 1, 7 }, { "diminished-seventh", 3, 7 },
        { "augmented-seventh", 2, 7 }, { "half-diminished", 1, 7 }, { "major-minor", 1, 7 }, { "major-sixth", 0, 6 },
        { "minor-sixth", 1, 6 }, { "dominant-ninth", 0, 9 }, { "major-ninth", 4, 9 }, { "minor-ninth", 1, 9 },
        { "dominant-11th", 0, 11 }, { "major-11th", 4, 11 }, { "minor-11th", 1, 11 }, { "dominant-13th", 0, 13 },
        { "major-13th", 4, 13 }, { "minor-13th", 1, 13 }, { "suspended-second", 6, 2 }, { "suspended-fourth", 6, 4 },
        { "power", 0, 5 }, { "pedal", 0, 0 }, { "", 0, 0 },
    };
    for (const TKind& k : kinds) {
        if (kind != k.Name)
            continue;
        f[FType] = static_cast<uint8_t>(k.Type);
        if (k.Number)
            AddChordRow(f, k.Number, kind == "major-minor" ? AdditionMaj : 0, 0);
        if (kind == "half-diminished")
            AddChordRow(f, 5, AdditionMinus, 0);
        return true;
    }
    return false;
}

int AlterSign(double alter) { return alter > 0.5 ? 1 : alter < -0.5 ? -1 : 0; }

void DropElement(TScoreElement* e) { e->Place.Bar->Elements.Extract(e->Place.Index); }

bool IsLoneParenthesis(const std::string& text)
{
    const size_t at = text.find_first_not_of(" \t\r\n");
    return at != std::string::npos && (text[at] == '(' || text[at] == ')')
        && text.find_first_not_of(" \t\r\n", at + 1) == std::string::npos;
}

std::string KindName(int kind)
{
    const TSymbolKindInfo* info = SymbolKindInfo(kind);
    return info ? info->Name : std::string();
}

// What a sound element says: quarters per minute and the volume, 0 and -1
// where it says nothing; a tempo that is none is counted.
void ReadSoundValues(const pugi::xml_node& sound, double& tempo, int& volume)
{
    tempo = 0;
    volume = -1;
    if (pugi::xml_attribute t = sound.attribute("tempo")) {
        tempo = NumberIn(t.value());
        if (!(tempo > 0)) {
            ImportLosses().Add(TImportLoss::TempoInvalid);
            tempo = 0;
        }
    }
    // Dynamics are a percentage of the forte a player takes as velocity 90.
    if (pugi::xml_attribute d = sound.attribute("dynamics")) {
        const double percent = NumberIn(d.value());
        if (percent >= 0)
            volume = static_cast<int>(std::lround(std::min(percent * 0.9, 127.0)));
    }
}

bool IsRestOrNoteElement(TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return kind >= KindRest && kind <= KindLastNote;
}

// The sounding length of the bar in units.
double BarLength(TBar* bar) { return std::max(0, bar->Header.NominalLength - 1); }

// Units from a place in one bar of a voice to a place in a later bar.
double Distance(TBar* from, double fromPosition, TBar* to, double toPosition)
{
    TVoice* voice = from->Place.Voice;
    double units = toPosition - fromPosition;
    if (voice && voice == to->Place.Voice)
        for (int b = from->BarIndex; b < to->BarIndex && b < voice->Bars.Count(); ++b)
            units += BarLength(voice->Bars[b]);
    return units;
}

} // namespace

bool IsValue(const char* value, const char* name)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; lower(*value) == lower(*name); ++value, ++name)
        if (!*value)
            return true;
    return false;
}

int StepLetter(const char* text)
{
    static const char letters[] = "CDEFGAB";
    if (!text || !text[0] || text[1])
        return -1;
    const char upper = text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
    const char* at = std::strchr(letters, upper);
    return at ? static_cast<int>(at - letters) : -1;
}

std::string ImportedText(const char* utf8, size_t maxLength)
{
    int replaced = 0;
    std::string text = Utf8ToModelText(utf8 ? utf8 : "", replaced);
    ImportLosses().Add(TImportLoss::TextReplaced, replaced);
    if (text.size() > maxLength) {
        text.resize(maxLength);
        ImportLosses().Add(TImportLoss::TextTooLong);
    }
    return text;
}

// One sign waiting for the end of its measure, when every note it may
// belong to is known.
struct TMusicXmlMarks::TMark {
    enum class EType {
        Dynamics,
        Words,
        Rehearsal,
        Metronome,
        WedgeStart,
        WedgeStop,
        OctaveStart,
        OctaveStop,
        Pedal,
        Jump,
        Harmony,
        Sound,
    };
    EType Type = EType::Sound;
    int Staff = 1;
    double Position = 1;
    int Placement = 0;
    // Where the file puts it: tenths of a staff space above the top line,
    // and moved from where it stands.
    double DefaultY = std::nan("");
    double RelativeX = 0;
    double RelativeY = 0;
    std::string Text;
    bool Italic = false;
    int Align = 0;
    int Number = 1;
    int Form = 0;
    bool Crescendo = false;
    size_t Octave = 0; // index into m_octaves
    // Metronome: note code and dot, beats per minute or the second note.
    int Unit = 2;
    bool Dotted = false;
    // A tempo mark after words: moved past them, or above them.
    int Shift = 0;
    double Raise = 0;
    int PerMinute = 0;
    int Unit2 = -1;
    bool Dotted2 = false;
    bool Parentheses = false;
    // Playback: quarters per minute and volume, 0 and -1 for none.
    double Tempo = 0;
    int Volume = -1;
    TChordSymbolFields Chord {};
};

TMusicXmlMarks::TMusicXmlMarks(TParameterSet& params)
    : m_params(params)
{
}

TMusicXmlMarks::~TMusicXmlMarks() = default;

void TMusicXmlMarks::BeginPart(const std::vector<TVoice*>& staves)
{
    m_staves = &staves;
    m_measure = 0;
    m_waiting.clear();
    m_octaves.clear();
    m_wedges.clear();
    m_spans.clear();
    m_arpeggio = nullptr;
}

void TMusicXmlMarks::BeginMeasure(int measure)
{
    m_measure = measure;
    m_arpeggio = nullptr;
    const double start = measure * MeasureSpan;
    std::erase_if(m_octaves, [start](const TOctave& o) { return o.To < start; });
}

double TMusicXmlMarks::Time(double position) const { return m_measure * MeasureSpan + position; }

int TMusicXmlMarks::OctaveStepsAt(int staff, double position) const
{
    const double t = Time(position);
    int steps = 0;
    for (const TOctave& o : m_octaves)
        if (o.Staff == staff && !o.Dropped && o.From - Near <= t && t < o.To - Near)
            steps += o.Steps;
    return steps;
}

TBar* TMusicXmlMarks::StaffBar(int staff) const
{
    if (!m_staves || staff < 1 || staff > static_cast<int>(m_staves->size()))
        return nullptr;
    TVoice* voice = (*m_staves)[static_cast<size_t>(staff - 1)];
    return voice->Bars.Empty() ? nullptr : voice->Bars[voice->Bars.Count() - 1];
}

void TMusicXmlMarks::ReadDirection(const pugi::xml_node& node, int staff, double position, double divisions)
{
    const double at = OffsetPosition(node, position, divisions);
    const int placement = Placement(node);
    std::vector<std::unique_ptr<TMark>> marks;
    const auto add = [&](TMark::EType type) -> TMark& {
        auto mark = std::make_unique<TMark>();
        mark->Type = type;
        mark->Staff = staff;
        mark->Position = at;
        mark->Placement = placement;
        marks.push_back(std::move(mark));
        return *marks.back();
    };
    for (pugi::xml_node type : node.children("direction-type")) {
        // Words that follow one another are one text.
        TMark* words = nullptr;
        for (pugi::xml_node c : type.children()) {
            const size_t before = marks.size();
            // Each sign made of the child stands where the file puts it.
            struct TAfter {
                std::vector<std::unique_ptr<TMark>>& Marks;
                size_t Before;
                const pugi::xml_node& Child;
                ~TAfter()
                {
                    for (size_t i = Before; i < Marks.size(); ++i)
                        ReadPlace(Child, *Marks[i]);
                }
            } after { marks, before, c };
            if (Is(c, "words")) {
                const std::string text = ImportedText(c.child_value(), MaxTextLength);
                if (text.find_first_not_of(" \t\r\n") == std::string::npos)
                    continue;
                if (!words) {
                    words = &add(TMark::EType::Words);
                    words->Italic = std::strcmp(c.attribute("font-style").value(), "italic") == 0;
                    const char* align = c.attribute("justify").value();
                    if (!*align)
                        align = c.attribute("halign").value();
                    words->Align = std::strcmp(align, "center") == 0 ? 1 : std::strcmp(align, "right") == 0 ? 2 : 0;
                }
                words->Text += text;
                continue;
            }
            words = nullptr;
            if (Is(c, "dynamics")) {
                for (pugi::xml_node d : c.children()) {
                    TMark& m = add(TMark::EType::Dynamics);
                    m.Text = Is(d, "other-dynamics") ? ImportedText(d.child_value(), MaxTextLength) : d.name();
                    if (m.Placement == 0)
                        m.Placement = -1;
                }
            } else if (Is(c, "wedge")) {
                const char* t = c.attribute("type").value();
                const bool start = IsValue(t, "crescendo") || IsValue(t, "diminuendo");
                if (!start && !IsValue(t, "stop"))
                    continue;
                TMark& m = add(start ? TMark::EType::WedgeStart : TMark::EType::WedgeStop);
                m.Crescendo = IsValue(t, "crescendo");
                m.Number = c.attribute("number").as_int(1);
                if (m.Placement == 0)
                    m.Placement = -1;
            } else if (Is(c, "metronome")) {
                TMark& m = add(TMark::EType::Metronome);
                m.Parentheses = std::strcmp(c.attribute("parentheses").value(), "yes") == 0;
                int units = 0;
                bool valid = true;
                for (pugi::xml_node p : c.children()) {
                    if (Is(p, "beat-unit")) {
                        const int code = TempoNoteCode(p.child_value());
                        valid = valid && code >= 0;
                        (units++ == 0 ? m.Unit : m.Unit2) = std::max(code, 0);
                    } else if (Is(p, "beat-unit-dot")) {
                        (units <= 1 ? m.Dotted : m.Dotted2) = true;
                    } else if (Is(p, "per-minute")) {
                        const double perMinute = NumberIn(p.child_value());
                        m.PerMinute = std::isfinite(perMinute) ? static_cast<int>(std::lround(std::min(perMinute, 1e6))) : 0;
                    }
                }
                if (units == 1 && m.PerMinute > 0 && valid) {
                    m.Tempo = m.PerMinute * TempoNoteQuarters(m.Unit, m.Dotted);
                } else if (!(units == 2 && valid)) {
                    // A metronome mark without a tempo the work can show.
                    ImportLosses().Add(TImportLoss::TempoInvalid);
                    marks.pop_back();
                }
            } else if (Is(c, "octave-shift")) {
                const char* t = c.attribute("type").value();
                const int number = c.attribute("number").as_int(1);
                const int size = c.attribute("size").as_int(8);
                if (IsValue(t, "up") || IsValue(t, "down")) {
                    const int octaves = size == 8 ? 1 : size == 15 ? 2 : 0;
                    TOctave o { staff, number, (IsValue(t, "down") ? 7 : -7) * octaves, Time(at),
                        std::numeric_limits<double>::infinity() };
                    if (octaves == 0) {
                        // The line is left out, its end with it; the work
                        // draws lines of one and two octaves.
                        const bool wider = size > 15 && (size - 1) % 7 == 0;
                        ImportLosses().Add(wider ? TImportLoss::OctaveShiftSize : TImportLoss::OctaveShiftUnknownSize);
                        o.Dropped = true;
                        m_octaves.push_back(o);
                        continue;
                    }
                    const bool nested = std::any_of(m_octaves.begin(), m_octaves.end(), [&](const TOctave& x) {
                        return x.Staff == staff && !x.Dropped && x.To == std::numeric_limits<double>::infinity();
                    });
                    if (nested) {
                        // The inner line is left out, its end with it.
                        ImportLosses().Add(TImportLoss::OctaveShiftNested);
                        o.Dropped = true;
                        m_octaves.push_back(o);
                        continue;
                    }
                    m_octaves.push_back(o);
                    TMark& m = add(TMark::EType::OctaveStart);
                    m.Octave = m_octaves.size() - 1;
                } else if (IsValue(t, "stop")) {
                    // The line of its number in its staff, else in any staff.
                    const auto openIn = [&](bool anyStaff) {
                        return std::find_if(m_octaves.begin(), m_octaves.end(), [&](const TOctave& x) {
                            return (anyStaff || x.Staff == staff) && x.Number == number
                                && x.To == std::numeric_limits<double>::infinity();
                        });
                    };
                    auto open = openIn(false);
                    if (open == m_octaves.end())
                        open = openIn(true);
                    if (open == m_octaves.end()) {
                        ImportLosses().Add(TImportLoss::OctaveShiftEndWithoutStart);
                        continue;
                    }
                    open->To = Time(at);
                    if (open->Dropped)
                        continue;
                    TMark& m = add(TMark::EType::OctaveStop);
                    m.Staff = open->Staff;
                    m.Octave = static_cast<size_t>(open - m_octaves.begin());
                }
            } else if (Is(c, "pedal")) {
                const char* t = c.attribute("type").value();
                if (std::strcmp(t, "sostenuto") == 0) {
                    ImportLosses().Add(TImportLoss::Direction, 1, "pedal sostenuto");
                    continue;
                }
                const bool down = std::strcmp(t, "start") == 0 || std::strcmp(t, "change") == 0
                    || std::strcmp(t, "resume") == 0;
                if (!down && std::strcmp(t, "stop") != 0)
                    continue;
                TMark& m = add(TMark::EType::Pedal);
                m.Form = down ? PedalDown : PedalUp;
                if (m.Placement == 0)
                    m.Placement = -1;
            } else if (Is(c, "rehearsal")) {
                TMark& m = add(TMark::EType::Rehearsal);
                m.Text = ImportedText(c.child_value(), MaxTextLength);
                if (m.Text.empty())
                    marks.pop_back();
                else if (m.Placement == 0)
                    m.Placement = 1;
            } else if (Is(c, "segno") || Is(c, "coda")) {
                TMark& m = add(TMark::EType::Jump);
                m.Form = Is(c, "segno") ? JumpSegno : JumpCoda;
                if (m.Placement == 0)
                    m.Placement = 1;
            } else if (Is(c, "other-direction")) {
                TMark& m = add(TMark::EType::Words);
                m.Text = ImportedText(c.child_value(), MaxTextLength);
                if (m.Text.empty())
                    marks.pop_back();
            } else {
                ImportLosses().Add(TImportLoss::Direction, 1, c.name());
            }
        }
    }
    // What the direction says about playback goes with its sign: a tempo
    // with the metronome mark or the text, a volume with the dynamic.
    if (pugi::xml_node sound = node.child("sound")) {
        double tempo = 0;
        int volume = -1;
        ReadSoundValues(sound, tempo, volume);
        TMark* tempoMark = nullptr;
        TMark* volumeMark = nullptr;
        for (auto& m : marks) {
            if (m->Type == TMark::EType::Metronome)
                tempoMark = m.get();
            if (!tempoMark && (m->Type == TMark::EType::Words || m->Type == TMark::EType::Rehearsal))
                tempoMark = m.get();
            if (!volumeMark && m->Type == TMark::EType::Dynamics)
                volumeMark = m.get();
        }
        if ((tempo > 0 && !tempoMark) || (volume >= 0 && !volumeMark)) {
            TMark& s = add(TMark::EType::Sound);
            tempoMark = tempoMark ? tempoMark : &s;
            volumeMark = volumeMark ? volumeMark : &s;
        }
        if (tempo > 0)
            tempoMark->Tempo = tempo;
        if (volume >= 0)
            volumeMark->Volume = volume;
    }
    for (auto& m : marks)
        m_waiting.push_back(std::move(m));
}

// The place the file gives a sign: its height and its moves.
void TMusicXmlMarks::ReadPlace(const pugi::xml_node& node, TMark& mark)
{
    if (pugi::xml_attribute y = node.attribute("default-y"))
        mark.DefaultY = NumberIn(y.value());
    const double x = NumberIn(node.attribute("relative-x").value());
    const double y = NumberIn(node.attribute("relative-y").value());
    mark.RelativeX = std::isfinite(x) ? x : 0;
    mark.RelativeY = std::isfinite(y) ? y : 0;
}

void TMusicXmlMarks::ReadSound(const pugi::xml_node& node, int staff, double position)
{
    auto mark = std::make_unique<TMark>();
    mark->Type = TMark::EType::Sound;
    mark->Staff = staff;
    mark->Position = std::clamp(position, 1.0, LastNotePosition);
    ReadSoundValues(node, mark->Tempo, mark->Volume);
    if (mark->Tempo > 0 || mark->Volume >= 0)
        m_waiting.push_back(std::move(mark));
}

void TMusicXmlMarks::ReadHarmony(const pugi::xml_node& node, int staff, double position, double divisions)
{
    auto mark = std::make_unique<TMark>();
    mark->Type = TMark::EType::Harmony;
    mark->Staff = staff;
    mark->Position = OffsetPosition(node, position, divisions);
    mark->Placement = Placement(node) == 0 ? 1 : Placement(node);
    ReadPlace(node, *mark);
    TChordSymbolFields& f = mark->Chord;
    const int naming = m_params.ChordNaming();
    SetChordNaming(f, naming >= 1 && naming <= 3 ? naming : 0);
    pugi::xml_node root = node.child("root");
    const int letter = ChordLetter(root.child("root-step").child_value());
    if (!root || letter < 0) {
        ImportLosses().Add(TImportLoss::ChordWithoutRoot);
        return;
    }
    const std::string kind = node.child("kind").child_value();
    if (kind == "none") {
        ImportLosses().Add(TImportLoss::ChordNoChord);
        return;
    }
    SetChordTone(f, FRoot, FRootAccidental, letter, AlterSign(NumberIn(root.child("root-alter").child_value())), false);
    if (!ChordKind(kind, f)) {
        ImportLosses().Add(TImportLoss::ChordUnknownKind);
        f[FType] = 0;
    }
    if (pugi::xml_node bass = node.child("bass")) {
        const int bassLetter = ChordLetter(bass.child("bass-step").child_value());
        const double alter = NumberIn(bass.child("bass-alter").child_value());
        if (bassLetter >= 0)
            SetChordTone(f, FBass, FBassAccidental, bassLetter, AlterSign(alter), true);
    }
    for (pugi::xml_node degree : node.children("degree")) {
        const double value = NumberIn(degree.child("degree-value").child_value());
        const double alter = NumberIn(degree.child("degree-alter").child_value());
        const std::string type = degree.child("degree-type").child_value();
        const int number = std::isfinite(value) ? static_cast<int>(std::lround(std::clamp(value, -1.0, 99.0))) : -1;
        bool taken = false;
        if (type == "add")
            taken = AddChordRow(f, number, AdditionAdd, alter > 0.5 ? 1 : alter < -0.5 ? 2 : 0);
        else if (type == "alter")
            taken = AddChordRow(f, number, alter > 0.5 ? AdditionPlus : alter < -0.5 ? AdditionMinus : 0, 0);
        if (!taken)
            ImportLosses().Add(TImportLoss::ChordDegree);
    }
    m_waiting.push_back(std::move(mark));
}

// The note or rest a sign of the measure belongs to: the first one read at
// its place, else the nearest, a later one where two are as near; an octave
// line ends at the last note before its end. Grace notes carry no signs of
// their own. The measure's elements are not in time order yet.
TScoreElement* TMusicXmlMarks::NoteFor(const TMark& mark, TBar*& bar)
{
    bar = StaffBar(mark.Staff);
    if (!bar)
        return nullptr;
    // The notes and rests of the bar, taken once for every sign of the
    // measure in the staff.
    std::vector<std::pair<double, TScoreElement*>>& notes = m_staffNotes[mark.Staff];
    if (notes.empty())
        for (const TElementPtr& owned : bar->Elements)
            if (IsRestOrNoteElement(owned.get()) && !GetCueSize(owned.get()))
                notes.emplace_back(GetElementPosition(owned.get()), owned.get());
    TScoreElement* best = nullptr;
    double bestPosition = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    const bool before = mark.Type == TMark::EType::OctaveStop;
    for (const auto& [p, e] : notes) {
        if (before) {
            if (p < mark.Position - Near && (!best || p > bestPosition + Near)) {
                best = e;
                bestPosition = p;
            }
            continue;
        }
        const double d = std::fabs(p - mark.Position);
        const bool nearer = d < bestDistance - Near;
        const bool laterAsNear = best && std::fabs(d - bestDistance) <= Near && bestDistance >= Near
            && p > bestPosition + Near;
        if (nearer || laterAsNear) {
            best = e;
            bestPosition = p;
            bestDistance = d;
        }
    }
    if (best || !before)
        return best;
    // An octave line ending where the measure starts ends in the bar before.
    TVoice* voice = bar->Place.Voice;
    if (!voice || bar->BarIndex < 1)
        return nullptr;
    TBar* previous = voice->Bars[bar->BarIndex - 1];
    for (int i = previous->Elements.Count() - 1; i >= 0; --i)
        if (IsRestOrNoteElement(previous->Elements[i]) && !GetCueSize(previous->Elements[i])) {
            bar = previous;
            return previous->Elements[i];
        }
    return nullptr;
}

// A sign of the kind made as note entry makes it at its note; without a
// note it stands alone at the position.
TScoreElement* TMusicXmlMarks::Attach(int kind, TBar* bar, TScoreElement* note, double position, int layer)
{
    if (!bar || bar->Elements.Count() >= MaxElementsPerBar) {
        ImportLosses().Add(TImportLoss::Notation, 1, KindName(kind));
        return nullptr;
    }
    if (note) {
        int p = note->Place.Index;
        int q = p;
        AttachSymbolToElement(kind, bar, p, -1, q);
        return bar->Elements[p];
    }
    TElementPtr owned = NewElement();
    TScoreElement* e = owned.get();
    SetElementKind(e, kind);
    SetElementPosition(e, std::clamp(position, 1.0, LastNotePosition));
    SetElementLayer(e, layer);
    SetSymbolAttached(e, false);
    SetSymbolVerticalPosition(e, 20);
    bar->Elements.Add(std::move(owned));
    return e;
}

// Keeps the height the parameter set gives the kind where it lies on the
// side the file asks for; else the sign goes to a standard height there.
// A sign of a direction or harmony where the file puts it, else as the
// parameter set puts it on the side the file asks for, and then clear of
// the notes sounding at its note.
void TMusicXmlMarks::PlaceMark(TScoreElement* e, const TMark& mark, TScoreElement* note, double above, double below)
{
    // A tenth of a staff space is a fifth of a step and two units of the
    // horizontal offset.
    if (mark.RelativeX != 0)
        SetHorizontalOffset(e, static_cast<int>(std::lround(
            std::clamp(GetHorizontalOffset(e, -1) + 2 * mark.RelativeX, -255.0, 255.0))));
    if (std::isfinite(mark.DefaultY))
        SetSymbolVerticalPosition(e, std::clamp(24 + (mark.DefaultY + mark.RelativeY) / 5, -20.0, 40.0));
    else
        PlaceVertically(e, mark.Placement, above, below);
    // A height the file gives moves away from the staff as far as the
    // notes there need.
    m_placement.KeepClearOfNotes(e, note);
}

void TMusicXmlMarks::PlaceVertically(TScoreElement* e, int placement, double above, double below)
{
    const double v = GetSymbolVerticalPosition(e, -1);
    if (placement > 0 && (v < 25 || v > 34))
        SetSymbolVerticalPosition(e, above);
    else if (placement < 0 && (v > 15 || v < 6))
        SetSymbolVerticalPosition(e, below);
}

uint8_t TMusicXmlMarks::WordFont(bool italic)
{
    auto& fonts = WorkHeader().FontTable;
    if (fonts.empty())
        return 0;
    const TFontTableEntry& entry = WordFontEntry < fonts.size() ? fonts[WordFontEntry] : fonts[0];
    if (!italic || entry.Font.Italic)
        return entry.Id;
    TFontRec font = entry.Font;
    font.Italic = FontStyleOn;
    return FindFontInWork(WorkHeader(), font, 5, 6);
}

void TMusicXmlMarks::AddDirective(TScoreElement* symbol, TBar* bar, double position, int kind,
    std::array<uint8_t, 5> params)
{
    if (!bar || !bar->Place.Voice)
        return;
    m_directives.push_back({ symbol, bar->Place.Voice, bar->BarIndex, position, kind, params });
}

// A tempo plays from its sign; the first one of the first measure is the
// work's tempo.
void TMusicXmlMarks::AddTempo(double bpm, TScoreElement* symbol, TBar* bar, double position)
{
    double limited = std::clamp(bpm, double(LowestImportTempo), double(HighestImportTempo));
    if (limited != bpm)
        ImportLosses().Add(TImportLoss::TempoLimited);
    const int tempo = static_cast<int>(std::lround(limited));
    if (m_measure == 0 && m_workTempo <= 0)
        m_workTempo = tempo;
    AddDirective(symbol, bar, position, DirectiveNewTempo,
        { static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo & 0xFF), 0, 0, 0 });
}

int TMusicXmlMarks::FreeSpan(int staff, int kind)
{
    std::set<int>& open = m_spans[{ staff, kind }];
    int n = 0;
    while (open.count(n))
        ++n;
    open.insert(n);
    return n;
}

void TMusicXmlMarks::ReleaseSpan(int staff, int kind, int span) { m_spans[{ staff, kind }].erase(span); }

// The hairpin a stop ends: the one of its number in its staff, else in any
// staff (a stop that names no staff).
std::map<std::pair<int, int>, TMusicXmlMarks::TWedge>::iterator TMusicXmlMarks::OpenWedge(const TMark& mark)
{
    auto it = m_wedges.find({ mark.Staff, mark.Number });
    if (it != m_wedges.end())
        return it;
    for (it = m_wedges.begin(); it != m_wedges.end(); ++it)
        if (it->first.second == mark.Number)
            return it;
    return it;
}

// A metronome mark stands after the words on its line, or over them where
// they are long (words of its own direction or of another one at the same
// place, on the same side of the staff; words the file places nowhere stand
// above it). A mark in parentheses draws its own pair: a lone parenthesis
// the file also writes as words there (a band score writes "(" before
// every such mark) is left out, so that one pair is drawn.
void TMusicXmlMarks::KeepWordsClearOfTheirNeighbours()
{
    const auto above = [](const TMark& m) { return m.Placement >= 0; };
    const auto besideOf = [&](const TMark& m) {
        // At one place: at one position, or at the one note both stand at
        // (a mark the file gives at the end of a bar of one long note).
        return [&](const std::unique_ptr<TMark>& w) {
            const auto atOneNote = [&] {
                TBar* bar = nullptr;
                const TScoreElement* note = NoteFor(*w, bar);
                return note && note == NoteFor(m, bar);
            };
            return w->Type == TMark::EType::Words && w->Staff == m.Staff && above(*w) == above(m)
                && (std::abs(w->Position - m.Position) < 0.5 || atOneNote());
        };
    };
    std::set<const TMark*> parentheses;
    for (const auto& m : m_waiting)
        if (m->Type == TMark::EType::Metronome && m->Parentheses)
            for (const auto& w : m_waiting)
                if (besideOf(*m)(w) && IsLoneParenthesis(w->Text) && w->Tempo <= 0 && w->Volume < 0)
                    parentheses.insert(w.get());
    std::erase_if(m_waiting, [&](const std::unique_ptr<TMark>& w) { return parentheses.count(w.get()) > 0; });
    for (auto& m : m_waiting) {
        if (m->Type != TMark::EType::Metronome)
            continue;
        const auto words = std::find_if(m_waiting.begin(), m_waiting.end(), besideOf(*m));
        if (words == m_waiting.end())
            continue;
        const int width = WordCharacterWidth * static_cast<int>((*words)->Text.size()) + WordCharacterWidth / 2;
        if (width <= 255)
            m->Shift = width;
        else
            m->Raise = TempoRaiseOverWords;
    }
}

void TMusicXmlMarks::EndMeasure()
{
    KeepWordsClearOfTheirNeighbours();
    // Signs are placed in the order the file names them, so that a hairpin
    // starts before it stops and a line before it ends.
    m_placement.BeginMeasureSigns();
    for (auto& mark : m_waiting)
        Place(*mark);
    m_waiting.clear();
    m_placement.EndMeasureSigns();
    m_staffNotes.clear();
    m_arpeggio = nullptr;
}

void TMusicXmlMarks::Place(TMark& mark)
{
    if (mark.Type == TMark::EType::WedgeStop) {
        // A hairpin ends in the staff it started in.
        const auto it = OpenWedge(mark);
        if (it == m_wedges.end()) {
            ImportLosses().Add(TImportLoss::HairpinEndWithoutStart);
            return;
        }
        mark.Staff = it->second.Staff;
    }
    if (mark.Type == TMark::EType::OctaveStop && !m_octaves[mark.Octave].Start)
        return;
    TBar* bar = nullptr;
    TScoreElement* note = NoteFor(mark, bar);
    if (!bar)
        return;
    const double position = note ? GetElementPosition(note) : mark.Position;
    switch (mark.Type) {
    case TMark::EType::Dynamics:
        PlaceDynamics(mark, bar, note);
        break;
    case TMark::EType::Words:
        PlaceWords(mark, bar, note, false);
        break;
    case TMark::EType::Rehearsal:
        PlaceWords(mark, bar, note, true);
        break;
    case TMark::EType::Metronome:
        PlaceTempo(mark, bar, note);
        break;
    case TMark::EType::WedgeStart:
    case TMark::EType::WedgeStop:
        PlaceWedge(mark, bar, note);
        break;
    case TMark::EType::OctaveStart:
    case TMark::EType::OctaveStop:
        PlaceOctave(mark, bar, note);
        break;
    case TMark::EType::Pedal:
    case TMark::EType::Jump: {
        const int kind = mark.Type == TMark::EType::Pedal ? KindPedal : KindJumpSign;
        if (TScoreElement* e = Attach(kind, bar, note, position, 0)) {
            SetElementByte(e, 6, static_cast<uint8_t>(mark.Form));
            PlaceMark(e, mark, note, SignAboveStaff, SignBelowStaff);
            if (kind == KindPedal)
                m_placement.NoteStacked(e, TImportedSignPlacement::TStackRank::Pedal);
        }
        break;
    }
    case TMark::EType::Harmony:
        PlaceChord(mark, bar, note);
        break;
    case TMark::EType::Sound:
        if (mark.Tempo > 0)
            AddTempo(mark.Tempo, nullptr, bar, position);
        if (mark.Volume >= 0)
            AddDirective(nullptr, bar, position, DirectiveNewVolume, { static_cast<uint8_t>(mark.Volume), 0, 0, 0, 0 });
        break;
    }
}

void TMusicXmlMarks::PlaceDynamics(TMark& mark, TBar* bar, TScoreElement* note)
{
    const double position = note ? GetElementPosition(note) : mark.Position;
    TScoreElement* e = nullptr;
    if (DynamicsLetters(mark.Text)) {
        e = Attach(KindDynamics, bar, note, position, 0);
        if (!e)
            return;
        for (int n = 6; n <= 10; ++n) {
            const size_t i = static_cast<size_t>(n - 6);
            SetElementByte(e, n, static_cast<uint8_t>(i < mark.Text.size() ? mark.Text[i] : ' '));
        }
        PlaceMark(e, mark, note, SignAboveStaff, SignBelowStaff);
        m_placement.NoteDynamic(e);
        m_placement.NoteStacked(e, TImportedSignPlacement::TStackRank::Dynamics);
    } else {
        // A dynamic the letters cannot write stands as its text.
        mark.Italic = true;
        PlaceWords(mark, bar, note, false);
        return;
    }
    const int volume = mark.Volume >= 0 ? mark.Volume : DynamicsVolume(mark.Text);
    if (volume >= 0)
        AddDirective(e, bar, position, DirectiveNewVolume, { static_cast<uint8_t>(volume), 0, 0, 0, 0 });
    if (mark.Tempo > 0)
        AddTempo(mark.Tempo, e, bar, position);
}

void TMusicXmlMarks::PlaceWords(TMark& mark, TBar* bar, TScoreElement* note, bool framed)
{
    const double position = note ? GetElementPosition(note) : mark.Position;
    std::string text = mark.Text;
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    if (text.size() > MaxTextLength) {
        text.resize(MaxTextLength);
        ImportLosses().Add(TImportLoss::TextTooLong);
    }
    if (bar->TextLines.size() >= MusicXmlMaxTextLines) {
        ImportLosses().Add(TImportLoss::TextsFull);
        return;
    }
    TScoreElement* e = Attach(KindWord, bar, note, position, 0);
    if (!e)
        return;
    bar->TextLines.push_back(text);
    SetElementByte(e, 6, static_cast<uint8_t>(mark.Align));
    SetElementByte(e, 7, static_cast<uint8_t>(bar->TextLines.size() - 1));
    SetElementByte(e, 8, WordFont(mark.Italic));
    SetElementByte(e, 9, 0);
    SetElementByte(e, 10, framed ? 1 : 0);
    SetSymbolVerticalPosition(e, mark.Placement < 0 ? WordsBelowStaff : TextAboveStaff);
    PlaceMark(e, mark, note, TextAboveStaff, WordsBelowStaff);
    m_placement.KeepWordsOffTheStaff(e, note, mark.Placement);
    if (!framed) {
        m_placement.NoteWords(e);
        m_placement.NoteStacked(e, TImportedSignPlacement::TStackRank::Words);
    }
    m_placement.NoteText(e, note);
    if (mark.Volume >= 0)
        AddDirective(e, bar, position, DirectiveNewVolume, { static_cast<uint8_t>(mark.Volume), 0, 0, 0, 0 });
    if (mark.Tempo > 0)
        AddTempo(mark.Tempo, e, bar, position);
}

void TMusicXmlMarks::PlaceTempo(TMark& mark, TBar* bar, TScoreElement* note)
{
    const double position = note ? GetElementPosition(note) : mark.Position;
    TScoreElement* e = Attach(KindTempo, bar, note, position, 0);
    if (!e)
        return;
    SetElementByte(e, 6, static_cast<uint8_t>(mark.Unit | (mark.Dotted ? 0x80 : 0)));
    if (mark.Unit2 >= 0) {
        SetElementByte(e, 7, 0);
        SetElementByte(e, 9, static_cast<uint8_t>(mark.Unit2 | (mark.Dotted2 ? 0x80 : 0)));
    } else {
        // The mark shows the beats it can write; playback takes the tempo.
        const int shown = std::clamp(mark.PerMinute, 2, 255);
        const bool playbackLimited = mark.Tempo > 0 && (mark.Tempo < LowestImportTempo || mark.Tempo > HighestImportTempo);
        if (shown != mark.PerMinute && !playbackLimited)
            ImportLosses().Add(TImportLoss::TempoLimited);
        SetElementByte(e, 7, static_cast<uint8_t>(shown));
    }
    // A set without a size for tempo marks would draw them at one percent.
    if (GetElementByte(e, 8) == 0)
        SetElementByte(e, 8, 80);
    SetElementByte(e, 10, mark.Parentheses ? 1 : 0);
    if (mark.Placement >= 0)
        SetSymbolVerticalPosition(e, TextAboveStaff + mark.Raise);
    // The mark clears the notes it stands over after the words.
    SetHorizontalOffset(e, GetHorizontalOffset(e, -1) + mark.Shift);
    PlaceMark(e, mark, note, TextAboveStaff + mark.Raise, SignBelowStaff);
    m_placement.NoteText(e, note);
    if (mark.Tempo > 0)
        AddTempo(mark.Tempo, e, bar, position);
}

void TMusicXmlMarks::PlaceWedge(TMark& mark, TBar* bar, TScoreElement* note)
{
    const double position = note ? GetElementPosition(note) : mark.Position;
    int opening = m_params.SymbolDefaultByte(KindHairpinStart, 4);
    if (opening <= 0)
        opening = 100;
    if (mark.Type == TMark::EType::WedgeStart) {
        if (const auto old = m_wedges.find({ mark.Staff, mark.Number }); old != m_wedges.end()) {
            // The file starts it again before it stopped.
            ImportLosses().Add(TImportLoss::HairpinWithoutEnd);
            ReleaseSpan(old->second.Staff, KindHairpinStart, old->second.Span);
            DropHairpin(old->second.Start);
            m_wedges.erase(old);
        }
        TScoreElement* e = Attach(KindHairpinStart, bar, note, position, 0);
        if (!e)
            return;
        const int span = FreeSpan(mark.Staff, KindHairpinStart);
        SetElementByte(e, 11, static_cast<uint8_t>(span));
        SetElementByte(e, 7, static_cast<uint8_t>(mark.Crescendo ? 0 : opening));
        PlaceMark(e, mark, note, SignAboveStaff, SignBelowStaff);
        m_wedges[{ mark.Staff, mark.Number }] = { e, mark.Staff, mark.Crescendo, span, Time(mark.Position) };
        m_placement.NoteHairpin(e);
        return;
    }
    const auto it = OpenWedge(mark);
    const TWedge wedge = it->second;
    m_wedges.erase(it);
    ReleaseSpan(wedge.Staff, KindHairpinStart, wedge.Span);
    // A hairpin that stops where it starts has no length to draw; it would
    // only join its ends across the line.
    if (std::fabs(Time(mark.Position) - wedge.From) < Near) {
        ImportLosses().Add(TImportLoss::HairpinWithoutEnd);
        DropHairpin(wedge.Start);
        return;
    }
    // A hairpin the file stops within the note it starts at (an offset on
    // its stop, or the note's end) spans that part of the note: its end
    // stands alone at the stop's place, and at least a short wedge after
    // its start, rather than on the start.
    const bool withinItsNote = note && wedge.Start->Place.Bar == bar && wedge.Start->PartnerId == note->Id;
    double endPosition = position;
    if (withinItsNote) {
        note = nullptr;
        endPosition
            = std::min(std::max(mark.Position, GetElementPosition(wedge.Start) + 1), LastNotePosition);
    }
    TScoreElement* e = Attach(KindHairpinEnd, bar, note, endPosition, 0);
    if (!e) {
        DropHairpin(wedge.Start);
        return;
    }
    SetElementByte(e, 11, static_cast<uint8_t>(wedge.Span));
    SetElementByte(e, 7, static_cast<uint8_t>(wedge.Crescendo ? opening : 0));
    SetElementLayer(e, GetElementLayer(wedge.Start));
    SetSymbolVerticalPosition(e, GetSymbolVerticalPosition(wedge.Start, -1));
    TImportedSignPlacement::KeepHairpinClear(wedge.Start, e);
    if (withinItsNote
        && TImportedSignPlacement::IsShortHairpin(GetElementPosition(e) - GetElementPosition(wedge.Start)))
        m_placement.NoteShortHairpin(wedge.Start, e);
    else
        m_placement.NoteHairpin(e);
    // The volume moves over the hairpin's length.
    TBar* startBar = wedge.Start->Place.Bar;
    const double units = Distance(startBar, GetElementPosition(wedge.Start), bar, endPosition);
    const int quarters = std::clamp(static_cast<int>(std::lround(units / 32)), 1, 127);
    const size_t before = m_directives.size();
    AddDirective(wedge.Start, startBar, GetElementPosition(wedge.Start), DirectiveVolumeRamp,
        { static_cast<uint8_t>(quarters), static_cast<uint8_t>(wedge.Crescendo ? 0 : 1), HairpinVolumeStep,
            HairpinVolumeStep, 0 });
    if (m_directives.size() > before) {
        m_directives.back().EndBar = bar->BarIndex;
        m_directives.back().EndPosition = endPosition;
    }
}


// A hairpin start taken out again leaves the measure's list with it.
void TMusicXmlMarks::DropHairpin(TScoreElement* start)
{
    m_placement.ForgetHairpin(start);
    DropElement(start);
}

void TMusicXmlMarks::PlaceOctave(TMark& mark, TBar* bar, TScoreElement* note)
{
    TOctave& octave = m_octaves[mark.Octave];
    const double position = note ? GetElementPosition(note) : mark.Position;
    const bool up = octave.Steps > 0;
    if (mark.Type == TMark::EType::OctaveStart) {
        TScoreElement* e = Attach(KindLineStart, bar, note, position, 0);
        if (!e)
            return;
        const int span = FreeSpan(mark.Staff, KindLineStart);
        const int sign = LineSign8va + (std::abs(octave.Steps) > 7 ? 2 : 0) + (up ? 0 : 1);
        SetElementByte(e, 7, static_cast<uint8_t>(sign));
        SetElementByte(e, 8, LineDashed);
        SetElementByte(e, 9, 0);
        SetElementByte(e, 11, static_cast<uint8_t>(span));
        SetSymbolVerticalPosition(e, up ? SignAboveStaff + 2 : SignBelowStaff - 4);
        octave.Start = e;
        octave.Span = span;
        return;
    }
    TScoreElement* start = octave.Start;
    TScoreElement* e = Attach(KindLineEnd, bar, note, position, 0);
    const int span = octave.Span;
    ReleaseSpan(mark.Staff, KindLineStart, span);
    if (!e)
        return;
    SetElementByte(e, 7, GetElementByte(start, 7));
    SetElementByte(e, 8, GetElementByte(start, 8));
    SetElementByte(e, 9, LineHook);
    SetElementByte(e, 11, static_cast<uint8_t>(span));
    SetElementLayer(e, GetElementLayer(start));
    SetCueSize(e, GetCueSize(start));
    // The line runs clear of the notes under it.
    const double height = TImportedSignPlacement::OctaveLineHeight(start, e, up);
    SetSymbolVerticalPosition(start, height);
    SetSymbolVerticalPosition(e, height);
}

void TMusicXmlMarks::PlaceChord(TMark& mark, TBar* bar, TScoreElement* note)
{
    const double position = note ? GetElementPosition(note) : mark.Position;
    TScoreElement* e = Attach(KindChordSymbol, bar, note, position, 0);
    if (!e)
        return;
    PackChordSymbol(e, mark.Chord);
    PlaceMark(e, mark, note, ChordsAboveStaff, SignBelowStaff);
    m_placement.NoteChord(e);
}

bool TMusicXmlMarks::ReadNotation(const pugi::xml_node& node, TScoreElement* note, int staff)
{
    if (Is(node, "fermata")) {
        ReadFermata(node, note);
    } else if (Is(node, "arpeggiate")) {
        ReadArpeggio(node, note, staff);
    } else if (Is(node, "ornaments")) {
        ReadOrnaments(node, note);
    } else if (Is(node, "technical")) {
        ReadTechnical(node, note);
    } else if (Is(node, "dynamics")) {
        for (pugi::xml_node d : node.children()) {
            TMark mark;
            mark.Type = TMark::EType::Dynamics;
            mark.Staff = staff;
            mark.Position = GetElementPosition(note);
            mark.Placement = Placement(node) == 0 ? -1 : Placement(node);
            mark.Text = Is(d, "other-dynamics") ? ImportedText(d.child_value(), MaxTextLength) : d.name();
            PlaceDynamics(mark, note->Place.Bar, note);
        }
    } else if (Is(node, "footnote") || Is(node, "level")) {
        return true;
    } else {
        ImportLosses().Add(TImportLoss::Notation, 1, node.name());
    }
    return true;
}

void TMusicXmlMarks::ReadFermata(const pugi::xml_node& node, TScoreElement* note)
{
    TBar* bar = note->Place.Bar;
    TScoreElement* e = Attach(KindFermata, bar, note, GetElementPosition(note), 0);
    if (!e)
        return;
    const bool inverted = std::strcmp(node.attribute("type").value(), "inverted") == 0;
    const std::string shape = node.child_value();
    const bool angled = shape == "angled" || shape == "double-angled";
    SetElementByte(e, 6, static_cast<uint8_t>((angled ? 2 : 0) + (inverted ? 1 : 0)));
    PlaceVertically(e, inverted ? -1 : 1, SignAboveStaff - 2, SignBelowStaff + 2);
    m_placement.KeepClearOfNotes(e, note);
}

// One arpeggio for the notes of a chord that carry it: it stands left of
// them from the lowest to the highest and spreads them when played.
void TMusicXmlMarks::ReadArpeggio(const pugi::xml_node& node, TScoreElement* note, int staff)
{
    const int kind = GetElementKind(note);
    if (kind < KindFirstNote || kind > KindLastNote)
        return;
    const int step = GetPitchStep(note);
    TBar* bar = note->Place.Bar;
    if (m_arpeggio && m_arpeggioStaff == staff && m_arpeggio->Place.Bar == bar
        && std::fabs(GetElementPosition(m_arpeggio) - GetElementPosition(note)) < Near) {
        m_arpeggioLow = std::min(m_arpeggioLow, step);
        m_arpeggioHigh = std::max(m_arpeggioHigh, step);
    } else {
        TScoreElement* e = Attach(KindArpeggio, bar, note, GetElementPosition(note), 0);
        if (!e)
            return;
        SetHorizontalOffset(e, GetHorizontalOffset(e, -1) + ArpeggioOffset);
        m_arpeggio = e;
        m_arpeggioStaff = staff;
        m_arpeggioLow = step;
        m_arpeggioHigh = step;
        const bool down = std::strcmp(node.attribute("direction").value(), "down") == 0;
        AddDirective(e, bar, GetElementPosition(note), DirectiveArpeggio,
            { static_cast<uint8_t>(down ? 0 : 1), 0, ArpeggioSpread, 0, 0 });
    }
    SetSymbolVerticalPosition(m_arpeggio, std::clamp(m_arpeggioLow - 1, -20, 40));
    SetElementByte(m_arpeggio, 6, static_cast<uint8_t>(std::clamp(m_arpeggioHigh - m_arpeggioLow + 1, 0, 255)));
}

void TMusicXmlMarks::ReadOrnaments(const pugi::xml_node& node, TScoreElement* note)
{
    TBar* bar = note->Place.Bar;
    TScoreElement* last = nullptr;
    const bool trill = static_cast<bool>(node.child("trill-mark"));
    for (pugi::xml_node c : node.children()) {
        int form = -1;
        if (Is(c, "trill-mark"))
            form = OrnamentTrill;
        else if (Is(c, "turn") || Is(c, "delayed-turn"))
            form = OrnamentTurn;
        else if (Is(c, "inverted-turn") || Is(c, "delayed-inverted-turn"))
            form = OrnamentInvertedTurn;
        else if (Is(c, "mordent"))
            form = std::strcmp(c.attribute("long").value(), "yes") == 0 ? OrnamentLongMordent : OrnamentMordent;
        else if (Is(c, "inverted-mordent"))
            form = std::strcmp(c.attribute("long").value(), "yes") == 0 ? OrnamentShake : OrnamentInvertedMordent;
        else if (Is(c, "shake"))
            form = OrnamentShake;
        if (form >= 0) {
            last = Attach(KindOrnament, bar, note, GetElementPosition(note), 0);
            if (!last)
                continue;
            SetElementByte(last, 6, static_cast<uint8_t>(form));
            SetElementByte(last, 7, 0);
            SetElementByte(last, 8, 0);
            PlaceVertically(last, Placement(c) < 0 ? -1 : 1, SignAboveStaff - 2, SignBelowStaff);
            if (Is(c, "delayed-turn") || Is(c, "delayed-inverted-turn"))
                SetHorizontalOffset(last, GetHorizontalOffset(last, -1) + 8);
        } else if (Is(c, "accidental-mark")) {
            const int code = AccidentalOfMark(c.child_value());
            if (last && code > 0)
                SetElementByte(last, Placement(c) < 0 ? 8 : 7, static_cast<uint8_t>(code));
            else
                ImportLosses().Add(TImportLoss::Notation, 1, "accidental-mark");
        } else if (Is(c, "wavy-line")) {
            // The trill's wavy line is the trill; a line alone is not held.
            if (!trill && std::strcmp(c.attribute("type").value(), "start") == 0)
                ImportLosses().Add(TImportLoss::Notation, 1, "wavy-line");
        } else {
            ImportLosses().Add(TImportLoss::Notation, 1, c.name());
        }
    }
}

void TMusicXmlMarks::ReadTechnical(const pugi::xml_node& node, TScoreElement* note)
{
    TBar* bar = note->Place.Bar;
    const double position = GetElementPosition(note);
    for (pugi::xml_node c : node.children()) {
        int kind = 0;
        int form = 0;
        if (Is(c, "fingering")) {
            const char* text = c.child_value();
            while (*text == ' ')
                ++text;
            int value = 0;
            int digits = 0;
            for (; *text >= '0' && *text <= '9' && digits < 3; ++text, ++digits)
                value = value * 10 + (*text - '0');
            if (digits == 0 || value > 255) {
                ImportLosses().Add(TImportLoss::FingeringWithoutDigit);
                continue;
            }
            TScoreElement* e = Attach(KindNumbers, bar, note, position, 0);
            if (!e)
                continue;
            SetElementByte(e, 6, static_cast<uint8_t>(value));
            SetElementByte(e, 8, 0);
            // Fingering stands at its note, above it unless the file says below.
            const int step = IsRestOrNoteElement(note) && GetElementKind(note) != KindRest ? GetPitchStep(note) : 20;
            SetSymbolVerticalPosition(e, Placement(c) < 0 ? step - 4 : step + 3);
            continue;
        }
        if (Is(c, "up-bow"))
            kind = KindBowing, form = 0;
        else if (Is(c, "down-bow"))
            kind = KindBowing, form = 1;
        else if (Is(c, "snap-pizzicato"))
            kind = KindBowing, form = 3;
        else if (Is(c, "thumb-position"))
            kind = KindFingering, form = 0;
        else if (Is(c, "open-string"))
            kind = KindFingering, form = 1;
        else if (Is(c, "harmonic"))
            kind = KindFingering, form = 5;
        else if (Is(c, "stopped"))
            kind = KindPortato, form = 1;
        else if (Is(c, "string") || Is(c, "fret") || Is(c, "hammer-on") || Is(c, "pull-off"))
            continue; // tablature, read with the staff it belongs to
        if (kind == 0) {
            ImportLosses().Add(TImportLoss::Notation, 1, c.name());
            continue;
        }
        TScoreElement* e = Attach(kind, bar, note, position, 0);
        if (!e)
            continue;
        SetElementByte(e, 6, static_cast<uint8_t>(form));
        if (kind != KindPortato)
            PlaceVertically(e, Placement(c) < 0 ? -1 : 1, SignAboveStaff - 2, SignBelowStaff);
    }
}

bool TMusicXmlMarks::ReadArticulation(const pugi::xml_node& node, TScoreElement* note)
{
    TBar* bar = note->Place.Bar;
    const double position = GetElementPosition(note);
    int kind = 0;
    int form = 0;
    if (Is(node, "breath-mark")) {
        kind = KindBreathMark;
        form = std::strcmp(node.child_value(), "tick") == 0 ? 1 : 0;
    } else if (Is(node, "caesura")) {
        kind = KindBreathMark;
        form = std::strcmp(node.child_value(), "curved") == 0 ? 3 : 4;
    } else if (Is(node, "detached-legato")) {
        kind = KindPortato;
        form = 2;
    }
    if (kind == 0) {
        ImportLosses().Add(TImportLoss::Notation, 1, node.name());
        return false;
    }
    TScoreElement* e = Attach(kind, bar, note, position, 0);
    if (!e)
        return false;
    SetElementByte(e, 6, static_cast<uint8_t>(form));
    if (kind == KindBreathMark) {
        // A breath is taken after the note.
        SetHorizontalOffset(e, GetHorizontalOffset(e, -1) + BreathOffset);
        PlaceVertically(e, 1, SignAboveStaff - 3, SignBelowStaff);
    }
    return true;
}

void TMusicXmlMarks::EndPart()
{
    EndMeasure();
    m_placement.KeepClosingWordsInTheLastBar();
    for (auto& [key, wedge] : m_wedges) {
        ImportLosses().Add(TImportLoss::HairpinWithoutEnd);
        DropHairpin(wedge.Start);
    }
    m_wedges.clear();
    // An octave line the part leaves open ends at the staff's last note,
    // under which its notes were read.
    for (TOctave& o : m_octaves) {
        if (o.Dropped || o.To != std::numeric_limits<double>::infinity() || !o.Start)
            continue;
        ImportLosses().Add(TImportLoss::OctaveShiftWithoutEnd);
        TVoice* voice = (*m_staves)[static_cast<size_t>(o.Staff - 1)];
        TScoreElement* last = nullptr;
        for (int b = voice->Bars.Count() - 1; b >= 0 && !last; --b)
            for (const TElementPtr& e : voice->Bars[b]->Elements)
                if (IsRestOrNoteElement(e.get()) && !GetCueSize(e.get()))
                    last = e.get();
        if (!last)
            continue;
        TMark mark;
        mark.Type = TMark::EType::OctaveStop;
        mark.Staff = o.Staff;
        mark.Octave = static_cast<size_t>(&o - m_octaves.data());
        PlaceOctave(mark, last->Place.Bar, last);
    }
    m_octaves.clear();
    m_spans.clear();
    m_staves = nullptr;
}

// A hairpin ends at the level of the dynamic that follows it (before the
// next hairpin and at most a half note after the hairpin's end), unless
// that dynamic lies the other way; otherwise it moves the level by a fixed
// step, never beyond the levels of pp and ff, so that hairpins in a row do
// not sink or climb without end. The levels are followed through each voice
// in time order, from the voice's volume on.
void TMusicXmlMarks::SettleHairpinLevels()
{
    std::map<TVoice*, std::vector<TPendingDirective*>> byVoice;
    for (TPendingDirective& d : m_directives)
        if (d.Voice && (d.Kind == DirectiveNewVolume || d.Kind == DirectiveVolumeRamp))
            byVoice[d.Voice].push_back(&d);
    const auto before = [](const TPendingDirective* a, const TPendingDirective* b) {
        if (a->Bar != b->Bar)
            return a->Bar < b->Bar;
        if (std::fabs(a->Position - b->Position) >= Near)
            return a->Position < b->Position;
        // A dynamic at the hairpin's start is where the hairpin starts from.
        return a->Kind == DirectiveNewVolume && b->Kind == DirectiveVolumeRamp;
    };
    const int softest = DynamicsVolume("pp");
    const int loudest = DynamicsVolume("ff");
    for (auto& [voice, list] : byVoice) {
        std::stable_sort(list.begin(), list.end(), before);
        int level = std::min<int>(voice->Header.Volume, 127);
        for (size_t k = 0; k < list.size(); ++k) {
            TPendingDirective& d = *list[k];
            if (d.Kind == DirectiveNewVolume) {
                level = d.Params[0];
                continue;
            }
            const bool louder = d.Params[1] == 0;
            int target = -1;
            for (size_t n = k + 1; n < list.size() && list[n]->Kind == DirectiveNewVolume; ++n) {
                if (!before(&d, list[n]))
                    continue;
                if (d.EndBar >= 0 && d.EndBar < voice->Bars.Count() && list[n]->Bar < voice->Bars.Count()
                    && Distance(voice->Bars[d.EndBar], d.EndPosition, voice->Bars[list[n]->Bar], list[n]->Position)
                        > HairpinReach)
                    break;
                const int next = list[n]->Params[0];
                if (louder ? next >= level : next <= level)
                    target = next;
                break;
            }
            if (target < 0)
                target = louder ? std::min(level + HairpinVolumeStep, std::max(level, loudest))
                                : std::max(level - HairpinVolumeStep, std::min(level, softest));
            d.Params = { d.Params[0], HairpinToLevel, 0, 0, static_cast<uint8_t>(target) };
            level = target;
        }
    }
}

void TMusicXmlMarks::EndDocument(const std::vector<TVoice*>& voices)
{
    SettleHairpinLevels();
    TImportDirectives directives;
    for (const TPendingDirective& d : m_directives)
        directives.Add(d.Symbol, d.Voice, d.Bar, d.Position, d.Kind, d.Params);
    m_directives.clear();
    if (m_workTempo > 0)
        for (TVoice* voice : voices) {
            if (voice->Bars.Empty())
                continue;
            TBarHeader& h = voice->Bars[0]->Header;
            h.Tempo = static_cast<int32_t>(m_workTempo);
            h.SectionFlags |= 1;
        }
}

} // namespace mvd
