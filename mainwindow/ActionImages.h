// The pictures of actions wherever an action's picture is shown (the key
// overlay, the piano's value buttons). Drawn once per picture and size and
// kept: a command with a picture file of its own shows that; note values,
// rests and accidentals show their signs; any other command shows up to
// three letters of its caption on a tile.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace mvd {

struct TAction;

// Note value d: 0 whole, 1 half, 2 quarter, 3 eighth, 4 sixteenth, 5 32nd.
QIcon NoteValueImage(int d, int size);

// The picture of an action at size x size pixels; never null.
QPixmap ActionImage(const TAction& action, int size);

// The letters a tile shows for a caption: its last word when that is at
// most three characters long ("Taste 6" -> "6"), else its first three
// letters; '&' marks are dropped.
QString ActionTileText(const QString& caption);

} // namespace mvd
