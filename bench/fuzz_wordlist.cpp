// libFuzzer target of the word-list file: any bytes give whole records (a
// partial one at the end is dropped), each decodes within its fields, and
// the records written back decode to the same fonts and words.
#include "ResourceFiles.h"
#include "WordList.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t whole = size / mvd::WordRecordSize;
    for (size_t r = 0; r < whole; ++r) {
        const std::vector<uint8_t> record(data + r * mvd::WordRecordSize, data + (r + 1) * mvd::WordRecordSize);
        const mvd::TWordListEntry entry = mvd::DecodeWordRecord(record);
        if (entry.Word.size() > 120 || entry.Font.Name.size() > 96)
            std::abort();
        const std::vector<uint8_t> rewritten = mvd::EncodeWordRecord(entry, &record);
        if (rewritten.size() != mvd::WordRecordSize)
            std::abort();
        const mvd::TWordListEntry again = mvd::DecodeWordRecord(rewritten);
        if (again.Word != entry.Word || again.Font.Name != entry.Font.Name || again.Font.Size != entry.Font.Size
            || again.Font.Colour != entry.Font.Colour || again.Font.Italic != entry.Font.Italic
            || again.Font.Bold != entry.Font.Bold || again.Font.Underline != entry.Font.Underline)
            std::abort();
    }
    // A record of any length reads without leaving it.
    const mvd::TWordListEntry shortEntry = mvd::DecodeWordRecord(std::vector<uint8_t>(data, data + size % 300));
    if (shortEntry.Word.size() > 120)
        std::abort();
    return 0;
}
