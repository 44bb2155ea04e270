// Octave lines: a long line whose start sign reads "8va", "8vb", "15ma",
// "15mb", "16va" or "16vb" makes the notes under it, from the note its
// start stands at to the note its end stands at, sound one or two octaves
// from where they stand. The lines of a voice are followed bar by bar as
// playback builds them. No Qt.
#pragma once

#include <vector>

namespace mvd {

struct TBar;

// Semitones a line start sign moves its notes; 0 for other signs.
int OctaveLineSemitones(int sign);

class TOctaveLines {
public:
    // Takes the lines of a bar that is not played (one before the first).
    void Pass(const TBar* bar) { Follow(bar, nullptr); }
    // The semitones of every element of the bar by index, nullptr when no
    // note of the bar lies under a line; the lines still open go on into
    // the next bar.
    const std::vector<int>* Shifts(const TBar* bar) { return Follow(bar, &m_shifts) ? &m_shifts : nullptr; }

private:
    struct TLine {
        int Layer;
        int Span;
        int Semitones;
        double From;
        double To;
    };
    bool Follow(const TBar* bar, std::vector<int>* shifts);

    std::vector<TLine> m_open;
    std::vector<TLine> m_lines;
    std::vector<int> m_shifts;
};

} // namespace mvd
