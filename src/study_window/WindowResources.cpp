#include "study_window/WindowResources.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>

namespace lexivox::study_window {

void loadWindowResources()
{
    (void)windowIconImage();
    (void)QFontDatabase::families();
    // A reader that looks for the decoder of a format no plugin claims asks
    // every image plugin in turn, loading each: so does the style when it
    // reads its pixmaps for the first paint. Loaded here, with them the
    // JPEG decoder's; there is nothing to read.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    QImageReader reader(&nothing, QByteArrayLiteral("png"));
    (void)reader.canRead();
}

const QImage &windowIconImage()
{
    static const QImage icon = [] {
        QImageReader reader(QStringLiteral(":/study_window/lexivox-icon.png"), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }();
    return icon;
}

QByteArray pictureFormat(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xD8\xFF")))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n")))
        return QByteArrayLiteral("png");
    return {};
}

} // namespace lexivox::study_window
