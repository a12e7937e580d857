// The menu XML loader on any bytes, with a config.ini beside it.
#include <cstdio>

#include "fuzz_support.h"
#include "ui/menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    static bool config = false;
    if (!config) {
        config = true;
        const char ini[] = "[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\nMusicVolume=0.5\r\nSfxVolume=2e9\r\n";
        qvfuzz::PutFile("config.ini", reinterpret_cast<const uint8_t*>(ini), sizeof ini - 1);
    }
    qvfuzz::PutFile("menu.xml", data, size);
    static CMenu menu;  // large: kept out of the stack
    menu.Load("menu.xml");
    if (menu.buttonCount < 0 || menu.buttonCount > kMaxMenuButtons || menu.textCount < 0 ||
        menu.textCount > kMaxMenuTexts || menu.imageCount < 0 || menu.imageCount > kMaxMenuImages ||
        menu.sliderCount < 0 || menu.sliderCount > kMaxMenuSliders || menu.editCount < 0 ||
        menu.editCount > kMaxMenuEdits)
        __builtin_trap();
    for (int i = 0; i < menu.buttonCount; ++i) (void)menu.IsChecked(menu.buttons[i].name.c_str());
    (void)menu.GetTextX("title");
    std::remove("applog.htm");  // the loader logs every file; keep the folder small
    return 0;
}
