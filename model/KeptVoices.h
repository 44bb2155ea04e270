// What a voice's written bytes were made from, so that a writer that keeps
// them (the rescue image, the per-voice sums of change detection) writes
// again only the voices that changed since: a voice counts as unchanged
// while it stands at the same place in the same voice list, its change
// stamp (NoteVoiceChanged) is the one it had when written, and so are the
// stamps of the voices it read (the places of the elements it names). A
// voice that named an element it did not find counts as changed after any
// change anywhere.
#pragma once

#include "WorkFile.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace mvd {

struct TVoice;
struct TWork;

// What writing a voice read beyond the voice itself: the voices holding the
// elements its references and attached symbols name (their places are
// written), and whether a named element was not found (a change anywhere
// may bring it).
struct TVoiceReads {
    std::vector<int> Voices;
    bool Missing = false;
};
// Voice voiceIndex as WriteWork writes it between the head and the memory
// slots: its prefix and its bars. reads, given, is filled; drain, given,
// takes the bytes as WriteWork's does (the rest stays in the stream).
bool WriteVoiceBody(TMemoryStream& s, TWork& work, int voiceIndex, bool conceptOrder, TVoiceReads* reads = nullptr,
    const TStreamDrain* drain = nullptr);

class TKeptVoices {
public:
    // Starts a pass over the work in a form (what the writer tells apart,
    // such as the order of the bars' elements): a voice is forgotten
    // unless the same voice stands at its place as in the last pass, in
    // the same form.
    void Begin(const TWork& work, int form);
    // Whether voice v may be taken as it was written; asked for every voice
    // before any is written again.
    bool Holds(const TWork& work, int v) const;
    // Voice v was written now, reading what reads names.
    void Wrote(const TWork& work, int v, const TVoiceReads& reads);
    void Forget();

private:
    struct TKept {
        TVoice* Voice = nullptr;
        uint64_t Stamp = 0;
        bool Written = false;
        bool Missing = false;
        uint64_t LatestAtWrite = 0;
        std::vector<std::pair<int, uint64_t>> Reads;
    };
    const TWork* m_work = nullptr;
    int m_form = -1;
    std::vector<TKept> m_voices;
};

} // namespace mvd
