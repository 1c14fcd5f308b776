#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace lexivox::audio {

// The rate recordings are made at: one channel of 16-bit samples.
inline constexpr int kRecordingRate = 44100;

// The machine's microphone, read as 16-bit mono samples at kRecordingRate
// (SDL converts from whatever the sound card gives).
class Microphone
{
public:
    virtual ~Microphone() = default;
    // Starts hearing; false when there is no microphone to open.
    virtual bool start() = 0;
    // The samples heard since the last call.
    virtual std::vector<qint16> take() = 0;
    // Stops hearing; what was heard and not taken yet is kept for take().
    virtual void stop() = 0;
};

// The default capture device through SDL2 (loaded at the first start()).
std::unique_ptr<Microphone> createSdlMicrophone();

} // namespace lexivox::audio
