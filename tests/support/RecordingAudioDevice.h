#pragma once

#include "audio/WaveAudioDevice.h"

#include <QStringList>
#include <QVariant>

namespace lexivox::audio {

// A device for tests that plays nothing and keeps every write as
// "<number>=<value>", e.g. "24=false", "21=WaveAudio", "22=/lib/voice/apple.WAV",
// "23=Play", in the order the writes came.
class RecordingAudioDevice final : public WaveAudioDevice
{
public:
    void write(Property property, const QVariant &value) override
    {
        m_writes.append(QString::number(static_cast<int>(property)) + QLatin1Char('=') + value.toString());
    }

    const QStringList &writes() const { return m_writes; }
    void clear() { m_writes.clear(); }

private:
    QStringList m_writes;
};

} // namespace lexivox::audio
