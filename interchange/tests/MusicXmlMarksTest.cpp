// What MusicXML scores say around their notes, read into the work's signs:
// one small score per kind of sign, the faults such scores have (each a
// clear choice, counted in the import's report), and what playback makes
// of the signs.
#include "../../model/tests/ModelTestSupport.h"
#include "ImportTestSupport.h"

#include "DefaultParameterSet.h"
#include "FontRec.h"
#include "FontTable.h"
#include "ImportCommon.h"
#include "ImportLosses.h"
#include "InstallEditingHooks.h"
#include "MidiSystem.h"
#include "MidiTrackStream.h"
#include "MusicXmlImport.h"
#include "PlaybackBuild.h"

#include <algorithm>
#include <functional>

namespace mvd {
namespace {

// One part of 4/4 measures, divisions 1, treble clef; the first measure
// carries the attributes.
std::string Score(const std::vector<std::string>& measures)
{
    // The part-list names one part, P1, which the part element below refers to. Measure strings
    // are pasted in unescaped, so each must already be a well-formed XML fragment.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise><part-list><score-part id=\"P1\"/>"
                      "</part-list><part id=\"P1\">";
    for (size_t i = 0; i < measures.size(); ++i) {
        // Measure numbers count from 1. Only the first measure gets the attributes, so every later
        // measure inherits divisions 1 and 4/4. Under divisions 1 a duration of 1 is one quarter
        // and a whole note is 4, as in the closing-words test.
        xml += "<measure number=\"" + std::to_string(i + 1) + "\">";
        if (i == 0)
            xml += "<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                   "<clef><sign>G</sign><line>2</line></clef></attributes>";
        // An empty measure string still yields an empty measure element, so bar indices stay
        // aligned with positions in the vector.
        xml += measures[i] + "</measure>";
    }
    // With no measures at all the result is a part element with nothing in it.
    return xml + "</part></score-partwise>";
}

// A quarter note; extra goes inside the note element.
std::string Quarter(const std::string& step, int octave = 4, const std::string& extra = "")
{
    // Duration 1 is one quarter under the score's divisions. Extra lands after the type element,
    // where notations belong. C in octave 4 is the note playback sounds as key 60.
    return "<note><pitch><step>" + step + "</step><octave>" + std::to_string(octave)
        + "</octave></pitch><duration>1</duration><type>quarter</type>" + extra + "</note>";
}

// Attributes must begin with a space, because they are appended straight after "<direction". Types
// is the content of a single direction-type, and more follows it inside the direction, as a sound
// element does in the tempo cases.
std::string Direction(const std::string& types, const std::string& attributes = "", const std::string& more = "")
{
    return "<direction" + attributes + "><direction-type>" + types + "</direction-type>" + more + "</direction>";
}

// Fills exactly one 4/4 measure, C D E F in octave 4, at steps 14 to 17 on the scale the tests use
// for heights.
std::string FourQuarters() { return Quarter("C") + Quarter("D") + Quarter("E") + Quarter("F"); }

class MusicXmlMarksTest : public test::ModelTest {
protected:
    // Each case loop calls this again after resetting the model, so it must rebuild everything a
    // fresh import needs, not only what the fixture holds.
    void SetUp() override
    {
        test::ModelTest::SetUp();
        InstallEditingHooks();
        // A fresh default parameter set per run keeps settings changed by an earlier import from
        // leaking into the next.
        CurrentWork().ParameterSet = DefaultParameterSet();
        TFontTableEntry words;
        words.Id = 10;
        words.Font.Name = "Arial";
        words.Font.Size = 10;
        // Assign copies the Arial 10 entry thirteen times. The loop then renumbers them 1 to 13,
        // so the Id of 10 set above survives only at index 9. The word-font checks look entries up
        // by these ids.
        CurrentWork().Header.FontTable.assign(13, words);
        for (size_t i = 0; i < 13; ++i)
            CurrentWork().Header.FontTable[i].Id = static_cast<uint8_t>(i + 1);
    }

    // Only success or failure comes back. What the import left out is read afterwards from
    // ImportLosses().
    static bool Import(const std::string& xml) { return ImportMusicXmlBytes(xml.data(), xml.size()); }

    // Bars belong to the first voice, the only one a single-part score makes. Tests ask only for
    // bars they imported.
    static TBar* Bar(int index) { return VoiceList()[0]->Bars[index]; }
    static std::vector<TScoreElement*> OfKind(int bar, int kind) { return test::ElementsOfKind(Bar(bar), kind); }

    // The notes and rests of the bar in time order.
    static std::vector<TScoreElement*> Notes(int bar)
    {
        // Element order is kept, and rests count as well as notes. Every chord note is its own
        // element, which is why the arpeggio case expects six.
        std::vector<TScoreElement*> out;
        for (const TElementPtr& e : Bar(bar)->Elements)
            if (IsRestOrNoteKind(GetElementKind(e.get())))
                out.push_back(e.get());
        return out;
    }

    // Reads at most the four bytes 6 to 9, stopping at the first space or zero byte. A p stored as
    // 'p',' ',… gives "p", and 'f','f',0,… gives "ff".
    static std::string Letters(TScoreElement* e)
    {
        std::string s;
        for (int n = 6; n <= 9 && GetElementByte(e, n) != ' ' && GetElementByte(e, n) != 0; ++n)
            s += static_cast<char>(GetElementByte(e, n));
        return s;
    }

    // Byte 7 of a word element indexes the bar's text lines. at() makes a bad index fail the test
    // with an exception rather than reading past the end.
    static std::string Text(int bar, TScoreElement* word) { return Bar(bar)->TextLines.at(GetElementByte(word, 7)); }

    // The directives of the bar as (kind, first parameter, element id).
    static std::vector<std::tuple<int, int, int32_t>> Directives(int bar)
    {
        // Flattening to tuples lets a whole bar's directives be compared in a single EXPECT_EQ.
        std::vector<std::tuple<int, int, int32_t>> out;
        for (const TPlaybackDirective& d : Bar(bar)->Directives)
            out.emplace_back(d.Kind, d.Params[0], d.ElementId);
        return out;
    }

    // Heights share the scale of the pitch steps (C4 is 14). The tests read values under 16 as
    // below the staff and over 24 as above it.
    static double Height(TScoreElement* e) { return GetSymbolVerticalPosition(e, -1); }
};

// One score per kind of sign: the element made, where it stands and what it
// holds; signs that play carry their directive.
TEST_F(MusicXmlMarksTest, EverySignTheWorkHoldsIsMadeAtItsNote)
{
    // Second defaults to a plain measure of four quarters. Only the diminuendo case replaces it,
    // with the measure that holds its stop.
    struct TCase {
        const char* Name;
        std::string Measure;
        std::function<void()> Check;
        std::string Second = FourQuarters();
    };
    const std::vector<TCase> cases = {
        { "dynamics p and f", Direction("<dynamics><p/></dynamics>", " placement=\"below\"") + Quarter("C") + Quarter("D")
                + Direction("<dynamics><f/></dynamics>") + Quarter("E") + Quarter("F"),
            [] {
                // The p is placed below and the f has no placement. Both still become dynamics
                // elements in file order.
                const auto dynamics = OfKind(0, KindDynamics);
                ASSERT_EQ(dynamics.size(), 2u);
                EXPECT_EQ(Letters(dynamics[0]), "p");
                EXPECT_EQ(Letters(dynamics[1]), "f");
                // A direction attaches to the note after it, so the p belongs to the first note
                // and the f, set before E, to the third.
                EXPECT_EQ(dynamics[0]->PartnerId, Notes(0)[0]->Id);
                EXPECT_EQ(dynamics[1]->PartnerId, Notes(0)[2]->Id);
                // Placement below puts the p under the staff's lowest line.
                EXPECT_LT(Height(dynamics[0]), 16);
                using D = std::vector<std::tuple<int, int, int32_t>>;
                // Both dynamics produce directive kind 5. Its first parameter, 49 for p and 96 for
                // f, is the velocity the playback test hears.
                EXPECT_EQ(Directives(0), (D { { 5, 49, dynamics[0]->Id }, { 5, 96, dynamics[1]->Id } }));
            } },
        { "a dynamic the letters cannot write", Direction("<dynamics><other-dynamics>espr.</other-dynamics></dynamics>")
                + FourQuarters(),
            [] {
                // A dynamic with no letter form is not dropped. It comes in as a word carrying its
                // text, and no loss is reported.
                EXPECT_TRUE(OfKind(0, KindDynamics).empty());
                const auto words = OfKind(0, KindWord);
                ASSERT_EQ(words.size(), 1u);
                EXPECT_EQ(Text(0, words[0]), "espr.");
            } },
        { "crescendo", Direction("<wedge type=\"crescendo\"/>") + Quarter("C") + Quarter("D")
                + Direction("<wedge type=\"stop\"/>") + Quarter("E") + Quarter("F"),
            [] {
                const auto starts = OfKind(0, KindHairpinStart);
                const auto ends = OfKind(0, KindHairpinEnd);
                ASSERT_EQ(starts.size(), 1u);
                ASSERT_EQ(ends.size(), 1u);
                // The stop set before E makes the third note the hairpin's end partner, the same
                // rule as the dynamics.
                EXPECT_EQ(starts[0]->PartnerId, Notes(0)[0]->Id);
                EXPECT_EQ(ends[0]->PartnerId, Notes(0)[2]->Id);
                // Start and end must agree on byte 11 and on layer, and stand at one height, for
                // the pair to be read as one hairpin.
                EXPECT_EQ(GetElementByte(starts[0], 11), GetElementByte(ends[0], 11));
                EXPECT_EQ(GetElementLayer(starts[0]), GetElementLayer(ends[0]));
                EXPECT_EQ(GetElementByte(starts[0], 7), 0);
                EXPECT_GT(GetElementByte(ends[0], 7), 0);
                EXPECT_EQ(Height(starts[0]), Height(ends[0]));
                // Over the two quarters it spans, to the level a step up:
                // the voice starts at its loudest, which it keeps.
                ASSERT_EQ(Bar(0)->Directives.size(), 1u);
                const TPlaybackDirective& ramp = Bar(0)->Directives[0];
                EXPECT_EQ(ramp.Kind, 4);
                EXPECT_EQ(ramp.ElementId, starts[0]->Id);
                EXPECT_EQ(ramp.Params[0], 2);
                EXPECT_EQ(ramp.Params[1], 2);
                EXPECT_EQ(ramp.Params[4], 127);
            } },
        { "diminuendo over the barline", Quarter("C") + Quarter("D") + Direction("<wedge type=\"diminuendo\"/>")
                + Quarter("E") + Quarter("F"),
            [] {
                ASSERT_EQ(OfKind(0, KindHairpinStart).size(), 1u);
                ASSERT_EQ(OfKind(1, KindHairpinEnd).size(), 1u);
                EXPECT_GT(GetElementByte(OfKind(0, KindHairpinStart)[0], 7), 0);
                EXPECT_EQ(GetElementByte(OfKind(1, KindHairpinEnd)[0], 7), 0);
                ASSERT_EQ(Bar(0)->Directives.size(), 1u);
                // The first parameter separates the two directions: 3 here for a diminuendo, 2 for
                // the crescendo above.
                EXPECT_EQ(Bar(0)->Directives[0].Params[0], 3);
                EXPECT_EQ(Bar(0)->Directives[0].Params[1], 2);
                EXPECT_EQ(Bar(0)->Directives[0].Params[4], 127 - 20);
            },
            Quarter("C") + Direction("<wedge type=\"stop\"/>") + Quarter("D") + Quarter("E") + Quarter("F") },
        { "metronome mark and the work's tempo", Direction("<metronome><beat-unit>quarter</beat-unit><beat-unit-dot/>"
                                                            "<per-minute>72</per-minute></metronome>",
                                                      " placement=\"above\"")
                + FourQuarters(),
            [] {
                const auto tempo = OfKind(0, KindTempo);
                ASSERT_EQ(tempo.size(), 1u);
                // Byte 6 holds the value expected for a dotted quarter beat unit, and byte 7 the
                // per-minute figure as written, not the converted tempo.
                EXPECT_EQ(GetElementByte(tempo[0], 6), 0x82);
                EXPECT_EQ(GetElementByte(tempo[0], 7), 72);
                EXPECT_GT(GetElementByte(tempo[0], 8), 0);
                EXPECT_GT(Height(tempo[0]), 24);
                // A dotted quarter at 72 plays 108 quarters a minute.
                EXPECT_EQ(Bar(0)->Header.Tempo, 108);
                // Bit 0 of the section flags must be set once the bar carries a tempo of its own.
                EXPECT_EQ(Bar(0)->Header.SectionFlags & 1, 1);
                ASSERT_EQ(Bar(0)->Directives.size(), 1u);
                EXPECT_EQ(Bar(0)->Directives[0].Kind, 3);
                // The directive splits the tempo into high and low bytes: 108 gives 0 and 108, so
                // 0 * 256 + 108 = 108.
                EXPECT_EQ(Bar(0)->Directives[0].Params[0] * 256 + Bar(0)->Directives[0].Params[1], 108);
            } },
        { "words above and italic words below", Direction("<words>Allegro</words><words> vivace</words>",
                                                    " placement=\"above\"", "<sound tempo=\"132\"/>")
                + Quarter("C") + Quarter("D") + Direction("<words font-style=\"italic\">dolce</words>", " placement=\"below\"")
                + Quarter("E") + Quarter("F"),
            [] {
                const auto words = OfKind(0, KindWord);
                ASSERT_EQ(words.size(), 2u);
                EXPECT_EQ(Text(0, words[0]), "Allegro vivace");
                EXPECT_GT(Height(words[0]), 24);
                EXPECT_EQ(Text(0, words[1]), "dolce");
                EXPECT_LT(Height(words[1]), 16);
                // Byte 9 of the lower word must be 0.
                EXPECT_EQ(GetElementByte(words[1], 9), 0);
                const TWorkHeader& h = WorkHeader();
                // Byte 8 of a word holds a font id. It is resolved through the ids 1 to 13 that
                // SetUp numbered, and the italic word's font must be stored as FontStyleOn.
                EXPECT_EQ(h.FontTable.at(FindFontEntryById(h, GetElementByte(words[1], 8))).Font.Italic, FontStyleOn);
                EXPECT_FALSE(h.FontTable.at(FindFontEntryById(h, GetElementByte(words[0], 8))).Font.Italic);
                // The text carries the tempo the file plays it in.
                EXPECT_EQ(Bar(0)->Header.Tempo, 132);
                ASSERT_EQ(Bar(0)->Directives.size(), 1u);
                EXPECT_EQ(Bar(0)->Directives[0].ElementId, words[0]->Id);
            } },
        { "fermatas above and below", Quarter("C", 4, "<notations><fermata type=\"upright\"/></notations>")
                + Quarter("D", 4, "<notations><fermata type=\"inverted\">angled</fermata></notations>")
                + Quarter("E") + Quarter("F"),
            [] {
                const auto fermatas = OfKind(0, KindFermata);
                ASSERT_EQ(fermatas.size(), 2u);
                EXPECT_EQ(GetElementByte(fermatas[0], 6), 0);
                EXPECT_GT(Height(fermatas[0]), 24);
                EXPECT_EQ(GetElementByte(fermatas[1], 6), 3);
                EXPECT_LT(Height(fermatas[1]), 16);
            } },
        // c''' (step 28) and a (step 12) lie beyond the staff's lines.
        { "fermatas over and under notes beyond the staff", Quarter("C", 6, "<notations><fermata type=\"upright\"/></notations>")
                + Quarter("A", 3, "<notations><fermata type=\"inverted\"/></notations>") + Quarter("E") + Quarter("F"),
            [] {
                const auto fermatas = OfKind(0, KindFermata);
                ASSERT_EQ(fermatas.size(), 2u);
                // Each fermata keeps four steps clear of its note: at least 28 + 4 = 32 over the
                // c''', and at most 12 - 4 = 8 under the a.
                EXPECT_GE(Height(fermatas[0]), 28 + 4);
                EXPECT_LE(Height(fermatas[1]), 12 - 4);
            } },
        { "one arpeggio for the chord", Quarter("C", 4, "<notations><arpeggiate/></notations>")
                + "<note><chord/><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration>"
                  "<notations><arpeggiate/></notations></note>"
                + "<note><chord/><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration>"
                  "<notations><arpeggiate direction=\"down\"/></notations></note>"
                + Quarter("D") + Quarter("E") + Quarter("F"),
            [] {
                const auto arpeggios = OfKind(0, KindArpeggio);
                ASSERT_EQ(arpeggios.size(), 1u);
                // From below the C (step 14) up past the G (step 18).
                EXPECT_EQ(Height(arpeggios[0]), 13);
                EXPECT_EQ(GetElementByte(arpeggios[0], 6), 5);
                ASSERT_EQ(Bar(0)->Directives.size(), 1u);
                // The arpeggio also plays: directive kind 7, with bit 0 of its first parameter
                // set.
                EXPECT_EQ(Bar(0)->Directives[0].Kind, 7);
                EXPECT_EQ(Bar(0)->Directives[0].Params[0] & 1, 1);
            } },
        { "ornaments", Quarter("C", 4, "<notations><ornaments><trill-mark/><accidental-mark>sharp</accidental-mark></ornaments></notations>")
                + Quarter("D", 4, "<notations><ornaments><turn/></ornaments></notations>")
                + Quarter("E", 4, "<notations><ornaments><mordent/></ornaments></notations>")
                + Quarter("F", 4, "<notations><ornaments><inverted-mordent/></ornaments></notations>"),
            [] {
                const auto ornaments = OfKind(0, KindOrnament);
                ASSERT_EQ(ornaments.size(), 4u);
                std::vector<int> forms;
                for (TScoreElement* o : ornaments)
                    forms.push_back(GetElementByte(o, 6));
                // Byte 6 per ornament, in order: trill 2, turn 3, mordent 1, inverted mordent 0.
                EXPECT_EQ(forms, (std::vector<int> { 2, 3, 1, 0 }));
                EXPECT_EQ(GetElementByte(ornaments[0], 7), 2);
                EXPECT_EQ(ornaments[2]->PartnerId, Notes(0)[2]->Id);
            } },
        { "chord symbols", "<harmony><root><root-step>C</root-step></root><kind>dominant</kind><bass><bass-step>E</bass-step>"
                             "</bass></harmony>"
                + Quarter("C") + Quarter("D")
                + "<harmony><root><root-step>B</root-step><root-alter>-1</root-alter></root><kind>minor-seventh</kind>"
                  "<degree><degree-value>9</degree-value><degree-alter>0</degree-alter><degree-type>add</degree-type>"
                  "</degree></harmony>"
                + Quarter("E") + Quarter("F"),
            [] {
                const auto chords = OfKind(0, KindChordSymbol);
                ASSERT_EQ(chords.size(), 2u);
                TChordSymbolFields c7;
                UnpackChordSymbol(chords[0], c7);
                // The root C is field 1 = 2, so D is 3 in the unknown-kind case and E is 5 in the
                // bass field.
                EXPECT_EQ(c7[0], 0);
                EXPECT_EQ(c7[1], 2); // C
                EXPECT_EQ(c7[10], 0); // major
                EXPECT_EQ(c7[17], 1);
                EXPECT_EQ(c7[18], 7);
                EXPECT_EQ(c7[5], 5); // bass E
                EXPECT_EQ(chords[0]->PartnerId, Notes(0)[0]->Id);
                EXPECT_GT(Height(chords[0]), 24);
                TChordSymbolFields bm7;
                UnpackChordSymbol(chords[1], bm7);
                // B flat is the German H with a flat, named "B".
                EXPECT_EQ(bm7[1], 1);
                EXPECT_EQ(bm7[2], 2);
                // The flat may land in either field: field 11 = 2 with field 12 = 0, or field 11 =
                // 0 with field 12 = 1. Both sum to 2.
                EXPECT_EQ(bm7[11] + 2 * bm7[12], 2);
                EXPECT_EQ(bm7[10], 1); // minor
                EXPECT_EQ(bm7[18], 7);
                // Fields 21 to 23 hold the added degree: one degree, value 9, type add.
                EXPECT_EQ(bm7[21], 1);
                EXPECT_EQ(bm7[22], 9);
                EXPECT_EQ(bm7[23], 5); // "add"
            } },
        { "octave line", Direction("<octave-shift type=\"down\" size=\"8\"/>") + Quarter("C", 6) + Quarter("D", 6)
                + Direction("<octave-shift type=\"stop\" size=\"8\"/>") + Quarter("E", 5) + Quarter("F", 5),
            [] {
                // The notes under the line stand an octave below their pitch.
                std::vector<int> steps;
                for (TScoreElement* n : Notes(0))
                    steps.push_back(GetPitchStep(n));
                EXPECT_EQ(steps, (std::vector<int> { 21, 22, 23, 24 }));
                const auto starts = OfKind(0, KindLineStart);
                const auto ends = OfKind(0, KindLineEnd);
                ASSERT_EQ(starts.size(), 1u);
                ASSERT_EQ(ends.size(), 1u);
                EXPECT_EQ(GetElementByte(starts[0], 7), 2); // "8va"
                EXPECT_EQ(starts[0]->PartnerId, Notes(0)[0]->Id);
                // The stop direction sits before the third note, yet the line ends at the second,
                // the last note it covers.
                EXPECT_EQ(ends[0]->PartnerId, Notes(0)[1]->Id);
                EXPECT_EQ(GetElementByte(ends[0], 9), 2); // a hook
                // As with hairpins, start and end share byte 11.
                EXPECT_EQ(GetElementByte(starts[0], 11), GetElementByte(ends[0], 11));
                EXPECT_GT(Height(starts[0]), 24);
            } },
        { "pedal, breath mark and fingering", Direction("<pedal type=\"start\"/>") + Quarter("C", 4,
                                                  "<notations><technical><fingering>3</fingering></technical>"
                                                  "<articulations><breath-mark/></articulations></notations>")
                + Direction("<pedal type=\"stop\"/>") + Quarter("D") + Quarter("E", 4,
                      "<notations><technical><up-bow/></technical></notations>") + Quarter("F"),
            [] {
                const auto pedals = OfKind(0, KindPedal);
                ASSERT_EQ(pedals.size(), 2u);
                EXPECT_EQ(GetElementByte(pedals[0], 6), 0);
                EXPECT_EQ(GetElementByte(pedals[1], 6), 1);
                EXPECT_EQ(pedals[1]->PartnerId, Notes(0)[1]->Id);
                const auto breaths = OfKind(0, KindBreathMark);
                ASSERT_EQ(breaths.size(), 1u);
                // A breath mark stands to the right of its note, hence a positive horizontal
                // offset.
                EXPECT_GT(GetHorizontalOffset(breaths[0], -1), 0);
                const auto fingering = OfKind(0, KindNumbers);
                ASSERT_EQ(fingering.size(), 1u);
                EXPECT_EQ(GetElementByte(fingering[0], 6), 3);
                // The fingering stands above the step of the note it belongs to.
                EXPECT_GT(Height(fingering[0]), GetPitchStep(Notes(0)[0]));
                EXPECT_EQ(OfKind(0, KindBowing).size(), 1u);
            } },
    };
    // The fixture's SetUp runs once per test, so each case resets the model and calls SetUp again.
    // Without this, elements of earlier cases would remain and the counts would fail.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        SetUp();
        ASSERT_TRUE(Import(Score({ c.Measure, c.Second })));
        // Four notes in the first bar, plus the arpeggio case's two chord notes.
        EXPECT_EQ(Notes(0).size(), 4u + (std::string(c.Name) == "one arpeggio for the chord" ? 2u : 0u));
        c.Check();
        // None of these scores has a fault, so the loss report must stay empty. Its text is
        // streamed to explain any failure.
        EXPECT_TRUE(ImportLosses().Empty()) << ImportLosses().Text();
        // Every font the import adds is stored as the format stores styles.
        for (const int style : test::FontStyleValues(CurrentWork()))
            EXPECT_TRUE(style == 0 || style == FontStyleOn) << style;
    }
}

// What a score gets wrong is a clear choice, counted in the report; the
// rest of the file comes in as it stands.
// Words the file sets on the staff, or so close under it that the bottom
// line crosses their capitals, move off it to their side, clear of the
// notes; words below the staff after a dynamic at their note stand after
// its letters; words the file sets clear of the staff stay where it says.
TEST_F(MusicXmlMarksTest, WordsStandOffTheStaffAndAfterTheDynamicAtTheirNote)
{
    // The words are always "dolce"; only default-y and the direction's placement change from case
    // to case.
    const auto words = [](const std::string& attributes) {
        return "<words" + attributes + ">dolce</words>";
    };
    // Above chooses which bound the height is held to. AfterDynamic adds the check against the
    // dynamic's offset, and HighNotes swaps in notes high above the staff.
    const struct {
        const char* Name;
        std::string Directions;
        bool Above;
        bool AfterDynamic;
        bool HighNotes = false;
    } cases[] = {
        { "below, set on the staff", Direction(words(" default-y=\"-30\""), " placement=\"below\""), false, false },
        { "above, set on the staff", Direction(words(" default-y=\"-10\""), " placement=\"above\""), true, false },
        { "no side, set on the lower lines", Direction(words(" default-y=\"-35\"")), false, false },
        // Over high notes, whose stems leave the room under the staff free.
        { "below, the bottom line through its capitals", Direction(words(" default-y=\"-45\""), " placement=\"below\""),
            false, false, true },
        { "after p", Direction("<dynamics><p/></dynamics>", " placement=\"below\"")
              + Direction(words(""), " placement=\"below\""), false, true },
        { "after p in one direction", "<direction placement=\"below\"><direction-type><dynamics><p/></dynamics>"
              "</direction-type><direction-type>" + words("") + "</direction-type></direction>", false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        SetUp();
        // A5, B5, C6 and A5 stand high, so the room under the staff is free for the words set
        // through the bottom line.
        const std::string notes
            = c.HighNotes ? Quarter("A", 5) + Quarter("B", 5) + Quarter("C", 6) + Quarter("A", 5) : FourQuarters();
        ASSERT_TRUE(Import(Score({ c.Directions + notes })));
        const auto texts = OfKind(0, KindWord);
        ASSERT_EQ(texts.size(), 1u);
        const double v = GetSymbolVerticalPosition(texts[0], -1);
        // Below the staff the capitals (four steps over the baseline) stay
        // under the bottom line.
        if (c.Above)
            EXPECT_GE(v, 29);
        else
            EXPECT_LE(v, 12);
        const auto dynamics = OfKind(0, KindDynamics);
        if (c.AfterDynamic) {
            ASSERT_EQ(dynamics.size(), 1u);
            // Words after a dynamic at their note start at least 24 units right of the dynamic's
            // offset, whether both come in one direction or in two.
            EXPECT_GE(GetHorizontalOffset(texts[0], -1), GetHorizontalOffset(dynamics[0], -1) + 24);
        }
    }
    // A height clear of the staff is kept.
    test::ResetModelForTest();
    // A default-y of -80 lies well clear of the staff, so the file's height is kept and comes out
    // exactly 8.
    SetUp();
    ASSERT_TRUE(Import(Score({ Direction(words(" default-y=\"-80\""), " placement=\"below\"") + FourQuarters() })));
    ASSERT_EQ(OfKind(0, KindWord).size(), 1u);
    EXPECT_DOUBLE_EQ(GetSymbolVerticalPosition(OfKind(0, KindWord)[0], -1), 8);
}

// Words at the last note of a piece that would run past its final barline
// end at that note, set right of it, and stand clear of the earlier notes
// their letters then cover (a low A with its stem just before the last
// note: the line under 6).
// Words that end before the barline, words of an earlier bar or note,
// words at the only note of the last bar (a page knows whether its room
// holds them) and words longer than a line keep their place.
TEST_F(MusicXmlMarksTest, ClosingWordsEndAtThePiecesLastNote)
{
    // The third note is A3, low with its stem, just before the last note. Moved words must clear
    // it, so they end up at height 6 or lower.
    const std::string notes = Quarter("C", 5) + Quarter("C", 5) + Quarter("A", 3) + Quarter("C", 5);
    const auto words = [](const std::string& text, const std::string& attributes = "") {
        return Direction("<words" + attributes + ">" + text + "</words>", " placement=\"below\"");
    };
    // Long enough to run past the final barline when set at the last note, yet shorter than a
    // line.
    const std::string closing = words("(Choral ad libitum wiederholen)");
    const struct {
        const char* Name;
        std::vector<std::string> Measures;
        // Bar is where the words are looked for. Moved is whether they should be pulled back to
        // end at the last note.
        int Bar; // of the words
        bool Moved;
    } cases[] = {
        { "long words after the last note", { FourQuarters(), notes + closing }, 1, true },
        { "long words at the only note of the last bar",
            { notes, closing + "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration>"
                               "<type>whole</type></note>" },
            1, false },
        { "a short word after the last note", { notes + words("Fine") }, 0, true },
        { "words the file ends before the barline", { notes + words("Fine", " relative-x=\"-60\"") }, 0, false },
        { "words at the last note of an earlier bar", { notes + closing, FourQuarters() }, 0, false },
        { "words at the first note of the last bar", { closing + notes }, 0, false },
        { "words longer than a line", { notes + words(std::string(80, 'x')) }, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        SetUp();
        ASSERT_TRUE(Import(Score(c.Measures)));
        const auto texts = OfKind(c.Bar, KindWord);
        ASSERT_EQ(texts.size(), 1u);
        // Only the low two bits of byte 6 are checked: 2 for words set right of their note and
        // pulled back, 0 for words left where they were.
        EXPECT_EQ(GetElementByte(texts[0], 6) & 3, c.Moved ? 2 : 0);
        if (c.Moved) {
            // Moved words sit 24 units right of their note and at height 6 or lower, under the low
            // A3 they would otherwise cover.
            EXPECT_EQ(GetHorizontalOffset(texts[0], -1), 24);
            EXPECT_LE(Height(texts[0]), 6);
        }
    }
}

// A metronome mark after a tempo word stands after it on its line or over
// it, whether the file gives both in one direction or in two at one note.
TEST_F(MusicXmlMarksTest, AMetronomeMarkMovesClearOfTheTempoWordAtItsNote)
{
    // A plain quarter at 108, set once beside the words in each case.
    const std::string metronome = "<metronome><beat-unit>quarter</beat-unit><per-minute>108</per-minute></metronome>";
    const struct {
        const char* Name;
        std::string Directions;
        // Shifted means the metronome must move along the line past the word. Otherwise it stays
        // near the word and, at the same note, goes over it.
        bool Shifted;
    } cases[] = {
        { "one direction", "<direction placement=\"above\"><direction-type><words>Lento</words></direction-type>"
              "<direction-type>" + metronome + "</direction-type></direction>", true },
        { "two directions", Direction("<words>Lento</words>", " placement=\"above\"")
              + Direction(metronome, " placement=\"above\""), true },
        { "words without a side", Direction("<words>Lento</words>") + Direction(metronome, " placement=\"above\""), true },
        { "long words", Direction("<words>Allegro ma non troppo</words>") + Direction(metronome), false },
        { "words at another note", Direction("<words>Lento</words>") + Quarter("C") + Direction(metronome), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        SetUp();
        // Only the "words at another note" case already contains a C quarter. The loop adds C only
        // when the directions hold no note, so every case has four quarters.
        const bool noteGiven = c.Directions.find("<note>") != std::string::npos;
        ASSERT_TRUE(Import(Score({ c.Directions + (noteGiven ? "" : Quarter("C")) + Quarter("D") + Quarter("E") + Quarter("F") })));
        const auto tempos = OfKind(0, KindTempo);
        ASSERT_EQ(tempos.size(), 1u);
        const auto texts = OfKind(0, KindWord);
        ASSERT_EQ(texts.size(), 1u);
        // Whether both signs ended up at one note. Only then is the metronome required to stand
        // over the words.
        const bool sameNote = texts[0]->PartnerId == tempos[0]->PartnerId;
        const int shift = GetHorizontalOffset(tempos[0], -1) - GetHorizontalOffset(texts[0], -1);
        if (c.Shifted) {
            // Shifted cases need at least 22 * 5 = 110 units between the word's offset and the
            // metronome's.
            EXPECT_GE(shift, 22 * 5);
        } else {
            EXPECT_LT(shift, 22);
            if (sameNote) {
                // When a long word keeps the metronome beside it at the same note, the metronome
                // must stand at least four steps higher.
                EXPECT_GE(GetSymbolVerticalPosition(tempos[0], -1), GetSymbolVerticalPosition(texts[0], -1) + 4);
            }
        }
    }
}

TEST_F(MusicXmlMarksTest, FaultsAreCountedAndTheRestIsImported)
{
    // Loss is the kind the report must count, and Count the number expected for it. A count of 0
    // means the case must produce no report line at all.
    struct TCase {
        const char* Name;
        std::string Measure;
        TImportLoss Loss;
        int Count;
        std::function<void()> Check;
    };
    // An up shift that is never stopped. It runs through the appended second measure, whose last
    // note is F4 at step 17, stored at 24, seven steps higher.
    const std::string unclosedShift = Direction("<octave-shift type=\"up\" size=\"8\"/>") + FourQuarters();
    const std::vector<TCase> cases = {
        { "a direction after the measure's last note", FourQuarters() + Direction("<dynamics><p/></dynamics>"),
            TImportLoss::Direction, 0,
            [] {
                // A direction after the last note has no following note, so it attaches to the
                // last note. No loss is counted.
                const auto dynamics = OfKind(0, KindDynamics);
                ASSERT_EQ(dynamics.size(), 1u);
                EXPECT_EQ(dynamics[0]->PartnerId, Notes(0)[3]->Id);
            } },
        { "a hairpin never stopped", Direction("<wedge type=\"crescendo\"/>") + FourQuarters(),
            TImportLoss::HairpinWithoutEnd, 1, [] { EXPECT_TRUE(OfKind(0, KindHairpinStart).empty()); } },
        { "a hairpin started again before it stopped", Direction("<wedge type=\"crescendo\"/>") + Quarter("C")
                + Direction("<wedge type=\"diminuendo\"/>") + Quarter("D") + Direction("<wedge type=\"stop\"/>")
                + Quarter("E") + Quarter("F"),
            TImportLoss::HairpinWithoutEnd, 1,
            [] {
                // The second start, with no stop between, drops the first hairpin and counts it
                // once. The diminuendo from the second note is kept with the stop as its end.
                ASSERT_EQ(OfKind(0, KindHairpinStart).size(), 1u);
                EXPECT_EQ(OfKind(0, KindHairpinStart)[0]->PartnerId, Notes(0)[1]->Id);
                EXPECT_EQ(OfKind(0, KindHairpinEnd).size(), 1u);
            } },
        { "a hairpin stopped where it starts", Direction("<wedge type=\"diminuendo\"/>")
                + Direction("<wedge type=\"stop\"/>") + Direction("<dynamics><p/></dynamics>") + FourQuarters(),
            TImportLoss::HairpinWithoutEnd, 1,
            [] {
                // A start and stop before the same note span nothing, so both are left out. The
                // dynamic at that note still comes in.
                EXPECT_TRUE(OfKind(0, KindHairpinStart).empty());
                EXPECT_TRUE(OfKind(0, KindHairpinEnd).empty());
                EXPECT_EQ(OfKind(0, KindDynamics).size(), 1u);
            } },
        { "a wedge stop without a start", Direction("<wedge type=\"stop\"/>") + FourQuarters(),
            TImportLoss::HairpinEndWithoutStart, 1, [] { EXPECT_TRUE(OfKind(0, KindHairpinEnd).empty()); } },
        { "harmony of an unknown kind", "<harmony><root><root-step>D</root-step></root><kind>Tristan</kind></harmony>"
                + FourQuarters(),
            TImportLoss::ChordUnknownKind, 1,
            [] {
                const auto chords = OfKind(0, KindChordSymbol);
                ASSERT_EQ(chords.size(), 1u);
                TChordSymbolFields f;
                UnpackChordSymbol(chords[0], f);
                // The unknown kind keeps the chord with root D, field 1 = 3, and falls back to
                // major, field 10 = 0.
                EXPECT_EQ(f[1], 3);
                EXPECT_EQ(f[10], 0);
            } },
        { "harmony without a root", "<harmony><function>V</function><kind>dominant</kind></harmony>" + FourQuarters(),
            TImportLoss::ChordWithoutRoot, 1, [] { EXPECT_TRUE(OfKind(0, KindChordSymbol).empty()); } },
        { "nested octave shifts", Direction("<octave-shift type=\"down\" size=\"8\"/>")
                + Direction("<octave-shift type=\"down\" size=\"8\" number=\"2\"/>") + Quarter("C", 6)
                + Direction("<octave-shift type=\"stop\" number=\"2\"/>") + Quarter("C", 6)
                + Direction("<octave-shift type=\"stop\"/>") + Quarter("C", 6) + Quarter("C", 6),
            TImportLoss::OctaveShiftNested, 1,
            [] {
                // The inner shift, number 2, is left out with its stop. The outer line alone
                // shifts the first two C6 notes to 21. The two after its stop keep step 28.
                std::vector<int> steps;
                for (TScoreElement* n : Notes(0))
                    steps.push_back(GetPitchStep(n));
                EXPECT_EQ(steps, (std::vector<int> { 21, 21, 28, 28 }));
                EXPECT_EQ(OfKind(0, KindLineStart).size(), 1u);
                EXPECT_EQ(OfKind(0, KindLineEnd).size(), 1u);
            } },
        { "an octave shift never closed", unclosedShift, TImportLoss::OctaveShiftWithoutEnd, 1,
            [] {
                EXPECT_EQ(GetPitchStep(Notes(1)[3]), 24);
                ASSERT_EQ(OfKind(1, KindLineEnd).size(), 1u);
                EXPECT_EQ(OfKind(1, KindLineEnd)[0]->PartnerId, Notes(1)[3]->Id);
            } },
        // A line of a size the work does not draw is left out with its end,
        // for the reason it has.
        { "an octave line of size 1", Direction("<octave-shift type=\"up\" size=\"1\"/>") + Quarter("C") + Quarter("D")
                + Direction("<octave-shift type=\"stop\" size=\"1\"/>") + Quarter("E") + Quarter("F"),
            TImportLoss::OctaveShiftUnknownSize, 1,
            [] {
                // The line and its end are left out and C4 keeps its step of 14. This is counted
                // as an unknown size, not the size loss of the next case.
                EXPECT_EQ(GetPitchStep(Notes(0)[0]), 14);
                EXPECT_TRUE(OfKind(0, KindLineStart).empty());
                EXPECT_TRUE(OfKind(0, KindLineEnd).empty());
            } },
        { "an octave line of three octaves", Direction("<octave-shift type=\"down\" size=\"22\"/>") + Quarter("C")
                + Quarter("D") + Direction("<octave-shift type=\"stop\" size=\"22\"/>") + Quarter("E") + Quarter("F"),
            TImportLoss::OctaveShiftSize, 1, [] { EXPECT_EQ(GetPitchStep(Notes(0)[0]), 14); } },
        { "an octave shift stopped twice", Direction("<octave-shift type=\"stop\"/>") + FourQuarters(),
            TImportLoss::OctaveShiftEndWithoutStart, 1, [] { EXPECT_TRUE(OfKind(0, KindLineEnd).empty()); } },
        { "tempo 0", Direction("<words>Presto</words>", "", "<sound tempo=\"0\"/>") + FourQuarters(),
            TImportLoss::TempoInvalid, 1,
            [] {
                // A tempo of 0 is rejected: the bar keeps 60, and no tempo directive is made.
                EXPECT_EQ(Bar(0)->Header.Tempo, 60);
                EXPECT_TRUE(Bar(0)->Directives.empty());
            } },
        { "tempo 10000", Direction("<metronome><beat-unit>quarter</beat-unit><per-minute>10000</per-minute></metronome>")
                + FourQuarters(),
            TImportLoss::TempoLimited, 1,
            [] {
                // A tempo past the limit is clamped to HighestImportTempo, and the mark's byte 7
                // saturates at 255.
                EXPECT_EQ(Bar(0)->Header.Tempo, HighestImportTempo);
                EXPECT_EQ(GetElementByte(OfKind(0, KindTempo).at(0), 7), 255);
            } },
        { "text the code page lacks", Direction("<words>\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88</words>") + FourQuarters(),
            TImportLoss::TextReplaced, 3, [] { EXPECT_EQ(Text(0, OfKind(0, KindWord).at(0)), "???"); } },
        { "a repeat played three times", FourQuarters()
                + "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction=\"backward\" times=\"3\"/></barline>",
            TImportLoss::RepeatPasses, 1, [] { EXPECT_EQ(Bar(0)->Header.EndBarline, 3); } },
        { "a glissando", Quarter("C", 4, "<notations><glissando type=\"start\"/></notations>") + Quarter("D")
                + Quarter("E") + Quarter("F"),
            TImportLoss::Notation, 1, [] {} },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ResetModelForTest();
        SetUp();
        // Every case has the same plain second measure, whose four notes must come in whatever
        // went wrong in the first.
        ASSERT_TRUE(Import(Score({ c.Measure, FourQuarters() })));
        EXPECT_EQ(Notes(1).size(), 4u);
        c.Check();
        // Notation losses are counted per element name, so the glissando case looks up its count
        // under "glissando". Other kinds are counted without a name.
        const std::string name = c.Loss == TImportLoss::Notation ? "glissando" : "";
        EXPECT_EQ(ImportLosses().Count(c.Loss, name), c.Count) << ImportLosses().Text();
        // Each case has at most one fault kind, so the report holds one line when anything was
        // counted and none otherwise.
        EXPECT_EQ(ImportLosses().Lines().size(), c.Count > 0 ? 1u : 0u) << ImportLosses().Text();
    }
}

TEST(ImportLossesTest, OneMessageCountsEachKind)
{
    TImportLosses losses;
    // An empty report has empty text, header included.
    EXPECT_EQ(losses.Text(), "");
    losses.Add(TImportLoss::ChordWithoutRoot, 11);
    losses.Add(TImportLoss::HairpinWithoutEnd);
    losses.Add(TImportLoss::ChordWithoutRoot);
    losses.Add(TImportLoss::Direction, 2, "dashes");
    // Adds without a count count 1, and repeats of a kind add up: 11 + 1 gives 12 chord symbols. A
    // count of 0 leaves the tempo kind out of the lines entirely.
    losses.Add(TImportLoss::TempoInvalid, 0);
    EXPECT_EQ(losses.Lines(), (std::vector<std::string> { "12 Akkordsymbole ohne Grundton ausgelassen",
                                  "1 De/Crescendo ohne Ende ausgelassen", "2 Vortragsangaben \x84" "dashes\x93 ausgelassen" }));
    // rfind at position 0 is a prefix check. The text starts with a header line, then the first
    // loss line.
    EXPECT_EQ(losses.Text().rfind("Nicht alles aus der Datei wurde \xFC" "bernommen:\n12 Akkordsymbole", 0), 0u);
}

// Playback of an imported score: the dynamics set the velocity, the tempo
// marks the tempo, and notes under an octave line sound where it says.
TEST_F(MusicXmlMarksTest, PlaybackHearsDynamicsTempoAndOctaveLines)
{
    // The first bar plays at 120: C and D under p, E and F under f.
    const std::string first = Direction("<metronome><beat-unit>quarter</beat-unit><per-minute>120</per-minute></metronome>")
        + Direction("<dynamics><p/></dynamics>") + Quarter("C") + Quarter("D") + Direction("<dynamics><f/></dynamics>")
        + Quarter("E") + Quarter("F");
    // The second bar sets tempo 60 with the words' sound element. C6 and D6 lie under a down
    // octave line, then C5 and D5 come after its stop.
    const std::string second = Direction("<words>Adagio</words>", "", "<sound tempo=\"60\"/>")
        + Direction("<octave-shift type=\"down\" size=\"8\"/>") + Quarter("C", 6) + Quarter("D", 6)
        + Direction("<octave-shift type=\"stop\"/>") + Quarter("C", 5) + Quarter("D", 5);
    ASSERT_TRUE(Import(Score({ first, second })));
    VoiceList()[0]->Header.PlaybackState = 1;
    TMidiSystem system;
    ASSERT_TRUE(BuildPlaybackMidiData(system, MidiExportRequest()));
    TMidiData& data = system.MidiData2;
    // Track 0 is the conductor track with the tempo events, and track 1 holds the single voice's
    // notes.
    ASSERT_EQ(data.GetTrackCount(), 2);
    std::vector<std::pair<int, int>> notes; // (key, velocity)
    const TMidiTrackStream* track = data.GetTrack(1);
    for (int i = 0; i < track->Count(); ++i)
        if (track->GetEvent(i)->IsNoteOn())
            notes.emplace_back(track->GetEvent(i)->Data1, track->GetEvent(i)->Data2);
    using N = std::vector<std::pair<int, int>>;
    // The notes under the line sound at their written pitch, 84 and 86, although they stand an
    // octave lower in the work. The f's velocity of 96 carries on into the second bar.
    EXPECT_EQ(notes, (N { { 60, 49 }, { 62, 49 }, { 64, 96 }, { 65, 96 }, { 84, 96 }, { 86, 96 }, { 72, 96 }, { 74, 96 } }));
    // Quarters per minute from the tempo events of the conductor track.
    std::vector<std::pair<int, int>> tempi;
    const TMidiTrackStream* conductor = data.GetTrack(0);
    for (int i = 0; i < conductor->Count(); ++i) {
        const TMidiEventRecord* e = conductor->GetEvent(i);
        // A set-tempo meta event has type 0x51 followed by three bytes of microseconds per
        // quarter. For example, 500000 gives 60000000 / 500000 = 120 quarters a minute.
        if (e->Status == 0xFF && e->Data.size() >= 4 && e->Data[0] == 0x51)
            tempi.emplace_back(e->Tick, 60000000 / ((e->Data[1] << 16) | (e->Data[2] << 8) | e->Data[3]));
    }
    ASSERT_GE(tempi.size(), 2u);
    EXPECT_EQ(tempi.front(), std::make_pair(0, 120));
    EXPECT_EQ(tempi.back().second, 60);
    // The 60 arrives at about tick 4000, the start of bar two, so a quarter is about 1000 ticks
    // here.
    EXPECT_NEAR(tempi.back().first, 4000, 2); // where the second bar starts
}

// A hairpin followed by a dynamic arrives at that dynamic's level; one
// without (or with the next dynamic bars later) moves a step, and hairpins
// in a row neither sink below pp nor climb above ff.
TEST_F(MusicXmlMarksTest, HairpinsEndAtTheNextDynamicOrStayWithinPpAndFf)
{
    // Each hairpin spans C and D and ends at E. The caller adds the F that completes the bar, and
    // sometimes a dynamic just before it.
    const auto hairpin = [](const std::string& type) {
        return Direction("<wedge type=\"" + type + "\"/>") + Quarter("C") + Quarter("D") + Direction("<wedge type=\"stop\"/>")
            + Quarter("E");
    };
    // Eight bars of four notes give the 32 note-ons below. Index 4b + 3 is the last note of bar b.
    ASSERT_TRUE(Import(Score({
        Direction("<dynamics><p/></dynamics>") + hairpin("diminuendo") + Quarter("F"),
        hairpin("diminuendo") + Quarter("F"),
        hairpin("crescendo") + Direction("<dynamics><f/></dynamics>") + Quarter("F"),
        hairpin("crescendo") + Quarter("F"),
        hairpin("crescendo") + Quarter("F"),
        hairpin("diminuendo") + Quarter("F"),
        FourQuarters(),
        Direction("<dynamics><p/></dynamics>") + FourQuarters(),
    })));
    VoiceList()[0]->Header.PlaybackState = 1;
    TMidiSystem system;
    ASSERT_TRUE(BuildPlaybackMidiData(system, MidiExportRequest()));
    std::vector<int> velocities;
    const TMidiTrackStream* track = system.MidiData2.GetTrack(1);
    for (int i = 0; i < track->Count(); ++i)
        if (track->GetEvent(i)->IsNoteOn())
            velocities.push_back(track->GetEvent(i)->Data2);
    ASSERT_EQ(velocities.size(), 32u);
    // The velocities playback gives the four dynamics.
    const int pp = 33, p = 49, f = 96, ff = 112;
    EXPECT_EQ(velocities[0], p);
    EXPECT_EQ(velocities[3], pp);   // a step down from p reaches pp
    EXPECT_EQ(velocities[7], pp);   // and the next diminuendo stays there
    EXPECT_EQ(velocities[10], f);   // the crescendo ends at the f after it
    EXPECT_EQ(velocities[15], ff);  // a step up from f reaches ff
    EXPECT_EQ(velocities[19], ff);  // and the next crescendo stays there
    // The diminuendo in bar 5 starts from ff and moves one step down, 112 - 20 = 92, since the p
    // in bar 7 is too far off to be its goal.
    EXPECT_EQ(velocities[23], ff - 20); // the p two bars on is not its goal
    EXPECT_EQ(velocities[28], p);
    // Across all eight bars no velocity leaves the range from pp to ff.
    EXPECT_EQ(*std::min_element(velocities.begin(), velocities.end()), pp);
    EXPECT_EQ(*std::max_element(velocities.begin(), velocities.end()), ff);
}

} // namespace
} // namespace mvd
