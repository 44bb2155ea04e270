/*
 * Descend searches the chunk list of the innermost body on the stack and pushes the matching
 * chunk's body, so later Descend and Body calls work inside it; the constructor seeds the stack
 * with the whole image, and a failed Descend leaves the stack unchanged.
 */
#include "RiffReader.h"

#include "MidiErrors.h"

namespace mvd {

TRiffReader::TRiffReader(const uint8_t* data, size_t size)
{
    Stack.emplace_back(data, size);
}

void TRiffReader::Descend(const std::string& id, const std::string& formType)
{
    if ((!id.empty() && id.size() != 4) || (!formType.empty() && formType.size() != 4))
        throw ERiffError("RIFF Chunk ID must be four characters long");
    TByteCursor search = Stack.back();
    try {
        while (search.Remaining() >= 8) {
            const std::string chunkId = search.Text(4);
            const uint32_t size = search.U32LE();
            TByteCursor body = search.Sub(std::min<size_t>(size, search.Remaining()));
            // Odd sizes carry one pad byte; a body cut short by the image end is clamped, and a
            // truncated header ends the search as not found.
            if (size % 2 == 1 && !search.AtEnd())
                search.Skip(1);
            if (chunkId != id)
                continue;
            if (chunkId == "RIFF" || chunkId == "LIST") {
                if (body.Remaining() < 4 || body.Text(4) != formType)
                    continue;
            }
            Stack.push_back(body);
            return;
        }
    } catch (const EByteCursor&) {
    }
    throw ERiffError("Unable to descend into " + id);
}

} // namespace mvd
