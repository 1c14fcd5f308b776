#include "editor/MediaPreviews.h"

#include <QBuffer>
#include <QImageReader>

namespace lexivox::editor {

QImage decodeFitted(const QByteArray &bytes, QSize size)
{
    if (bytes.isEmpty() || size.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    // Turned a quarter by its orientation, the picture fits the other way.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        full.transpose();
    if (full.isValid() && (full.width() > size.width() || full.height() > size.height())) {
        QSize scaled = full.scaled(size, Qt::KeepAspectRatio);
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled.expandedTo({1, 1}));
    }
    QImage image = reader.read();
    // A format that cannot scale as it decodes still comes at its own size.
    if (!image.isNull() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

MediaPreviews::MediaPreviews(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(2);
}

MediaPreviews::~MediaPreviews()
{
    m_pool.clear();
    m_pool.waitForDone();
}

QString MediaPreviews::pictureSlot(const QString &key, QSize size)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height()) + u'/' + key;
}

bool MediaPreviews::pictureKnown(const QString &key, QSize size) const
{
    return m_pictures.contains(pictureSlot(key, size));
}

// The work for `slot` (of the text `key`) on a worker thread; what it gives
// is kept on the GUI thread, and ready() tells, unless the slot was forgotten
// or asked again since, or the media of `key` changed.
template <typename Work, typename Keep>
void MediaPreviews::load(const QString &slot, const QString &key, MediaKind kind, Work work, Keep keep)
{
    const quint64 asked = ++m_generation;
    m_pending.insert(slot, asked);
    m_pool.start([this, slot, key, kind, asked, work, keep] {
        auto made = work();
        QMetaObject::invokeMethod(
            this,
            [this, slot, key, kind, asked, keep, made] {
                if (m_pending.value(slot) != asked)
                    return;
                m_pending.remove(slot);
                if (m_changed.value(key) > asked)
                    return;
                keep(made);
                emit ready(kind, key);
            },
            Qt::QueuedConnection);
    });
}

QImage MediaPreviews::picture(const QString &key, QSize size, const Loader &loader)
{
    const QString slot = pictureSlot(key, size);
    if (const auto found = m_pictures.constFind(slot); found != m_pictures.constEnd())
        return *found;
    if (m_pending.contains(slot))
        return {};
    load(
        slot, key, MediaKind::Picture, [loader, size] { return decodeFitted(loader().bytes, size); },
        [this, slot](const QImage &image) { m_pictures.insert(slot, image); });
    return {};
}

std::optional<double> MediaPreviews::seconds(const QString &key, const Loader &loader)
{
    if (const auto found = m_seconds.constFind(key); found != m_seconds.constEnd())
        return *found;
    const QString slot = u'#' + key;
    if (m_pending.contains(slot))
        return std::nullopt;
    load(
        slot, key, MediaKind::Recording, [loader] { return recordingSeconds(loader()).value_or(-1.0); },
        [this, key](double length) { m_seconds.insert(key, length); });
    return std::nullopt;
}

void MediaPreviews::forget(MediaKind kind, const QString &key)
{
    m_changed.insert(key, ++m_generation);
    if (kind == MediaKind::Recording) {
        m_seconds.remove(key);
        m_pending.remove(u'#' + key);
        return;
    }
    const QString end = u'/' + key;
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (it.key().endsWith(end))
            it = m_pictures.erase(it);
        else
            ++it;
    }
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.key().endsWith(end) && !it.key().startsWith(u'#'))
            it = m_pending.erase(it);
        else
            ++it;
    }
}

void MediaPreviews::forgetAll()
{
    const quint64 now = ++m_generation;
    for (auto it = m_changed.begin(); it != m_changed.end(); ++it)
        it.value() = now;
    // A text never changed before still must not take what was asked before now.
    m_pending.clear();
    m_pictures.clear();
    m_seconds.clear();
}

void MediaPreviews::waitForIdle()
{
    m_pool.waitForDone();
}

} // namespace lexivox::editor
