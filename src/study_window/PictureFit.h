#pragma once

#include "study_window/WindowLayout.h"

#include <optional>

namespace lexivox::study_window {

// Twips in one device-independent pixel (15 at 96 dots per inch).
inline constexpr int kTwipsPerPixel = 15;

struct PictureSize
{
    float width = 0.0f; // twips
    float height = 0.0f;
};

// The size of the picture area for a picture whose height over width is
// `ratio`, starting from an area of `imageWidth` x `imageHeight` twips. The
// width is kept and the height follows the picture, unless that height is
// strictly greater than the cap (kPictureHeightCap): then the height is the cap and the width
// follows. Sizes are single precision as the image control holds them, and
// every step works on the value as stored, not the one just computed. Without
// a picture (no ratio) the area keeps its size.
PictureSize fitPicture(float imageWidth, float imageHeight, std::optional<double> ratio);

// Twips to device-independent pixels at the window's zoom, to the nearest pixel.
int twipsToPixels(double twips, double zoom = 1.0);

} // namespace lexivox::study_window
