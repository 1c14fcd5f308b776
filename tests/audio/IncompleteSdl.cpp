// Stands in for libSDL2 with every function the device calls but
// SDL_AudioStreamGet. A device must not call into a library it could not fully
// resolve: each function here ends the process.
#include <cstdlib>

#define INCOMPLETE_SDL_FUNCTION(name)                                                                                  \
    extern "C" __attribute__((visibility("default"))) void name()                                                      \
    {                                                                                                                  \
        std::abort();                                                                                                  \
    }

INCOMPLETE_SDL_FUNCTION(SDL_SetHint)
INCOMPLETE_SDL_FUNCTION(SDL_LogSetOutputFunction)
INCOMPLETE_SDL_FUNCTION(SDL_InitSubSystem)
INCOMPLETE_SDL_FUNCTION(SDL_QuitSubSystem)
INCOMPLETE_SDL_FUNCTION(SDL_WasInit)
INCOMPLETE_SDL_FUNCTION(SDL_Quit)
INCOMPLETE_SDL_FUNCTION(SDL_RWFromConstMem)
INCOMPLETE_SDL_FUNCTION(SDL_LoadWAV_RW)
INCOMPLETE_SDL_FUNCTION(SDL_FreeWAV)
INCOMPLETE_SDL_FUNCTION(SDL_OpenAudioDevice)
INCOMPLETE_SDL_FUNCTION(SDL_CloseAudioDevice)
INCOMPLETE_SDL_FUNCTION(SDL_PauseAudioDevice)
INCOMPLETE_SDL_FUNCTION(SDL_LockAudioDevice)
INCOMPLETE_SDL_FUNCTION(SDL_UnlockAudioDevice)
INCOMPLETE_SDL_FUNCTION(SDL_NewAudioStream)
INCOMPLETE_SDL_FUNCTION(SDL_AudioStreamPut)
INCOMPLETE_SDL_FUNCTION(SDL_AudioStreamFlush)
INCOMPLETE_SDL_FUNCTION(SDL_AudioStreamClear)
INCOMPLETE_SDL_FUNCTION(SDL_FreeAudioStream)
