#pragma once

#include "editor/EditorMedia.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;

namespace lexivox::audio {
class Microphone;
class WaveAudioDevice;
} // namespace lexivox::audio

namespace lexivox::editor {

class LibraryEditor;

// Records from the microphone until stopped, telling the loudness heard.
class Recorder : public QObject
{
    Q_OBJECT
public:
    explicit Recorder(QObject *parent = nullptr);
    ~Recorder() override;

    // False when no microphone can be opened.
    bool start();
    // What was heard, as a WAV recording (empty when nothing was).
    MediaFile stop();
    bool isRecording() const { return m_recording; }
    // The length heard so far.
    double seconds() const;

signals:
    // The loudest sample of the moment just heard, from 0 to 1.
    void level(double peak);

private:
    void poll();

    std::unique_ptr<audio::Microphone> m_microphone;
    std::vector<qint16> m_samples;
    bool m_recording = false;
    QTimer m_poll;
};

// The current word's picture and recording, larger, with what sets, plays,
// records and speaks them. Files dropped on it are taken as on its word.
class MediaPanel : public QWidget
{
    Q_OBJECT
public:
    explicit MediaPanel(QWidget *parent = nullptr);
    ~MediaPanel() override;

    // The editor whose words it shows (it outlives the panel's use of it).
    void setEditor(LibraryEditor *editor);
    // The word shown: book, unit and row of the editor's words (-1: none).
    void showWord(int book, int unit, int row);
    // Reads the shown word again (its text or media changed).
    void refresh();

    // The teacher's ways to set media, for the word with this English text.
    bool setFromFile(const QString &english, const QString &path, std::optional<MediaKind> expected = std::nullopt);
    // Takes a picture, or media files, from pasted or dropped data; false when it holds neither.
    bool setFromMime(const QString &english, const QMimeData *mime);
    void play(const QString &english);
    void speak();
    void toggleRecording();
    void choose(MediaKind kind);
    void remove(MediaKind kind);

    Recorder &recorder() { return m_recorder; }
    // The size the preview's picture is decoded at.
    static QSize pictureSize() { return {240, 180}; }

signals:
    // Something to tell the teacher in the status bar.
    void message(const QString &text);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString shownEnglish() const;
    bool takesDrop(const QMimeData *mime) const;
    QWidget *makePictureBox();
    QWidget *makeRecordingBox();
    void connectButtons();
    void tell(const QString &text, bool refused);
    void updateButtons();

    LibraryEditor *m_editor = nullptr;
    int m_book = -1;
    int m_unit = -1;
    int m_row = -1;
    QLabel *m_word = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_length = nullptr;
    QLabel *m_message = nullptr;
    QProgressBar *m_level = nullptr;
    QPushButton *m_choosePicture = nullptr;
    QPushButton *m_pastePicture = nullptr;
    QPushButton *m_removePicture = nullptr;
    QPushButton *m_play = nullptr;
    QPushButton *m_record = nullptr;
    QPushButton *m_speak = nullptr;
    QPushButton *m_chooseRecording = nullptr;
    QPushButton *m_removeRecording = nullptr;
    Recorder m_recorder;
    QString m_recordingFor; // the English text being recorded
    std::unique_ptr<audio::WaveAudioDevice> m_player;
    QByteArray m_playing; // the WAV the player reads
};

} // namespace lexivox::editor
