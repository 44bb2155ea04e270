/*
 * Turns playback directives into the texts the dialogs list. A fixed table indexed by type gives
 * each caption and group. PlaybackDirectiveContent switches on the directive's kind to format its
 * five parameter bytes. PlaybackDirectiveRows pairs the caption and content for each directive it
 * lists. Unknown types give an empty text or group -1.
 */
#include "DirectiveTexts.h"

#include "Bar.h"
#include "PitchArithmetic.h"

#include <array>
#include <cctype>

namespace mvd {

namespace {

struct TDirectiveType {
    int Group;
    const char* Caption;
};

constexpr TDirectiveType DirectiveTypes[PlaybackDirectiveTypeCount] = {
    { 0, "Verzierung" },
    { 1, "Ton" },
    { 2, "Tempo\xE4nderung" },
    { 2, "Neues Tempo" },
    { 3, "Lautst\xE4rke\xE4nderung" },
    { 3, "Neue Lautst\xE4rke" },
    { 4, "Spielweise" },
    { 4, "Arpeggio" },
};

constexpr int TrebleClef = 0;

bool IsKnownType(int type)
{
    return type >= 0 && type < PlaybackDirectiveTypeCount;
}

int Word(uint8_t high, uint8_t low)
{
    // Two bytes read high byte first: Word(1, 44) is 300.
    return high * 256 + low;
}

// Tempo and volume changes share their three forms: up by p3, down by p4,
// set to p5, chosen by p2.
std::string ChangeText(const char* subject, const std::array<uint8_t, 5>& p)
{
    std::string text = subject;
    // p[1] picks the form; any other value gives the subject alone.
    switch (p[1]) {
    case 0:
        return text + " erh\xF6hen um " + std::to_string(p[2]);
    case 1:
        return text + " verringern um " + std::to_string(p[3]);
    case 2:
        return text + " setzen auf " + std::to_string(p[4]);
    default:
        return text;
    }
}

} // namespace

std::string PlaybackDirectiveCaption(int type)
{
    return IsKnownType(type) ? DirectiveTypes[type].Caption : std::string();
}

int PlaybackDirectiveGroup(int type)
{
    return IsKnownType(type) ? DirectiveTypes[type].Group : -1;
}

std::string DirectiveToneName(uint8_t step, uint8_t alteration)
{
    static constexpr char Letters[] = "hagfedc";
    const int s = ApplyClefOffset(step, TrebleClef);
    // The letters run backwards, so s % 7 of 0 gives "c", 1 "d", and so on up to 6 for "h".
    std::string name(1, Letters[6 - s % 7]);
    // Alteration 0 flattens and 2 sharpens; any other value leaves the letter bare.
    if (alteration == 0)
        name += "es";
    else if (alteration == 2)
        name += "is";
    // A flattened h is spelled b, not hes.
    if (name == "hes")
        name = "b";
    // Octaves 0 to 2 give capitals, with "2" and "1" appended for the two lowest; octave 3 stays
    // bare lower case; octaves 4 to 9 append octave - 4. Example: s = 37 is e in octave 5, giving
    // "e1".
    const int octave = s / 7;
    if (octave <= 2) {
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (octave == 0)
            name += "2";
        else if (octave == 1)
            name += "1";
    } else if (octave >= 4 && octave <= 9) {
        name += std::to_string(octave - 4);
    }
    return name;
}

std::string PlaybackDirectiveContent(const TPlaybackDirective& directive)
{
    const std::array<uint8_t, 5>& p = directive.Params;
    switch (directive.Kind) {
    case 1:
        return DirectiveToneName(p[0], p[1]);
    case 2:
        return ChangeText("Metronom", p);
    case 3:
        return "Metronom=" + std::to_string(Word(p[0], p[1]));
    case 4:
        return ChangeText("Lautst\xE4rke", p);
    case 5:
        return "Lautst\xE4rke=" + std::to_string(p[0]);
    case 6:
        // Type 6 shows two words, built from Params[1..2] and Params[3..4]; Params[0] is not
        // shown.
        return "Spielweise=" + std::to_string(Word(p[1], p[2])) + " " + std::to_string(Word(p[3], p[4]));
    case 7:
        return std::string("Arpeggio") + (p[0] != 0 ? " von oben, Dauer = " : " von unten, Dauer = ")
            + std::to_string(Word(p[1], p[2]));
    default:
        return std::string();
    }
}

std::vector<TPlaybackDirectiveRow> PlaybackDirectiveRows(
    const std::vector<TPlaybackDirective>& directives, int32_t elementId)
{
    std::vector<TPlaybackDirectiveRow> rows;
    for (size_t i = 0; i < directives.size(); ++i) {
        const TPlaybackDirective& d = directives[i];
        if (elementId >= 0 && d.ElementId != elementId)
            continue;
        rows.push_back(
            { static_cast<int>(i), PlaybackDirectiveCaption(d.Kind), PlaybackDirectiveContent(d) });
    }
    return rows;
}

} // namespace mvd
