// Writes a work of many voices of full bars, all on the concept sheet, for
// the key-path benchmark: mvd_make_large_work OUT.mvd [VOICES] [BARS] [--play]
// With --play every voice is marked for playback, the played note is
// followed, the bars carry their numbers and the middle bar starts a second
// movement.
#include "ViewWorks.h"

#include "Work.h"
#include "WorkSaving.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    const bool play = argc > 2 && std::strcmp(argv[argc - 1], "--play") == 0;
    const int count = play ? argc - 1 : argc;
    // An option in the file's place (--help) is not taken for a file name.
    if (count < 2 || count > 4 || argv[1][0] == '-') {
        std::cerr << "Aufruf: mvd_make_large_work WERK.mvd [STIMMEN] [TAKTE] [--play]\n";
        return 2;
    }
    const int voices = count > 2 ? std::atoi(argv[2]) : 200;
    const int bars = count > 3 ? std::atoi(argv[3]) : 500;
    if (voices < 1 || bars < 1 || voices > 1000 || bars > 10000) {
        std::cerr << "Aufruf: mvd_make_large_work WERK.mvd [STIMMEN] [TAKTE] [--play]\n";
        return 2;
    }
    mvd::TWork& work = mvd::CurrentWork();
    mvd::test::BuildLargeWork(work, voices, bars);
    if (play) {
        work.Header.FollowPlayedNote = 1;
        for (int v = 0; v < work.VoiceList.Count(); ++v) {
            mvd::TVoice* voice = work.VoiceList[v];
            voice->Header.PlaybackState = 1;
            for (int b = 0; b < voice->Bars.Count(); ++b)
                voice->Bars[b]->Header.BarNumber = b + 1;
            if (bars > 1)
                voice->Bars[bars / 2]->Header.SectionFlags |= 1;
        }
    }
    const mvd::TSaveResult result = mvd::SaveWork(argv[1], true, false);
    (void)result;
    return 0;
}
