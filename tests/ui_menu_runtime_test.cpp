// Drawing menus and their reaction to messages, on the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fixtures/ui/test_env.h"
#include "gfx/device_record.h"
#include "platform/clock.h"
#include "ui/menu.h"
#include "ui/sprite_manager.h"

namespace {

using uitest::Count;
using uitest::Log;

// Loads small menus from XML, draws them on a recording device and sends them messages, then
// checks the draws, the menu's fields and the stored options. SetUp puts the global Sprites, the
// scripted platform and the font into a known state, and a test then calls LoadXml before it draws
// or sends anything. Sizes taken from images exist only after a Draw, so tests of unstretched
// buttons and sliders draw before they click. Positions in the XML are fractions of an 800 x 600
// client area, while messages carry pixels. Options go through config.ini, so a test can seed the
// file before loading or read it back after a click.
class MenuRuntimeTest : public ::testing::Test {
protected:
    // Sprites, FontColumns and FontRows are globals that outlive a test, so they are set afresh
    // here. The language file with the glyph widths must exist before LoadFont, and the device
    // must be attached before that too.
    void SetUp() override {
        plat::script::Reset();
        // Time zero lies in the visible half of the caret's blink, so tests that draw an edit box
        // can count on one extra glyph.
        plat::script::SetClock(0);
        FontColumns = 16;
        FontRows = 8;
        Sprites.SetDevice(nullptr, &dev);
        Sprites.widthsLoaded = 0;
        // 16 x 8 cells of 16 x 16 pixels; every glyph a full cell wide
        uitest::WriteTga("font.tga", 256, 128);
        uitest::WriteTga("font2.tga", 256, 128);
        // Builds a list of sixteen 16s, one for a column of the font. Four such lines give 64
        // widths, enough for the 63 symbols in SymbolList.
        std::string widths = "16";
        for (int k = 1; k < 16; ++k) widths += ",16";
        uitest::WriteLanguage("SymbolList=abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n" +
                              std::string("Line01_Width=") + widths + "\r\nLine02_Width=" + widths +
                              "\r\nLine03_Width=" + widths + "\r\nLine04_Width=" + widths + "\r\n");
        Sprites.LoadFont("font.tga");
        menu = std::make_unique<CMenu>();
    }
    // The textures go while the device is still attached, and Sprites lets go of the device before
    // the fixture destroys it. The real clock comes back so that the scripted time does not leak
    // into other tests.
    void TearDown() override {
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
        plat::script::UseRealClock();
    }
    // The body starts inside the opening Screen tag, so it must supply any attributes and then the
    // closing bracket itself; a body without attributes begins with that bracket. Loading again on
    // the same menu replaces the earlier elements, which the loops over several layouts depend on.
    // A failed ASSERT here leaves only this helper, not the calling test.
    void LoadXml(const std::string& body) {
        uitest::WriteFile("m.xml", "<Screen " + body + "</Screen>");
        ASSERT_TRUE(menu->Load("m.xml"));
    }
    // Gives the same point twice, packed as in a window message and as plain cursor coordinates,
    // so the two cannot disagree.
    const char* Send(uint32_t message, int x, int y, uint32_t code = 0) {
        return menu->HandleMessage(nullptr, message, code, MakePointParam(x, y), 0, x, y);
    }
    const char* Move(int x, int y, uint32_t flags = 0) { return Send(Msg::MouseMove, x, y, flags); }
    const char* Click(int x, int y) { return Send(Msg::LButtonDown, x, y, kMouseLButton); }
    // The cast through unsigned char keeps character codes above 127 from turning into huge values
    // by sign extension.
    void Type(char c) { menu->HandleMessage(nullptr, Msg::Char, static_cast<unsigned char>(c), 0, 0, 0, 0); }
    // Deleting is driven by the key-down message with code 8. The character message with the same
    // code is a different path, which RefusedCharacters covers.
    void Backspace() { menu->HandleMessage(nullptr, Msg::KeyDown, 8, 0, 0, 0, 0); }
    // The result of ReadSetting is not looked at: an option that was never stored is expected to
    // come back as an empty string, as the dragging test checks.
    std::string Option(const char* key) {
        char v[256];
        ReadSetting("OPTIONS", key, v);
        return v;
    }
    // Names of the textures of the draws, in order ("-" for none).
    std::vector<std::string> DrawnTextures() const {
        std::vector<std::string> out;
        // The cast to RecordedTexture holds because the textures were created by the recording
        // device attached in SetUp.
        for (const RecordedDraw& d : dev.draws)
            out.push_back(d.texture ? static_cast<RecordedTexture*>(d.texture)->name : "-");
        return out;
    }
    // Vertices 0 and 1 are the left and right ends of one edge. Adding 0.5 undoes the half-pixel
    // shift of the vertices, and the division turns pixels into a fraction of the width: ends at
    // 354.5 and 364.5 give 360, or 0.45.
    float CentreX(size_t i) const {
        const SpriteVertex* v = dev.draws[i].Vertices<SpriteVertex>();
        return ((v[0].x + v[1].x) / 2 + 0.5f) / 800.0f;
    }
    // The half-pixel shift cancels out in the difference, so no correction is needed here.
    float WidthPx(size_t i) const {
        const SpriteVertex* v = dev.draws[i].Vertices<SpriteVertex>();
        return v[1].x - v[0].x;
    }

    // Members are destroyed in reverse order: the menu first, then the device, and the temporary
    // directory last.
    uitest::TempDir dir;
    RecordingDevice dev;
    std::unique_ptr<CMenu> menu;
};

// ---------------------------------------------------------------- drawing

TEST_F(MenuRuntimeTest, DrawingOrder) {
    for (const char* f : {"bg.tga", "img1.tga", "img2.tga", "btn.tga", "track.tga", "thumb.tga"})
        uitest::WriteTga(f, 32, 16);
    // elements written in the opposite order of drawing
    LoadXml(R"(bgImage="bg.tga" xc="0.5" yc="0.5" width="1" height="1">
        <Slider name="s" xc="0.5" yc="0.9" outSliderImg="track.tga" outThumbImg="thumb.tga"/>
        <Button name="b" xc="0.5" yc="0.5" width="0.2" height="0.1" outImg="btn.tga" text="go"/>
        <Edit name="e" xc="0.1" yc="0.1" size="0.05" text="ab" maxlen="5"/>
        <Text text="xyz" xc="0.5" yc="0.2" size="0.05"/>
        <Text name="marker" xc="0.5" yc="0.3" size="0.05"/>
        <Image img="img1.tga" xc="0.2" yc="0.2" width="0.1" height="0.1"/>
        <Image img="img2.tga" stretch="no" xc="0.3" yc="0.2"/>)");
    menu->Draw();
    // Images come first, then texts, edit boxes, buttons and sliders, whatever their order in the
    // file. The text named "marker" has no text and adds no draw. The edit box adds three glyphs
    // because the caret is visible at time zero.
    std::vector<std::string> expected = {"bg.tga", "img1.tga", "img2.tga",
                                         "font.tga", "font.tga", "font.tga",               // text
                                         "font.tga", "font.tga", "font.tga",               // "ab_"
                                         "btn.tga", "font.tga", "font.tga",                // button, label
                                         "track.tga", "thumb.tga"};
    EXPECT_EQ(DrawnTextures(), expected);
    for (const RecordedDraw& d : dev.draws) {
        EXPECT_EQ(d.colours[0], 0xFFFFFFFFu);
        EXPECT_EQ(d.State(RenderState::AlphaBlendEnable), 1u);
    }
    // the background stretched over the client area, the unstretched image at its pixel size
    EXPECT_NEAR(WidthPx(0), 800, 1e-3);
    // The stretched image is 0.1 of 800, so 80 pixels wide although its file has 32.
    EXPECT_NEAR(WidthPx(1), 80, 1e-3);
    EXPECT_NEAR(WidthPx(2), 32, 1e-3);
}

// The caret is an extra glyph after the text, shown during the first 500 ms of each second. "ab"
// therefore gives three draws at 499 ms, two from 500 to 999, and three again at 1000.
TEST_F(MenuRuntimeTest, CaretBlinksEveryHalfSecond) {
    LoadXml(R"(><Edit name="e" xc="0.1" yc="0.1" size="0.05" text="ab"/>)");
    struct Case {
        uint32_t ms;
        size_t glyphs;
    } cases[] = {{0, 3}, {499, 3}, {500, 2}, {999, 2}, {1000, 3}};
    for (const Case& c : cases) {
        plat::script::SetClock(c.ms);
        // The log must be emptied between draws, or the glyphs of the earlier cases would be
        // counted as well.
        dev.ClearLog();
        menu->Draw();
        EXPECT_EQ(dev.draws.size(), c.glyphs) << c.ms;
    }
}

// The image depends on both flags together, but the font needs only one of them: hovering or being
// checked is enough for the "over" font.
TEST_F(MenuRuntimeTest, ButtonImageAndFontFollowTheState) {
    for (const char* f : {"out.tga", "over.tga", "on.tga", "on_over.tga"}) uitest::WriteTga(f, 32, 16);
    LoadXml(R"(buttonFont="font.tga" buttonOverFont="font2.tga">
        <Button name="b" xc="0.5" yc="0.5" width="0.2" height="0.1" text="a"
                outImg="out.tga" overImg="over.tga" outImgChecked="on.tga" overImgChecked="on_over.tga"/>)");
    struct Case {
        int over, checked;
        const char* image;
        const char* font;
    } cases[] = {{0, 0, "out.tga", "font.tga"},
                 {1, 0, "over.tga", "font2.tga"},
                 {0, 1, "on.tga", "font2.tga"},
                 {1, 1, "on_over.tga", "font2.tga"}};
    // Makes font.tga the current font before the loop, since the buttons must hand back whichever
    // font was in use before them.
    Sprites.LoadFont("font.tga");
    for (const Case& c : cases) {
        // The flags are set directly, so the test covers drawing alone, without the hit test or
        // the toggling of a click.
        menu->buttons[0].over = c.over;
        menu->buttons[0].checked = c.checked;
        dev.ClearLog();
        menu->Draw();
        ASSERT_EQ(dev.draws.size(), 2u);
        EXPECT_EQ(DrawnTextures()[0], c.image);
        EXPECT_EQ(DrawnTextures()[1], c.font);
        EXPECT_EQ(std::string(Sprites.GetFontName()), "font.tga");  // the font before the buttons again
        EXPECT_FLOAT_EQ(menu->buttons[0].textSize, 0.04f);
    }
}

// An image file that cannot be found is treated like no image at all: no draw for it, and the
// label still appears. That leaves two glyphs for "ab" and one for "c".
TEST_F(MenuRuntimeTest, ButtonWithoutImageDrawsOnlyItsLabel) {
    LoadXml(R"(><Button name="b" xc="0.5" yc="0.5" width="0.2" height="0.1" text="ab" outImg="gone.tga"/>
        <Button name="c" xc="0.5" yc="0.7" width="0.2" height="0.1" text="c"/>)");
    menu->Draw();
    EXPECT_EQ(DrawnTextures(), (std::vector<std::string>{"font.tga", "font.tga", "font.tga"}));
}

TEST_F(MenuRuntimeTest, LabelPlacement) {
    uitest::WriteTga("btn.tga", 64, 32);
    // glyph cell at size 0.04: 0.04 * 0.75 = 0.03 wide
    const float S = 0.03f;
    // The offset is a full button width from the centre, not half. With "left" the label starts at
    // 0.5 + 0.2 = 0.7, so its first glyph is centred on 0.715. With "right" it ends at 0.3, so two
    // glyphs of 0.03 start at 0.24 and the first is centred on 0.255. Without an alignment the
    // pair is centred on 0.5, its first glyph on 0.485.
    struct Case {
        const char* align;
        float firstCentre;
    } cases[] = {{"left", 0.5f + 0.2f + S / 2}, {"right", 0.5f - 0.2f - 2 * S + S / 2}, {"", 0.5f - S / 2}};
    for (const Case& c : cases) {
        LoadXml(std::string(R"(><Button xc="0.5" yc="0.5" width="0.2" height="0.1" text="ab" align=")") + c.align +
                "\"/>");
        dev.ClearLog();
        menu->Draw();
        ASSERT_EQ(dev.draws.size(), 2u) << c.align;
        EXPECT_NEAR(CentreX(0), c.firstCentre, 1e-5) << c.align;
    }
}

// With stretch="no" the width and height from the file are dropped at the first draw in favour of
// the image's pixels, and the text size becomes the height of a font cell, 16 pixels.
TEST_F(MenuRuntimeTest, UnstretchedButtonTakesItsImageSize) {
    uitest::WriteTga("btn.tga", 64, 30);
    LoadXml(R"(><Button name="b" xc="0.5" yc="0.5" width="0.9" height="0.9" text="ab" align="left" stretch="no"
                outImg="btn.tga" action="procGo"/>)");
    menu->Draw();
    const MenuButton& b = menu->buttons[0];
    EXPECT_FLOAT_EQ(b.width, 64 / 800.0f);
    EXPECT_FLOAT_EQ(b.height, 30 / 600.0f);
    EXPECT_FLOAT_EQ(b.textSize, 16 / 600.0f);
    ASSERT_EQ(dev.draws.size(), 3u);
    EXPECT_NEAR(WidthPx(0), 64, 1e-3);
    // the label pixel-exact, starting one image width right of the centre
    EXPECT_NEAR(CentreX(1) * 800, 400 + 64 + 8, 1e-3);
    // A glyph is drawn at 0.94 of its cell, 15.04 of 16 pixels, with the cut shared by both sides
    // so that its centre stays put.
    EXPECT_NEAR(WidthPx(1), 0.94f * 16, 1e-3);
    // the click rectangle follows the image: 400 +- 32, 300 +- 15
    EXPECT_STREQ(Click(430, 300), "procGo");
    // With the 0.9 from the file the button would reach x 760, so a miss at 440 shows that the
    // image's size is in use.
    EXPECT_STREQ(Click(440, 300), "");
}

// A text's own font lasts for that text only: the next one is drawn with the general font, which
// is also the current font afterwards.
TEST_F(MenuRuntimeTest, TextWithItsOwnFont) {
    LoadXml(R"(><Text text="ab" font="font2.tga" xc="0.5" yc="0.5" size="0.05"/><Text text="c" xc="0.5" yc="0.6" size="0.05"/>)");
    menu->Draw();
    EXPECT_EQ(DrawnTextures(), (std::vector<std::string>{"font2.tga", "font2.tga", "font.tga"}));
    EXPECT_EQ(std::string(Sprites.GetFontName()), "font.tga");
}

TEST_F(MenuRuntimeTest, SliderTrackAndThumb) {
    uitest::WriteTga("track.tga", 200, 20);
    uitest::WriteTga("track_over.tga", 100, 20);
    uitest::WriteTga("thumb.tga", 10, 30);
    LoadXml(R"(><Slider name="s" xc="0.5" yc="0.5" outSliderImg="track.tga" overSliderImg="track_over.tga"
                outThumbImg="thumb.tga" overThumbImg="thumb.tga"/>)");
    menu->Draw();
    const MenuSlider& s = menu->sliders[0];
    // The track is 200 of 800 pixels, so 0.25 wide. It runs from 0.375 to 0.625, and the initial
    // value of 0.75 puts the thumb's centre at 0.5625.
    EXPECT_FLOAT_EQ(s.trackWidth, 0.25f);
    EXPECT_FLOAT_EQ(s.trackHeight, 20 / 600.0f);
    EXPECT_FLOAT_EQ(s.thumbWidth, 10 / 800.0f);
    EXPECT_FLOAT_EQ(s.thumbHeight, 0.05f);
    ASSERT_EQ(dev.draws.size(), 2u);
    EXPECT_NEAR(CentreX(1), 0.375f + 0.75f * 0.25f, 1e-5);  // value 0.75
    EXPECT_NEAR(WidthPx(1), 10, 1e-3);
    menu->sliders[0].over = 1;
    dev.ClearLog();
    menu->Draw();
    EXPECT_EQ(DrawnTextures()[0], "track_over.tga");
    // The sizes are taken anew at each draw from the image in use, so a hover track of 100 pixels
    // halves the width, and the clickable area with it.
    EXPECT_FLOAT_EQ(menu->sliders[0].trackWidth, 0.125f);
}

// At 0 and at 100 % the thumb stays on its track (its centre stops half a
// thumb short of the ends); in between it is where the value puts it.
TEST_F(MenuRuntimeTest, TheThumbNeverSticksOutPastItsTrack) {
    uitest::WriteTga("track.tga", 200, 20);
    uitest::WriteTga("thumb.tga", 28, 30);
    LoadXml(R"(><Slider name="s" xc="0.5" yc="0.5" outSliderImg="track.tga" outThumbImg="thumb.tga"/>)");
    const float left = 0.375f * 800, right = 0.625f * 800;  // the track's ends in pixels
    // Half of the 28-pixel thumb is 14, so the centre is held between 314 and 486. A value of 0.03
    // would put it at 306 and is moved to 314, while 0.25 gives 350 and is left alone. Only the
    // drawn position is limited.
    struct {
        float value, centre;  // the thumb's centre (pixels)
    } cases[] = {{0.0f, left + 14}, {0.03f, left + 14}, {0.5f, 400}, {0.25f, left + 50}, {1.0f, right - 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        menu->sliders[0].value = c.value;
        dev.ClearLog();
        menu->Draw();
        ASSERT_EQ(dev.draws.size(), 2u);
        const float centre = CentreX(1) * 800;
        EXPECT_NEAR(centre, c.centre, 0.01f);
        EXPECT_GE(centre - WidthPx(1) / 2, left - 0.01f);
        EXPECT_LE(centre + WidthPx(1) / 2, right + 0.01f);
    }
}

// ---------------------------------------------------------------- buttons

TEST_F(MenuRuntimeTest, OverlappingButtons) {
    // The first button spans x 320 to 480 and the second 400 to 560. Hovering marks every button
    // under the pointer, but a click goes to the first one in file order, so 430 gives procA and
    // only a point past the first button reaches procB.
    LoadXml(R"(><Button name="a" xc="0.5" yc="0.5" width="0.2" height="0.2" action="procA"/>
               <Button name="b" xc="0.6" yc="0.5" width="0.2" height="0.2" action="procB"/>)");
    EXPECT_STREQ(Move(430, 300), "");
    EXPECT_EQ(menu->buttons[0].over, 1);
    EXPECT_EQ(menu->buttons[1].over, 1);
    EXPECT_STREQ(Click(430, 300), "procA");  // in both
    EXPECT_STREQ(Click(500, 300), "procB");  // in the second only
    Move(10, 10);
    EXPECT_EQ(menu->buttons[0].over, 0);
    EXPECT_EQ(menu->buttons[1].over, 0);
}

TEST_F(MenuRuntimeTest, BorderPixelsDoNotHit) {
    // x from 360 to 440, y from 270 to 330 on 800 x 600
    LoadXml(R"(><Button name="a" xc="0.5" yc="0.5" width="0.1" height="0.1" action="procA"/>)");
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{360, 300, false}, {361, 300, true}, {439, 300, true}, {440, 300, false},
                 {400, 270, false}, {400, 271, true}, {400, 329, true}, {400, 330, false}};
    for (const Case& c : cases) {
        // The hit test, the hover flag and the click are checked at the same points, since all
        // three must agree on the edges.
        EXPECT_EQ(HitButton(menu->buttons[0], c.x, c.y), c.hit) << c.x << "," << c.y;
        Move(c.x, c.y);
        EXPECT_EQ(menu->buttons[0].over, c.hit ? 1 : 0);
        EXPECT_STREQ(Click(c.x, c.y), c.hit ? "procA" : "");
    }
}

TEST_F(MenuRuntimeTest, CheckBoxClicksAreStoredAtOnce) {
    // The outImgChecked attribute is what makes a button a check box. Its image file is not needed
    // here, as nothing is drawn.
    LoadXml(R"(><Button name="btnSound" outImgChecked="on.tga" xc="0.5" yc="0.5" width="0.2" height="0.2"
                action="procSoundMode"/>)");
    EXPECT_STREQ(Click(400, 300), "procSoundMode");
    EXPECT_EQ(menu->buttons[0].checked, 1);
    EXPECT_EQ(Option("btnSound"), "1");
    EXPECT_STREQ(Click(400, 300), "procSoundMode");
    EXPECT_EQ(menu->buttons[0].checked, 0);
    EXPECT_EQ(Option("btnSound"), "0");
    // any non-zero state unchecks
    menu->buttons[0].checked = -1;
    Click(400, 300);
    EXPECT_EQ(menu->buttons[0].checked, 0);
}

// Without outImgChecked a click only returns the action: the checked flag stays 0 and no settings
// file is written.
TEST_F(MenuRuntimeTest, PlainButtonsStoreNothing) {
    LoadXml(R"(><Button name="btnGo" xc="0.5" yc="0.5" width="0.2" height="0.2" action="procGo"/>)");
    EXPECT_STREQ(Click(400, 300), "procGo");
    EXPECT_EQ(menu->buttons[0].checked, 0);
    EXPECT_EQ(uitest::ReadFile("config.ini"), "");
}

TEST_F(MenuRuntimeTest, RadioGroups) {
    // The states are read while the menu loads, so the file has to be written before LoadXml.
    uitest::WriteFile("config.ini", "[OPTIONS]\r\nbtnBoy=1\r\nbtnGirl=0\r\n");
    LoadXml(R"(><Button name="btnBoy" radioGroup="p" outImgChecked="on.tga" xc="0.25" yc="0.5" width="0.2" height="0.2" action="procBoy"/>
               <Button name="btnGirl" radioGroup="p" outImgChecked="on.tga" xc="0.75" yc="0.5" width="0.2" height="0.2" action="procGirl"/>
               <Button name="btnOther" radioGroup="p" xc="0.5" yc="0.1" width="0.1" height="0.1"/>)");
    // This button is in the group but is no check box. It is checked by hand to show that the
    // group clears such members too.
    menu->buttons[2].checked = 1;
    ASSERT_EQ(menu->buttons[0].checked, 1);
    // clicking the checked one stores 0, but the group keeps it checked in memory
    EXPECT_STREQ(Click(200, 300), "procBoy");
    // The click first toggles 1 to 0 and stores that; only then does the group set the clicked
    // button to 1 and the others to 0. Memory and file therefore differ from here on.
    EXPECT_EQ(Option("btnBoy"), "0");
    EXPECT_EQ(menu->buttons[0].checked, 1);
    EXPECT_EQ(menu->buttons[2].checked, 0);
    // the other one: stored 1; the first unchecked in memory, its stored value left
    EXPECT_STREQ(Click(600, 300), "procGirl");
    EXPECT_EQ(Option("btnGirl"), "1");
    EXPECT_EQ(menu->buttons[1].checked, 1);
    EXPECT_EQ(menu->buttons[0].checked, 0);
    EXPECT_EQ(Option("btnBoy"), "0");
}

// ---------------------------------------------------------------- sliders

class SliderTest : public MenuRuntimeTest {
protected:
    // The base SetUp comes first because it creates the directory state, the device link and the
    // menu that the lines below use.
    void SetUp() override {
        MenuRuntimeTest::SetUp();
        uitest::WriteTga("track.tga", 200, 20);
        uitest::WriteTga("thumb.tga", 10, 30);
        // track from x 300 to 500, y 290 to 310
        LoadXml(R"(clickSound="" ><Slider name="Volume" xc="0.5" yc="0.5" outSliderImg="track.tga" overSliderImg="track.tga"
                    outThumbImg="thumb.tga" overThumbImg="thumb.tga" action="procVolume"/>)");
    }
};

TEST_F(SliderTest, NotHitBeforeItIsDrawn) {
    // The track has no size until a draw has measured its image, so no point can lie inside it.
    // HitSlider reports a miss as -1, which cannot be mistaken for a value from 0 to 1.
    EXPECT_FLOAT_EQ(HitSlider(menu->sliders[0], 400, 300), -1.0f);
    EXPECT_STREQ(Click(400, 300), "");
    EXPECT_FLOAT_EQ(menu->sliders[0].value, 0.75f);
}

TEST_F(SliderTest, ClickAtThirtyPercent) {
    menu->Draw();
    EXPECT_STREQ(Click(360, 300), "procVolume");
    // The value is the distance from the track's left end over its length: (360 - 300) / 200 =
    // 0.3. It is stored as text with six decimals.
    EXPECT_NEAR(menu->sliders[0].value, 0.3f, 1e-5);
    EXPECT_EQ(Option("Volume"), "0.300000");
    dev.ClearLog();
    menu->Draw();
    ASSERT_EQ(dev.draws.size(), 2u);
    EXPECT_NEAR(CentreX(1) * 800, 360, 1e-3);
    // outside the track, and on its border
    EXPECT_STREQ(Click(300, 300), "");
    EXPECT_STREQ(Click(400, 280), "");
    // A miss gives -1 rather than the nearest end, so a click beside the track does not pull the
    // value to 0 or 1.
    EXPECT_FLOAT_EQ(HitSlider(menu->sliders[0], 250, 300), -1.0f);
}

TEST_F(SliderTest, DraggingWithTheButtonHeld) {
    menu->Draw();
    // moving without the button: hover only
    EXPECT_STREQ(Move(450, 300), "");
    EXPECT_EQ(menu->sliders[0].over, 1);
    EXPECT_FLOAT_EQ(menu->sliders[0].value, 0.75f);
    // Hovering must not write the option, or merely crossing the slider would change the settings.
    EXPECT_EQ(Option("Volume"), "");
    Move(450, 400);
    EXPECT_EQ(menu->sliders[0].over, 0);
    // the button state of the moment counts, not the flags of the message
    EXPECT_STREQ(Move(450, 300, kMouseLButton), "");
    EXPECT_FLOAT_EQ(menu->sliders[0].value, 0.75f);

    // From here the platform reports the button as held, so each move on the track sets the value,
    // stores it and returns the action again.
    plat::script::SetKeyHeld(Vk::LButton, true);
    for (int x : {320, 340, 480}) {
        EXPECT_STREQ(Move(x, 300, kMouseLButton), "procVolume") << x;
        EXPECT_NEAR(menu->sliders[0].value, (x - 300) / 200.0f, 1e-5);
        char stored[32];
        std::snprintf(stored, sizeof stored, "%f", (x - 300) / 200.0f);
        EXPECT_EQ(Option("Volume"), stored);
    }
    // leaving the track while held changes nothing
    EXPECT_STREQ(Move(600, 300, kMouseLButton), "");
    // The value stays at (480 - 300) / 200 = 0.9 from the last move on the track; it does not jump
    // to 1 when the pointer passes the end.
    EXPECT_NEAR(menu->sliders[0].value, 0.9f, 1e-5);
    plat::script::SetKeyHeld(Vk::LButton, false);
}

// ---------------------------------------------------------------- edit boxes

TEST_F(MenuRuntimeTest, TypingGoesToEveryBoxAndBackspaceToTheFirstNonEmpty) {
    // Edit boxes have no focus of their own: a character is added to both, while backspace takes
    // one from the first box that still has text. After "ab" in both, three backspaces empty the
    // first and leave "a" in the second.
    LoadXml(R"(><Edit name="e1" maxlen="10"/><Edit name="e2" maxlen="10"/>)");
    Type('a');
    Type('b');
    EXPECT_EQ(menu->edits[0].text, "ab");
    EXPECT_EQ(menu->edits[1].text, "ab");
    Backspace();
    EXPECT_EQ(menu->edits[0].text, "a");
    EXPECT_EQ(menu->edits[1].text, "ab");
    Backspace();
    Backspace();
    EXPECT_EQ(menu->edits[0].text, "");
    EXPECT_EQ(menu->edits[1].text, "a");
    // other keys do not delete
    menu->HandleMessage(nullptr, Msg::KeyDown, Vk::Delete, 0, 0, 0, 0);
    EXPECT_EQ(menu->edits[1].text, "a");
}

TEST_F(MenuRuntimeTest, EditLengthLimits) {
    // The limit is cut to at most 20 and fractions are dropped, so 50 accepts 20 and 3.9 accepts
    // 3. A missing, zero or negative limit accepts nothing.
    struct Case {
        const char* maxlen;
        size_t accepted;
    } cases[] = {{"maxlen=\"5\"", 5}, {"maxlen=\"50\"", 20}, {"maxlen=\"0\"", 0}, {"", 0},
                 {"maxlen=\"-3\"", 0}, {"maxlen=\"3.9\"", 3}};
    for (const Case& c : cases) {
        LoadXml(std::string("><Edit name=\"e\" ") + c.maxlen + "/>");
        // Thirty characters exceed the largest limit, so the final length shows the limit and not
        // the amount typed.
        for (int i = 0; i < 30; ++i) Type('x');
        EXPECT_EQ(menu->edits[0].text.size(), c.accepted) << c.maxlen;
    }
}

TEST_F(MenuRuntimeTest, RefusedCharacters) {
    // Both boxes have room for ten characters, so a refusal below cannot come from the length. One
    // box blocking a character is enough to keep it out of the other.
    LoadXml(R"(><Edit name="e1" maxlen="10" blockedchars="q"/><Edit name="e2" maxlen="10"/>)");
    Type('q');   // blocked in the first box: refused for all
    Type('!');   // not in the font
    Type('\r');  // the character message after Enter
    Type(8);     // and after backspace
    Type('\0');
    EXPECT_EQ(menu->edits[0].text, "");
    EXPECT_EQ(menu->edits[1].text, "");
    Type(' ');  // a blank always passes the font test
    Type('Z');
    // The blank is not in SymbolList either, yet it is accepted, unlike the exclamation mark.
    EXPECT_EQ(menu->edits[0].text, " Z");
    EXPECT_EQ(menu->edits[1].text, " Z");
}

TEST_F(MenuRuntimeTest, OtherMessagesAreIgnored) {
    LoadXml(R"(><Button name="a" xc="0.5" yc="0.5" width="0.2" height="0.2" action="procA"/><Edit name="e" maxlen="5" text="ab"/>)");
    // The point lies inside the button and code 8 would delete on key-down, so a wrongly handled
    // message would show up as an action, a hover flag or a shorter text.
    EXPECT_STREQ(Send(Msg::RButtonDown, 400, 300), "");
    EXPECT_STREQ(Send(Msg::LButtonUp, 400, 300), "");
    EXPECT_STREQ(Send(Msg::KeyUp, 400, 300, 8), "");
    EXPECT_STREQ(Send(Msg::Timer, 400, 300), "");
    EXPECT_EQ(menu->buttons[0].over, 0);
    EXPECT_EQ(menu->edits[0].text, "ab");
}

TEST_F(MenuRuntimeTest, PacketCarriesTheCursorNow) {
    LoadXml(R"(><Button name="a" xc="0.5" yc="0.5" width="0.2" height="0.2" action="procA"/>)");
    // MakeMenuMessage asks the platform for the cursor when it is called, so the position has to
    // be set first.
    plat::SetCursorPos(400, 300);
    MenuMessage m = MakeMenuMessage(reinterpret_cast<WindowHandle>(0x1234), Msg::LButtonDown, 1, 77);
    EXPECT_EQ(m.window, reinterpret_cast<WindowHandle>(0x1234));
    EXPECT_EQ(m.message, Msg::LButtonDown);
    EXPECT_EQ(m.p1, 1u);
    EXPECT_EQ(m.p2, 77);
    EXPECT_EQ(m.zero, 0u);
    EXPECT_EQ(m.cursorX, 400);
    EXPECT_EQ(m.cursorY, 300);
    // The second parameter is 77, not a packed 400, 300, so the hit comes from the cursor fields
    // of the packet.
    EXPECT_STREQ(menu->HandleMessage(m), "procA");
}

}  // namespace
