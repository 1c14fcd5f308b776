#include "study_window/WindowResources.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>

namespace lexivox::study_window {

void loadWindowResources()
{
    (void)windowIconImage();
    (void)QFontDatabase::families();
    // Asking for the JPEG reader loads its plugin; there is nothing to read.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    QImageReader reader(&nothing, QByteArrayLiteral("jpeg"));
    (void)reader.canRead();
}

const QImage &windowIconImage()
{
    static const QImage icon =
        QImageReader(QStringLiteral(":/study_window/lexivox-icon.png"), QByteArrayLiteral("png")).read();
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
