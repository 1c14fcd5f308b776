#include "authoring/Speech.h"
#include "authoring/Translate.h"

#include "authoring/MediaConvert.h"


#include <espeak-ng/speak_lib.h>

#include <mutex>
#include <vector>

namespace lexivox::authoring {

namespace {

int collectSamples(short *samples, int count, espeak_EVENT *events)
{
    // espeak-ng also calls back without samples to mark the end of a text. user_data is the vector
    // that speakText() gave to espeak_Synth().
    if (samples && count > 0 && events && events->user_data) {
        auto *out = static_cast<std::vector<qint16> *>(events->user_data);
        out->insert(out->end(), samples, samples + count);
    }
    return 0; // go on
}

struct Engine
{
    int sampleRate = 0; // 0: could not be started
    QString failure;
};

std::mutex engineLock;

Engine &engine()
{
    // Built once: a failed start is kept with its message and returned to later calls too, without
    // another attempt.
    static Engine instance = [] {
        Engine e;
        // DONT_EXIT: a missing voice data folder is an error here, not the end of the process.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            e.failure = tr("espeak-ng could not be started (is its voice data installed?)");
            return e;
        }
        espeak_SetSynthCallback(&collectSamples);
        if (espeak_SetVoiceByName("en") != EE_OK) {
            e.failure = tr("espeak-ng has no English voice");
            return e;
        }
        e.sampleRate = rate;
        return e;
    }();
    return instance;
}

} // namespace

Result<QByteArray> speakText(const QString &text)
{
    const std::lock_guard<std::mutex> lock(engineLock);
    Engine &e = engine();
    if (e.sampleRate <= 0)
        return Error{ErrorKind::WriteFailed, e.failure};
    std::vector<qint16> samples;
    const QByteArray utf8 = text.toUtf8();
    // The + 1 counts the NUL that ends the UTF-8 text.
    const espeak_ERROR result = espeak_Synth(utf8.constData(), std::size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &samples);
    if (result != EE_OK || espeak_Synchronize() != EE_OK)
        return Error{ErrorKind::WriteFailed, tr("espeak-ng could not speak %1").arg(text)};
    if (samples.empty())
        return Error{ErrorKind::WriteFailed, tr("espeak-ng gave no sound for %1").arg(text)};
    return pcm16Wave(samples, e.sampleRate, 1);
}

} // namespace lexivox::authoring
