// Linked into every test program of a sanitizer build only.
//
// Mesa unloads its OpenGL driver when the last display connection closes. The
// leak check at the end of the program then meets two things of a library that
// is gone: the thread-local block it left in the thread's table, which the
// checker reads and crashes on ("Tracer caught signal 11"), and leaks made
// inside it, whose stacks it can no longer name, so that the suppressions,
// which go by library, do not match them. Opening the driver once at start,
// never to be unloaded, keeps it mapped until the program ends.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

struct KeepGlDriver {
    KeepGlDriver() {
        std::string folders = "/usr/lib/x86_64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
        if (const char* own = std::getenv("LIBGL_DRIVERS_PATH")) folders = std::string(own) + ":" + folders;
        size_t at = 0;
        while (at <= folders.size()) {
            size_t end = folders.find(':', at);
            if (end == std::string::npos) end = folders.size();
            const std::string path = folders.substr(at, end - at) + "/swrast_dri.so";
            if (dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE)) return;
            at = end + 1;
        }
    }
} keep;

}  // namespace
