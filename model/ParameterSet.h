// The program-wide parameter set, held in its stored byte layout with named
// accessors for the fields the model reads.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace mvd {

constexpr int ParameterSetStoredSize = 2756;

struct TParameterSet {
    std::array<uint8_t, ParameterSetStoredSize> Stored{};

    // Held in memory only; reading a parameter set keeps them.
    uint8_t TemplateVoiceCopyActive = 0; // the template-voice copy switch
    uint8_t DotDistance = 0;
    std::array<uint8_t, 73> Unstored{}; // after the 32 bytes at 2459

    // The concept sheet's density byte and sheet options as the stored set
    // carried them (formats 3 to 8); the new-work command takes them over.
    uint8_t ConceptDensity = 0;
    std::array<uint8_t, 18> ConceptSheetOptions{};
    std::array<uint8_t, 7> ConceptSheetSettings{};

    // SpaceTable: four rows of 56 spacing values at offset 1098.
    uint8_t SpaceTable(int row, int column) const { return Stored[1098 + row * 56 + column]; }
    void SetSpaceTable(int row, int column, uint8_t v) { Stored[1098 + row * 56 + column] = v; }
    // End barline type a new bar gets.
    uint8_t DefaultEndBarline() const { return Stored[2033]; }
    void SetDefaultEndBarline(uint8_t v) { Stored[2033] = v; }

    // Note-entry fields.
    uint8_t ListeningSwitches() const { return Stored[1340]; }
    uint8_t TemplateVoiceCopyBits() const { return Stored[1364]; }
    uint8_t VoltaHeight() const { return Stored[1430]; }
    // Distance between verses, half staff spaces.
    uint8_t VerseSpacing() const { return Stored[1431]; }
    // How far the input note moves: 64, 32, 16 or 8 score units.
    uint8_t ShiftStep() const { return Stored[1432]; }
    void SetShiftStep(uint8_t v) { Stored[1432] = v; }
    // The pattern memory inserts a taken-over bar as references (else as a copy).
    static constexpr int PatternMemoryAsReferenceByte = 1380;
    uint8_t VerticalShiftExponent() const { return Stored[1433]; }
    uint8_t StemShiftStep() const { return Stored[1434]; }
    void SetStemShiftStep(uint8_t v) { Stored[1434] = v; }
    // Percussion instrument i (0..9).
    uint8_t PercussionHeadType(int i) const { return Stored[1981 + i]; }
    uint8_t PercussionStaffPosition(int i) const { return Stored[1991 + i]; }
    uint8_t PercussionKey(int i) const { return Stored[2001 + i]; }
    void SetPercussion(int i, uint8_t head, uint8_t position, uint8_t key)
    {
        Stored[1981 + i] = head;
        Stored[1991 + i] = position;
        Stored[2001 + i] = key;
    }
    // 0 normal, 1 high, 2 low; 10 and up: the voice's own.
    uint8_t OctaveRange() const { return Stored[2022]; }
    void SetOctaveRange(uint8_t v) { Stored[2022] = v; }
    // 1..4; 0 chord entry.
    uint8_t EntryLayerCount() const { return Stored[2023]; }
    void SetEntryLayerCount(uint8_t v) { Stored[2023] = v; }
    // 1 quarter, 2 eighth, other values keep the template's.
    uint8_t DefaultNextNoteValue() const { return Stored[2306]; }
    void SetDefaultNextNoteValue(uint8_t v) { Stored[2306] = v; }
    // Default space before a note with accidental code a (0..7).
    uint8_t AccidentalSpaceBefore(int a) const { return SpaceTable(0, 26 + a); }

    // The on-screen piano (42 bytes at 2343): octaves shown, which octave
    // entry it starts from (5 is c1; the first octave is 10 - entry), the
    // colour of c1 as 0x00BBGGRR, and whether it is shown (1).
    static constexpr int PianoBlock = 2343;
    uint8_t PianoOctaves() const { return Stored[PianoBlock]; }
    void SetPianoOctaves(uint8_t v) { Stored[PianoBlock] = v; }
    uint8_t PianoLowestEntry() const { return Stored[PianoBlock + 1]; }
    void SetPianoLowestEntry(uint8_t v) { Stored[PianoBlock + 1] = v; }
    uint32_t PianoMiddleCColour() const
    {
        return static_cast<uint32_t>(Stored[PianoBlock + 2]) | static_cast<uint32_t>(Stored[PianoBlock + 3]) << 8
            | static_cast<uint32_t>(Stored[PianoBlock + 4]) << 16 | static_cast<uint32_t>(Stored[PianoBlock + 5]) << 24;
    }
    void SetPianoMiddleCColour(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Stored[PianoBlock + 2 + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    bool PianoShown() const { return Stored[PianoBlock + 6] == 1; }
    void SetPianoShown(bool v) { Stored[PianoBlock + 6] = v ? 1 : 0; }
    // The key overlay per view: 0 hidden, 1 normal size, other values large;
    // one byte for the concept view, one for the layout views.
    static constexpr int OverlayConceptByte = 1352;
    static constexpr int OverlayLayoutByte = 1353;
    uint8_t KeyOverlay(bool conceptView) const { return Stored[conceptView ? OverlayConceptByte : OverlayLayoutByte]; }
    void SetKeyOverlay(bool conceptView, uint8_t v) { Stored[conceptView ? OverlayConceptByte : OverlayLayoutByte] = v; }

    // Formatting fields. Stem lengths are little-endian words in tenths of a
    // step; the tables are read with indices the caller has bounded.
    int DefaultStemLengthA() const { return Stored[2303] | Stored[2304] << 8; }
    int DefaultStemLengthB() const { return Stored[2307] | Stored[2308] << 8; }
    void SetDefaultStemLengthA(int v) { SetWord(2303, v); }
    void SetDefaultStemLengthB(int v) { SetWord(2307, v); }
    // Twelve entries; 0..3 by the highest sounding layer, 4 and 5 the cue layers.
    uint8_t StemReferenceSteps(int i) const { return Stored[1322 + i]; }
    void SetStemReferenceSteps(int i, uint8_t v) { Stored[1322 + i] = v; }
    // Four masks by the highest sounding layer; bit L: layer L stems up.
    uint8_t StemUpMasks(int i) const { return Stored[1334 + i]; }
    void SetStemUpMasks(int i, uint8_t v) { Stored[1334 + i] = v; }
    // Six rows (sounding layers - 1) of six columns (the rest's layer).
    uint8_t RestHeights(int row, int column) const { return Stored[2075 + row * 6 + column]; }
    void SetRestHeights(int row, int column, uint8_t v) { Stored[2075 + row * 6 + column] = v; }
    // Twenty entries of type and three group lengths.
    uint8_t BeamGroupTable(int entry, int field) const { return Stored[2639 + entry * 4 + field]; }
    void SetBeamGroupTable(int entry, int field, uint8_t v) { Stored[2639 + entry * 4 + field] = v; }
    // The 18-byte default slot of symbol kind 70 + slot; byte 1 is the
    // signed default distance of marks.
    uint8_t SymbolDefaultByte(int kind, int n) const { return Stored[18 * (kind - 70) + n]; }
    void SetSymbolDefaultByte(int kind, int n, uint8_t v) { Stored[18 * (kind - 70) + n] = v; }
    // The single-precision default value of a kind's slot (bytes 14 to 17),
    // bounded: a damaged set must not carry infinities into positions.
    double SymbolDefaultValue(int kind) const
    {
        float f = 0;
        std::memcpy(&f, Stored.data() + 18 * (kind - 70) + 14, sizeof f);
        return std::isfinite(f) ? std::clamp(static_cast<double>(f), -1000.0, 1000.0) : 0.0;
    }
    void SetSymbolDefaultValue(int kind, float v) { std::memcpy(Stored.data() + 18 * (kind - 70) + 14, &v, sizeof v); }
    // Lyric syllables take their default symbol offset from the slot of kind
    // 102: the value and the eighths byte 9.
    // The Steirische bellows line: its height (a signed symbol position)
    // and its thickness code (0 fine, 1 thick, 6 bold, 8 very bold), the
    // defaults of the bellows-line kind.
    int BellowsLineHeight() const { return static_cast<int8_t>(SymbolDefaultByte(107, 1)); }
    void SetBellowsLineHeight(int height)
    {
        SetSymbolDefaultByte(107, 1, static_cast<uint8_t>(static_cast<int8_t>(std::clamp(height, -128, 127))));
    }
    int BellowsLineThickness() const { return SymbolDefaultByte(107, 6); }
    void SetBellowsLineThickness(int code) { SetSymbolDefaultByte(107, 6, static_cast<uint8_t>(code)); }
    double LyricsBaseOffset() const { return SymbolDefaultValue(102) + SymbolDefaultByte(102, 9) * 0.125; }
    // The symbol offset of figured bass, from which its extension lines
    // are placed by row.
    double FiguredBassBaseOffset() const { return SymbolDefaultValue(106); }
    // Text entry: how far the step keys move chord symbols (0 count time,
    // 1..5 an eighth to a whole, 6 a bar), numbers (0 next note, 7 next
    // note of the layer, 6 next bar) and figured bass; kept in the tail of
    // the keyboard-entry record.
    uint8_t ChordStepChoice() const { return Stored[2025]; }
    void SetChordStepChoice(uint8_t v) { Stored[2025] = v; }
    uint8_t NumberStepChoice() const { return Stored[2026]; }
    void SetNumberStepChoice(uint8_t v) { Stored[2026] = v; }
    uint8_t FiguredBassStepChoice() const { return Stored[2027]; }
    void SetFiguredBassStepChoice(uint8_t v) { Stored[2027] = v; }
    // "Schriften aus Wortliste übernehmen" and "Bei Wahl der Strophe über
    // Tastatur Position der Silbe anpassen".
    bool FontsFromWordList() const { return Stored[1437] != 0; }
    bool AdjustSyllableOnVerse() const { return Stored[1438] != 0; }
    // Start of the 74 stored bytes of format set 0 "Set 1", 1 "Set 2",
    // 2 "Eingabe", 3 "Schlagzeug", 4 "Transkription"; other numbers mean set 0.
    static int FormatSetOffset(int number)
    {
        constexpr int offsets[] = { 2185, 2385, 2111, 2565, 2491 };
        return offsets[number >= 0 && number <= 4 ? number : 0];
    }
    const uint8_t* FormatSetBytes(int number) const { return Stored.data() + FormatSetOffset(number); }
    uint8_t* FormatSetBytes(int number) { return Stored.data() + FormatSetOffset(number); }

    // Fields of the note-layout pages (name, description, note value, stems,
    // beams, spacing, rests). The pages copy whole blocks in and out, so
    // each block is given as its offset and width.
    static constexpr int SetNameOffset = 1473, SetNameWidth = 20; // zero-filled Windows-1252
    static constexpr int SetDescriptionOffset = 1493, SetDescriptionWidth = 140;
    static constexpr int NoteValueDefaultByte = 2306; // 0 last value, 1 quarter, 2 eighth
    static constexpr int StemLengthTowardWord = 2303; // DefaultStemLengthA
    static constexpr int ExtendStemsToMiddleByte = 2305;
    static constexpr int StemLengthAwayWord = 2307; // DefaultStemLengthB
    // Conditions of rules 1 to 4 (value - 20 = height, 0 always), the two cue
    // layers (0x80 up), six bytes kept, the four rules' up masks, two kept.
    static constexpr int StemDirectionBlock = 1322, StemDirectionWidth = 18;
    // 15 metres of kind and three numbers, then 27 bytes kept.
    static constexpr int BeamGroupingBlock = 2639, BeamGroupingWidth = 87;
    static constexpr int SpacingTableBlock = 1098, SpacingTableWidth = 224;
    // Row n - 1 byte j - 1: rest height of layer j among n, + 20, bit 7 the
    // extra staff line.
    static constexpr int RestHeightsBlock = 2075, RestHeightsWidth = 36;
    bool ExtendStemsToMiddle() const { return Stored[ExtendStemsToMiddleByte] == 1; }
    void SetExtendStemsToMiddle(bool v) { Stored[ExtendStemsToMiddleByte] = v ? 1 : 0; }
    // Writes the text cut to width and zero-filled, so no byte of a longer
    // older text stays behind.
    void SetStoredText(int offset, int width, const std::string& text)
    {
        const size_t n = std::min(text.size(), static_cast<size_t>(width));
        std::fill_n(Stored.begin() + offset, width, uint8_t(0));
        std::memcpy(Stored.data() + offset, text.data(), n);
    }
    void CopyStoredBlock(const TParameterSet& from, int offset, int width)
    {
        std::copy_n(from.Stored.begin() + offset, width, Stored.begin() + offset);
    }

    // Fields of the symbol, lyrics, bar, chord, entry, formatting and
    // entry-aid pages.
    // Symbol defaults, the record of kind k (70..130) at 18 x (k - 70):
    // byte 0 automatic formatting (+-(set + 1), 0 none), byte 1 the offset
    // to the owning symbol, byte 2 the horizontal alignment (both int8),
    // bytes 4 and 11 the offset to the owning note in eighths + 0x8000
    // (kinds 72, 73, 76..78), byte 7 stem dependent, bytes 14..17 the
    // height + 20 (50: the current note's height), stored as it is.
    static constexpr int SymbolDefaultsOffset = 0;
    int SymbolAutoFormat(int kind) const { return static_cast<int8_t>(SymbolDefaultByte(kind, 0)); }
    void SetSymbolAutoFormat(int kind, int v) { SetSymbolDefaultByte(kind, 0, Int8(v)); }
    int SymbolOwnerOffset(int kind) const { return static_cast<int8_t>(SymbolDefaultByte(kind, 1)); }
    void SetSymbolOwnerOffset(int kind, int v) { SetSymbolDefaultByte(kind, 1, Int8(v)); }
    int SymbolHorizontalAlign(int kind) const { return static_cast<int8_t>(SymbolDefaultByte(kind, 2)); }
    void SetSymbolHorizontalAlign(int kind, int v) { SetSymbolDefaultByte(kind, 2, Int8(v)); }
    int SymbolOwnerOffsetEighths(int kind) const { return SymbolDefaultByte(kind, 4) | SymbolDefaultByte(kind, 11) << 8; }
    void SetSymbolOwnerOffsetEighths(int kind, int v)
    {
        SetSymbolDefaultByte(kind, 4, static_cast<uint8_t>(v & 0xFF));
        SetSymbolDefaultByte(kind, 11, static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    bool SymbolStemDependent(int kind) const { return SymbolDefaultByte(kind, 7) != 0; }
    void SetSymbolStemDependent(int kind, bool v) { SetSymbolDefaultByte(kind, 7, v ? 1 : 0); }
    float SymbolHeight(int kind) const
    {
        float f = 0;
        std::memcpy(&f, Stored.data() + 18 * (kind - 70) + 14, sizeof f);
        return f;
    }
    // Base height of the first verse + 20: the height slot of kind 102.
    static constexpr int LyricsBaseHeightOffset = 590;
    float LyricsBaseHeight() const { return SymbolHeight(102); }
    void SetLyricsBaseHeight(float v) { SetSymbolDefaultValue(102, v); }
    // Seven switches of sounds during entry and viewing, bit by bit.
    void SetListeningSwitches(uint8_t v) { Stored[1340] = v; }
    // Template voice: bits 0..3 take note values, dynamics, phrasing and
    // other elements from the beat.
    void SetTemplateVoiceCopyBits(uint8_t v) { Stored[1364] = v; }
    // Pattern memory: int32 minimum of matches, then current voice only, as
    // reference, active and signal (a byte each).
    static constexpr int PatternMemoryOffset = 1375;
    int32_t PatternMinimumMatches() const
    {
        int32_t v = 0;
        std::memcpy(&v, Stored.data() + PatternMemoryOffset, sizeof v);
        return v;
    }
    void SetPatternMinimumMatches(int32_t v) { std::memcpy(Stored.data() + PatternMemoryOffset, &v, sizeof v); }
    uint8_t PatternFlag(int n) const { return Stored[PatternMemoryOffset + 4 + n]; }
    void SetPatternFlag(int n, uint8_t v) { Stored[PatternMemoryOffset + 4 + n] = v; }
    void SetVoltaHeight(uint8_t v) { Stored[1430] = v; }
    void SetVerseSpacing(uint8_t v) { Stored[1431] = v; }
    // 0..3: a symbol moves by 1/8, 1/4, 1/2 or 1 step per key.
    void SetVerticalShiftExponent(uint8_t v) { Stored[1433] = v; }
    // Height of volta hooks, pt; 0 automatic.
    uint8_t VoltaHookHeight() const { return Stored[1435]; }
    void SetVoltaHookHeight(uint8_t v) { Stored[1435] = v; }
    // Chord entry names B and H: 0 "Hb", 1 "B statt H", 2 "B statt Hb",
    // 3 as the chord display says.
    uint8_t ChordNaming() const { return Stored[1436]; }
    void SetChordNaming(uint8_t v) { Stored[1436] = v; }
    void SetFontsFromWordList(bool v) { Stored[1437] = v ? 1 : 0; }
    void SetAdjustSyllableOnVerse(bool v) { Stored[1438] = v ? 1 : 0; }
    // Keyboard entry: the default layout (2 position-based, 1 clef-correct)
    // and the layout in transcription (2 position-based, 10 accordion).
    uint8_t DefaultKeyboardLayout() const { return Stored[2021]; }
    void SetDefaultKeyboardLayout(uint8_t v) { Stored[2021] = v; }
    uint8_t TranscriptionKeyboardLayout() const { return Stored[2024]; }
    void SetTranscriptionKeyboardLayout(uint8_t v) { Stored[2024] = v; }

private:
    static uint8_t Int8(int v) { return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(v, -128, 127))); }
    void SetWord(int offset, int v)
    {
        Stored[offset] = static_cast<uint8_t>(v & 0xFF);
        Stored[offset + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
};

// The three spacing bytes of a bar header (fixed before, fixed after,
// scaled) for end barline type b and start barline type b.
inline std::array<uint8_t, 3> EndBarlineSpacing(const TParameterSet& p, int b)
{
    return {p.SpaceTable(1, 16 + b), p.SpaceTable(2, 16 + b), p.SpaceTable(0, 16 + b)};
}
inline std::array<uint8_t, 3> StartBarlineSpacing(const TParameterSet& p, int b)
{
    return {p.SpaceTable(1, 36 + b), p.SpaceTable(2, 36 + b), p.SpaceTable(0, 36 + b)};
}

// The set's name (20 bytes at 1473) and description (140 bytes at 1493),
// each up to its first zero byte.
inline std::string StoredParameterText(const TParameterSet& set, size_t offset, size_t width)
{
    std::string text;
    for (size_t i = 0; i < width && set.Stored[offset + i] != 0; ++i)
        text.push_back(static_cast<char>(set.Stored[offset + i]));
    return text;
}
inline std::string ParameterSetName(const TParameterSet& set) { return StoredParameterText(set, 1473, 20); }
inline std::string ParameterSetDescription(const TParameterSet& set) { return StoredParameterText(set, 1493, 140); }
inline void SetParameterSetName(TParameterSet& set, const std::string& text)
{
    set.SetStoredText(TParameterSet::SetNameOffset, TParameterSet::SetNameWidth, text);
}
inline void SetParameterSetDescription(TParameterSet& set, const std::string& text)
{
    set.SetStoredText(TParameterSet::SetDescriptionOffset, TParameterSet::SetDescriptionWidth, text);
}

} // namespace mvd
