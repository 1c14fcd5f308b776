#include "authoring/MediaConvert.h"
#include "authoring/Translate.h"

#include "audio/RecordingFormat.h"
#include "audio/WaveAudioDevice.h"
#include "core/WriteBytes.h"
#include "scrambler/LibraryFiles.h"
#include "study_window/PictureFit.h"
#include "study_window/WindowLayout.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThreadPool>
#include <QtEndian>

#include <sndfile.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace lexivox::authoring {

namespace {

constexpr int kJpegQuality = 90;

#ifdef Q_OS_LINUX
constexpr bool kSyncsFileSystem = true; // syncfs(): one call for every file written
#else
constexpr bool kSyncsFileSystem = false; // each file is synced as it is written
#endif

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}

bool isWave(const QByteArray &bytes)
{
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

// libsndfile reads from memory through these.
struct MemoryFile
{
    const QByteArray *bytes = nullptr;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void *user)
{
    return static_cast<MemoryFile *>(user)->bytes->size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t size = file->bytes->size();
    sf_count_t position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? file->position + offset : size + offset;
    file->position = std::clamp<sf_count_t>(position, 0, size);
    return file->position;
}

sf_count_t memoryRead(void *out, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t available = std::max<sf_count_t>(0, file->bytes->size() - file->position);
    const sf_count_t n = std::min(count, available);
    std::memcpy(out, file->bytes->constData() + file->position, std::size_t(n));
    file->position += n;
    return n;
}

sf_count_t memoryWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t memoryTell(void *user)
{
    return static_cast<MemoryFile *>(user)->position;
}

QString formatName(const QByteArray &format)
{
    return QString::fromLatin1(format).toUpper();
}

QByteArray encodeJpeg(const QImage &image, QString *error)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return {};
    }
    return out;
}

} // namespace

QStringList pictureSourceSuffixes()
{
    return {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("webp"), QStringLiteral("bmp"),  QStringLiteral("gif")};
}

QStringList recordingSourceSuffixes()
{
    return {QStringLiteral("wav"), QStringLiteral("wave"), QStringLiteral("mp3"),  QStringLiteral("ogg"),
            QStringLiteral("oga"), QStringLiteral("flac"), QStringLiteral("opus"), QStringLiteral("aiff"),
            QStringLiteral("aif"), QStringLiteral("au"),   QStringLiteral("m4a"),  QStringLiteral("aac"),
            QStringLiteral("mp4"), QStringLiteral("wma"),  QStringLiteral("amr"),  QStringLiteral("3gp")};
}

bool isRefusedRecordingSuffix(const QString &suffix)
{
    static const QStringList refused = {QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("mp4"),
                                        QStringLiteral("wma"), QStringLiteral("amr"), QStringLiteral("3gp")};
    return refused.contains(suffix.toLower());
}

QSize sharpPictureSize()
{
    // The picture area is as wide as Image1 and grows up to the height cap.
    const study_window::ControlSpec *image = study_window::findControl(u"Image1");
    const int width = study_window::twipsToPixels(image ? image->twips.width() : 4095);
    const int height = study_window::twipsToPixels(study_window::kPictureHeightCap);
    return {2 * width, 2 * height};
}

PreparedMedia preparePicture(const QByteArray &bytes, bool shrink)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0) {
        // A JPEG is the program's own format: copied as it is, with the warning.
        const QString why = bytes.isEmpty() ? tr("the file is empty") : reader.errorString();
        return {MediaOutcome::Unusable, isJpeg(bytes) ? bytes : QByteArray(), why};
    }
    const QSize original = image.size();
    const QSize sharp = sharpPictureSize();
    const bool tooLarge = shrink && (original.width() > sharp.width() || original.height() > sharp.height());
    if (isJpeg(bytes) && !tooLarge)
        return {MediaOutcome::Copied, bytes, tr("JPEG %1x%2 copied").arg(original.width()).arg(original.height())};

    // Palette and one-bit pictures scale badly (to black) in their own format.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (tooLarge)
        image = image.scaled(sharp, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QString error;
    QByteArray jpeg = encodeJpeg(image, &error);
    if (jpeg.isEmpty())
        return {MediaOutcome::Unusable, {}, tr("cannot be written as JPEG: %1").arg(error)};
    QString detail = tr("%1 %2x%3").arg(formatName(format)).arg(original.width()).arg(original.height());
    if (tooLarge)
        detail += tr(" shrunk to %1x%2").arg(image.width()).arg(image.height());
    if (!isJpeg(bytes))
        detail += tr(" converted to JPEG");
    return {MediaOutcome::Converted, std::move(jpeg), detail};
}

QByteArray pcm16Wave(const std::vector<qint16> &samples, int sampleRate, int channels)
{
    const quint32 dataSize = quint32(samples.size() * sizeof(qint16));
    QByteArray out;
    out.reserve(44 + qsizetype(dataSize));
    const auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    u32(36 + dataSize);
    out.append("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(quint16(channels));
    u32(quint32(sampleRate));
    u32(quint32(sampleRate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    out.append("data", 4);
    u32(dataSize);
    const qsizetype header = out.size();
    out.resize(header + qsizetype(dataSize));
    qToLittleEndian<qint16>(samples.data(), qsizetype(samples.size()), out.data() + header);
    return out;
}

QString formatReason(const audio::RecordingFormat &format)
{
    return tr("its format (%1 Hz, %2, %3-bit) is not one that sound cards play, so it is never heard")
        .arg(format.sampleRate)
        .arg(tr("%n channel(s)", nullptr, format.channels))
        .arg(format.bitsPerSample);
}

QString unplayedFormatReason(const QByteArray &bytes)
{
    const std::optional<audio::RecordingFormat> format = audio::readRecordingFormat(bytes);
    return format && !audio::isPlayedFormat(*format) ? formatReason(*format) : QString();
}

PreparedMedia prepareRecording(const QByteArray &bytes, const QString &suffix)
{
    if (bytes.isEmpty())
        return {MediaOutcome::Unusable, {}, tr("the file is empty")};
    if (const QString unplayed = unplayedFormatReason(bytes); !unplayed.isEmpty())
        return {MediaOutcome::Unusable, bytes, unplayed};
    if (isWave(bytes)) {
        const std::optional<bool> loads = audio::canLoadRecording(bytes);
        // Without the audio library to ask, a WAV is taken as it is.
        if (!loads || *loads)
            return {MediaOutcome::Copied, bytes, tr("WAV copied")};
    }

    SF_VIRTUAL_IO io{&memoryLength, &memorySeek, &memoryRead, &memoryWrite, &memoryTell};
    MemoryFile file{&bytes, 0};
    SF_INFO info{};
    SNDFILE *sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound) {
        const QString reason = QString::fromUtf8(sf_strerror(nullptr));
        if (isRefusedRecordingSuffix(suffix))
            return {MediaOutcome::Refused,
                    {},
                    tr("%1 recordings (as phones save them) cannot be read").arg(suffix.toUpper())};
        // A WAV is the program's own format: copied as it is, with the warning.
        return {MediaOutcome::Unusable, isWave(bytes) ? bytes : QByteArray(),
                isWave(bytes) ? tr("the audio player cannot load it and libsndfile cannot read it: %1").arg(reason)
                              : tr("libsndfile cannot read it: %1").arg(reason)};
    }
    if (const audio::RecordingFormat format{0, info.channels, info.samplerate, 16}; !audio::isPlayedFormat(format)) {
        sf_close(sound);
        return {MediaOutcome::Unusable, {}, formatReason(format)};
    }
    std::vector<qint16> samples;
    // The header's frame count only sizes the buffer as far as the file's own
    // size makes it possible (a compressed frame takes a bit at the least).
    if (info.frames > 0 && info.frames * info.channels <= sf_count_t(bytes.size()) * 8)
        samples.reserve(std::size_t(info.frames * info.channels));
    std::vector<qint16> chunk(std::size_t(4096 * std::max(info.channels, 1)));
    for (;;) {
        const sf_count_t frames = sf_readf_short(sound, chunk.data(), 4096);
        if (frames <= 0)
            break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(frames * info.channels));
    }
    sf_close(sound);
    if (samples.empty())
        return {MediaOutcome::Unusable, {}, tr("it holds no sound")};
    const double seconds = double(samples.size()) / info.channels / info.samplerate;
    return {MediaOutcome::Converted, pcm16Wave(samples, info.samplerate, info.channels),
            tr("%1 %2 Hz, %3, %4 s converted to 16-bit WAV")
                .arg(suffix.toUpper())
                .arg(info.samplerate)
                .arg(tr("%n channel(s)", nullptr, info.channels))
                .arg(seconds, 0, 'f', 2)};
}

namespace {

Error unwritten(const QString &path, const QString &why)
{
    return {ErrorKind::WriteFailed, tr("cannot write %1: %2").arg(shown(path), why)};
}

Error notOnDisk(const QString &folder, const QString &why)
{
    return {ErrorKind::WriteFailed, tr("cannot write %1 to the disk: %2").arg(shown(folder), why)};
}

} // namespace

Status writeScrambledFile(const QString &path, QByteArray bytes, bool durable)
{
    // The head reversed as a flip of the clear file would leave it.
    const qsizetype head = std::min<qsizetype>(bytes.size(), scrambler::kScrambledHeadLength);
    char *data = bytes.data();
    for (qsizetype i = 0; i < head; ++i)
        data[i] = char(scrambler::reverseBits(std::uint8_t(data[i])));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return unwritten(path, file.errorString());
    if (auto failed = writeAllBytes(file, bytes))
        return unwritten(path, *failed);
#ifdef Q_OS_UNIX
    if (durable && !kSyncsFileSystem && ::fsync(file.handle()) != 0)
        return unwritten(path, QString::fromLocal8Bit(std::strerror(errno)));
#endif
    file.close();
    return std::nullopt;
}

namespace {

// `call` (fsync, syncfs) on the folder itself, where the system has it.
Status syncThroughFolder(const QString &folder, int (*call)(int))
{
    if (call == nullptr)
        return std::nullopt;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || call(fd) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return notOnDisk(folder, why);
    }
    ::close(fd);
#else
    (void)folder;
#endif
    return std::nullopt;
}

#ifdef Q_OS_LINUX
constexpr int (*kSyncFileSystem)(int) = ::syncfs;
#else
constexpr int (*kSyncFileSystem)(int) = nullptr;
#endif
#ifdef Q_OS_UNIX
constexpr int (*kSyncFolder)(int) = ::fsync;
#else
constexpr int (*kSyncFolder)(int) = nullptr;
#endif

} // namespace

Status syncFileSystem(const QString &folder)
{
    return syncThroughFolder(folder, kSyncFileSystem);
}

Status syncFolderEntries(const QString &folder)
{
    return syncThroughFolder(folder, kSyncFolder);
}

// Writes what has been written out to the disk every so often, from the
// first write on until the conversion goes, so that the caller's
// syncFileSystem() at the end finds little left (and runs beside the last
// round rather than after it).
class MediaConversion::DiskSync
{
public:
    explicit DiskSync(const QString &folder)
    {
        if (kSyncsFileSystem && !folder.isEmpty())
            m_thread = std::jthread([this, folder](std::stop_token stop) { run(stop, folder); });
    }
    // The thread is stopped and joined as it goes.
    ~DiskSync() = default;
    DiskSync(const DiskSync &) = delete;
    DiskSync &operator=(const DiskSync &) = delete;

private:
    void run(std::stop_token stop, const QString &folder)
    {
        std::unique_lock lock(m_mutex);
        // Woken by the stop request as the conversion goes.
        while (!m_wake.wait_for(lock, stop, std::chrono::milliseconds(20), [&stop] { return stop.stop_requested(); })) {
            lock.unlock();
            // Only a head start: the caller's own sync reports what fails.
            ignoreError(syncFileSystem(folder), "the caller syncs again at the end and reports what fails then");
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    // Last: joined before the rest goes.
    std::jthread m_thread;
};

// A prepared file waiting for its target is written before the files still
// to prepare are begun: the disk gets its bytes as early as it can.
constexpr int kWritePriority = 1;

// One source file: prepared as soon as it is given, written once its target
// is given too, by whichever of the two comes last.
struct MediaConversion::Slot
{
    QString source;
    bool picture = true;
    std::mutex mutex;
    bool prepared = false; // result.prepared holds what the file became
    bool dropped = false;  // no word takes the file: not prepared if not begun
    QString target;        // empty until given
    MediaJobResult result;
};

MediaConversion::MediaConversion(bool shrinkPictures, bool durable)
    : m_shrinkPictures(shrinkPictures), m_durable(durable)
{
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

MediaConversion::~MediaConversion()
{
    dropUntargeted();
    m_pool.waitForDone();
    m_diskSync.reset();
}

void MediaConversion::prepare(const QString &source, bool picture)
{
    auto slot = std::make_unique<Slot>();
    slot->source = source;
    slot->picture = picture;
    Slot *raw = slot.get();
    {
        const std::lock_guard lock(m_slotsMutex);
        m_slots.insert(source, raw);
        m_owned.push_back(std::move(slot));
    }
    m_pool.start([this, raw] { prepareSlot(*raw); });
}

namespace {

// Out of the class, so that the text keeps the module's translation context.
QString unreadableText(const QString &why)
{
    return tr("cannot be read: %1").arg(why);
}

} // namespace

void MediaConversion::prepareSlot(Slot &slot)
{
    {
        const std::lock_guard lock(slot.mutex);
        if (slot.dropped)
            return;
    }
    PreparedMedia prepared;
    QFile in(slot.source);
    if (!in.open(QIODevice::ReadOnly)) {
        prepared = {MediaOutcome::Unusable, {}, unreadableText(in.errorString())};
    } else {
        const QByteArray bytes = in.readAll();
        in.close();
        const QString suffix = slot.source.mid(slot.source.lastIndexOf(u'.') + 1).toLower();
        prepared = slot.picture ? preparePicture(bytes, m_shrinkPictures) : prepareRecording(bytes, suffix);
    }
    bool writeNow = false;
    {
        const std::lock_guard lock(slot.mutex);
        if (slot.dropped)
            return;
        slot.result.prepared = std::move(prepared);
        slot.prepared = true;
        writeNow = !slot.target.isEmpty();
    }
    if (writeNow)
        writeSlot(slot);
}

void MediaConversion::writeSlot(Slot &slot)
{
    MediaJobResult &result = slot.result;
    if (!result.prepared.bytes.isEmpty()) {
        // Written new rather than copied: a copy would carry over a read-only
        // mode, which the scrambler respects.
        if (auto failed = writeScrambledFile(slot.target, std::move(result.prepared.bytes), m_durable))
            result.writeError = failed->message;
        else
            result.written = true;
        result.prepared.bytes.clear();
    }
    ++m_done;
}

void MediaConversion::write(const MediaJob &job)
{
    Slot *slot = nullptr;
    {
        const std::lock_guard lock(m_slotsMutex);
        slot = m_slots.value(job.source);
    }
    if (!slot) {
        prepare(job.source, job.picture);
        const std::lock_guard lock(m_slotsMutex);
        slot = m_slots.value(job.source);
    }
    if (m_durable && !m_diskSync)
        m_diskSync = std::make_unique<DiskSync>(QFileInfo(job.target).absolutePath());
    m_order.push_back(slot);
    bool writeNow = false;
    {
        const std::lock_guard lock(slot->mutex);
        slot->target = job.target;
        writeNow = slot->prepared;
    }
    if (writeNow)
        m_pool.start(QRunnable::create([this, slot] { writeSlot(*slot); }), kWritePriority);
}

void MediaConversion::dropUntargeted()
{
    const std::lock_guard lock(m_slotsMutex);
    for (const auto &slot : m_owned) {
        const std::lock_guard slotLock(slot->mutex);
        if (slot->target.isEmpty()) {
            slot->dropped = true;
            slot->result = {}; // what was prepared already goes at once
        }
    }
}

std::vector<MediaJobResult> MediaConversion::finish(const std::function<void(int done)> &progress,
                                                    const std::function<void()> &alongside)
{
    dropUntargeted();
    if (alongside)
        alongside();
    while (!m_pool.waitForDone(100)) {
        if (progress)
            progress(m_done.load());
    }
    if (progress)
        progress(m_done.load());
    std::vector<MediaJobResult> results;
    results.reserve(m_order.size());
    for (Slot *slot : m_order)
        results.push_back(std::move(slot->result));
    return results;
}

} // namespace lexivox::authoring
