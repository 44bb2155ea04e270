// Tables that pair the start of a tie, slur or hairpin with its end while a
// file is read: one row per layer, eleven slots per row, -1 for a free slot.
#pragma once

#include <array>

namespace mvd {

constexpr int PendingTieRows = 6;
constexpr int PendingTieSlots = 11;
// Key under which slurs wait in the tie table.
constexpr int PendingSlurKey = 512;

struct TPendingTies {
    using TRow = std::array<int, PendingTieSlots>;
    std::array<TRow, PendingTieRows> Ties;
    std::array<TRow, PendingTieRows> SlurCountdowns;
    std::array<TRow, PendingTieRows> Hairpins;
};

TPendingTies& PendingTies();
void ResetPendingTies();
bool HasPendingTie(int key, int layer);
// Register: the key goes into the first free slot, whose number is returned;
// -1 when the row is full or the layer has no row. Remove: frees the slot
// that holds the key and returns it, -1 when no slot does.
int RegisterPendingTie(int key, int layer, bool remove);
// The value goes into the first free of slots 0..5 of the hairpin row; -1
// when all six are taken.
int RegisterPendingSlur(int layer, int value);

} // namespace mvd
