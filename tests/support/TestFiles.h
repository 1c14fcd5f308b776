#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Files the tests start from: the demo's source folder (copied, or built into
// a library) and media made at test time with the tools teachers use.
namespace lexivox::testsupport {

// Copies the demo's source folder into `folder`/demo; the copy's path.
QString copyDemo(const QString &folder);
// Builds the demo's source folder as a library in `folder`: what went wrong, or empty.
QString buildDemo(const QString &folder);

// Runs a command line: what went wrong, or empty when it ran and succeeded.
QString runTool(const QString &program, const QStringList &arguments);
// A second of 440 Hz in `folder`, made with sox, lame, flac and oggenc:
// tone.wav (22050 Hz, mono, 16-bit), stereo.wav (the same at 44.1 kHz in
// stereo), tone.mp3 (from stereo.wav), tone.flac and tone.ogg. What went
// wrong, or empty.
QString makeTones(const QString &folder);
// Left half red, right half blue: which way up a picture came out shows.
QImage halves(int width, int height);

// Points XDG_STATE_HOME, where the editor keeps unsaved edits and its claims
// on folders, at a new folder under `folder`, for each test one of its own: a
// kept file of an earlier test whose folder was removed could otherwise be
// offered to a new folder that took the same inode, in a box no test answers.
void useFreshStateFolder(const QString &folder);

} // namespace lexivox::testsupport
