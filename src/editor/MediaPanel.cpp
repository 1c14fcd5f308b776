#include "editor/MediaPanel.h"
#include "editor/LibraryEditor.h"

#include "audio/Microphone.h"
#include "audio/WaveAudioDevice.h"
#include "authoring/MediaConvert.h"
#include "authoring/Speech.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace lexivox::editor {

namespace {

QStringList localFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

QString patterns(MediaKind kind)
{
    const QStringList suffixes =
        kind == MediaKind::Picture ? authoring::pictureSourceSuffixes() : authoring::recordingSourceSuffixes();
    // Names are matched in their letter case here: a camera's "IMG_1.JPG" too.
    QStringList globs;
    for (const QString &suffix : suffixes)
        globs << QStringLiteral("*.") + suffix << QStringLiteral("*.") + suffix.toUpper();
    return globs.join(u' ');
}

QPushButton *namedButton(const QString &text, const char *name)
{
    auto *made = new QPushButton(text);
    made->setObjectName(QLatin1String(name));
    return made;
}

} // namespace

// ---- Recorder

Recorder::Recorder(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
}

Recorder::~Recorder() = default;

bool Recorder::start()
{
    if (m_recording)
        return true;
    if (!m_microphone)
        m_microphone = audio::createSdlMicrophone();
    m_samples.clear();
    if (!m_microphone->start())
        return false;
    m_recording = true;
    m_poll.start();
    return true;
}

void Recorder::poll()
{
    if (!m_microphone)
        return;
    const std::vector<qint16> heard = m_microphone->take();
    if (heard.empty())
        return;
    int peak = 0;
    for (qint16 sample : heard)
        peak = std::max(peak, std::abs(int(sample)));
    m_samples.insert(m_samples.end(), heard.begin(), heard.end());
    emit level(std::min(1.0, peak / 32767.0));
}

MediaFile Recorder::stop()
{
    if (!m_recording)
        return {};
    m_poll.stop();
    m_microphone->stop();
    poll();
    m_recording = false;
    emit level(0);
    if (m_samples.empty())
        return {};
    MediaFile file{authoring::pcm16Wave(m_samples, audio::kRecordingRate, 1), QStringLiteral("wav")};
    m_samples.clear();
    return file;
}

double Recorder::seconds() const
{
    return double(m_samples.size()) / audio::kRecordingRate;
}

// ---- MediaPanel

MediaPanel::MediaPanel(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    m_word = new QLabel;
    m_word->setObjectName(QStringLiteral("previewWord"));
    m_word->setWordWrap(true);
    QFont bold = m_word->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_word->setFont(bold);
    layout->addWidget(m_word);
    layout->addWidget(makePictureBox());
    layout->addWidget(makeRecordingBox());

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("mediaMessage"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);
    layout->addStretch(1);

    connectButtons();
    refresh();
}

QWidget *MediaPanel::makePictureBox()
{
    auto *pictureBox = new QGroupBox(tr("Picture"));
    auto *pictureLayout = new QVBoxLayout(pictureBox);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("previewPicture"));
    m_picture->setFixedSize(pictureSize() + QSize(4, 4));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    pictureLayout->addWidget(m_picture, 0, Qt::AlignHCenter);
    auto *pictureButtons = new QHBoxLayout;
    m_choosePicture = namedButton(tr("Choose…"), "choosePicture");
    m_pastePicture = namedButton(tr("Paste"), "pastePicture");
    m_removePicture = namedButton(tr("Remove"), "removePicture");
    pictureButtons->addWidget(m_choosePicture);
    pictureButtons->addWidget(m_pastePicture);
    pictureButtons->addWidget(m_removePicture);
    pictureLayout->addLayout(pictureButtons);
    return pictureBox;
}

QWidget *MediaPanel::makeRecordingBox()
{
    auto *recordingBox = new QGroupBox(tr("Recording"));
    auto *recordingLayout = new QGridLayout(recordingBox);
    m_length = new QLabel;
    m_length->setObjectName(QStringLiteral("previewLength"));
    m_play = namedButton(tr("Play"), "playRecording");
    m_record = namedButton(tr("Record"), "recordRecording");
    m_record->setCheckable(true);
    m_speak = namedButton(tr("Speak"), "speakRecording");
    m_chooseRecording = namedButton(tr("Choose…"), "chooseRecording");
    m_removeRecording = namedButton(tr("Remove"), "removeRecording");
    m_level = new QProgressBar;
    m_level->setObjectName(QStringLiteral("levelMeter"));
    m_level->setRange(0, 100);
    m_level->setTextVisible(false);
    m_level->setMaximumHeight(10);
    m_level->setToolTip(tr("What the microphone hears"));
    recordingLayout->addWidget(m_length, 0, 0, 1, 3);
    recordingLayout->addWidget(m_play, 1, 0);
    recordingLayout->addWidget(m_record, 1, 1);
    recordingLayout->addWidget(m_speak, 1, 2);
    recordingLayout->addWidget(m_level, 2, 0, 1, 3);
    recordingLayout->addWidget(m_chooseRecording, 3, 0);
    recordingLayout->addWidget(m_removeRecording, 3, 1);
    return recordingBox;
}

void MediaPanel::connectButtons()
{
    connect(m_choosePicture, &QPushButton::clicked, this, [this] { choose(MediaKind::Picture); });
    connect(m_pastePicture, &QPushButton::clicked, this, [this] {
        if (!setFromMime(shownEnglish(), QApplication::clipboard()->mimeData()))
            tell(tr("The clipboard holds no picture."), true);
    });
    connect(m_removePicture, &QPushButton::clicked, this, [this] { remove(MediaKind::Picture); });
    connect(m_play, &QPushButton::clicked, this, [this] { play(shownEnglish()); });
    connect(m_record, &QPushButton::clicked, this, [this] { toggleRecording(); });
    connect(m_speak, &QPushButton::clicked, this, [this] { speak(); });
    connect(m_chooseRecording, &QPushButton::clicked, this, [this] { choose(MediaKind::Recording); });
    connect(m_removeRecording, &QPushButton::clicked, this, [this] { remove(MediaKind::Recording); });
    connect(&m_recorder, &Recorder::level, this, [this](double peak) {
        m_level->setValue(int(peak * 100 + 0.5));
        if (m_recorder.isRecording())
            m_length->setText(
                tr("Recording %1: %2 seconds").arg(m_recordingFor, QLocale().toString(m_recorder.seconds(), 'f', 1)));
    });
}

MediaPanel::~MediaPanel()
{
    // The player's sound and the microphone stop before the panel goes.
    if (m_player)
        audio::closeAudioDevice(*m_player);
}

void MediaPanel::setEditor(LibraryEditor *editor)
{
    if (m_recorder.isRecording()) {
        (void)m_recorder.stop();
        m_record->setChecked(false);
    }
    if (m_editor)
        m_editor->disconnect(this);
    m_editor = editor;
    m_book = m_unit = m_row = -1;
    m_message->clear();
    if (m_editor) {
        connect(m_editor, &LibraryEditor::mediaChanged, this, [this] { refresh(); });
        connect(&m_editor->previews(), &MediaPreviews::ready, this, [this](MediaKind, const QString &key) {
            if (key == mediaKey(shownEnglish()))
                refresh();
        });
        connect(m_editor, &LibraryEditor::wordsTouched, this, [this] { refresh(); });
    }
    refresh();
}

void MediaPanel::showWord(int book, int unit, int row)
{
    if (book == m_book && unit == m_unit && row == m_row)
        return;
    m_book = book;
    m_unit = unit;
    m_row = row;
    m_message->clear();
    refresh();
}

QString MediaPanel::shownEnglish() const
{
    if (!m_editor || m_book < 0 || m_unit < 0 || m_row < 0)
        return {};
    const auto &books = m_editor->document().books;
    if (std::size_t(m_book) >= books.size() || std::size_t(m_unit) >= books[std::size_t(m_book)].units.size())
        return {};
    const auto &words = books[std::size_t(m_book)].units[std::size_t(m_unit)].words;
    return std::size_t(m_row) < words.size() ? words[std::size_t(m_row)].english : QString();
}

void MediaPanel::refresh()
{
    const QString english = shownEnglish();
    QString chinese;
    if (!english.isEmpty()) {
        const auto &words = m_editor->document().books[std::size_t(m_book)].units[std::size_t(m_unit)].words;
        chinese = words[std::size_t(m_row)].chinese;
    }
    m_word->setText(english.isEmpty() ? tr("No word chosen") : english + QStringLiteral(" — ") + chinese);
    QString why;
    const bool media = m_editor && canHaveMedia(english, &why);
    if (!media) {
        m_picture->setPixmap({});
        m_picture->setText(english.isEmpty() ? QString() : why);
        m_picture->setWordWrap(true);
        m_length->clear();
    } else {
        MediaPreviews &previews = m_editor->previews();
        const QString key = mediaKey(english);
        const QImage image = previews.picture(key, pictureSize(), m_editor->mediaLoader(MediaKind::Picture, english));
        if (!image.isNull()) {
            m_picture->setPixmap(QPixmap::fromImage(image));
        } else {
            m_picture->setPixmap({});
            m_picture->setText(previews.pictureKnown(key, pictureSize())
                                   ? tr("No picture: drop one here, paste one or choose one")
                                   : QStringLiteral("…"));
        }
        const std::optional<double> seconds =
            previews.seconds(key, m_editor->mediaLoader(MediaKind::Recording, english));
        m_length->setText(!seconds       ? QStringLiteral("…")
                          : *seconds < 0 ? tr("No recording")
                                         : tr("%1 seconds").arg(QLocale().toString(*seconds, 'f', 2)));
    }
    updateButtons();
}

void MediaPanel::updateButtons()
{
    const QString english = shownEnglish();
    const bool media = m_editor && canHaveMedia(english);
    const bool editable = media && !m_editor->readOnly();
    for (QPushButton *button :
         {m_choosePicture, m_pastePicture, m_removePicture, m_speak, m_chooseRecording, m_removeRecording})
        button->setEnabled(editable && !m_recorder.isRecording());
    // A recording goes on until stopped, even when another word is chosen meanwhile.
    m_record->setEnabled(m_recorder.isRecording() || editable);
    m_play->setEnabled(media && !m_recorder.isRecording());
}

void MediaPanel::tell(const QString &text, bool refused)
{
    m_message->setStyleSheet(refused ? QStringLiteral("QLabel { color: #b00020; }") : QString());
    m_message->setText(text);
    emit message(text);
}

bool MediaPanel::setFromFile(const QString &english, const QString &path, std::optional<MediaKind> expected)
{
    if (!m_editor || m_editor->readOnly())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto read = readMediaFile(path, english, expected);
    QApplication::restoreOverrideCursor();
    if (!read) {
        tell(tr("%1 was not taken: %2").arg(QFileInfo(path).fileName(), read.error().message), true);
        return false;
    }
    const auto &[kind, file] = read.value();
    m_editor->setMedia(kind, english, file,
                       kind == MediaKind::Picture ? tr("Set picture of %1").arg(english)
                                                  : tr("Set recording of %1").arg(english));
    tell(kind == MediaKind::Picture
             ? tr("%1 is the picture of %2; it is converted when saved.").arg(QFileInfo(path).fileName(), english)
             : tr("%1 is the recording of %2; it is converted when saved.").arg(QFileInfo(path).fileName(), english),
         false);
    return true;
}

bool MediaPanel::setFromMime(const QString &english, const QMimeData *mime)
{
    if (!mime || !m_editor || m_editor->readOnly())
        return false;
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull())
            return false;
        // A pasted picture has no file: it is kept as a PNG, losing nothing.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const MediaFile file{png, QStringLiteral("png")};
        if (auto error = judgeMedia(file, MediaKind::Picture, english)) {
            tell(tr("The picture was not taken: %1").arg(error->message), true);
            return true;
        }
        m_editor->setMedia(MediaKind::Picture, english, file, tr("Paste picture of %1").arg(english));
        tell(tr("The pasted picture is the picture of %1.").arg(english), false);
        return true;
    }
    const QStringList files = localFiles(mime);
    if (files.isEmpty())
        return false;
    for (const QString &path : files)
        setFromFile(english, path);
    return true;
}

void MediaPanel::choose(MediaKind kind)
{
    const QString english = shownEnglish();
    if (english.isEmpty())
        return;
    const QString path = QFileDialog::getOpenFileName(
        this,
        kind == MediaKind::Picture ? tr("Choose the picture of %1").arg(english)
                                   : tr("Choose the recording of %1").arg(english),
        QString(), (kind == MediaKind::Picture ? tr("Pictures (%1)") : tr("Recordings (%1)")).arg(patterns(kind)));
    if (!path.isEmpty())
        setFromFile(english, path, kind);
}

void MediaPanel::remove(MediaKind kind)
{
    const QString english = shownEnglish();
    if (!m_editor || english.isEmpty() || m_editor->currentMedia(kind, english).isEmpty())
        return;
    m_editor->setMedia(kind, english, {},
                       kind == MediaKind::Picture ? tr("Remove picture of %1").arg(english)
                                                  : tr("Remove recording of %1").arg(english));
}

void MediaPanel::play(const QString &english)
{
    if (!m_editor || !canHaveMedia(english))
        return;
    const MediaFile file = m_editor->currentMedia(MediaKind::Recording, english);
    if (file.isEmpty())
        return;
    // The program's device plays WAV; another format is converted for it first.
    QByteArray wave = file.bytes;
    if (!wave.startsWith("RIFF"))
        wave = authoring::prepareRecording(file.bytes, file.suffix).bytes;
    if (wave.isEmpty())
        return;
    if (!m_player) {
        m_player = audio::createSdlAudioDevice([this](const QVariant &) { return std::optional(m_playing); });
        audio::initAudioDevice(*m_player);
    }
    audio::closeAudioDevice(*m_player);
    m_playing = wave;
    audio::playAudioFile(*m_player, QStringLiteral("recording"));
}

void MediaPanel::speak()
{
    const QString english = shownEnglish();
    if (!m_editor || m_editor->readOnly() || !canHaveMedia(english))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Result<QByteArray> spoken = authoring::speakText(english);
    QApplication::restoreOverrideCursor();
    if (!spoken) {
        tell(tr("Nothing was spoken: %1").arg(spoken.error().message), true);
        return;
    }
    m_editor->setMedia(MediaKind::Recording, english, {spoken.value(), QStringLiteral("wav")},
                       tr("Speak %1").arg(english));
    tell(tr("%1 was spoken by espeak-ng.").arg(english), false);
}

void MediaPanel::toggleRecording()
{
    if (!m_editor)
        return;
    if (m_recorder.isRecording()) {
        const MediaFile file = m_recorder.stop();
        m_record->setChecked(false);
        m_record->setText(tr("Record"));
        if (file.isEmpty()) {
            tell(tr("Nothing was heard from the microphone."), true);
        } else {
            m_editor->setMedia(MediaKind::Recording, m_recordingFor, file, tr("Record %1").arg(m_recordingFor));
            tell(tr("%1 was recorded.").arg(m_recordingFor), false);
        }
        updateButtons();
        return;
    }
    const QString english = shownEnglish();
    if (m_editor->readOnly() || !canHaveMedia(english)) {
        m_record->setChecked(false);
        return;
    }
    if (m_player)
        audio::closeAudioDevice(*m_player);
    if (!m_recorder.start()) {
        m_record->setChecked(false);
        tell(tr("No microphone could be opened."), true);
        return;
    }
    m_recordingFor = english;
    m_record->setChecked(true);
    m_record->setText(tr("Stop"));
    tell(tr("Recording %1: press Stop when done.").arg(english), false);
    updateButtons();
}

bool MediaPanel::takesDrop(const QMimeData *mime) const
{
    return m_editor && !m_editor->readOnly() && !shownEnglish().isEmpty() && mime &&
           (mime->hasImage() || !localFiles(mime).isEmpty());
}

void MediaPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (takesDrop(event->mimeData()))
        event->acceptProposedAction();
}

void MediaPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (takesDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MediaPanel::dropEvent(QDropEvent *event)
{
    if (setFromMime(shownEnglish(), event->mimeData()))
        event->acceptProposedAction();
}

} // namespace lexivox::editor
