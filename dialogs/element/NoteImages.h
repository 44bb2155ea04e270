// The note dialog's images: the 17 note-head kinds (the data module's
// KopfformList) and the 11 accidentals (VorzeichenList), drawn from the
// music font's glyphs.
#pragma once

#include <QPixmap>
#include <QStringList>
#include <QVector>

namespace mvd {

QVector<QPixmap> KopfformList();
QVector<QPixmap> VorzeichenList();
// "klass. Notenkopf" ... "Dreieck".
QStringList HeadKindNames();

} // namespace mvd
