// The bitmap font on any language file: the bytes up to the first zero
// byte are the ENGLISH section of "language.ini" (glyph table size, symbol
// list, width rows, code page, locale, texts), the rest is drawn with every
// alignment and as a typed name, composed with counts (its plural choices),
// asked as a locale, and a few keys are looked up as the game does.
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/shell.h"
#include "fixtures/ui/test_env.h"
#include "fuzz_support.h"
#include "gfx/device_record.h"
#include "formats/code_pages.h"
#include "ui/language_choice.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::EnterScratchFolder();
    static RecordingDevice* device = nullptr;
    if (!device) {
        device = new RecordingDevice();
        uitest::WriteTga("font.tga", 256, 128);
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    size_t iniSize = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
    std::string ini = "[ENGLISH]\r\n" + std::string(bytes, iniSize);
    std::string text = zero ? std::string(bytes + iniSize + 1, size - iniSize - 1) : std::string("Game Over");
    text = text.c_str();  // drawn as a C string
    qvfuzz::PutFile("language.ini", reinterpret_cast<const uint8_t*>(ini.data()), ini.size());
    LanguageName = "ENGLISH";

    static CSpriteManager* sprites = nullptr;
    delete sprites;  // a fresh manager reads the widths again
    sprites = new CSpriteManager();
    sprites->SetDevice(nullptr, device);
    sprites->LoadFont("font.tga");
    const uint32_t flags[] = {0, 1, 2, 4, 8, 16, TEXT_AS_TYPED, TEXT_AS_TYPED | TEXT_RIGHT, 0xFFFFFFFFu};
    for (uint32_t f : flags) {
        sprites->DrawString(0.5f, 0.5f, 0.1f, 0xFFFFFFFFu, f, text.c_str());
        device->ClearLog();
    }
    sprites->DrawString(0.0f, 1.0f, 3.0e38f, 0xFFFFFFFFu, 0, text.c_str());
    sprites->DrawString(-1.0e30f, 0.0f, 1.0e-30f, 0xFFFFFFFFu, 2, text.c_str());
    device->ClearLog();
    for (const char* key : {"Game Over", "Level_N", "SymbolList", "", "Line01_Width"}) (void)GetLanguageText(key);
    // the text as a translation with counts, and the section's own texts so
    for (const char* count : {"0", "1", "3", "22", "1000000", "-7", "x", ""}) {
        (void)ComposeText(text.c_str(), {count, count, "99"});
        (void)FillTextFor("ru", text.c_str(), {count});
    }
    (void)ComposeText("Lives left: %1", {"21"});
    (void)LanguageForLocale(text.c_str());
    (void)TypedText(text.c_str());
    char shown[32];
    for (int page : {cp::kWestern, cp::kCentral, cp::kCyrillic}) cp::TypedToCodePage(text.c_str(), page, shown, sizeof shown);
    std::string encoded;
    uint32_t missing = 0;
    (void)cp::FromUtf8(text, cp::kCyrillic, encoded, missing);
    std::remove("applog.htm");
    return 0;
}
