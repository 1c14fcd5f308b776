#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace lexivox::study_window {

// The picture area a word's picture is decoded for: its size in twips before
// fitting, the window's zoom and the screen's device pixel ratio.
struct PictureArea
{
    float twipsWidth = 0.0f;
    float twipsHeight = 0.0f;
    double zoom = 1.0;
    qreal devicePixelRatio = 1.0;
};

// What the area shows at the moment: the size in twips it was fitted to, and
// the picture it holds (a pixmap of some device pixel ratio, or only the size
// the file said when the area had no pixels to draw it in).
struct ShownPicture
{
    float twipsWidth = 0.0f;
    float twipsHeight = 0.0f;
    bool hasPixmap = false;
    qreal pixmapRatio = 1.0;
    QSize pictureSize;
};

// How a word's picture is decoded for the picture area. The same bytes shown
// again at the same size, on the same screen, are not decoded again (the
// start-up shows the first word three times). Otherwise the file is decoded
// right at the size the area shows it in, when it says its size and is not to
// be turned (a JPEG decoder skips most of the work then); a header that claims
// more pixels than any screen shows is not decoded at all; a file that can't
// be decoded counts as no picture.
class PictureDecoder
{
public:
    struct Decoded
    {
        // The picture decoded, null when `kept` or when there is none.
        QImage picture;
        // The picture's size as the file holds it; invalid: no picture.
        QSize size;
        // The area keeps the picture it shows: nothing was decoded.
        bool kept = false;

        bool hasPicture() const { return size.width() > 0 && size.height() > 0; }
    };

    // `bytes`: the word's picture file, nothing when it has none.
    Decoded decode(std::optional<QByteArray> bytes, const PictureArea &area, const ShownPicture &shown);

private:
    bool shownAlready(const QByteArray &bytes, const PictureArea &area, const ShownPicture &shown) const;

    // The bytes of the picture decoded last and its size, while it is shown.
    QByteArray m_shownBytes;
    QSize m_shownSize;
};

} // namespace lexivox::study_window
