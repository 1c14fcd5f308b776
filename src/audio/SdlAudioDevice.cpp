#include "audio/Logging.h"
#include "audio/Microphone.h"
#include "audio/RecordingFormat.h"
#include "audio/WaveAudioDevice.h"
#include "core/LibraryLayout.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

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
    X(LockAudioDevice)                                                                                                 \
    X(UnlockAudioDevice)                                                                                               \
    X(NewAudioStream)                                                                                                  \
    X(AudioStreamPut)                                                                                                  \
    X(AudioStreamGet)                                                                                                  \
    X(AudioStreamFlush)                                                                                                \
    X(AudioStreamClear)                                                                                                \
    X(FreeAudioStream)                                                                                                 \
    X(DequeueAudio)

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

// SDL loaded and its audio brought up, for one device: the output device and
// the microphone each hold one (dlopen and SDL's audio count their users).
// The device closes what it opened before this goes down.
//
// Unloading SDL is safe once its audio is down: closing a device joins its
// thread (the output's mixing thread sleeps out up to three short buffers),
// and the last SDL_QuitSubSystem joins the sound drivers' own threads
// (PulseAudio's main loop and hot-plug thread, ALSA's hot-plug thread).
// SDL_Quit then closes the D-Bus connections SDL opens when it starts,
// which would otherwise stay open with nothing to close them. libpulse
// marks itself never to be unloaded and stays in memory. Another device
// still using SDL keeps it up and loaded.
class SdlAudio : public SdlLibrary
{
public:
    SdlAudio() = default;
    SdlAudio(const SdlAudio &) = delete;
    SdlAudio &operator=(const SdlAudio &) = delete;

    ~SdlAudio()
    {
        if (!loaded())
            return;
        if (m_ready)
            QuitSubSystem(SDL_INIT_AUDIO);
        if (WasInit(0) == 0)
            Quit();
        if (m_alsa != nullptr)
            dlclose(m_alsa);
        unload();
    }

    // Loads SDL unless it is loaded, with no signal handlers of its own and
    // nothing printed, and brings its audio up unless it is up. False when
    // either fails; `without` says in the log what the device goes without.
    bool bringUp(const char *without)
    {
        if (!loaded()) {
            if (!load()) {
                qCDebug(lcAudio) << "libSDL2 could not be loaded, or lacks a function:" << without;
                return false;
            }
            // The program handles its own termination signals, and prints nothing.
            SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lexivox");
            LogSetOutputFunction(discardSdlLog, nullptr);
            m_alsa = silenceAlsa();
        }
        if (!m_ready)
            m_ready = InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!m_ready)
            qCDebug(lcAudio) << "SDL found no sound device:" << without;
        return m_ready;
    }

    // Opens the default output or capture device at 16-bit samples of `rate`
    // and `channels`, `frames` frames a buffer; 0 when SDL opens none.
    // `obtained` gets what SDL opened it with.
    SDL_AudioDeviceID openDevice(bool capture, int rate, int channels, int frames, SDL_AudioCallback callback,
                                 void *user, SDL_AudioSpec &obtained)
    {
        SDL_AudioSpec wanted{};
        wanted.freq = rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = Uint8(channels);
        wanted.samples = Uint16(frames);
        wanted.callback = callback;
        wanted.userdata = user;
        const SDL_AudioDeviceID device = OpenAudioDevice(nullptr, capture ? 1 : 0, &wanted, &obtained, 0);
        if (device == 0)
            qCDebug(lcAudio) << "SDL opened no" << (capture ? "microphone" : "sound output");
        return device;
    }

private:
    void *m_alsa = nullptr;
    bool m_ready = false;
};

// Whether SDL's decoded samples are of a format the output takes: the rate,
// channels and sample size a sound card plays.
bool isPlayedSpec(const SDL_AudioSpec &spec)
{
    return isPlayedFormat({0, spec.channels, spec.freq, int(SDL_AUDIO_BITSIZE(spec.format))});
}

// A WAV file's own format outside what sound cards play is refused before
// anything is decoded.
bool hasUnplayedFormat(const QByteArray &bytes)
{
    const std::optional<RecordingFormat> format = readRecordingFormat(bytes);
    return format && !isPlayedFormat(*format);
}

// Source frames converted at a time: a recording is converted to the
// output's format as it plays, never whole.
constexpr int kConvertedFrames = 2048;

// SDL's converter keeps back the last stretch of what it was given, for its
// resampler, and its flush does not give it out: silence of at least this
// many source frames after the recording brings all of it out.
int trailingSilenceFrames(int rate)
{
    return std::max(2 * kConvertedFrames, rate / 50);
}

// Plays recordings through one output device, opened once at the standard
// output format with a short buffer; each recording is converted to that
// format by an SDL audio stream as the output asks for samples. "Open",
// "Play" and "Close" run on the caller's thread; SDL's mixing thread calls
// fill() under the device's lock, which the caller takes around every change
// to what plays.
class SdlAudioDevice final : public WaveAudioDevice
{
public:
    explicit SdlAudioDevice(FileReader reader) : m_reader(std::move(reader)) {}
    SdlAudioDevice(const SdlAudioDevice &) = delete;
    SdlAudioDevice &operator=(const SdlAudioDevice &) = delete;

    // The device and the recording go first; SDL goes down with m_sdl.
    ~SdlAudioDevice() override
    {
        if (m_device != 0)
            m_sdl.CloseAudioDevice(m_device);
        releaseSound();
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
            // Too large to be a word's recording: not read at all.
            if (!file.open(QIODevice::ReadOnly) || file.size() > layout::kLargestRecordingBytes)
                return;
            bytes = file.readAll();
        }
        if (!ensureAudio())
            return;
        if (bytes.isEmpty() || bytes.size() > layout::kLargestRecordingBytes)
            return;
        if (hasUnplayedFormat(bytes)) {
            qCDebug(lcAudio) << "a recording in a format no sound card plays:" << m_fileName;
            return;
        }

        SDL_AudioSpec spec{};
        Uint8 *samples = nullptr;
        Uint32 length = 0;
        SDL_RWops *memory = m_sdl.RWFromConstMem(bytes.constData(), static_cast<int>(bytes.size()));
        if (memory == nullptr || m_sdl.LoadWAV_RW(memory, 1, &spec, &samples, &length) == nullptr) {
            qCDebug(lcAudio) << "not a recording SDL can play:" << m_fileName;
            return;
        }
        bytes = QByteArray(); // the decoded samples are all that is kept
        if (!isPlayedSpec(spec)) {
            qCDebug(lcAudio) << "a recording in a format no sound card plays:" << m_fileName;
            m_sdl.FreeWAV(samples);
            return;
        }
        SDL_AudioStream *stream = m_sdl.NewAudioStream(spec.format, spec.channels, spec.freq, m_output.format,
                                                       m_output.channels, m_output.freq);
        if (stream == nullptr) {
            qCDebug(lcAudio) << "no conversion from" << spec.freq << "Hz," << spec.channels << "channel(s)";
            m_sdl.FreeWAV(samples);
            return;
        }
        const int frameBytes = int(SDL_AUDIO_BITSIZE(spec.format)) / 8 * spec.channels;
        m_samples = samples;
        m_length = length - length % Uint32(frameBytes);
        m_chunkBytes = Uint32(frameBytes) * kConvertedFrames;
        m_silence.assign(m_chunkBytes, spec.format == AUDIO_U8 ? 0x80 : 0);
        m_trailingBytes = Uint32(frameBytes) * Uint32(trailingSilenceFrames(spec.freq));
        m_stream = stream;
    }

    // Always from the beginning, also when the same recording still plays.
    void play()
    {
        if (m_stream == nullptr)
            return;
        m_sdl.LockAudioDevice(m_device);
        m_sdl.AudioStreamClear(m_stream);
        m_fed = 0;
        m_trailed = 0;
        m_flushed = false;
        m_playing = true;
        m_sdl.UnlockAudioDevice(m_device);
        m_sdl.PauseAudioDevice(m_device, 0);
    }

    // The output device stays open and paused for the next recording; only
    // the recording itself is let go.
    void close()
    {
        if (m_device != 0) {
            m_sdl.PauseAudioDevice(m_device, 1);
            m_sdl.LockAudioDevice(m_device);
            m_playing = false;
            m_sdl.UnlockAudioDevice(m_device);
        }
        releaseSound();
    }

    // Only while nothing plays (m_playing false, or the device closed).
    void releaseSound()
    {
        if (m_stream != nullptr)
            m_sdl.FreeAudioStream(m_stream);
        if (m_samples != nullptr)
            m_sdl.FreeWAV(m_samples);
        m_stream = nullptr;
        m_samples = nullptr;
        m_length = 0;
        m_playing = false;
    }

    // SDL's mixing thread, under the device's lock: the converted samples of
    // the playing recording, fed to the converter a chunk at a time, then
    // the converter's trailing silence, then silence.
    static void SDLCALL fill(void *user, Uint8 *out, int length)
    {
        auto &device = *static_cast<SdlAudioDevice *>(user);
        int written = 0;
        while (device.m_playing && written < length) {
            const int got = device.m_sdl.AudioStreamGet(device.m_stream, out + written, length - written);
            if (got < 0)
                break;
            written += got;
            if (written == length)
                break;
            if (device.m_fed < device.m_length) {
                const Uint32 chunk = std::min(device.m_chunkBytes, device.m_length - device.m_fed);
                if (device.m_sdl.AudioStreamPut(device.m_stream, device.m_samples + device.m_fed, int(chunk)) != 0)
                    break;
                device.m_fed += chunk;
            } else if (device.m_trailed < device.m_trailingBytes) {
                const Uint32 chunk = std::min(device.m_chunkBytes, device.m_trailingBytes - device.m_trailed);
                if (device.m_sdl.AudioStreamPut(device.m_stream, device.m_silence.data(), int(chunk)) != 0)
                    break;
                device.m_trailed += chunk;
            } else if (!device.m_flushed) {
                device.m_sdl.AudioStreamFlush(device.m_stream);
                device.m_flushed = true;
            } else {
                break;
            }
        }
        std::memset(out + written, device.m_output.silence, size_t(length - written));
    }

    // SDL is loaded and brought up, and the output device opened, at the first
    // "Open", and only tried once: a machine without SDL or without sound
    // stays silent without trying again for every word. The device is opened
    // at the standard format with a buffer of about 5 ms; SDL converts it to
    // whatever the sound card needs.
    bool ensureAudio()
    {
        if (m_audioTried)
            return m_device != 0;
        m_audioTried = true;
        if (!m_sdl.bringUp("no sound"))
            return false;
        m_device = m_sdl.openDevice(false, kOutputRate, kOutputChannels, kOutputFrames, &SdlAudioDevice::fill, this,
                                    m_output);
        return m_device != 0;
    }

    SdlAudio m_sdl; // first, so that it goes down last
    FileReader m_reader;
    QVariant m_fileName;
    bool m_audioTried = false;
    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_output{}; // what the device was opened with

    // The recording opened: its decoded samples and their converter.
    Uint8 *m_samples = nullptr;
    Uint32 m_length = 0;
    Uint32 m_chunkBytes = 0;
    std::vector<Uint8> m_silence; // one chunk of the recording's silence
    Uint32 m_trailingBytes = 0;   // how much of it follows the recording
    SDL_AudioStream *m_stream = nullptr;
    // Where its playing stands; changed by the caller only under the device's lock.
    bool m_playing = false;
    Uint32 m_fed = 0;     // bytes of m_samples given to the converter
    Uint32 m_trailed = 0; // bytes of trailing silence given after them
    bool m_flushed = false;
};

// The default capture device, opened at 16-bit mono at the recording rate
// without a callback: SDL queues what it hears, and take() dequeues it.
class SdlMicrophone final : public Microphone
{
public:
    SdlMicrophone() = default;
    SdlMicrophone(const SdlMicrophone &) = delete;
    SdlMicrophone &operator=(const SdlMicrophone &) = delete;

    // The device goes first; SDL goes down with m_sdl.
    ~SdlMicrophone() override
    {
        if (m_device != 0)
            m_sdl.CloseAudioDevice(m_device);
    }

    bool start() override
    {
        if (m_device != 0)
            return true;
        // Tried again at every start: a microphone may be plugged in later.
        if (!m_sdl.bringUp("no microphone"))
            return false;
        SDL_AudioSpec obtained{};
        m_device = m_sdl.openDevice(true, kRecordingRate, 1, 1024, nullptr, nullptr, obtained);
        if (m_device == 0)
            return false;
        m_sdl.PauseAudioDevice(m_device, 0);
        return true;
    }

    std::vector<qint16> take() override
    {
        std::vector<qint16> samples = std::move(m_kept);
        m_kept.clear();
        if (m_device != 0)
            dequeueInto(samples);
        return samples;
    }

    void stop() override
    {
        if (m_device == 0)
            return;
        m_sdl.PauseAudioDevice(m_device, 1);
        dequeueInto(m_kept);
        m_sdl.CloseAudioDevice(m_device);
        m_device = 0;
    }

private:
    void dequeueInto(std::vector<qint16> &samples)
    {
        qint16 chunk[4096];
        for (;;) {
            const Uint32 got = m_sdl.DequeueAudio(m_device, chunk, sizeof chunk);
            samples.insert(samples.end(), chunk, chunk + got / sizeof(qint16));
            if (got < sizeof chunk)
                break;
        }
    }

    SdlAudio m_sdl; // first, so that it goes down last
    SDL_AudioDeviceID m_device = 0;
    std::vector<qint16> m_kept;
};

} // namespace

std::unique_ptr<Microphone> createSdlMicrophone()
{
    return std::make_unique<SdlMicrophone>();
}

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
    if (hasUnplayedFormat(bytes))
        return false;
    SDL_RWops *memory = sdl->RWFromConstMem(bytes.constData(), static_cast<int>(bytes.size()));
    if (memory == nullptr || sdl->LoadWAV_RW(memory, 1, &spec, &samples, &length) == nullptr)
        return false;
    sdl->FreeWAV(samples);
    return isPlayedSpec(spec);
}

} // namespace lexivox::audio
