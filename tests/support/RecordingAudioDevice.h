#pragma once

#include "audio/WaveAudioDevice.h"
#include "folder/WordMedia.h"

#include <QStringList>
#include <QVariant>

namespace lexivox::audio {

// A device for tests that plays nothing and keeps every write as
// "<number>=<value>", e.g. "24=false", "21=WaveAudio", "22=voice/apple.WAV",
// "23=Play", in the order the writes came. A word's media written as the file
// name is kept as the recording's name the device is given.
class RecordingAudioDevice final : public WaveAudioDevice
{
public:
    void write(Property property, const QVariant &value) override
    {
        m_writes.append(QString::number(static_cast<int>(property)) + QLatin1Char('=') + shown(value));
    }

    static QString shown(const QVariant &value)
    {
        if (value.metaType() == QMetaType::fromType<folder::WordMedia>())
            return value.value<folder::WordMedia>().recordingFileName();
        return value.toString();
    }

    const QStringList &writes() const { return m_writes; }
    void clear() { m_writes.clear(); }

private:
    QStringList m_writes;
};

} // namespace lexivox::audio
