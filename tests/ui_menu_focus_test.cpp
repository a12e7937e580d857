// Menus without a mouse: the keyboard focus, its order, its look, and how it
// lives beside the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "fixtures/ui/test_env.h"
#include "gfx/device_record.h"
#include "platform/files.h"
#include "platform/window.h"
#include "ui/menu.h"
#include "ui/sprite_manager.h"

namespace {

class MenuFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::script::Reset();
        SetMenuKeysActive(false);
        Sprites.SetDevice(nullptr, &dev);
        uitest::WriteLanguage("");
        for (const char* n : {"out.tga", "over.tga", "on.tga", "onover.tga", "track.tga", "track_over.tga"})
            uitest::WriteTga(n, n[0] == 't' ? 200 : 8, 20);
        // laid out as a screen is: a row of two at the top (written right
        // first), a check box, a slider, a button without action, a bottom row
        uitest::WriteFile("m.xml", R"(<Screen>
            <Button name="right" xc="0.7" yc="0.2" width="0.2" height="0.1" action="procRight" outImg="out.tga" overImg="over.tga"/>
            <Button name="left" xc="0.3" yc="0.205" width="0.2" height="0.1" action="procLeft" outImg="out.tga" overImg="over.tga"/>
            <Button name="btnCheck" xc="0.5" yc="0.4" width="0.2" height="0.1" action="procCheck" outImg="out.tga"
                    overImg="over.tga" outImgChecked="on.tga" overImgChecked="onover.tga"/>
            <Button name="label" xc="0.5" yc="0.5" width="0.2" height="0.05" outImg="out.tga"/>
            <Button name="close" xc="0.5" yc="0.8" width="0.2" height="0.1" action="procClose" outImg="out.tga" overImg="over.tga"/>
            <Slider name="Volume" xc="0.5" yc="0.6" outSliderImg="track.tga" overSliderImg="track_over.tga"
                    outThumbImg="out.tga" overThumbImg="over.tga" action="procVolume"/>
            </Screen>)");
        menu = std::make_unique<CMenu>();
        ASSERT_TRUE(menu->Load("m.xml"));
    }
    void TearDown() override {
        SetMenuKeysActive(false);
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
    }
    const char* Key(int vk) { return menu->HandleMessage(nullptr, Msg::KeyDown, static_cast<uint32_t>(vk), 0, 0, 0, 0); }
    const char* Move(int x, int y) { return menu->HandleMessage(nullptr, Msg::MouseMove, 0, MakePointParam(x, y), 0, x, y); }
    const char* Click(int x, int y) {
        return menu->HandleMessage(nullptr, Msg::LButtonDown, kMouseLButton, MakePointParam(x, y), 0, x, y);
    }
    std::string Focused() const {
        int f = menu->Focus();
        if (f == kNoFocus) return "-";
        if (f >= kFocusSlider) return menu->sliders[f - kFocusSlider].name.c_str();
        return menu->buttons[f].name.c_str();
    }
    // The image each button is drawn with, in order.
    std::vector<std::string> ButtonImages() {
        dev.draws.clear();
        menu->Draw();
        std::vector<std::string> out;
        for (const RecordedDraw& d : dev.draws)
            if (d.texture) out.push_back(static_cast<RecordedTexture*>(d.texture)->name);
        return out;
    }

    uitest::TempDir dir;
    RecordingDevice dev;
    std::unique_ptr<CMenu> menu;
};

TEST_F(MenuFocusTest, ReadingOrderSkipsButtonsWithoutActionAndTakesSliders) {
    int order[40];
    int n = menu->FocusOrder(order, 40);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(order[i] >= kFocusSlider ? menu->sliders[order[i] - kFocusSlider].name.c_str()
                                                 : menu->buttons[order[i]].name.c_str());
    // the two top buttons share a row (0.2 and 0.205) and go left to right
    EXPECT_EQ(names, (std::vector<std::string>{"left", "right", "btnCheck", "Volume", "close"}));
    EXPECT_EQ(menu->DefaultFocus(), 1);  // "left"
}

TEST_F(MenuFocusTest, ArrowsAndTabWalkTheOrderRoundTheEnds) {
    EXPECT_STREQ(Key(Vk::Down), "");  // the first key only shows the focus
    EXPECT_EQ(Focused(), "left");
    EXPECT_TRUE(menu->KeyTaken());
    EXPECT_TRUE(MenuKeysActive());
    struct Step {
        int vk;
        bool shift;
        const char* then;
    } steps[] = {{Vk::Down, false, "right"}, {Vk::Right, false, "btnCheck"}, {Vk::Tab, false, "Volume"},
                 {Vk::Down, false, "close"}, {Vk::Down, false, "left"},       {Vk::Up, false, "close"},
                 {Vk::Tab, true, "Volume"},  {Vk::Up, false, "btnCheck"},     {Vk::Left, false, "right"}};
    for (const Step& s : steps) {
        plat::script::SetKeyHeld(Vk::Shift, s.shift);
        EXPECT_STREQ(Key(s.vk), "");
        EXPECT_EQ(Focused(), s.then) << s.vk;
    }
    plat::script::SetKeyHeld(Vk::Shift, false);
    // other keys are not the menu's
    EXPECT_STREQ(Key('A'), "");
    EXPECT_FALSE(menu->KeyTaken());
    EXPECT_STREQ(Key(Vk::Escape), "");
    EXPECT_FALSE(menu->KeyTaken());
}

TEST_F(MenuFocusTest, EnterAndSpaceActivateAsAClickDoes) {
    menu->SetFocus("btnCheck");
    EXPECT_STREQ(Key(Vk::Return), "procCheck");
    EXPECT_EQ(menu->buttons[2].checked, 1);
    char v[256];
    ASSERT_EQ(ReadSetting("OPTIONS", "btnCheck", v), 1);
    EXPECT_STREQ(v, "1");
    EXPECT_STREQ(Key(Vk::Space), "procCheck");
    EXPECT_EQ(menu->buttons[2].checked, 0);
    menu->SetFocus("close");
    EXPECT_STREQ(Key(Vk::Return), "procClose");
}

TEST_F(MenuFocusTest, LeftAndRightMoveAFocusedSliderInSteps) {
    menu->SetFocus("btnCheck");
    Key(Vk::Down);
    ASSERT_EQ(Focused(), "Volume");
    EXPECT_FLOAT_EQ(menu->sliders[0].value, 0.75f);
    EXPECT_STREQ(Key(Vk::Right), "procVolume");
    EXPECT_NEAR(menu->sliders[0].value, 0.8f, 1e-6);
    for (int i = 0; i < 10; ++i) Key(Vk::Right);
    EXPECT_FLOAT_EQ(menu->sliders[0].value, 1.0f);  // stops at the end
    for (int i = 0; i < 30; ++i) Key(Vk::Left);
    EXPECT_FLOAT_EQ(menu->sliders[0].value, 0.0f);
    char v[256];
    ASSERT_EQ(ReadSetting("OPTIONS", "Volume", v), 1);
    EXPECT_STREQ(v, "0.000000");
    EXPECT_STREQ(Key(Vk::Return), "");  // a slider has nothing to press
    EXPECT_EQ(Focused(), "Volume");
    // a value the mouse left between the steps goes onto the grid
    menu->sliders[0].value = 0.33f;
    Key(Vk::Right);
    EXPECT_NEAR(menu->sliders[0].value, 0.4f, 1e-6);
}

TEST_F(MenuFocusTest, TheFocusHasTheHoverLook) {
    Key(Vk::Tab);  // shows "left"
    std::vector<std::string> images = ButtonImages();
    // buttons in file order: right, left, btnCheck, label, close; then the slider track and thumb
    ASSERT_GE(images.size(), 7u);
    EXPECT_EQ(images[0], "out.tga");
    EXPECT_EQ(images[1], "over.tga");
    Key(Vk::Down);
    Key(Vk::Down);  // btnCheck
    images = ButtonImages();
    EXPECT_EQ(images[1], "out.tga");
    EXPECT_EQ(images[2], "over.tga");
    menu->buttons[2].checked = 1;
    EXPECT_EQ(ButtonImages()[2], "onover.tga");
    Key(Vk::Down);  // the slider shows its hover track
    images = ButtonImages();
    EXPECT_EQ(images[2], "on.tga");
    EXPECT_EQ(images[5], "track_over.tga");
}

TEST_F(MenuFocusTest, ThePointerTakesTheFocusAndTheKeysGoOnFromThere) {
    // "close" spans x 320..480, y 450..510
    Move(400, 480);
    EXPECT_EQ(Focused(), "close");
    EXPECT_FALSE(MenuKeysActive());
    Move(10, 10);  // a focus the pointer gave leaves with it, as hovering always did
    EXPECT_EQ(Focused(), "-");
    Key(Vk::Up);  // shows where the pointer was last
    EXPECT_EQ(Focused(), "close");
    Key(Vk::Up);
    EXPECT_EQ(Focused(), "Volume");
    Move(11, 11);  // a focus the keys gave stays when the pointer moves off everything
    EXPECT_EQ(Focused(), "Volume");
    Move(400, 480);
    EXPECT_EQ(Focused(), "close");
    EXPECT_FALSE(MenuKeysActive());
    // a click anywhere on a button moves the focus there too
    EXPECT_STREQ(Click(240, 120), "procLeft");
    EXPECT_EQ(Focused(), "left");
}

TEST_F(MenuFocusTest, AScreenOpenedByKeysShowsItsFocusAtOnce) {
    SetMenuKeysActive(true);
    menu->Draw();
    EXPECT_EQ(Focused(), "left");
    EXPECT_STREQ(Key(Vk::Return), "procLeft");  // no key is spent on showing it

    // the file may name the button the keys start on
    uitest::WriteFile("f.xml", R"(<Screen focus="b">
        <Button name="a" xc="0.5" yc="0.2" width="0.2" height="0.1" action="procA"/>
        <Button name="b" xc="0.5" yc="0.6" width="0.2" height="0.1" action="procB"/></Screen>)");
    CMenu other;
    ASSERT_TRUE(other.Load("f.xml"));
    other.Draw();
    EXPECT_EQ(other.Focus(), 1);
    // with the keys lent to something else the focus is not shown
    other.keysOff = true;
    other.Draw();
    EXPECT_EQ(other.Focus(), kNoFocus);
    EXPECT_STREQ(other.HandleMessage(nullptr, Msg::KeyDown, Vk::Return, 0, 0, 0, 0), "");
    EXPECT_FALSE(other.KeyTaken());
}

TEST_F(MenuFocusTest, HiddenElementsAreNotDrawnHitOrFocused) {
    ASSERT_TRUE(menu->ShowElement("close", false));
    EXPECT_FALSE(menu->ShowElement("nothing", false));
    int order[40];
    EXPECT_EQ(menu->FocusOrder(order, 40), 4);
    EXPECT_STREQ(Click(400, 480), "");
    EXPECT_FALSE(menu->SetFocus("close"));
    EXPECT_STREQ(menu->ActivateAction("procClose"), "");
    dev.draws.clear();
    menu->Draw();
    size_t hidden = dev.draws.size();
    menu->ShowElement("close", true);
    dev.draws.clear();
    menu->Draw();
    EXPECT_EQ(dev.draws.size(), hidden + 1);
    EXPECT_STREQ(menu->ActivateAction("procClose"), "procClose");
}

TEST_F(MenuFocusTest, OptionWritesThatFailAreCounted) {
    menu->SetFocus("btnCheck");
    plat::script::FailNextReplace(plat::script::ReplaceFault::Write);
    EXPECT_STREQ(Key(Vk::Return), "procCheck");
    EXPECT_EQ(menu->writeFailures, 1);
    EXPECT_EQ(menu->buttons[2].checked, 1);  // in force for this run all the same
    Key(Vk::Return);
    EXPECT_EQ(menu->writeFailures, 1);
    plat::script::FailNextReplace(plat::script::ReplaceFault::Rename);
    menu->SetChecked("btnCheck", 1);
    EXPECT_EQ(menu->writeFailures, 2);
}

// A mouse player sees the menus as the pointer makes them: a click gives
// the focus (for keys that may follow) but no hover look; that comes when
// the pointer moves onto the element, and goes when it leaves.
TEST_F(MenuFocusTest, AClickShowsTheHoverLookOnlyWhenThePointerMovesOntoIt) {
    Click(560, 120);  // "right" (x 480..640, y 90..150), with no move before
    EXPECT_EQ(Focused(), "right");
    EXPECT_FALSE(MenuKeysActive());
    std::vector<std::string> images = ButtonImages();
    ASSERT_GE(images.size(), 7u);
    EXPECT_EQ(images[0], "out.tga");
    Move(560, 125);
    EXPECT_EQ(ButtonImages()[0], "over.tga");
    Move(10, 10);
    EXPECT_EQ(ButtonImages()[0], "out.tga");
    // the slider (track 200 pixels wide about x 400, y 360) likewise
    ButtonImages();  // drawn once: its track has its size
    Click(450, 360);
    EXPECT_EQ(Focused(), "Volume");
    images = ButtonImages();
    EXPECT_EQ(images[5], "track.tga");
    Move(455, 360);
    EXPECT_EQ(ButtonImages()[5], "track_over.tga");
}

// Elements whose hover images are empty (a data set of the player's own may
// have them): the pointer draws them as it always did, the keys' focus never
// hides one or changes its size, and a slider's drag after a click is not missed.
TEST_F(MenuFocusTest, TheFocusLookNeverHidesAnElementOrChangesItsSize) {
    uitest::WriteTga("big_over.tga", 40, 30);
    uitest::WriteFile("bare.xml", R"(<Screen>
        <Button name="plain" xc="0.3" yc="0.2" stretch="no" action="procPlain" outImg="out.tga"/>
        <Button name="grows" xc="0.6" yc="0.2" stretch="no" action="procGrows" outImg="out.tga" overImg="big_over.tga"/>
        <Button name="btnBox" xc="0.5" yc="0.4" width="0.2" height="0.1" action="procBox" outImg="out.tga"
                outImgChecked="on.tga"/>
        <Slider name="Bare" xc="0.5" yc="0.6" outSliderImg="track.tga" outThumbImg="out.tga" action="procBare"/>
        </Screen>)");
    ASSERT_TRUE(menu->Load("bare.xml"));
    auto drawn = [&](int button) {  // the texture of draw `button` (one a button while each has an image)
        dev.draws.clear();
        menu->Draw();
        int seen = 0;
        for (const RecordedDraw& d : dev.draws) {
            if (seen++ == button) return d.texture ? std::string(static_cast<RecordedTexture*>(d.texture)->name) : "";
        }
        return std::string("(not drawn)");
    };
    ButtonImages();
    const float plainWidth = menu->buttons[0].width, growsWidth = menu->buttons[1].width;
    const float trackWidth = menu->sliders[0].trackWidth;
    ASSERT_GT(plainWidth, 0.0f);
    ASSERT_GT(trackWidth, 0.0f);

    Key(Vk::Tab);  // the keys: "plain" shown
    EXPECT_EQ(Focused(), "plain");
    EXPECT_EQ(drawn(0), "out.tga");
    EXPECT_FLOAT_EQ(menu->buttons[0].width, plainWidth);
    Key(Vk::Tab);  // "grows": its hover image, at its own size
    EXPECT_EQ(drawn(1), "big_over.tga");
    EXPECT_FLOAT_EQ(menu->buttons[1].width, growsWidth);
    Key(Vk::Tab);  // the check box, checked: no hover image for that state
    menu->buttons[2].checked = 1;
    EXPECT_EQ(drawn(2), "on.tga");
    Key(Vk::Tab);  // the slider
    EXPECT_EQ(Focused(), "Bare");
    ButtonImages();
    EXPECT_FLOAT_EQ(menu->sliders[0].trackWidth, trackWidth);
    EXPECT_GT(menu->sliders[0].thumbWidth, 0.0f);

    // the mouse: a click on the slider, then a drag along it with the button held
    Click(400, 360);
    EXPECT_FALSE(MenuKeysActive());
    ButtonImages();
    EXPECT_FLOAT_EQ(menu->sliders[0].trackWidth, trackWidth);
    plat::script::SetKeyHeld(Vk::LButton, true);
    EXPECT_STREQ(menu->HandleMessage(nullptr, Msg::MouseMove, kMouseLButton, MakePointParam(460, 360), 0, 460, 360),
                 "procBare");
    plat::script::SetKeyHeld(Vk::LButton, false);
    EXPECT_NEAR(menu->sliders[0].value, 0.8f, 0.01f);
    // and the pointer's hover with no hover image draws nothing, as it always did
    Move(240, 120);
    EXPECT_EQ(menu->buttons[0].over, 1);
    ButtonImages();
    EXPECT_EQ(menu->buttons[0].width, 0.0f);  // no image, no size
}

}  // namespace
