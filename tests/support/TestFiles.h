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

} // namespace lexivox::testsupport
