// Readable texts of the playback directives of a bar, as the symbol,
// note-parameter and playback-option dialogs list them: one row per
// directive with the name of its type and a description of its values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TPlaybackDirective;

constexpr int PlaybackDirectiveTypeCount = 8;

// The type's name ("Verzierung" ... "Arpeggio"); empty for an unknown type.
std::string PlaybackDirectiveCaption(int type);
// The group a type belongs to (types that alter the same thing share one);
// -1 for an unknown type.
int PlaybackDirectiveGroup(int type);

// The second column: the directive's values in words ("Metronom=120",
// "Arpeggio von oben, Dauer = 120" ...); empty for ornaments and unknown
// types.
std::string PlaybackDirectiveContent(const TPlaybackDirective& directive);
// The tone a directive of type 1 sounds, from its step p1 and alteration p2:
// "c", "fis1", "B2" ...
std::string DirectiveToneName(uint8_t step, uint8_t alteration);

struct TPlaybackDirectiveRow {
    int Index = 0; // position of the directive in the list
    std::string Caption;
    std::string Content;
};

// The rows of the directives of the element, or of every directive when the
// id is negative, in list order. The dialogs select the first row.
std::vector<TPlaybackDirectiveRow> PlaybackDirectiveRows(
    const std::vector<TPlaybackDirective>& directives, int32_t elementId);

} // namespace mvd
