/*
 * The tie, slur-countdown and hairpin tables are one process-wide static whose slots all start at
 * -1 (free); register and remove edit it in place, so whatever one file leaves open stays until
 * ResetPendingTies clears it.
 */
#include "PendingTies.h"

namespace mvd {

TPendingTies& PendingTies()
{
    static TPendingTies tables = [] {
        TPendingTies t;
        for (auto* table : { &t.Ties, &t.SlurCountdowns, &t.Hairpins })
            for (auto& row : *table)
                row.fill(-1);
        return t;
    }();
    return tables;
}

void ResetPendingTies()
{
    TPendingTies& t = PendingTies();
    for (auto* table : { &t.Ties, &t.SlurCountdowns, &t.Hairpins })
        for (auto& row : *table)
            row.fill(-1);
}

static bool ValidRow(int layer) { return layer >= 0 && layer < PendingTieRows; }

bool HasPendingTie(int key, int layer)
{
    if (!ValidRow(layer))
        return false;
    for (int slot : PendingTies().Ties[layer])
        if (slot == key)
            return true;
    return false;
}

int RegisterPendingTie(int key, int layer, bool remove)
{
    // A negative key is refused because -1 marks a free slot: removing it would clear an empty
    // slot and report success.
    if (!ValidRow(layer) || key < 0)
        return -1;
    TPendingTies::TRow& row = PendingTies().Ties[layer];
    // Every slot registration can fill is searched, so no open tie is lost.
    const int wanted = remove ? key : -1;
    // With a row of 3, -1, ..., registering 7 fills slot 1 and returns 1; removing 7 later frees
    // slot 1.
    for (int i = 0; i < PendingTieSlots; ++i)
        if (row[i] == wanted) {
            row[i] = remove ? -1 : key;
            return i;
        }
    return -1;
}

int RegisterPendingSlur(int layer, int value)
{
    if (!ValidRow(layer))
        return -1;
    TPendingTies::TRow& row = PendingTies().Hairpins[layer];
    for (int i = 0; i < 6; ++i)
        if (row[i] == -1) {
            row[i] = value;
            return i;
        }
    return -1;
}

} // namespace mvd
