#pragma once

#include "editor/EditorMedia.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace lexivox::editor {

// Pictures decoded at the size they are shown and recordings' lengths, made
// on worker threads and kept until the media of their text change. The GUI
// thread asks; what is not there yet comes later with ready().
class MediaPreviews : public QObject
{
    Q_OBJECT
public:
    // Gives the media on a worker thread (reads files only).
    using Loader = std::function<MediaFile()>;

    explicit MediaPreviews(QObject *parent = nullptr);
    ~MediaPreviews() override; // waits for the work begun

    // The picture of `key` scaled to fit `size`: null while it is decoded and
    // when there is none (pictureKnown() tells which).
    QImage picture(const QString &key, QSize size, const Loader &loader);
    bool pictureKnown(const QString &key, QSize size) const;
    // The recording's length: nullopt while unknown; then a length, or a
    // negative value when there is no recording (or none that can be told).
    std::optional<double> seconds(const QString &key, const Loader &loader);

    // The media of `key` changed (or of every text).
    void forget(MediaKind kind, const QString &key);
    void forgetAll();

    // For tests: waits until no work is left.
    void waitForIdle();

signals:
    void ready(lexivox::editor::MediaKind kind, const QString &key);

private:
    static QString pictureSlot(const QString &key, QSize size);
    template <typename Work, typename Keep>
    void load(const QString &slot, const QString &key, MediaKind kind, Work work, Keep keep);

    QHash<QString, QImage> m_pictures; // by pictureSlot()
    QHash<QString, double> m_seconds;  // by key
    QHash<QString, quint64> m_pending; // slot (or "#" + key for lengths) -> generation asked at
    quint64 m_generation = 0;
    QHash<QString, quint64> m_changed; // key -> generation of its last change
    QThreadPool m_pool;                // last: its threads end before the rest goes
};

// A picture's bytes decoded to fit `size` (its own aspect kept, never
// enlarged), its orientation applied; null when it does not decode.
QImage decodeFitted(const QByteArray &bytes, QSize size);

} // namespace lexivox::editor
