#include "audio/Logging.h"
#include "audio/WaveAudioDevice.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <SDL.h>

#include <climits>

#include <dlfcn.h>

namespace lexivox::audio {
namespace {

// The SDL functions the device calls, resolved from libSDL2 at run time. The
// program does not link SDL: its shared object pulls in the sound servers',
// ALSA's and the display systems' libraries, and loading them all would slow
// every start-up although nothing is heard until the first word is spoken.
#define LEXIVOX_SDL_FUNCTIONS(X)                                                                                       \
    X(SetHint)                                                                                                         \
    X(LogSetOutputFunction)                                                                                            \
    X(InitSubSystem)                                                                                                   \
    X(QuitSubSystem)                                                                                                   \
    X(WasInit)                                                                                                         \
    X(Quit)                                                                                                            \
    X(RWFromConstMem)                                                                                                  \
    X(LoadWAV_RW)                                                                                                      \
    X(FreeWAV)                                                                                                         \
    X(OpenAudioDevice)                                                                                                 \
    X(CloseAudioDevice)                                                                                                \
    X(PauseAudioDevice)                                                                                                \
    X(QueueAudio)                                                                                                      \
    X(ClearQueuedAudio)

// One loaded copy of libSDL2 and its functions; all of them or none. dlopen
// counts its users, so two devices share the one copy in memory.
class SdlLibrary
{
public:
    SdlLibrary() = default;
    SdlLibrary(const SdlLibrary &) = delete;
    SdlLibrary &operator=(const SdlLibrary &) = delete;
    ~SdlLibrary() { unload(); }

    bool loaded() const { return m_handle != nullptr; }

    // False, and nothing loaded, when the library or any function is missing.
    bool load()
    {
        m_handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr)
            return false;
#define LEXIVOX_SDL_RESOLVE(name)                                                                                      \
    name = reinterpret_cast<decltype(name)>(dlsym(m_handle, "SDL_" #name));                                            \
    if (name == nullptr) {                                                                                             \
        unload();                                                                                                      \
        return false;                                                                                                  \
    }
        LEXIVOX_SDL_FUNCTIONS(LEXIVOX_SDL_RESOLVE)
#undef LEXIVOX_SDL_RESOLVE
        return true;
    }

    void unload()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
        m_handle = nullptr;
#define LEXIVOX_SDL_FORGET(name) name = nullptr;
        LEXIVOX_SDL_FUNCTIONS(LEXIVOX_SDL_FORGET)
#undef LEXIVOX_SDL_FORGET
    }

#define LEXIVOX_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    LEXIVOX_SDL_FUNCTIONS(LEXIVOX_SDL_POINTER)
#undef LEXIVOX_SDL_POINTER

private:
    void *m_handle = nullptr;
};

#undef LEXIVOX_SDL_FUNCTIONS

void discardSdlLog(void *, int, SDL_LogPriority, const char *) {}

void discardAlsaError(const char *, int, const char *, int, const char *, ...) {}

// SDL falls back to ALSA when no sound server runs, and libasound prints its
// errors to stderr by itself (a machine without a sound card gets a screenful
// on every start). SDL loads libasound at run time, so the quiet handler is set
// through the same shared object, if it is there at all. libasound keeps the
// configuration it parsed in a global tree it never frees: it stays loaded
// (RTLD_NODELETE), so that the tree stays reachable instead of being lost with
// the library, once per device.
void *silenceAlsa()
{
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (alsa == nullptr)
        return nullptr;
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(discardAlsaError);
    return alsa;
}

bool sameFormat(const SDL_AudioSpec &a, const SDL_AudioSpec &b)
{
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// Plays recordings through SDL's audio queue. Everything runs on the caller's
// thread; SDL's own mixing thread only drains the queue.
class SdlAudioDevice final : public WaveAudioDevice
{
public:
    explicit SdlAudioDevice(FileReader reader) : m_reader(std::move(reader)) {}
    SdlAudioDevice(const SdlAudioDevice &) = delete;
    SdlAudioDevice &operator=(const SdlAudioDevice &) = delete;

    // Unloading SDL is safe once its audio is down: closing the output device
    // joins its mixing thread, and the last SDL_QuitSubSystem joins the sound
    // drivers' own threads (PulseAudio's main loop and hot-plug thread, ALSA's
    // hot-plug thread). SDL_Quit then closes the D-Bus connections SDL opens
    // when it starts, which would otherwise stay open with nothing to close
    // them. libpulse marks itself never to be unloaded and stays in memory.
    // Another device still using SDL keeps it up and loaded.
    ~SdlAudioDevice() override
    {
        if (!m_sdl.loaded())
            return;
        releaseSound();
        if (m_device != 0)
            m_sdl.CloseAudioDevice(m_device);
        if (m_audioReady)
            m_sdl.QuitSubSystem(SDL_INIT_AUDIO);
        if (m_sdl.WasInit(0) == 0)
            m_sdl.Quit();
        if (m_alsa != nullptr)
            dlclose(m_alsa);
        m_sdl.unload();
    }

    void write(Property property, const QVariant &value) override
    {
        switch (property) {
        case Property::FileName:
            m_fileName = value;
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
        if (!m_fileName.isValid())
            return;
        QByteArray bytes;
        if (m_reader) {
            bytes = m_reader(m_fileName).value_or(QByteArray());
        } else {
            const QString path = m_fileName.toString();
            if (path.isEmpty() || !QFileInfo(path).isFile())
                return;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return;
            bytes = file.readAll();
        }
        if (!ensureAudio())
            return;
        if (bytes.isEmpty() || bytes.size() > INT_MAX)
            return;

        SDL_AudioSpec spec{};
        Uint8 *samples = nullptr;
        Uint32 length = 0;
        SDL_RWops *memory = m_sdl.RWFromConstMem(bytes.constData(), static_cast<int>(bytes.size()));
        if (memory == nullptr || m_sdl.LoadWAV_RW(memory, 1, &spec, &samples, &length) == nullptr) {
            qCDebug(lcAudio) << "not a recording SDL can play:" << m_fileName;
            return;
        }
        if (!deviceFor(spec)) {
            qCDebug(lcAudio) << "no sound output for" << spec.freq << "Hz," << spec.channels << "channel(s)";
            m_sdl.FreeWAV(samples);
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
        m_sdl.ClearQueuedAudio(m_device);
        if (m_sdl.QueueAudio(m_device, m_samples, m_length) == 0)
            m_sdl.PauseAudioDevice(m_device, 0);
    }

    // The output device stays open, paused and empty, for the next recording of
    // the same format; only the recording itself is let go.
    void close()
    {
        if (m_device != 0) {
            m_sdl.PauseAudioDevice(m_device, 1);
            m_sdl.ClearQueuedAudio(m_device);
        }
        releaseSound();
    }

    void releaseSound()
    {
        if (m_samples != nullptr)
            m_sdl.FreeWAV(m_samples);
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
            m_sdl.CloseAudioDevice(m_device);
            m_device = 0;
        }
        SDL_AudioSpec wanted{};
        wanted.freq = format.freq;
        wanted.format = format.format;
        wanted.channels = format.channels;
        wanted.samples = 1024;
        SDL_AudioSpec obtained{};
        m_device = m_sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (m_device == 0)
            return false;
        m_format = wanted;
        return true;
    }

    // SDL is loaded and brought up at the first "Open" and only tried once: a
    // machine without SDL or without sound stays silent without trying again
    // for every word.
    bool ensureAudio()
    {
        if (m_audioTried)
            return m_audioReady;
        m_audioTried = true;
        if (!m_sdl.load()) {
            qCDebug(lcAudio) << "libSDL2 could not be loaded, or lacks a function: no sound";
            return false;
        }
        // The program handles its own termination signals, and prints nothing.
        m_sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        m_sdl.SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lexivox");
        m_sdl.LogSetOutputFunction(discardSdlLog, nullptr);
        m_alsa = silenceAlsa();
        m_audioReady = m_sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!m_audioReady)
            qCDebug(lcAudio) << "SDL found no sound output: no sound";
        return m_audioReady;
    }

    SdlLibrary m_sdl;
    FileReader m_reader;
    QVariant m_fileName;
    bool m_audioTried = false;
    bool m_audioReady = false;
    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_format{};
    Uint8 *m_samples = nullptr;
    Uint32 m_length = 0;
    void *m_alsa = nullptr;
};

} // namespace

std::unique_ptr<WaveAudioDevice> createSdlAudioDevice(FileReader reader)
{
    return std::make_unique<SdlAudioDevice>(std::move(reader));
}

std::optional<bool> canLoadRecording(const QByteArray &bytes)
{
    // One copy of SDL for every recording the process checks, loaded at the
    // first and kept until the process ends: loading the library with what it
    // pulls in costs far more than reading one recording. Reading a wave from
    // memory needs no SDL_Init and touches no shared state, so threads may
    // check recordings at the same time.
    static const SdlLibrary *const sdl = [] {
        auto *library = new SdlLibrary;
        if (!library->load()) {
            delete library;
            return static_cast<SdlLibrary *>(nullptr);
        }
        library->LogSetOutputFunction(discardSdlLog, nullptr);
        return library;
    }();
    if (sdl == nullptr)
        return std::nullopt;
    if (bytes.isEmpty() || bytes.size() > INT_MAX)
        return false;
    SDL_AudioSpec spec{};
    Uint8 *samples = nullptr;
    Uint32 length = 0;
    SDL_RWops *memory = sdl->RWFromConstMem(bytes.constData(), static_cast<int>(bytes.size()));
    if (memory == nullptr || sdl->LoadWAV_RW(memory, 1, &spec, &samples, &length) == nullptr)
        return false;
    sdl->FreeWAV(samples);
    return true;
}

} // namespace lexivox::audio
