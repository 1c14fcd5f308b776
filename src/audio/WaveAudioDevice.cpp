#include "audio/WaveAudioDevice.h"

namespace lexivox::audio {

void initAudioDevice(WaveAudioDevice &device)
{
    device.write(Property::Setting24, false);
    device.write(Property::Setting25, true);
    device.write(Property::Setting26, false);
    device.write(Property::DeviceType, QStringLiteral("WaveAudio"));
}

void closeAudioDevice(WaveAudioDevice &device)
{
    device.write(Property::Command, QStringLiteral("Close"));
}

void playAudioFile(WaveAudioDevice &device, const QString &path)
{
    closeAudioDevice(device);
    device.write(Property::FileName, path);
    device.write(Property::Command, QStringLiteral("Open"));
    device.write(Property::Command, QStringLiteral("Play"));
}

} // namespace lexivox::audio
