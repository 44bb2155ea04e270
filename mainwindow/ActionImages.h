// The pictures of the window's commands and key actions: the one place that
// draws them. An image index names a picture where it has a meaning (a note
// run of the letter keys, the locks, the empty memory slot, the memory-slot
// and percussion pictures, the undo entries); a menu or tool-bar command
// with a picture file of its own shows that and any other none; a key
// action gets a picture from what it does (note values, rests and
// accidentals their signs, a symbol command its kind's picture) or, on the
// key overlay only, up to three letters of its caption on a tile.
// Everything is drawn once per picture and size and kept.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace mvd {

struct TAction;

// The index pictures are drawn at start-up at both sizes; the sizes the
// menus and tool bars ask for.
inline constexpr int SmallPictureSize = 16;
inline constexpr int LargePictureSize = 22;

// The two runs of note pictures of the letter keys, one picture per staff
// step from LowestStep to HighestStep: the key-position layout's run starts
// at its step 0, the clef layout's likewise.
inline constexpr int PositionNoteRun = 192;
inline constexpr int ClefNoteRun = 235;
inline constexpr int LowestNoteRunStep = -1;
inline constexpr int HighestNoteRunStep = 39;
inline constexpr int EmptyMemorySlotImage = 668;
inline constexpr int LockedImage = 649;
inline constexpr int UnlockedImage = 650;

class TActionImages {
public:
    // Draws every index picture at both sizes.
    void DrawAtStartUp();
    bool Drawn() const { return m_drawn; }

    // The picture of an image index at size x size pixels; null when the
    // index has no picture.
    QPixmap Picture(int index, int size);
    // Both sizes; a null icon when the index has no picture.
    QIcon Icon(int index);
    // The staff step an index of a note run shows; false outside the runs.
    static bool NoteRunStep(int index, int& step);

    // The picture of a key action; never null.
    QPixmap ForAction(const TAction& action, int size);
    // A menu or tool-bar command by object name: its own picture at both
    // sizes, drawn when first shown; a null icon for a command without one,
    // which then shows no picture.
    QIcon ForCommand(const QString& name);
    QPixmap CommandPicture(const QString& name, int size);
    // An entry of a list (an undo step) by its image index; null when the
    // index has no picture.
    QIcon ForEntry(int index);
    // A filled memory slot whose content brought no picture.
    QIcon FilledSlot();

    // notenwerte_img: note value d, 0 whole to 5 32nd.
    QIcon NoteValue(int d);

    // Pictures drawn so far (index pictures and the others).
    int Count() const { return static_cast<int>(m_byIndex.size() + m_byKey.size()); }

private:
    QPixmap DrawIndex(int index, int size) const;

    bool m_drawn = false;
    QHash<qint64, QPixmap> m_byIndex; // index * 256 + size
    QHash<QString, QPixmap> m_byKey;
};

// The main window's image list.
TActionImages& img_win();

// The letters a tile shows for a caption: its last word when that is at
// most three characters long ("Taste 6" -> "6"), else its first three
// letters; '&' marks are dropped.
QString ActionTileText(const QString& caption);

} // namespace mvd
