// The colours the score view draws with, as the settings store them (red in
// the low byte): the twelve display colours and the colours of layers 1 to 6
// when a work shows its layers in colour.
#pragma once

#include <array>
#include <cstdint>

namespace mvd {

inline std::array<int32_t, 12> DefaultColours {};
inline std::array<int32_t, 6> LayerColours {};

} // namespace mvd
