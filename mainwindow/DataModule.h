// The image lists the windows share: symbol pictures, note-head forms,
// memory-slot pictures and transcription types. They exist from start-up and
// stay empty until the windows that draw those pictures fill them.
#pragma once

#include <QPixmap>

#include <vector>

namespace mvd {

struct TMvdDataModule {
    std::vector<QPixmap> Symbollist;
    std::vector<QPixmap> KopfformList;
    std::vector<QPixmap> SpeicherSymbolList;
    std::vector<QPixmap> TransTypList;
};

TMvdDataModule& MvdDataModule();

} // namespace mvd
