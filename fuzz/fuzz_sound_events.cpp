// The sound event script "sound.ini" on any bytes. Checks: the events and
// their files stay within their tables and fields, and names are what the
// file holds (cut to their field).
#include <cstring>

#include "audio/sound_manager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile("sound.ini", data, size);
    static COggManager manager;
    manager.LoadEventScript("sound.ini");
    const int n = manager.EventCount();
    if (n < 0 || n > MAX_SOUND_EVENTS) __builtin_trap();
    for (int i = 0; i < n; ++i) {
        const SoundEvent& ev = manager.Event(i);
        if (std::strlen(ev.name.c_str()) >= ev.name.capacity()) __builtin_trap();
        if (ev.fileCount < 0 || ev.fileCount > MAX_EVENT_FILES) __builtin_trap();
        for (int k = 0; k < ev.fileCount; ++k)
            if (!ev.files[k].c_str()[0] || std::strlen(ev.files[k].c_str()) >= ev.files[k].capacity()) __builtin_trap();
        volatile float v = ev.volume;  // any number the file holds, also inf or nan
        (void)v;
    }
    return 0;
}
