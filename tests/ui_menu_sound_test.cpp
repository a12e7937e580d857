// The menus' hover and click sounds, played through the sound manager.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "audio/sound_manager.h"
#include "fixtures/ui/test_env.h"
#include "gfx/device_record.h"
#include "sound/sound.h"
#include "ui/menu.h"
#include "ui/sprite_manager.h"

namespace {

// A 16-bit mono RIFF wave of a tone lasting `seconds`.
void WriteWave(const std::string& name, float seconds) {
    // At 22050 frames a second the 5-second waves of these tests hold 110250 frames, or 220500
    // bytes of samples at two bytes each.
    const uint32_t rate = 22050;
    const uint32_t frames = static_cast<uint32_t>(rate * seconds);
    std::string d;
    // Writes the lowest byte first whatever the host's own byte order, as RIFF wants it: 22050 is
    // 0x5622 and goes out as 22 56 00 00.
    auto u32 = [&d](uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>((v >> (8 * i)) & 255));
    };
    auto u16 = [&d](uint16_t v) {
        d.push_back(static_cast<char>(v & 255));
        d.push_back(static_cast<char>(v >> 8));
    };
    d += "RIFF";
    // This size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's head make 36, then the samples.
    u32(36 + frames * 2);
    d += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    d += "data";
    u32(frames * 2);
    // The cast goes through int16_t first, because half of the sine is negative and turning a
    // negative floating value straight into an unsigned type is undefined. The peak of 8000 stays
    // well within 16 bits.
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))));
    uitest::WriteFile(name, d);
}

class MenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::script::Reset();
        Sprites.SetDevice(nullptr, &dev);
        uitest::WriteLanguage("");
        // Five seconds outlast a test's few messages, so a sound started early is still counted at
        // the end. With a short wave the expected totals would depend on timing.
        WriteWave("over.wav", 5);
        WriteWave("click.wav", 5);
        uitest::WriteTga("track.tga", 200, 20);
        uitest::WriteTga("thumb.tga", 10, 30);
        uitest::WriteFile("m.xml", R"(<Screen overSound="over.wav" clickSound="click.wav">
            <Button name="a" xc="0.25" yc="0.5" width="0.2" height="0.2" action="procA"/>
            <Button name="b" xc="0.45" yc="0.5" width="0.2" height="0.2" action="procB"/>
            <Slider name="s" xc="0.5" yc="0.9" outSliderImg="track.tga" overSliderImg="track.tga"
                    outThumbImg="thumb.tga" overThumbImg="thumb.tga" action="procS"/>
            </Screen>)");
        menu = std::make_unique<CMenu>();
        // Checked before the sound output, so a menu that does not load fails the test even on a
        // machine without audio.
        ASSERT_TRUE(menu->Load("m.xml"));
        SoundManager.InitSoundManager();
        if (!SoundManager.OutputReady()) GTEST_SKIP() << "no audio output";
    }
    void TearDown() override {
        SoundManager.FreeMusicManager();
        // The textures go while the device is still set. After that the shared Sprites must let go
        // of dev, which dies with this fixture.
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
    }
    // How many times the named menu sound is sounding now (0 if never loaded).
    int Playing(const char* name) {
        // Overlapping plays of one sound share an entry, so the first match gives the whole count.
        // A loaded but silent sound gives 0 as well.
        for (int i = 0; i < SoundManager.SoundCount(); ++i)
            if (SoundManager.Entry(i).name == name) return plat::SamplePlayingCount(SoundManager.Entry(i).sample);
        return 0;
    }
    const char* Send(uint32_t message, int x, int y) {
        // The position is passed twice, packed into the message parameter and as plain cursor
        // coordinates; both must agree. The result is the action of the item hit.
        return menu->HandleMessage(nullptr, message, 0, MakePointParam(x, y), 0, x, y);
    }

    uitest::TempDir dir;
    RecordingDevice dev;
    std::unique_ptr<CMenu> menu;
};

TEST_F(MenuSoundTest, HoverSoundPlaysOncePerEntry) {
    // button a spans x 120..280, b 280..440 (sharing the border column)
    Send(Msg::MouseMove, 150, 300);
    EXPECT_EQ(Playing("over.wav"), 1);
    Send(Msg::MouseMove, 200, 310);  // within the same button
    EXPECT_EQ(Playing("over.wav"), 1);
    Send(Msg::MouseMove, 300, 300);  // straight onto the next one
    EXPECT_EQ(Playing("over.wav"), 2);
    // Leaving for an empty place starts nothing and does not cut off the two sounds already
    // running.
    Send(Msg::MouseMove, 10, 10);
    EXPECT_EQ(Playing("over.wav"), 2);
    EXPECT_EQ(Playing("click.wav"), 0);
}

TEST_F(MenuSoundTest, ClickSoundOnButtonsAndSlidersButNotOnDrags) {
    EXPECT_STREQ(Send(Msg::LButtonDown, 150, 300), "procA");
    EXPECT_EQ(Playing("click.wav"), 1);
    // A press beside every item returns an empty action, not null, and makes no click.
    EXPECT_STREQ(Send(Msg::LButtonDown, 700, 100), "");
    EXPECT_EQ(Playing("click.wav"), 1);

    menu->Draw();  // the slider's track gets its size: x 300..500, y 530..550
    EXPECT_STREQ(Send(Msg::LButtonDown, 400, 540), "procS");
    EXPECT_EQ(Playing("click.wav"), 2);
    // With the button held, moves along the track count as a drag: each still reports the slider's
    // action, but the click count stays at 2.
    plat::script::SetKeyHeld(Vk::LButton, true);
    EXPECT_STREQ(Send(Msg::MouseMove, 420, 540), "procS");
    EXPECT_STREQ(Send(Msg::MouseMove, 440, 540), "procS");
    plat::script::SetKeyHeld(Vk::LButton, false);
    EXPECT_EQ(Playing("click.wav"), 2);
    EXPECT_EQ(Playing("over.wav"), 1);  // entering the track
}

TEST_F(MenuSoundTest, SilentMenusAndMissingFilesPlayNothing) {
    uitest::WriteFile("q.xml", R"(<Screen overSound="gone.wav">
        <Button name="a" xc="0.25" yc="0.5" width="0.2" height="0.2" action="procA"/></Screen>)");
    // Loading into the same menu must also drop the sounds of m.xml. This screen names no click
    // sound, so a leftover one would be heard at the press below.
    ASSERT_TRUE(menu->Load("q.xml"));
    EXPECT_STREQ(Send(Msg::LButtonDown, 150, 300), "procA");
    Send(Msg::MouseMove, 150, 300);
    EXPECT_EQ(Playing("gone.wav"), 0);
    EXPECT_EQ(Playing("click.wav"), 0);
}

TEST_F(MenuSoundTest, KeysSoundAsThePointerDoes) {
    auto key = [this](int vk) { return menu->HandleMessage(nullptr, Msg::KeyDown, static_cast<uint32_t>(vk), 0, 0, 0, 0); };
    key(Vk::Down);  // shows the focus: as the pointer entering a button
    EXPECT_EQ(Playing("over.wav"), 1);
    key(Vk::Down);
    EXPECT_EQ(Playing("over.wav"), 2);
    EXPECT_EQ(Playing("click.wav"), 0);
    // The first Down only showed the focus on button a and the second moved it to b, hence procB.
    EXPECT_STREQ(key(Vk::Return), "procB");  // pressed: the click
    EXPECT_EQ(Playing("click.wav"), 1);
    key(Vk::Down);  // onto the slider, whose steps click as a click on it does
    menu->Draw();
    EXPECT_STREQ(key(Vk::Left), "procS");
    EXPECT_EQ(Playing("click.wav"), 2);
}

}  // namespace
