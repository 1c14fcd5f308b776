#include "WaveAudioDevice.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <SDL.h>

#include <climits>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

namespace lexivox::audio {
namespace {

void discardSdlLog(void *, int, SDL_LogPriority, const char *) {}

#ifdef Q_OS_LINUX
void discardAlsaError(const char *, int, const char *, int, const char *, ...) {}

// SDL falls back to ALSA when no sound server runs, and libasound prints its
// errors to stderr by itself (a machine without a sound card gets a screenful
// on every start). SDL loads libasound at run time, so the quiet handler is set
// through the same shared object, if it is there at all.
void *silenceAlsa()
{
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr)
        return nullptr;
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(discardAlsaError);
    return alsa;
}
#endif

bool sameFormat(const SDL_AudioSpec &a, const SDL_AudioSpec &b)
{
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// Plays recordings through SDL's audio queue. Everything runs on the caller's
// thread; SDL's own mixing thread only drains the queue.
class SdlAudioDevice final : public WaveAudioDevice
{
public:
    SdlAudioDevice() = default;
    SdlAudioDevice(const SdlAudioDevice &) = delete;
    SdlAudioDevice &operator=(const SdlAudioDevice &) = delete;

    ~SdlAudioDevice() override
    {
        releaseSound();
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        if (m_audioReady)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
#ifdef Q_OS_LINUX
        if (m_alsa != nullptr)
            dlclose(m_alsa);
#endif
    }

    void write(Property property, const QVariant &value) override
    {
        switch (property) {
        case Property::FileName:
            m_fileName = value.toString();
            break;
        case Property::Command:
            command(value.toString());
            break;
        default:
            // The device type and the three settings change nothing here.
            break;
        }
    }

private:
    void command(const QString &name)
    {
        if (name.compare(QLatin1String("Open"), Qt::CaseInsensitive) == 0)
            open();
        else if (name.compare(QLatin1String("Play"), Qt::CaseInsensitive) == 0)
            play();
        else if (name.compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0)
            close();
    }

    // Reads the whole recording and lets go of the file at once: the scrambler
    // rewrites it after "Close", and a file held open would block that on some
    // systems.
    void open()
    {
        close();
        if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile() || !ensureAudio())
            return;
        QByteArray bytes;
        {
            QFile file(m_fileName);
            if (!file.open(QIODevice::ReadOnly))
                return;
            bytes = file.readAll();
        }
        if (bytes.isEmpty() || bytes.size() > INT_MAX)
            return;

        SDL_AudioSpec spec{};
        Uint8 *samples = nullptr;
        Uint32 length = 0;
        SDL_RWops *memory = SDL_RWFromConstMem(bytes.constData(), static_cast<int>(bytes.size()));
        if (memory == nullptr || SDL_LoadWAV_RW(memory, 1, &spec, &samples, &length) == nullptr)
            return;
        if (!deviceFor(spec)) {
            SDL_FreeWAV(samples);
            return;
        }
        m_samples = samples;
        m_length = length;
    }

    // Always from the beginning, also when the same recording still plays.
    void play()
    {
        if (m_samples == nullptr)
            return;
        SDL_ClearQueuedAudio(m_device);
        if (SDL_QueueAudio(m_device, m_samples, m_length) == 0)
            SDL_PauseAudioDevice(m_device, 0);
    }

    // The output device stays open, paused and empty, for the next recording of
    // the same format; only the recording itself is let go.
    void close()
    {
        if (m_device != 0) {
            SDL_PauseAudioDevice(m_device, 1);
            SDL_ClearQueuedAudio(m_device);
        }
        releaseSound();
    }

    void releaseSound()
    {
        if (m_samples != nullptr)
            SDL_FreeWAV(m_samples);
        m_samples = nullptr;
        m_length = 0;
    }

    // An output device that takes the recording's own sample format; SDL
    // converts to whatever the sound card needs.
    bool deviceFor(const SDL_AudioSpec &format)
    {
        if (m_device != 0 && sameFormat(m_format, format))
            return true;
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = format.freq;
        wanted.format = format.format;
        wanted.channels = format.channels;
        wanted.samples = 1024;
        SDL_AudioSpec obtained{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_device == 0)
            return false;
        m_format = wanted;
        return true;
    }

    // Brought up at the first "Open" and only tried once: a machine without
    // sound stays silent without trying again for every word.
    bool ensureAudio()
    {
        if (m_audioTried)
            return m_audioReady;
        m_audioTried = true;
        // The program handles its own termination signals, and prints nothing.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lexivox");
        SDL_LogSetOutputFunction(discardSdlLog, nullptr);
#ifdef Q_OS_LINUX
        m_alsa = silenceAlsa();
#endif
        m_audioReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return m_audioReady;
    }

    QString m_fileName;
    bool m_audioTried = false;
    bool m_audioReady = false;
    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_format{};
    Uint8 *m_samples = nullptr;
    Uint32 m_length = 0;
#ifdef Q_OS_LINUX
    void *m_alsa = nullptr;
#endif
};

} // namespace

std::unique_ptr<WaveAudioDevice> createSdlAudioDevice()
{
    return std::make_unique<SdlAudioDevice>();
}

} // namespace lexivox::audio
