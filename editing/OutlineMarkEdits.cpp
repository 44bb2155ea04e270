/*
 * Converts outline marks between numbers and one- or two-letter texts, and edits the marks kept in
 * the bar headers of a voice chosen by its index in the voice list. Each function that takes a
 * voice index finds the voice through VoiceAtIndex, so an index outside the list changes nothing
 * and yields no bars. MarkMovementStarts and RenumberMarks keep the numbers they write within
 * MaxOutlineMark, the range of the byte that holds a mark.
 */
#include "OutlineMarkEdits.h"

#include "Bar.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <cctype>

namespace mvd {

namespace {

TVoice* VoiceAtIndex(int v)
{
    return v >= 0 && v < VoiceList().Count() ? VoiceList()[v] : nullptr;
}

} // namespace

std::string OutlineMarkText(int mark)
{
    // 702 is "ZZ", 26 x 26 + 26, the largest value two letters can spell.
    if (mark < 1 || mark > 26 * 27)
        return {};
    if (mark <= 26)
        return std::string(1, static_cast<char>('A' + mark - 1));
    // Mark 27 gives (26 / 26 - 1, 26 % 26), "AA"; mark 255 gives (254 / 26 - 1, 254 % 26) = (8,
    // 20), "IU".
    return { static_cast<char>('A' + (mark - 1) / 26 - 1), static_cast<char>('A' + (mark - 1) % 26) };
}

int OutlineMarkValue(const std::string& letters)
{
    if (letters.empty())
        return 0;
    if (letters.size() > 2)
        return -1;
    int value = 0;
    for (const char c : letters) {
        // The check against 'z' turns away locale letters above ASCII; "ab" counts as "AB", 1 x 26
        // + 2 = 28.
        if (!std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 'z')
            return -1;
        value = value * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
    }
    return value;
}

std::vector<int> MarkedBars(int voiceIndex)
{
    std::vector<int> bars;
    if (const TVoice* voice = VoiceAtIndex(voiceIndex))
        for (int b = 0; b < voice->Bars.Count(); ++b)
            if (voice->Bars[b]->Header.OutlineMark != 0)
                bars.push_back(b);
    return bars;
}

void MarkMovementStarts(int voiceIndex)
{
    TVoice* voice = VoiceAtIndex(voiceIndex);
    if (!voice)
        return;
    int next = 0;
    // The loop stops once mark 255 is given, so the byte never wraps; later movement starts keep
    // their marks.
    for (int b = 0; b < voice->Bars.Count() && next < MaxOutlineMark; ++b)
        if (voice->Bars[b]->Header.SectionFlags & 1)
            voice->Bars[b]->Header.OutlineMark = static_cast<uint8_t>(++next);
}

void RenumberMarks(int voiceIndex, const std::vector<int>& barsInOrder)
{
    TVoice* voice = VoiceAtIndex(voiceIndex);
    if (!voice)
        return;
    int next = 0;
    for (const int b : barsInOrder)
        if (b >= 0 && b < voice->Bars.Count())
            voice->Bars[b]->Header.OutlineMark = static_cast<uint8_t>(std::min(++next, MaxOutlineMark));
}

void CopyMarksToFollowers(int voiceIndex)
{
    const TVoice* source = VoiceAtIndex(voiceIndex);
    if (!source)
        return;
    for (int v = 0; v < VoiceList().Count(); ++v) {
        TVoice* follower = VoiceList()[v];
        // A voice naming itself as its own template is skipped.
        if (v == voiceIndex || follower->Header.TemplateVoice != voiceIndex)
            continue;
        // Follower bars beyond the source's last bar keep their marks.
        const int count = std::min(source->Bars.Count(), follower->Bars.Count());
        for (int b = 0; b < count; ++b)
            follower->Bars[b]->Header.OutlineMark = source->Bars[b]->Header.OutlineMark;
    }
}

} // namespace mvd
