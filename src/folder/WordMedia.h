#pragma once

#include <QMetaType>
#include <QString>

namespace lexivox::folder {

class LibraryFolder;

// False for an English text that can't name a media file safely: one holding a
// path separator, a NUL or other control character, or being empty, "." or "..".
bool isSafeMediaName(const QString &english);

// A word's picture and recording in its library, found once for the word: the
// one gate between a word's English text, which comes from the database, and
// the files it names. Only a text that isSafeMediaName() accepts names files;
// the names held are relative to the library folder, in the spelling found on
// disk ("Pics/apple.jpg"). The word library makes these values; the window and
// the audio device pass them on as they are.
class WordMedia
{
public:
    // No word: nothing to show or play.
    WordMedia() = default;

    // The media of `english` in `library` (null: none). Folders and names are
    // matched as findEntry() matches them: the media folders in their exact
    // spelling first, a word's files always the first spelling in code-point
    // order.
    static WordMedia find(const LibraryFolder *library, const QString &english);

    const QString &english() const { return m_english; }
    // The text passed the gate: it may name files, whether or not they exist.
    bool named() const { return m_named; }
    // A text the gate refused (an empty text is not refused: it names nothing).
    bool refused() const { return !m_named && !m_english.isEmpty(); }
    // The picture's and the recording's names, or empty when there is none.
    const QString &picture() const { return m_picture; }
    const QString &recording() const { return m_recording; }
    // The recording's name as the audio device is given it: the one found, or
    // where there is none the name the word's text would give it
    // ("voice/pear.WAV"), which plays nothing.
    QString recordingFileName() const;
    // The same media without the file `name` (the picture or the recording):
    // a file the word may not use is as if it were not there.
    WordMedia without(const QString &name) const;

    bool operator==(const WordMedia &) const = default;

private:
    QString m_english;
    bool m_named = false;
    QString m_picture;
    QString m_recording;
};

} // namespace lexivox::folder

Q_DECLARE_METATYPE(lexivox::folder::WordMedia)
