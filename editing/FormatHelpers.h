// Small readings shared by the formatting steps: note tests, positions
// compared with the formatting's tolerance, stem signs, and the voice a bar
// belongs to.
#pragma once

#include "Bar.h"
#include "ScoreElement.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace mvd {

struct TVoice;

namespace fmt {

// Positions closer than this stand at the same place.
constexpr double PositionTolerance = 0.1;

inline bool IsNote(const TScoreElement* e) { return IsNoteKind(GetElementKind(e)); }
inline bool IsRest(const TScoreElement* e) { return GetElementKind(e) == KindRest; }
inline bool IsRestOrNote(const TScoreElement* e) { return IsRestOrNoteKind(GetElementKind(e)); }
inline double Pos(const TScoreElement* e) { return GetElementPosition(e); }
inline bool SamePos(double a, double b) { return std::fabs(a - b) < PositionTolerance; }
inline bool SamePos(const TScoreElement* a, const TScoreElement* b) { return SamePos(Pos(a), Pos(b)); }
// Last unit the element sounds in.
inline double EndPos(TScoreElement* e) { return Pos(e) + GetElementDuration(e) - 1; }
inline double Stem(const TScoreElement* e) { return GetStemLength(e); }
// +1 for a stem pointing down (a length of 0 counts as down), -1 up.
inline int StemSign(double stem) { return stem >= 0 ? 1 : -1; }
// Height on one scale across a staff shift.
inline int Height(TScoreElement* e) { return GetPitchStep(e) - 20 * GetStaffShift(e); }
inline bool IsDotted(TScoreElement* e) { return GetDots(e) % 4 > 0; }
inline bool IsOdd(int v) { return v % 2 != 0; }
// Grace notes at one position stand side by side, one column per
// horizontal offset: only those of one column are a chord.
bool OtherGraceColumn(TScoreElement* a, TScoreElement* b);

// The voice that holds the bar in the active work, found through the
// indices the model keeps; nullptr for a bar outside every voice.
TVoice* VoiceOfBar(const TBar* bar);
// The bar after `bar` in its voice, or nullptr.
TBar* NextBarOfVoice(const TBar* bar);
// Notation kind 4 takes no automatic stems and no beams.
bool VoiceTakesNoBeams(const TBar* bar);

// Slur ends are paired with their start by layer and the low three bits of
// byte 6, the first matching element deciding.
inline int SlurPairingBits(TScoreElement* e) { return GetElementByte(e, 6) & 7; }

struct TSlurEnd {
    TBar* Bar = nullptr;
    TScoreElement* Element = nullptr;
};

// The slur signs of one bar by layer and pairing bits, for a pass that pairs
// many slurs of the bar: a search looks only at the signs that can pair,
// and the walk through the following bars is made once per pairing. Valid
// while no slur sign of the voice changes its kind, layer, pairing bits or
// position.
class TBarSlurs {
public:
    explicit TBarSlurs(TBar* bar);

    // The end a stem turn-over carries along: the first slur start or end
    // after the start's index, through the following bars of the voice up to
    // a bar that opens a section; a slur start found first means none.
    TSlurEnd TurnOverEnd(int startIndex);
    // The end whose shape follows the start: the first slur end at a later
    // position of the bar or in a following bar of the voice; a slur start
    // found first means none.
    TSlurEnd ShapeEnd(int startIndex);

private:
    struct TSign {
        int Index;
        // The latest position among this sign and the ones before it in
        // the bar: the first sign later than a position is the first whose
        // latest is.
        double Latest;
    };
    struct TPairing {
        std::vector<TSign> Signs;
        // The first sign in the following bars, found on first use: walking
        // on past a section's start and stopping there.
        bool Walked[2] = { false, false };
        TSlurEnd Following[2];
    };
    TPairing& PairingOf(int index);
    TSlurEnd FollowingSign(TPairing& pairing, int index, bool stopAtSection);

    TBar* m_bar;
    std::unordered_map<int, TPairing> m_pairings;
};

} // namespace fmt
} // namespace mvd
