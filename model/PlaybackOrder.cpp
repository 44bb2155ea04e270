#include "PlaybackOrder.h"

#include "Voice.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr int MaxSteps = 10001;

// A bar with volta bits belongs to an ending, whatever height its bracket
// is drawn at (0 is the parameter set's default height).
bool IsEndingBar(const TBarHeader& h) { return h.Volta != 0; }

// The thin repeat barline repeats as the thick one does.
bool IsEndRepeat(const TBarHeader& h)
{
    return h.EndBarline == 3 || h.EndBarline == 7 || h.EndBarline == 8;
}

// Going back over the bars of an ending to the one that names it: the
// first ending (label "1.", or a bare front hook) is passed over, any other
// is played. Bars that only continue the bracket name nothing.
bool InEndingToSkip(const TVoice* voice, int c)
{
    for (int k = c; k >= 0; --k) {
        const TBarHeader& h = voice->Bars[k]->Header;
        if (!IsEndingBar(h))
            return false;
        const uint32_t label = (h.Volta >> 3) & 3;
        if (h.Volta == 1 || label == 1)
            return true;
        if (label != 0)
            return false;
    }
    return false;
}

} // namespace

void BuildPlaybackBarOrder(const TVoice* voice, int from, int to, bool sectionStartsOpenRepeats, bool repeatsOn,
                           std::vector<int>& list)
{
    const int last = voice->Bars.Count() - 1;
    int c = 0;
    int repeatStart = 0;
    int returnBar = 0;
    int pass = 0;
    bool ended = false;
    for (int step = 0; step < MaxSteps && c >= 0 && c <= last && !ended; ++step) {
        const TBarHeader& h = voice->Bars[c]->Header;
        if (((h.SectionFlags & 1) && sectionStartsOpenRepeats) || c == 0)
            repeatStart = c;
        if (h.StartBarline == 1 || h.StartBarline == 3)
            repeatStart = c;
        list.push_back(c);

        bool moved = false;
        const TBarHeader* next = c < last ? &voice->Bars[c + 1]->Header : nullptr;
        if (pass > 0 && next && IsEndingBar(*next)) {
            c = returnBar + 1;
            pass = 0;
            moved = true;
        } else if (IsEndRepeat(h) && repeatsOn) {
            if (pass > 0) {
                pass = 0;
            } else {
                returnBar = c;
                c = repeatStart;
                pass = 1;
                moved = true;
            }
        } else if ((h.Conditions[0] | h.Conditions[1] | h.Conditions[2]) & 1) {
            const int times = static_cast<int>(std::count(list.begin(), list.end(), c));
            const int here = c;
            for (int k = 0; k < 3; ++k) {
                const uint8_t condition = voice->Bars[here]->Header.Conditions[static_cast<size_t>(k)];
                if (!(condition & 1) || (condition >> 1) + 1 != times)
                    continue;
                const uint16_t target = voice->Bars[here]->Header.JumpTargets[static_cast<size_t>(k)];
                if (target == 0) {
                    ended = true;
                    break;
                }
                repeatsOn = voice->Bars[here]->Header.RepeatHandling[static_cast<size_t>(k)] != 0;
                c = target - 1;
                moved = true;
            }
        }
        if (ended)
            break;
        if (!moved)
            ++c;
        while (c >= 0 && c < last && (pass > 0 || !repeatsOn) && InEndingToSkip(voice, c))
            ++c;
    }

    const auto first = std::find_if(list.begin(), list.end(), [from](int b) { return b >= from; });
    list.erase(list.begin(), first);
    const auto beyond = std::find_if(list.begin(), list.end(), [to](int b) { return b > to; });
    list.erase(beyond, list.end());
}

} // namespace mvd
