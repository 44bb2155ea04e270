#include "KeptVoices.h"

#include "Voice.h"
#include "VoiceChanges.h"
#include "Work.h"
#include "WorkFile.h"

namespace mvd {

void TKeptVoices::Begin(const TWork& work, int form)
{
    const int count = work.VoiceList.Count();
    bool same = m_work == &work && m_form == form && static_cast<int>(m_voices.size()) == count;
    for (int v = 0; same && v < count; ++v)
        same = m_voices[static_cast<size_t>(v)].Voice == work.VoiceList[v];
    if (same)
        return;
    m_work = &work;
    m_form = form;
    m_voices.assign(static_cast<size_t>(count), TKept {});
    for (int v = 0; v < count; ++v)
        m_voices[static_cast<size_t>(v)].Voice = work.VoiceList[v];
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
