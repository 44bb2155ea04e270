// Diatonic button accordions: one instrument is one stored 2315-byte record
// (name, melody rows with the tone of every button on push and pull, row
// keys and numbering offsets, the bass side), kept byte for byte so that
// bytes no routine reads survive an edit. The three models have one list
// each, read from and written back to the file the settings name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

constexpr int AccordionInstrumentSize = 2315;
constexpr int MaxAccordionRows = 5;
constexpr int MaxAccordionButtons = 20;
constexpr double NoButtonTone = -1.0;

enum class TAccordionModel { Steirische, Club, Schwyz };

// Bellows halves of the tone table: the Club model stores push first, the
// Steirische and the Schwyzerörgeli store pull first.
int PushHalf(TAccordionModel model);

struct TAccordionInstrument {
    std::array<uint8_t, AccordionInstrumentSize> Record{};

    std::string Name() const;
    void SetName(const std::string& name);
    // The stored row count, 1..5 for table access (anything else reads as 2).
    int RowCount() const;
    int StoredRowCount() const { return Record[81]; }
    void SetRowCount(int rows) { Record[81] = static_cast<uint8_t>(rows); }
    // Melody tone of row 1..5, half 0/1, button 1..20; NoButtonTone for an
    // empty slot, for slots outside the table and for values that are no
    // tone (negative, NaN, infinite or above octave 5).
    double Tone(int row, int half, int button) const;
    void SetTone(int row, int half, int button, double tone);
    // Club model: bass row 1..2, direction 0 push / 1 pull, slot 1..10.
    double ClubBass(int row, int direction, int slot) const;
    void SetClubBass(int row, int direction, int slot, double tone);
    // Schwyzerörgeli: bass button 1..9.
    double SchwyzBass(int button) const;
    void SetSchwyzBass(int button, double tone);
    // Key of melody row 1..4 (-6..6; outside that read as 0).
    int RowKey(int row) const;
    int StoredRowKey(int row) const;
    void SetRowKey(int row, int key);
    // Numbering offset of row 1..6.
    int RowOffset(int row) const;
    void SetRowOffset(int row, int offset);
    bool FourthRowBassF() const { return Record[2014] != 0; }
    bool AlternatingBass() const { return Record[2015] != 0; }
};

using TInstrumentList = std::vector<TAccordionInstrument>;

TInstrumentList& SteirInstrumentList();
TInstrumentList& ClubInstrumentList();
TInstrumentList& SchwyzInstrumentList();
TInstrumentList& InstrumentList(TAccordionModel model);
// "Steirische Harmonika", "Clubmodell", "Schwyzerörgeli" (Windows-1252).
std::string AccordionModelName(TAccordionModel model);

// Two tones are equal when their values x 10 round to the same whole number.
bool SameTone(double a, double b);
bool IsButtonTone(double tone);

// The button name of a tone (octave x 7 + step): sharp names, or flat names
// with a negative signSelector; octaves 0 and 1 capitalised ("Fis"), from
// octave 2 small with the octave less 2 ("fis0"). Empty for no tone.
std::string ButtonPitchName(int signSelector, double tone);
// "Ges" .. "Fis" for row keys -6..6, empty otherwise.
std::string RowKeyName(int key);

// Fills the model's list with every whole record of the file; a partial
// record at the end is dropped. A missing file leaves the list empty
// (no instrument installed); false for a file that cannot be read, which
// the caller reports as a fault of the installation.
bool LoadInstrumentFile(TAccordionModel model, const std::string& path);
// Writes the model's whole list; the old file is replaced only when the new
// one is complete.
bool SaveInstrumentFile(TAccordionModel model, const std::string& path);
// The remembered instrument index clamped to the list (0 for an empty one).
int ClampInstrumentIndex(TAccordionModel model, int index);

} // namespace mvd
