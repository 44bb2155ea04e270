#include "KeptVoices.h"

#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"
#include "WorkFile.h"

namespace mvd {

void TKeptVoices::Begin(const TWork& work, int form)
{
    const auto count = static_cast<size_t>(work.VoiceList.Count());
    if (m_work != &work || m_form != form) {
        m_work = &work;
        m_form = form;
        m_voices.clear();
    }
    // A voice's bytes depend on its place and on what it reads, not on the
    // voices behind it: voices added or taken away at the end leave the
    // others kept.
    m_voices.resize(count);
    for (size_t v = 0; v < count; ++v) {
        TVoice* voice = work.VoiceList[static_cast<int>(v)];
        if (m_voices[v].Voice != voice)
            m_voices[v] = TKept { voice };
    }
}

bool TKeptVoices::Holds(const TWork& work, int v) const
{
    if (m_work != &work || v < 0 || static_cast<size_t>(v) >= m_voices.size())
        return false;
    const TKept& kept = m_voices[static_cast<size_t>(v)];
    const TVoice* voice = work.VoiceList[v];
    if (!kept.Written || kept.Voice != voice || kept.Stamp != VoiceChangeStamp(voice))
        return false;
    if (kept.Missing && kept.LatestAtWrite != LatestVoiceChangeStamp())
        return false;
    for (const auto& [read, stamp] : kept.Reads)
        if (read >= work.VoiceList.Count() || VoiceChangeStamp(work.VoiceList[read]) != stamp)
            return false;
    return true;
}

void TKeptVoices::Wrote(const TWork& work, int v, const TVoiceReads& reads)
{
    if (m_work != &work || v < 0 || static_cast<size_t>(v) >= m_voices.size())
        return;
    TKept& kept = m_voices[static_cast<size_t>(v)];
    kept.Voice = work.VoiceList[v];
    // Taken after writing: what writing itself mended (a reference whose
    // source is gone) is in the bytes.
    kept.Stamp = VoiceChangeStamp(kept.Voice);
    kept.Written = true;
    kept.Missing = reads.Missing;
    kept.LatestAtWrite = LatestVoiceChangeStamp();
    kept.Reads.clear();
    for (const int read : reads.Voices)
        if (read != v && read < work.VoiceList.Count())
            kept.Reads.emplace_back(read, VoiceChangeStamp(work.VoiceList[read]));
}

void TKeptVoices::Forget()
{
    m_work = nullptr;
    m_form = -1;
    m_voices.clear();
}

} // namespace mvd
