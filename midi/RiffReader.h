// A small walker over the chunks of a RIFF file image (little-endian sizes,
// chunks padded to even length). Only reading is needed: no RIFF file is
// ever written.
#pragma once

#include "ByteCursor.h"

#include <string>
#include <vector>

namespace mvd {

class TRiffReader {
public:
    TRiffReader(const uint8_t* data, size_t size);

    // Descends into the first chunk with the id (and, for "RIFF" and "LIST",
    // the form type) inside the chunk descended into last.
    void Descend(const std::string& id, const std::string& formType = std::string());
    // The body of the chunk descended into last.
    TByteCursor Body() const { return Stack.back(); }

private:
    std::vector<TByteCursor> Stack;
};

} // namespace mvd
