// Windows-1252, the single-byte code page in which the model keeps every
// text (work files store it byte for byte). Byte 0x85 also joins the lines
// of memo texts.
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

// Unicode code point of a byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, so every byte string survives a round trip.
char32_t Cp1252ToUnicode(uint8_t byte);
// The byte of a code point, or -1 when the code page has none.
int UnicodeToCp1252(char32_t cp);

// Conversions between Windows-1252 bytes and UTF-8; characters without a
// byte become '?'.
std::string Cp1252ToUtf8(const std::string& bytes);
std::string Utf8ToCp1252(const std::string& utf8);

} // namespace mvd
