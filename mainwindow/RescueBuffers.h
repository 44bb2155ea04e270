// The two buffers of the rescue image (EmergencySave.h), for the writer
// that keeps them: each image is written into the buffer the crash handler
// does not read, whose room (and that of the other) stays from image to
// image, so that a new image touches no fresh pages. ClearRescueImage
// keeps both.
#pragma once

#include <cstdint>
#include <vector>

namespace mvd {

// The buffer the next image is written into.
std::vector<uint8_t>& SpareRescueBuffer();
// Makes what the spare buffer holds the image.
void PublishRescueImage(uint64_t digest);
// Makes what the spare buffer holds the buffer the next image copies from,
// without offering it to the crash handler (a work equal to its file needs
// no rescue copy); the image offered so far is withdrawn.
void KeepRescueBase();
// The buffer the last image went into, as it was written, also after the
// image was cleared; null before the first image.
const std::vector<uint8_t>* LastRescueBuffer();

} // namespace mvd
