#include "study_window/PictureDecoder.h"

#include "core/LibraryLayout.h"
#include "study_window/PictureFit.h"
#include "study_window/WindowResources.h"

#include <QBuffer>
#include <QImageReader>

namespace lexivox::study_window {

namespace {

QSize devicePixels(float twipsWidth, float twipsHeight, const PictureArea &area)
{
    return QSize(qRound(twipsToPixels(twipsWidth, area.zoom) * area.devicePixelRatio),
                 qRound(twipsToPixels(twipsHeight, area.zoom) * area.devicePixelRatio));
}

PictureSize fitted(const PictureArea &area, QSize picture)
{
    return fitPicture(area.twipsWidth, area.twipsHeight, static_cast<double>(picture.height()) / picture.width());
}

// Asks the reader for a smaller decode when the area shows fewer pixels than
// the file holds; true when it will decode at that size.
bool scaleToArea(QImageReader &reader, QSize stored, const PictureArea &area)
{
    if (stored.width() <= 0 || stored.height() <= 0 || reader.transformation() != QImageIOHandler::TransformationNone ||
        !reader.supportsOption(QImageIOHandler::ScaledSize))
        return false;
    const PictureSize size = fitted(area, stored);
    QSize target = devicePixels(size.width, size.height, area);
    // An area without a size shows no pixels: the decode only tells whether
    // the file is a picture, at the least a JPEG decoder works for (an eighth
    // of each side).
    if (target.isEmpty())
        target = QSize((stored.width() + 7) / 8, (stored.height() + 7) / 8);
    if (target.width() <= 0 || target.height() <= 0 || target.width() >= stored.width() ||
        target.height() >= stored.height())
        return false;
    reader.setScaledSize(target);
    return true;
}

} // namespace

bool PictureDecoder::shownAlready(const QByteArray &bytes, const PictureArea &area, const ShownPicture &shown) const
{
    if (bytes.isEmpty() || bytes != m_shownBytes)
        return false;
    // A pixmap made for another screen is made again; an area that had no
    // pixels showed the picture as nothing, whatever the screen.
    const bool forThisScreen = shown.hasPixmap ? shown.pixmapRatio == area.devicePixelRatio
                                               : shown.pictureSize.isValid() &&
                                                     devicePixels(shown.twipsWidth, shown.twipsHeight, area).isEmpty();
    if (!forThisScreen)
        return false;
    const PictureSize size = fitted(area, m_shownSize);
    return size.width == shown.twipsWidth && size.height == shown.twipsHeight;
}

PictureDecoder::Decoded PictureDecoder::decode(std::optional<QByteArray> bytes, const PictureArea &area,
                                               const ShownPicture &shown)
{
    Decoded result;
    if (bytes && shownAlready(*bytes, area, shown)) {
        result.size = m_shownSize;
        result.kept = true;
        return result;
    }
    if (bytes) {
        QBuffer buffer(&*bytes);
        const QByteArray format = pictureFormat(*bytes);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(format.isEmpty());
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        const bool scaled = scaleToArea(reader, stored, area);
        // A picture bomb is no picture.
        const QSize decoded = scaled ? reader.scaledSize() : stored;
        if (!decoded.isValid() || qint64(decoded.width()) * decoded.height() <= layout::kLargestDecodedPixels)
            result.picture = reader.read();
        if (!result.picture.isNull())
            result.size = scaled ? stored : result.picture.size();
    }
    if (result.hasPicture()) {
        m_shownBytes = std::move(*bytes);
        m_shownSize = result.size;
    } else {
        m_shownBytes.clear();
        m_shownSize = QSize();
    }
    return result;
}

} // namespace lexivox::study_window
