#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// What the study window takes from the system before its first paint that is
// slow to load: the font database (every installed font, read through
// fontconfig) and the image plugins (the JPEG decoder among them, and those
// the style's pixmaps are looked up in). Qt Gui only.
namespace lexivox::study_window {

// Loads them and the window's icon on the calling thread, which may be any
// thread once the application object exists: Qt's font database and its image
// plugins are loaded under their own locks, and a window built meanwhile finds
// them loaded, or waits for the load under way.
void loadWindowResources();

// The window's icon, read once (by the PNG reader alone: a reader that
// looks for the format loads every image plugin first). Any thread.
const QImage &windowIconImage();

// The image format that a picture's first bytes name, for the formats
// pictures mostly come in ("jpeg", "png"); empty for any other. A reader told
// the format, and told not to look further (QImageReader's format detection
// off), takes that format's decoder at once, the one it would have found; a
// reader that looks asks the image plugins in turn, loading each on the way.
QByteArray pictureFormat(QByteArrayView bytes);

} // namespace lexivox::study_window
