// libFuzzer target: bytes become one accordion instrument record and
// selector bytes (type, forced direction, count time, carry-over mask,
// accompaniment, job values). A fixed small work is transcribed with every
// model and variant, back-transcribed and read by TablatureBarToNotes; it
// must never crash, hang or read outside a table.
#include "AccordionInstrument.h"
#include "Bar.h"
#include "ScoreElement.h"
#include "StyrianTablature.h"
#include "TablatureReading.h"
#include "Transcription.h"
#include "Transposition.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using namespace mvd;

// Rebuilds the current work as a single voice of three bars, after clearing its voices and concept
// staves, so each tablature type starts from the same source. Keys are 7, 8 and 9 (8 + b - 1),
// metres 2/4, 2/4 and 3/4, and each bar has four notes at positions 1, 17, 33 and 49. Their kinds
// cycle through steps by (b * 4 + i) % 10; bar 1, note 2 takes steps[6] = 20, which gives kind 25.
void BuildWork()
{
    TWork& work = CurrentWork();
    work.VoiceList.Clear();
    work.ConceptSystemDef.Staves.Clear();
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    const int steps[] = { 14, 15, 16, 17, 18, 19, 20, 21, 13, 22 };
    for (int b = 0; b < 3; ++b) {
        TBar* bar = voice->Bars.Add(CreateBar());
        ClearBar(bar);
        bar->Header.Key = static_cast<uint8_t>(8 + b - 1);
        bar->Header.Numerator = b == 2 ? 3 : 2;
        bar->Header.Denominator = 4;
        for (int i = 0; i < 4; ++i) {
            TElementPtr e = NewElement();
            SetElementKind(e.get(), 5 + steps[(b * 4 + i) % 10]);
            SetElementPosition(e.get(), 1 + 16 * i);
            // The first note of a bar sounds on under the later chord symbol.
            SetNoteValue(e.get(), i == 0 ? 3 : 5);
            SetAccidental(e.get(), (b + i) % 6);
            bar->Elements.Add(std::move(e));
        }
        // A mark attached to the first note, and a chord symbol under it.
        TElementPtr mark = NewElement();
        SetElementKind(mark.get(), KindStaccato);
        SetElementPosition(mark.get(), 1);
        SetSymbolAttached(mark.get(), true);
        // Elements[0] is the first note only because the notes are added before the mark; adding
        // anything earlier would attach the staccato to another element.
        mark->PartnerId = bar->Elements[0]->Id;
        bar->Elements.Add(std::move(mark));
        TElementPtr chord = NewElement();
        SetElementKind(chord.get(), KindChordSymbol);
        SetElementPosition(chord.get(), 1);
        SetElementByte(chord.get(), 6, static_cast<uint8_t>(b * 5));
        SetElementByte(chord.get(), 7, static_cast<uint8_t>(b + 1));
        bar->Elements.Add(std::move(chord));
        TElementPtr later = NewElement();
        SetElementKind(later.get(), KindChordSymbol);
        SetElementPosition(later.get(), 9);
        SetElementByte(later.get(), 6, static_cast<uint8_t>(b + 2));
        bar->Elements.Add(std::move(later));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TAccordionInstrument instrument;
    // The first bytes fill the instrument record, up to its size; any bytes after that become the
    // selector stream. An input shorter than the record leaves the rest of the record as
    // constructed.
    const size_t n = std::min(size, instrument.Record.size());
    std::memcpy(instrument.Record.data(), data, n);
    const uint8_t* select = data + n;
    size_t left = size - n;
    // Once the input runs out, every selector reads 0, so short inputs still run every type with
    // fixed values instead of reading past the end.
    const auto next = [&]() -> uint8_t {
        if (left == 0)
            return 0;
        --left;
        return *select++;
    };
    static const int Types[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 18, 19, 20, 21, 22, 23, 24, 25 };
    // The selector bytes are consumed in order across all the types, so each type sees different
    // job values from the same input.
    for (int type : Types) {
        BuildWork();
        TTransformJob job;
        job.SourceVoice = 0;
        job.TargetVoice = -1;
        job.RangeMode = next() % 3;
        // The casts to int8_t turn bytes above 127 into negative bar numbers; 200 becomes -56.
        job.FirstBar = static_cast<int8_t>(next());
        job.LastBar = static_cast<int8_t>(next());
        job.TargetStartBar = next() % 5;
        job.TablatureType = static_cast<uint8_t>(type);
        job.CarryOverMask = next();
        for (uint8_t& a : job.Accompaniment)
            a = next() % 5;
        job.RestPlacement = next() % 4;
        job.LowestFretPlusOne = next() % 4;
        for (int32_t& t : job.StringTunings)
            t = static_cast<int8_t>(next());
        for (int32_t& t : job.StringTuningAlterations)
            t = static_cast<int8_t>(next());
        const int forced = static_cast<int>(next() % 3) - 1;
        // An odd byte gives -1. An even byte reads a second byte that picks one of the note
        // positions 1, 17, 33 or 49. That second byte is consumed only in the even case.
        const double position = next() % 2 ? -1 : 1 + 16 * (next() % 4);
        TTransJournal journal;
        TranscribeVoiceRange(job, &instrument, &instrument, journal, position, forced, &instrument);
        // This is the last voice, which is the appended tablature; if the transcription appended
        // none, the index is 0, the source voice.
        const int tablature = CurrentWork().VoiceList.Count() - 1;
        // The back transcription keeps the forward job's selectors and reads the tablature voice
        // instead.
        TTransformJob back = job;
        back.SourceVoice = tablature;
        back.TargetVoice = -1;
        back.BackTranscription = 1;
        TranscribeVoiceRange(back, &instrument, &instrument, journal, -1, -1, &instrument);
        std::unique_ptr<TBar> result = CreateBar();
        TablatureBarToNotes(job, GetBar(tablature, 0), result.get(), true, &instrument, &instrument, &instrument);
        if (GetBar(tablature, 0)->Elements.Count() > 0) {
            UseAlternativeStyrianButton(instrument, GetBar(tablature, 0), 0);
            UseAlternativeSchwyzButton(instrument, GetBar(tablature, 0), 0);
        }
    }
    // Runs once, after the loop, on voice 0 of the work that the last type left behind.
    TTransformJob transpose;
    transpose.SourceVoice = 0;
    transpose.TargetVoice = -1;
    transpose.RangeMode = 1;
    transpose.ContentMask = 255;
    transpose.ChangeKeySignature = next() % 2;
    transpose.IntervalSize = static_cast<int8_t>(next());
    transpose.IntervalQuality = static_cast<int8_t>(next());
    transpose.SourceKey = static_cast<int8_t>(next());
    transpose.TargetKey = static_cast<int8_t>(next());
    transpose.Direction = next() % 3;
    transpose.Octave = next() % 2;
    transpose.Clef = static_cast<int8_t>(next());
    TransposeVoiceRange(transpose);
    // C++ leaves the order in which these four arguments are evaluated unspecified, so which
    // selector byte reaches which parameter can differ between compilers.
    TransposeBar(GetBar(0, 0), static_cast<int8_t>(next()), static_cast<int8_t>(next()), next(), next());
    return 0;
}
