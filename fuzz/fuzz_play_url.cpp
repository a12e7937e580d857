// "play.url" on any bytes: the shortcut reader and the check the address
// must pass before the desktop's opener sees it (which is not started
// here). Checks: an address read is not empty; one that passes starts
// with http:// or https:// and a host and holds no blank or control byte.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    qvfuzz::PutFile("play.url", data, size);
    std::string url;
    if (!plat::ReadShortcutUrl("play.url", url)) {
        if (!url.empty()) __builtin_trap();
        return 0;
    }
    if (url.empty()) __builtin_trap();
    if (!plat::IsWebAddress(url.c_str())) return 0;
    std::string lower = url.substr(0, 8);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    size_t skip = lower.compare(0, 7, "http://") == 0 ? 7 : lower.compare(0, 8, "https://") == 0 ? 8 : 0;
    if (skip == 0 || url.size() <= skip) __builtin_trap();
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) __builtin_trap();
    if (std::strlen(url.c_str()) != url.size()) __builtin_trap();  // the opener gets all of it
    return 0;
}
