#include "audio/WaveAudioDevice.h"

#include <QVariant>

namespace lexivox::audio {

void initAudioDevice(WaveAudioDevice &device)
{
    device.write(Property::NotifyWhenDone, false);
    device.write(Property::WaitForCommand, true);
    device.write(Property::ShareableDevice, false);
    device.write(Property::DeviceType, QStringLiteral("WaveAudio"));
}

void closeAudioDevice(WaveAudioDevice &device)
{
    device.write(Property::Command, QStringLiteral("Close"));
}

void playAudioFile(WaveAudioDevice &device, const QVariant &fileName)
{
    closeAudioDevice(device);
    device.write(Property::FileName, fileName);
    device.write(Property::Command, QStringLiteral("Open"));
    device.write(Property::Command, QStringLiteral("Play"));
}

} // namespace lexivox::audio
