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

// The tooltip of a command's button: its caption and the hint where it
// says more.
QString CommandToolTip(const QString& caption, const QString& hint);

} // namespace mvd
