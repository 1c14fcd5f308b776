#pragma once

#include <optional>

namespace lexivox::study_window {

// The height a fitted picture may reach, in twips: a little more than the
// picture area's own height, so a tall picture may grow past it before it is
// made narrower instead.
inline constexpr float kPictureHeightCap = 5500.0f;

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
// strictly greater than the cap: then the height is the cap and the width
// follows. Sizes are single precision as the image control holds them, and
// every step works on the value as stored, not the one just computed. Without
// a picture (no ratio) the area keeps its size.
PictureSize fitPicture(float imageWidth, float imageHeight, std::optional<double> ratio);

// Twips to device-independent pixels, to the nearest pixel.
int twipsToPixels(double twips);

} // namespace lexivox::study_window
