#pragma once

#include <QByteArray>

#include <optional>

namespace lexivox::audio {

// The encoding of samples already decoded (by SDL or libsndfile).
inline constexpr int kDecodedSamples = 0;

// What a WAV file's "fmt " chunk says of its samples.
struct RecordingFormat
{
    int encoding = kDecodedSamples; // the format tag: 1 PCM, 3 float, 0x11 IMA ADPCM, ...
    int channels = 0;
    qint64 sampleRate = 0; // frames per second
    int bitsPerSample = 0;
};

// The format of a RIFF WAVE file, read from its chunks without decoding any
// sample; nothing when the bytes are not a WAVE file or hold no whole "fmt "
// chunk (the decoder then judges the file).
std::optional<RecordingFormat> readRecordingFormat(const QByteArray &bytes);

// The rates, channel counts and sample sizes sound cards play. A recording
// outside them is never played: the output device runs at one standard
// format, and a rate of a few hertz or of megahertz only makes sense as a
// damaged or hostile file.
inline constexpr qint64 kLowestPlayedRate = 4000;
inline constexpr qint64 kHighestPlayedRate = 384000;
inline constexpr int kMostPlayedChannels = 8;
inline constexpr int kLargestPlayedSampleBits = 64;

bool isPlayedFormat(const RecordingFormat &format);

// The one format the output device runs at, whatever the recording's: 16-bit
// stereo at 48 kHz, in buffers of 256 frames (about 5.3 ms: closing the
// output waits out up to three buffers). Every recording is converted to it.
inline constexpr int kOutputRate = 48000;
inline constexpr int kOutputChannels = 2;
inline constexpr int kOutputFrames = 256;

} // namespace lexivox::audio
