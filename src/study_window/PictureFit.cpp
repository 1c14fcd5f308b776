#include "study_window/PictureFit.h"

#include <cmath>

namespace lexivox::study_window {

PictureSize fitPicture(float imageWidth, float imageHeight, std::optional<double> ratio)
{
    PictureSize size{imageWidth, imageHeight};
    if (!ratio)
        return size;
    // Each assignment goes through the float the image control keeps, so the
    // comparison sees what was stored: a height that lands on the cap after
    // rounding to single precision is not capped.
    size.height = static_cast<float>(static_cast<double>(size.width) * *ratio);
    if (size.height > kPictureHeightCap) {
        size.height = kPictureHeightCap;
        size.width = static_cast<float>(static_cast<double>(size.height) / *ratio);
    }
    return size;
}

int twipsToPixels(double twips, double zoom)
{
    return static_cast<int>(std::lround(twips * zoom / kTwipsPerPixel));
}

} // namespace lexivox::study_window
