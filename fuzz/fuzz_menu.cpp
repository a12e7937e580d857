// The menu XML loader on any bytes, with a config.ini and a font beside
// it; what loads is drawn on the recording device and given a few mouse
// moves, clicks and keys (positions and sizes come from the file).
#include <cstdio>
#include <string>

#include "fixtures/ui/test_env.h"
#include "fuzz_support.h"
#include "gfx/device_record.h"
#include "platform/window.h"
#include "ui/menu.h"
#include "ui/sprite_manager.h"

namespace {

RecordingDevice* g_device = nullptr;

void Setup() {
    const char ini[] = "[OPTIONS]\r\nbtnSound=1\r\nbtnMusic=0\r\nMusicVolume=0.5\r\nSfxVolume=2e9\r\n";
    qvfuzz::PutFile("config.ini", reinterpret_cast<const uint8_t*>(ini), sizeof ini - 1);
    FontColumns = 16;
    FontRows = 8;
    g_device = new RecordingDevice();
    Sprites.SetDevice(nullptr, g_device);
    uitest::WriteTga("font.tga", 256, 128);
    std::string widths = "16";
    for (int k = 1; k < 16; ++k) widths += ",16";
    uitest::WriteLanguage("SymbolList=abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n" +
                          std::string("Line01_Width=") + widths + "\r\nLine02_Width=" + widths +
                          "\r\nLine03_Width=" + widths + "\r\nLine04_Width=" + widths + "\r\n");
    Sprites.LoadFont("font.tga");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    static bool ready = false;
    if (!ready) {
        ready = true;
        Setup();
    }
    qvfuzz::PutFile("menu.xml", data, size);
    static CMenu menu;  // large: kept out of the stack
    if (menu.Load("menu.xml")) {
        if (menu.buttonCount < 0 || menu.buttonCount > kMaxMenuButtons || menu.textCount < 0 ||
            menu.textCount > kMaxMenuTexts || menu.imageCount < 0 || menu.imageCount > kMaxMenuImages ||
            menu.sliderCount < 0 || menu.sliderCount > kMaxMenuSliders || menu.editCount < 0 ||
            menu.editCount > kMaxMenuEdits)
            __builtin_trap();
        for (int i = 0; i < menu.buttonCount; ++i) (void)menu.IsChecked(menu.buttons[i].name.c_str());
        (void)menu.GetTextX("title");
        menu.Draw();
        const int points[][2] = {{400, 300}, {0, 0}, {799, 599}, {-5, 700}, {120, 40}};
        for (const auto& p : points) {
            menu.HandleMessage(nullptr, Msg::MouseMove, 0, MakePointParam(p[0], p[1]), 0, p[0], p[1]);
            menu.HandleMessage(nullptr, Msg::LButtonDown, kMouseLButton, MakePointParam(p[0], p[1]), 0, p[0], p[1]);
            menu.HandleMessage(nullptr, Msg::LButtonUp, 0, MakePointParam(p[0], p[1]), 0, p[0], p[1]);
        }
        menu.HandleMessage(nullptr, Msg::Char, 'a', 0, 0, 0, 0);
        menu.HandleMessage(nullptr, Msg::KeyDown, 8, 0, 0, 0, 0);
        menu.Draw();
        g_device->ClearLog();
    }
    std::remove("applog.htm");  // the loader logs every file; keep the folder small
    return 0;
}
