// The music font Orvillo is built with the program (fonts/build_orvillo.py) and is
// not expected to be installed, so it is registered with Qt at start-up.
#pragma once

class QString;

namespace mvd {

// Registers the built Orvillo font once per process and returns its family name,
// or an empty string when the font file is nowhere to be found. Needs a
// QGuiApplication.
QString RegisterMusicFont();
// The family RegisterMusicFont registered; empty before it has run or when
// it found no font file.
QString RegisteredMusicFont();

} // namespace mvd
