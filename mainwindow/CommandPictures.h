// The pictures of the window's commands. A standard command (open, save,
// print, undo, media playback, paging) takes the desktop's icon theme where
// the theme has one; notation commands (note values, parts, locks, modes,
// layout and transcription steps) take our own SVG pictures, which are also
// every themed command's fallback. The pictures are Qt resources under
// ":/melvard/icons/" built from resources/icons/.
#pragma once

#include <QIcon>
#include <QString>

#include <span>

namespace mvd {

struct TCommandPicture {
    const char* Action; // object name of the action or tool-bar button
    const char* Theme; // name in the freedesktop icon naming; nullptr: ours only
    const char* File; // resources/icons/<File>.svg
};

std::span<const TCommandPicture> CommandPictures();

// The picture of a command, or a null icon when it has none.
QIcon CommandIcon(const QString& action);

// What a command whose handler comes with a later part says of itself.
inline const QString PendingSuffix = QStringLiteral(" (noch nicht verfügbar)");

// The tooltip of a command's button (and of a greyed menu entry): its
// caption, the hint where it says more, and that it is not there yet.
QString CommandToolTip(const QString& caption, const QString& hint, bool pending);

} // namespace mvd
