// The message and question box, composed texts and their width.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fixtures/ui/test_env.h"
#include "gfx/device_record.h"
#include "platform/window.h"
#include "ui/message_box.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace {

int g_yes = 0, g_no = 0;
void Yes() { ++g_yes; }
void No() { ++g_no; }
void ShowAnother() { ShowNotice("second"); }

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::script::Reset();
        SetMenuKeysActive(false);
        CloseMessageBox();
        g_yes = g_no = 0;
        Sprites.SetDevice(nullptr, &dev);
        uitest::WriteLanguage("Yes=Ja\r\n");
        uitest::WriteTga("b.tga", 8, 8);
        // the box as the data set lays it out: OK in the middle, Yes left, No right
        uitest::WriteFile("menu-message.xml", R"(<Screen>
            <Image img="b.tga" xc="0.5" yc="0.5" width="0.7" height="0.4"/>
            <Text name="txtBoxLine1" text="" xc="0.5" yc="0.4" size="0.04"/>
            <Text name="txtBoxLine2" text="" xc="0.5" yc="0.45" size="0.03"/>
            <Text name="txtBoxLine3" text="" xc="0.5" yc="0.5" size="0.03"/>
            <Button name="btnOk" text="OK" xc="0.5" yc="0.6" width="0.2" height="0.06" action="procOk" outImg="b.tga" overImg="b.tga"/>
            <Button name="btnYes" text="Yes" xc="0.37" yc="0.6" width="0.2" height="0.06" action="procYes" outImg="b.tga" overImg="b.tga"/>
            <Button name="btnNo" text="No" xc="0.63" yc="0.6" width="0.2" height="0.06" action="procNo" outImg="b.tga" overImg="b.tga"/>
            </Screen>)");
        ASSERT_TRUE(LoadMessageBox());
    }
    void TearDown() override {
        CloseMessageBox();
        SetMenuKeysActive(false);
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
    }
public:
    bool Send(uint32_t message, uint32_t p1 = 0, int x = 0, int y = 0) {
        MenuMessage m;
        m.message = message;
        m.p1 = p1;
        m.p2 = MakePointParam(x, y);
        m.cursorX = x;
        m.cursorY = y;
        return MessageBoxMessage(m);
    }
    bool Key(int vk) { return Send(Msg::KeyDown, static_cast<uint32_t>(vk)); }

protected:
    uitest::TempDir dir;
    RecordingDevice dev;
};

TEST_F(MessageBoxTest, NoBoxTakesNothing) {
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_FALSE(Key(Vk::Return));
    EXPECT_FALSE(Send(Msg::LButtonDown, kMouseLButton, 400, 360));
}

TEST_F(MessageBoxTest, AQuestionStartsOnNoAndTakesEveryMessage) {
    ShowQuestion("Clear?", "All of it.", Yes, No);
    ASSERT_TRUE(MessageBoxIsQuestion());
    EXPECT_STREQ(MessageBoxLine(0), "Clear?");
    EXPECT_STREQ(MessageBoxLine(1), "All of it.");
    EXPECT_STREQ(MessageBoxLine(2), "");
    // modal: letters, clicks beside the buttons, moves are all the box's
    EXPECT_TRUE(Key('A'));
    EXPECT_TRUE(Send(Msg::LButtonDown, kMouseLButton, 10, 10));
    EXPECT_TRUE(MessageBoxShown());
    EXPECT_TRUE(Key(Vk::Return));  // the focus is on "No": a slip of Enter keeps everything
    EXPECT_FALSE(MessageBoxShown());
    EXPECT_EQ(g_yes, 0);
    EXPECT_EQ(g_no, 1);
}

TEST_F(MessageBoxTest, EveryWayToAnswer) {
    struct Case {
        const char* what;
        void (*answer)(MessageBoxTest&);
        int yes, no;
    } cases[] = {
        {"Left then Enter", [](MessageBoxTest& t) { t.Key(Vk::Left); t.Key(Vk::Return); }, 1, 0},
        {"Tab then Space", [](MessageBoxTest& t) { t.Key(Vk::Tab); t.Key(Vk::Space); }, 1, 0},
        {"Esc", [](MessageBoxTest& t) { t.Key(Vk::Escape); }, 0, 1},
        {"right button", [](MessageBoxTest& t) { t.Send(Msg::RButtonDown, kMouseRButton, 10, 10); }, 0, 1},
        // "Yes" spans x 216..376, y 342..378
        {"click on Yes", [](MessageBoxTest& t) { t.Send(Msg::LButtonDown, kMouseLButton, 300, 360); }, 1, 0},
        {"click on No", [](MessageBoxTest& t) { t.Send(Msg::LButtonDown, kMouseLButton, 500, 360); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_yes = g_no = 0;
        ShowQuestion("Q", "", Yes, No);
        c.answer(*this);
        EXPECT_FALSE(MessageBoxShown());
        EXPECT_EQ(g_yes, c.yes);
        EXPECT_EQ(g_no, c.no);
    }
}

TEST_F(MessageBoxTest, ANoticeHasOneButtonAndMayLeadToTheNext) {
    ShowNotice("first", "", "third", ShowAnother);
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_FALSE(MessageBoxIsQuestion());
    // the question's buttons are not there to be clicked
    EXPECT_TRUE(Send(Msg::LButtonDown, kMouseLButton, 300, 360));
    EXPECT_STREQ(MessageBoxLine(0), "first");
    EXPECT_TRUE(Key(Vk::Return));  // "OK"
    ASSERT_TRUE(MessageBoxShown());
    EXPECT_STREQ(MessageBoxLine(0), "second");
    EXPECT_TRUE(Key(Vk::Escape));
    EXPECT_FALSE(MessageBoxShown());
}

TEST_F(MessageBoxTest, DrawnOverTheScreenWithItsLines) {
    ShowQuestion("Q", "", Yes);
    dev.draws.clear();
    DrawMessageBox();
    // the panel and the two buttons of a question (no font: no glyphs)
    EXPECT_EQ(dev.draws.size(), 3u);
    CloseMessageBox();
    dev.draws.clear();
    DrawMessageBox();
    EXPECT_TRUE(dev.draws.empty());
}

TEST_F(MessageBoxTest, WithoutItsFileEnterStillAnswers) {
    MenuMessageBox = CMenu();
    ShowNotice("n", "", "", Yes);
    EXPECT_TRUE(Key(Vk::Return));
    EXPECT_EQ(g_yes, 1);
    ShowQuestion("q", "", Yes, No);
    EXPECT_TRUE(Key(Vk::Return));
    EXPECT_EQ(g_no, 1);
}

TEST(WriteFailureReasonTest, TheCausesAPlayerCanMend) {
    EXPECT_STREQ(WriteFailureReason(ENOSPC), "The disk is full.");
    EXPECT_STREQ(WriteFailureReason(EDQUOT), "The disk is full.");
    for (int e : {EACCES, EPERM, EROFS}) EXPECT_STREQ(WriteFailureReason(e), "The file or its folder is write-protected.");
    EXPECT_STREQ(WriteFailureReason(EIO), "The game's log tells the cause.");
}

TEST(ComposeTextTest, NumberedPlacesAreFilledAndNothingIsAFormat) {
    uitest::TempDir dir;
    uitest::WriteLanguage("Bonus %1=%2 x %1 (%%)\r\nEvil=%s %n %d %1\r\n");
    EXPECT_STREQ(ComposeText("Bonus %1", {"3", "seven"}).c_str(), "seven x 3 (%)");
    // printf conversions in a language file stay text
    EXPECT_STREQ(ComposeText("Evil", {"ok"}).c_str(), "%s %n %d ok");
    // a key without translation is its own pattern; missing values are empty
    EXPECT_STREQ(ComposeText("Lives left: %1 of %2", {"2"}).c_str(), "Lives left: 2 of ");
    EXPECT_STREQ(FillText("%9%", {"a"}).c_str(), "%");
    EXPECT_STREQ(NumberText(-42).c_str(), "-42");
    std::string long_(400, 'x');
    EXPECT_EQ(FillText(long_.c_str(), {}).size(), 255u);  // cut to the text's room
}

TEST(TextWidthTest, MeasuresAsTheFontDraws) {
    uitest::TempDir dir;
    RecordingDevice dev;
    plat::script::Reset();
    Sprites.SetDevice(nullptr, &dev);
    Sprites.widthsLoaded = 0;
    FontColumns = 16;
    FontRows = 8;
    // 16 x 16 pixel cells; 'a' is 8/16 of a cell wide, 'b' a whole cell
    uitest::WriteTga("font.tga", 256, 128);
    uitest::WriteLanguage("SymbolList=ab\r\nLine01_Width=8,16\r\nLong=abab\r\n");
    EXPECT_FLOAT_EQ(TextWidth("a", 0.1f), 0.0f);  // no font yet
    Sprites.LoadFont("font.tga");
    // a cell 0.1 high is 60 pixels on 600, as wide on 800: 0.075
    EXPECT_NEAR(TextWidth("b", 0.1f), 0.075f, 1e-6);
    EXPECT_NEAR(TextWidth("ab", 0.1f), 0.075f * 1.5f, 1e-6);
    EXPECT_NEAR(TextWidth("?", 0.1f), 0.075f / 2, 1e-6);  // not on the sheet: half a cell
    EXPECT_NEAR(TextWidth("Long", 0.1f), 0.075f * 3, 1e-6);  // translated first
    Sprites.DeleteAllTextures();
    Sprites.SetDevice(nullptr, nullptr);
}

}  // namespace
