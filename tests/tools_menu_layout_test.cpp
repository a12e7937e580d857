// The layout of every shipped menu in every language of language.ini, measured
// with the game's own font code (the shipped sheet and each language's glyph
// widths): every text fits on its panel (or on the screen), every button label
// inside its button, and no text, label, slider, button or picture runs into
// another. The values the screens draw at named anchors (the player, the
// language, the campaign, the HUD's numbers, the frame rate) are measured too,
// with the longest value each can show. A new text or a new language that
// does not fit fails here, with the menu, the language and the element named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/shell.h"
#include "gfx/device_record.h"
#include "platform/files.h"
#include "platform/window_script.h"
#include "support/temp_dir.h"
#include "ui/language_choice.h"
#include "ui/menu.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace fs = std::filesystem;

namespace {

// The eleven menus every build has; any further menu-*.xml of the data set is
// checked too.
const char* const kMenus[] = {"menu-main.xml",         "menu-selectgame.xml",    "menu-options.xml",
                              "menu-highscores.xml",   "menu-pause.xml",         "menu-ingame.xml",
                              "menu-instructions.xml", "menu-instructions2.xml", "menu-instructions3.xml",
                              "menu-load.xml",         "menu-save.xml"};

// Buttons of one menu that its screen never shows at the same time (a box
// that asks shows Yes and No, one that tells shows OK), so they may share a place.
struct Alternatives {
    const char* menu;
    const char* button;
    std::vector<std::string> others;
};
const Alternatives kNeverTogether[] = {
    {"menu-message.xml", "btnOk", {"btnYes", "btnNo"}},
};

// What the screens draw at a named anchor: the keys (translated when drawn)
// or values, the longest each anchor can show, and how it is aligned there.
struct AnchorValues {
    const char* menu;
    const char* anchor;
    uint32_t flags;
    std::vector<std::string> values;  // kLanguageTitleKey: the language's own name
};
const AnchorValues kAnchors[] = {
    {"menu-options.xml", "txtPlayer", TEXT_CENTRE, {"Boy", "Girl"}},
    {"menu-options.xml", "txtLanguage", TEXT_CENTRE, {kLanguageTitleKey}},
    {"menu-options.xml", "txtJoystickNote", 0, {"No joystick found"}},
    {"menu-highscores.xml", "txtGameType", TEXT_CENTRE, {"Baby Trip", "Nice Journey", "Big Adventure"}},
    {"menu-ingame.xml", "txtLevelNum", TEXT_CENTRE, {"50"}},
    {"menu-ingame.xml", "txtCrystalsNum", TEXT_CENTRE, {"289/289"}},
    {"menu-ingame.xml", "txtLivesNum", TEXT_CENTRE, {"99"}},
    {"menu-ingame.xml", "txtScoreNum", TEXT_CENTRE, {"999999"}},
    {"menu-ingame.xml", "txtTimeNum", TEXT_CENTRE, {"10:00.0"}},
    {"menu-ingame.xml", "txtFreeze", TEXT_CENTRE, {"Freeze"}},
    {"menu-ingame.xml", "txtFreezeNum", TEXT_CENTRE, {"5.0"}},
    {"menu-ingame.xml", "txtShield", TEXT_CENTRE, {"Shield"}},
    {"menu-ingame.xml", "txtShieldNum", TEXT_CENTRE, {"25.0"}},
    {"menu-ingame.xml", "txtFps", TEXT_RIGHT, {"FPS: 999"}},
    // the select screen's rows: the pictures, the best score, the shipped
    // campaigns' descriptions (a player's campaign's own texts are fitted to
    // their room when drawn)
    {"menu-selectgame.xml", "txtRowPic1", TEXT_CENTRE, {"Graphics\\menu\\pic_enemy1.tga"}},
    {"menu-selectgame.xml", "txtRowPic4", TEXT_CENTRE, {"Graphics\\menu\\pic_crystal.tga"}},
    {"menu-selectgame.xml", "txtRowBest1", TEXT_RIGHT, {"No score yet", "Best: %1"}},
    {"menu-selectgame.xml", "txtRowBest5", TEXT_RIGHT, {"No score yet", "Best: %1"}},
    {"menu-selectgame.xml", "txtRowLine1", 0, {"slow creatures, plenty of bonuses"}},
    {"menu-selectgame.xml", "txtRowLine2", 0, {"quick wanderers, ghosts, a hunter"}},
    {"menu-selectgame.xml", "txtRowLine3", 0, {"tight mazes, bridges, every creature"}},
    {"menu-selectgame.xml", "txtPage", TEXT_CENTRE, {"10 / 20"}},
};

// Labels the screens draw on buttons of their own (whose text is empty in the
// menu): the buttons whose name starts so, the label, its height as a part of
// the button's.
struct ButtonLabel {
    const char* menu;
    const char* namePrefix;
    const char* text;
    float heightShare;
};
const ButtonLabel kButtonLabels[] = {
    {"menu-highscores.xml", "btnWatch", "Watch", 0.75f},  // the replay screen's DrawWatchLabels
    // the select screen's rows: the shipped campaigns' names (DrawSelectScreen)
    {"menu-selectgame.xml", "btnRow", "Baby Trip", 0.04f / 0.066f},
    {"menu-selectgame.xml", "btnRow", "Nice Journey", 0.04f / 0.066f},
    {"menu-selectgame.xml", "btnRow", "Big Adventure", 0.04f / 0.066f},
};

constexpr float kGap = 0.004f;        // between two elements: at least 3 pixels across
constexpr float kScreenEdge = 0.01f;  // what is on no panel keeps off the screen's edge
constexpr float kLabelSize = 0.04f;   // the height of a button label (stretched buttons)

struct Box {
    float x0, y0, x1, y1;
    std::string what;
    int element;         // the menu element it belongs to (a label shares its button's)
    bool picture = false;
    std::string button;  // the button it is or labels, if any
    float cx() const { return (x0 + x1) / 2; }
    float cy() const { return (y0 + y1) / 2; }
};

struct Panel {
    Box outer, inner;
};

std::string Describe(const Box& b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, " [%.3f..%.3f x %.3f..%.3f]", b.x0, b.x1, b.y0, b.y1);
    return b.what + buf;
}

bool Overlap(const Box& a, const Box& b, float gap) {
    return a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;
}

bool Alternative(const char* file, const Box& a, const Box& b) {
    for (const Alternatives& alt : kNeverTogether) {
        if (std::strcmp(alt.menu, file)) continue;
        auto pair = [&](const std::string& x, const std::string& y) {
            return x == alt.button && std::find(alt.others.begin(), alt.others.end(), y) != alt.others.end();
        };
        if (pair(a.button, b.button) || pair(b.button, a.button)) return true;
    }
    return false;
}

bool Inside(const Box& b, const Box& area) {
    const float eps = 1e-4f;
    return b.x0 >= area.x0 - eps && b.x1 <= area.x1 + eps && b.y0 >= area.y0 - eps && b.y1 <= area.y1 + eps;
}

Box Rect(float xc, float yc, float w, float h, const std::string& what, int element) {
    return {xc - w / 2, yc - h / 2, xc + w / 2, yc + h / 2, what, element};
}

uint32_t AlignFlags(const char* align, const char* stretch) {
    uint32_t f = !std::strcmp(align, "left") ? 0 : !std::strcmp(align, "right") ? TEXT_RIGHT : TEXT_CENTRE;
    if (!std::strcmp(stretch, "no")) f |= TEXT_PIXEL_EXACT;
    return f;
}

class MenuLayout : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(QV_GAME_DIR)) {
            const std::string name = e.path().filename().string();
            if (name == "language.ini" || name == "Graphics" || name.rfind("menu-", 0) == 0) {
                if (e.is_directory())
                    fs::create_directory_symlink(e.path(), dir.File(name));
                else
                    fs::copy_file(e.path(), dir.File(name));
            }
        }
        plat::script::Reset();  // an 800 x 600 canvas
        Sprites.SetDevice(nullptr, &device);
        saved = LanguageName;
    }
    void TearDown() override {
        Sprites.DeleteAllTextures();
        Sprites.SetDevice(nullptr, nullptr);
        Sprites.widthsLoaded = 0;
        LanguageName = saved;
    }

    // The language as the game selects it, with the sheet menus start from.
    void UseLanguage(const std::string& name) {
        Sprites.fontFileName.clear();
        SelectLanguage(name.c_str());
        Sprites.LoadFont("Graphics\\font01.tga");
        ASSERT_GT(Sprites.symbolList.size(), 90u) << name;
    }

    // Width of a text in a font (the menu's label font, or a text's own).
    float Width(float size, uint32_t flags, const std::string& text, const char* font) {
        if (font && font[0]) Sprites.LoadFont(font);
        const float w = Sprites.TextWidth(size, flags, text.c_str());
        if (font && font[0]) Sprites.LoadFont("Graphics\\font01.tga");
        return w;
    }

    Box TextBox(float x, float y, float size, uint32_t flags, const std::string& text, const char* font,
                const std::string& what, int element) {
        const float w = Width(size, flags, text, font);
        float x0 = x;
        if (flags & TEXT_RIGHT)
            x0 = x - w;
        else if (flags & TEXT_CENTRE)
            x0 = x - w / 2;
        const std::string shown = GetLanguageText(text.c_str());
        return {x0, y - size / 2, x0 + w, y + size / 2, what + " '" + (shown.empty() ? text : shown) + "'", element};
    }

    void TexturePixels(const char* name, float& w, float& h) {
        int tw = 0, th = 0;
        Sprites.GetTextureSize(Sprites.GetTexture(name), tw, th);
        w = tw / 800.0f;
        h = th / 600.0f;
    }

    // Everything one menu draws, in the current language; problems go to `faults`.
    void Check(const char* file, const CMenu& m, std::vector<std::string>& faults) {
        const std::string where = std::string(file) + " [" + LanguageName.c_str() + "]: ";
        std::vector<Panel> panels;
        std::vector<Box> boxes;
        int element = 0;
        for (int i = 0; i < m.imageCount; ++i, ++element) {
            const MenuImage& im = m.images[i];
            const std::string name = im.img.c_str();
            Box r = Rect(im.xc, im.yc, im.width, im.height, "image " + name, element);
            if (!std::strcmp(im.stretch.c_str(), "no")) {
                float w, h;
                TexturePixels(im.img.c_str(), w, h);
                r = Rect(im.xc, im.yc, w, h, r.what, element);
            }
            if (name.find("panel_") != std::string::npos || name.find("hud_bar") != std::string::npos) {
                // a panel's art has a soft glow and a rim round its glass: keep clear of them
                float tw = 0, th = 0;
                TexturePixels(im.img.c_str(), tw, th);
                const bool glass = name.find("panel_") != std::string::npos && tw > 0 && th > 0;
                const float inX = glass ? 14 / (tw * 800) * im.width + 0.006f : 0;
                const float inY = glass ? 14 / (th * 600) * im.height + 0.006f : 0;
                panels.push_back({r, {r.x0 + inX, r.y0 + inY, r.x1 - inX, r.y1 - inY, r.what, element}});
                continue;
            }
            r.picture = true;
            boxes.push_back(r);
        }
        for (int i = 0; i < m.textCount; ++i, ++element) {
            const MenuText& t = m.texts[i];
            const uint32_t flags = AlignFlags(t.align.c_str(), t.stretch.c_str());
            std::vector<std::string> values;
            if (!t.text.empty()) values.push_back(t.text.c_str());
            for (const AnchorValues& a : kAnchors)
                if (!std::strcmp(a.menu, file) && t.name == a.anchor)
                    for (const std::string& v : a.values) {
                        values.push_back(v);
                        // the screens draw these with their own alignment
                        if (!(a.flags & TEXT_RIGHT) != !(flags & TEXT_RIGHT) ||
                            !(a.flags & TEXT_CENTRE) != !(flags & TEXT_CENTRE))
                            faults.push_back(where + "anchor " + a.anchor + " is aligned otherwise than drawn");
                    }
            for (const std::string& v : values) {
                Box b = TextBox(t.xc, t.yc, t.size, flags, v, t.font.c_str(), "text", element);
                if (b.x1 - b.x0 <= 0) faults.push_back(where + Describe(b) + " measures nothing");
                boxes.push_back(b);
            }
        }
        for (int i = 0; i < m.buttonCount; ++i, ++element) {
            const MenuButton& b = m.buttons[i];
            float w = b.width, h = b.height, size = kLabelSize;
            if (!std::strcmp(b.stretch.c_str(), "no")) {
                TexturePixels(b.outImg.c_str(), w, h);
                size = 0;  // pixel-exact label: measured at the sheet's own size
            }
            const std::string name = std::string("button ") + b.name.c_str();
            if (!b.outImg.empty()) {
                boxes.push_back(Rect(b.xc, b.yc, w, h, name, element));
                boxes.back().button = b.name.c_str();
            }
            // its own label, or the ones the screen draws on it (each measured)
            std::vector<std::pair<std::string, float>> labels;
            if (!b.text.empty()) labels.push_back({b.text.c_str(), size});
            for (const ButtonLabel& l : kButtonLabels)
                if (!std::strcmp(l.menu, file) && std::string(b.name.c_str()).rfind(l.namePrefix, 0) == 0)
                    labels.push_back({l.text, b.height * l.heightShare});
            for (const auto& [text, labelSize] : labels) {
                size = labelSize;
                const bool left = !std::strcmp(b.align.c_str(), "left"), right = !std::strcmp(b.align.c_str(), "right");
                uint32_t flags = left ? 0 : right ? TEXT_RIGHT : TEXT_CENTRE;
                if (!std::strcmp(b.stretch.c_str(), "no")) flags |= TEXT_PIXEL_EXACT;
                const float x = left ? b.xc + w : right ? b.xc - w : b.xc;
                Box label = TextBox(x, b.yc, size ? size : kLabelSize, flags, text, m.buttonFont.c_str(),
                                    "label of " + name, element);
                label.button = b.name.c_str();
                if (left || right) {
                    label.element = ++element;  // beside its button: an element of its own
                    boxes.push_back(label);
                    continue;
                }
                // on the button: clear of its rounded ends and rim
                const float pad = 0.45f * h;
                const Box room{b.xc - w / 2 + pad, b.yc - h / 2, b.xc + w / 2 - pad, b.yc + h / 2, "", element};
                if (!Inside(label, room) || size > h) {
                    char buf[120];
                    std::snprintf(buf, sizeof buf, " is %.3f wide; its button has room for %.3f", label.x1 - label.x0,
                                  room.x1 - room.x0);
                    faults.push_back(where + Describe(label) + buf);
                }
            }
        }
        for (int i = 0; i < m.sliderCount; ++i, ++element) {
            const MenuSlider& s = m.sliders[i];
            float tw, th, mw, mh;
            TexturePixels(s.outSliderImg.c_str(), tw, th);
            TexturePixels(s.outThumbImg.c_str(), mw, mh);
            // the thumb's centre runs from one end of the track to the other
            boxes.push_back(Rect(s.xc, s.yc, tw + mw, std::max(th, mh), std::string("slider ") + s.name.c_str(),
                                 element));
        }

        const Box screen{kScreenEdge, kScreenEdge / 2, 1 - kScreenEdge, 1 - kScreenEdge / 2, "the screen", -1};
        for (const Box& b : boxes) {
            const Panel* on = nullptr;
            for (const Panel& p : panels) {
                const bool holds = b.cx() > p.outer.x0 && b.cx() < p.outer.x1 && b.cy() > p.outer.y0 &&
                                   b.cy() < p.outer.y1;
                const float area = (p.outer.x1 - p.outer.x0) * (p.outer.y1 - p.outer.y0);
                if (holds && (!on || area < (on->outer.x1 - on->outer.x0) * (on->outer.y1 - on->outer.y0))) on = &p;
            }
            const Box& area = on ? on->inner : screen;
            if (!Inside(b, area))
                faults.push_back(where + Describe(b) + " runs past " + (on ? Describe(on->inner) : "the screen"));
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                if (a.element == b.element || (a.picture && b.picture) || Alternative(file, a, b)) continue;
                if (Overlap(a, b, kGap)) faults.push_back(where + Describe(a) + " runs into " + Describe(b));
            }
    }

    qvtest::TempDir dir;
    RecordingDevice device;
    FixedText<255> saved;
};

TEST_F(MenuLayout, EveryTextFitsItsElementAndPanelInEveryLanguage) {
    const std::vector<std::string> languages = AvailableLanguages();
    ASSERT_GE(languages.size(), 2u);  // English and German at least
    std::vector<std::string> files(std::begin(kMenus), std::end(kMenus));
    for (const std::string& f : plat::ListFiles("*.xml"))
        if (f.rfind("menu-", 0) == 0 && std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    std::vector<std::string> faults;
    for (const std::string& language : languages) {
        UseLanguage(language);
        for (const std::string& file : files) {
            CMenu menu;
            ASSERT_TRUE(menu.Load(file.c_str())) << file;
            Check(file.c_str(), menu, faults);
        }
    }
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

// The captions over the game (the HUD's, the replay's band, its problems)
// stay on the screen, or on their band, in every language, with the longest
// values they can show.
TEST_F(MenuLayout, TheCaptionsFitInEveryLanguage) {
    struct Caption {
        const char* key;
        std::vector<const char*> values;
        float size, x0, x1;  // the room: [x0, x1] of the screen
    };
    const float kBandX0 = 0.22f + 0.01f, kBandX1 = 0.78f - 0.01f;  // the replay's band, 0.56 wide
    const Caption captions[] = {
        {"Time up!", {}, 0.1f, 0.01f, 0.99f},
        {"Life lost!", {}, 0.1f, 0.01f, 0.99f},
        {"Lives left: %1", {"88"}, 0.06f, 0.01f, 0.99f},
        {"No lives left", {}, 0.06f, 0.01f, 0.99f},
        {"Level bonus: %1", {"999"}, 0.08f, 0.01f, 0.99f},
        {"%1 lives x 10 + %2 seconds left", {"88", "88"}, 0.045f, 0.01f, 0.99f},
        {"Game saved", {}, 0.06f, 0.01f, 0.99f},
        {"Level_N", {}, 0.13f, 0.01f, 0.99f},
        {"Final score: %1", {"888888"}, 0.065f, 0.01f, 0.99f},
        {"Replay", {}, 0.045f, kBandX0, kBandX1},
        {"Replay - paused", {}, 0.045f, kBandX0, kBandX1},
        {"Replay - 4x speed", {}, 0.045f, kBandX0, kBandX1},
        {"Space: pause   Right arrow: faster   Esc: stop", {}, 0.026f, kBandX0, kBandX1},
    };
    std::vector<const char*> problems = {"This entry has no replay.", "The replay file cannot be read.",
                                         "The replay is damaged or from another version of the game.",
                                         "The replay was recorded with other levels.",
                                         "The replay does not fit this game.",
                                         "The replay went another way than it was recorded."};
    for (const std::string& language : AvailableLanguages()) {
        UseLanguage(language);
        auto check = [&](const char* key, const ComposedText& shown, float size, float x0, float x1) {
            // composed: measured glyph by glyph, as drawn (its look-up finds nothing)
            int index[256];
            float widths[256];
            const float w = Sprites.MeasureGlyphs(shown.c_str(), Sprites.GlyphCellWidth(size, 0), index, widths);
            EXPECT_LE(w, x1 - x0) << language << ": '" << key << "' is " << w << " wide, its room " << x1 - x0;
        };
        for (const Caption& c : captions) {
            ComposedText shown;
            switch (c.values.size()) {
            case 0: shown = ComposeText(c.key); break;
            case 1: shown = ComposeText(c.key, {c.values[0]}); break;
            default: shown = ComposeText(c.key, {c.values[0], c.values[1]}); break;
            }
            check(c.key, shown, c.size, c.x0, c.x1);
        }
        for (const char* p : problems) check(p, ComposeText(p), 0.026f, 0.01f, 0.99f);
    }
}

// The check itself: a text too wide for its panel, a label too wide for its
// button, a text that runs into a slider and one off the screen are found.
TEST_F(MenuLayout, TheCheckFindsWhatDoesNotFit) {
    UseLanguage(AvailableLanguages().front());
    dir.Write("menu-bad.xml",
              "<Screen buttonFont=\"Graphics\\font01.tga\">\n"
              "  <Image img=\"Graphics\\menu\\panel_options.tga\" xc=\"0.5\" yc=\"0.5\" width=\"0.4\" height=\"0.4\"/>\n"
              "  <Text text=\"A line far too long for the small panel it is on\" xc=\"0.5\" yc=\"0.4\" "
              "size=\"0.04\"/>\n"
              "  <Button name=\"btnTight\" text=\"A long label\" xc=\"0.5\" yc=\"0.5\" width=\"0.1\" height=\"0.06\" "
              "outImg=\"Graphics\\menu\\button_small.tga\"/>\n"
              "  <Text text=\"Volume\" xc=\"0.32\" yc=\"0.62\" size=\"0.03\" align=\"left\"/>\n"
              "  <Slider name=\"Vol\" xc=\"0.45\" yc=\"0.62\" outSliderImg=\"Graphics\\menu\\slider.tga\" "
              "outThumbImg=\"Graphics\\menu\\thumb.tga\"/>\n"
              "  <Text text=\"Off the edge\" xc=\"0.99\" yc=\"0.95\" size=\"0.03\"/>\n"
              "</Screen>\n");
    CMenu menu;
    ASSERT_TRUE(menu.Load("menu-bad.xml"));
    std::vector<std::string> faults;
    Check("menu-bad.xml", menu, faults);
    auto found = [&](const std::string& a, const std::string& b) {
        return std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            return f.find(a) != std::string::npos && f.find(b) != std::string::npos;
        });
    };
    EXPECT_TRUE(found("'A line far too long", "runs past image Graphics\\menu\\panel_options.tga"));
    EXPECT_TRUE(found("label of button btnTight 'A long label'", "its button has room for"));
    EXPECT_TRUE(found("'Volume'", "runs into slider Vol"));
    EXPECT_TRUE(found("'Off the edge'", "runs past the screen"));
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_EQ(faults.size(), 5u) << all;  // the slider also runs past the panel's glass
}

}  // namespace
