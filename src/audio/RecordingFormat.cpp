#include "audio/RecordingFormat.h"

#include <QtEndian>

namespace lexivox::audio {

namespace {

quint32 u32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

std::optional<RecordingFormat> readRecordingFormat(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    // Chunks follow one another, each an id, a length and its body, padded to
    // an even length. Only their lengths are followed; nothing is allocated.
    qsizetype at = 12;
    while (bytes.size() - at >= 8) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 length = u32At(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (length < 16 || bytes.size() - body < 16)
                return std::nullopt;
            RecordingFormat format;
            format.encoding = u16At(bytes, body);
            format.channels = u16At(bytes, body + 2);
            format.sampleRate = u32At(bytes, body + 4);
            format.bitsPerSample = u16At(bytes, body + 14);
            return format;
        }
        at = body + length + (length & 1);
    }
    return std::nullopt;
}

bool isPlayedFormat(const RecordingFormat &format)
{
    // A compressed encoding (GSM, ADPCM, ...) may give no sample size, or the
    // size of its codes; only samples stored as they are must have one.
    const bool plainSamples =
        format.encoding == kDecodedSamples || format.encoding == 1 || format.encoding == 3 || format.encoding == 0xFFFE;
    const bool bitsPlayed = format.bitsPerSample >= 1 && format.bitsPerSample <= kLargestPlayedSampleBits;
    return format.sampleRate >= kLowestPlayedRate && format.sampleRate <= kHighestPlayedRate && format.channels >= 1 &&
           format.channels <= kMostPlayedChannels && (bitsPlayed || !plainSamples);
}

} // namespace lexivox::audio
