#include "platform/sound_library_messages.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// alsa-lib's snd_lib_error_handler_t; its header is not needed for one type.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool soundLibraryMessagesWanted() {
    const char* verbose = std::getenv("CODERAIN_VERBOSE");
    return verbose != nullptr && std::string_view(verbose) != "" && std::string_view(verbose) != "0";
}

void silenceSoundLibraries() {
    // alsa-lib's own hook for its messages, rather than pointing stderr
    // elsewhere while the audio starts: the descriptor is the whole process's,
    // so a redirect would also swallow what other threads write meanwhile (the
    // track decodes on them as the audio starts) and race with their writes,
    // and SDL opens devices again later, outside any redirect. SDL loads
    // libasound.so.2 itself when it tries ALSA; the same soname gives the same
    // library, hook included. NODELETE keeps that library, and the hook set in
    // it, loaded when SDL closes it and opens it again.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (alsa == nullptr) return;
    if (auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        setHandler(ignoreAlsaMessage);
    }
    dlclose(alsa);
}

}  // namespace platform
