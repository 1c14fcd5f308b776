#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lexivox::audio {

// The wave audio device is driven the way the study window always drove it:
// by writing properties, one value each, identified by number. Nothing is ever
// read back from it.
enum class Property : int
{
    DeviceType = 21, // string: "WaveAudio"
    FileName = 22,   // the recording: a word's media (what the device's reader takes), or a file's path
    Command = 23,    // string: "Open", "Play", "Close"
    // The three Boolean settings written at set-up, as the multimedia control
    // the study window was written for reads them. The SDL backend keeps none
    // of them: it never reports back, "Play" returns at once, and each device
    // has its own output.
    NotifyWhenDone = 24,  // report each command's end as an event (set false)
    WaitForCommand = 25,  // a command returns only once it has finished (set true)
    ShareableDevice = 26, // another program may open the same device (set false)
};

class WaveAudioDevice
{
public:
    virtual ~WaveAudioDevice() = default;
    // One property write. A device never fails loudly: a missing or unplayable
    // file, or no sound output at all, just gives no sound.
    virtual void write(Property property, const QVariant &value) = 0;
};

// Set-up: 24 (NotifyWhenDone) <- false, 25 (WaitForCommand) <- true,
// 26 (ShareableDevice) <- false, 21 (DeviceType) <- "WaveAudio".
void initAudioDevice(WaveAudioDevice &device);
// 23 <- "Close": stops a recording that still plays and lets go of it.
void closeAudioDevice(WaveAudioDevice &device);
// 23 <- "Close", 22 <- fileName, 23 <- "Open", 23 <- "Play".
void playAudioFile(WaveAudioDevice &device, const QVariant &fileName);

// The whole recording a file name written to the device stands for (nothing
// when there is none or it cannot be read).
using FileReader = std::function<std::optional<QByteArray>(const QVariant &fileName)>;

// The SDL2 backend: "Open" loads the whole recording (no file stays open),
// "Play" starts it without blocking, "Close" stops it. One output device is
// opened at the first "Open", at a standard format (see RecordingFormat.h),
// and each recording converted to it as it plays; a recording in a format no
// sound card plays is silent. The recording's bytes come from `reader` when
// one is given (the program's word library reads a word's recording through
// its folder's handle, and makes it clear in memory for a library it may not
// write); without one the file name is a path.
std::unique_ptr<WaveAudioDevice> createSdlAudioDevice(FileReader reader = {});

// Whether the SDL backend's "Open" would take `bytes` as a recording, its
// format one that sound cards play (the library tool's check uses it): true
// or false, or no answer when libSDL2 cannot be loaded at all. SDL is loaded
// at the first call and kept until the process ends; threads may call it at
// the same time.
std::optional<bool> canLoadRecording(const QByteArray &bytes);

} // namespace lexivox::audio
