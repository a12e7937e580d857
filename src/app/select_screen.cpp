/*
 * Builds, draws and runs the paged list of campaigns a player can start: the three shipped ones
 * first, then the installed ones in list order. OpenSelectScreen reads the campaigns and keeps
 * their level counts and best scores. UpdateSelectRows then writes an action string such as
 * "procCampaign2" into each row's button, and SelectScreenAction later turns that string back into
 * a campaign. SelectRowAt works out a row's texts from the same entry number, and DrawSelectScreen
 * lays them out. All of them depend on g_page, so the rows have to be updated after each change of
 * page or list.
 */
#include "app/select_screen.h"

#include <algorithm>
#include <cstring>

#include "app/campaign_play.h"
#include "core/settings.h"
#include "core/shell.h"
#include "game/level_data.h"
#include "persist/campaign_scores.h"
#include "persist/scores.h"
#include "platform/window.h"
#include "scene/camera.h"
#include "ui/menu.h"
#include "ui/menus.h"
#include "ui/sprite_manager.h"
#include "ui/texts.h"

namespace {

// Counted from 0. SetSelectPage and UpdateSelectRows keep it below SelectPageCount(), since the
// list can get shorter between two messages.
int g_page = 0;
// What the rows show besides the campaigns themselves, read when the
// screen opens: the shipped campaigns' level counts, every best score.
uint32_t g_shippedLevels[3] = {10, 15, 20};
// Runs parallel to InstalledCampaigns() as it was when the screen opened. 0 stands for no score
// and for a campaign that cannot be played.
std::vector<uint32_t> g_best;
// Lets DrawSelectScreen fill the lists itself if it is reached before OpenSelectScreen was ever
// called. It is not set back to false.
bool g_opened = false;

const char* const kShippedPictures[3] = {"Graphics\\menu\\pic_enemy1.tga", "Graphics\\menu\\pic_enemy2.tga",
                                         "Graphics\\menu\\pic_enemy5.tga"};
const char* const kCampaignPicture = "Graphics\\menu\\pic_crystal.tga";
const char* const kShippedLines[3] = {"slow creatures, plenty of bonuses", "quick wanderers, ghosts, a hunter",
                                      "tight mazes, bridges, every creature"};
const char* const kShippedAuthor = "Quorvale";

constexpr Color kFactsColour = 0xFFC4D2F0u;
constexpr Color kTightColour = 0xFFFFD040u;
constexpr Color kGreyed = 0xFF8C8C8Cu;
constexpr Color kGreyedArt = 0xFF6A6A6Au;
constexpr Color kProblemColour = 0xFFFF9090u;
// Least space between the facts and the best score, in the same units as the menu's text
// positions.
constexpr float kRowGap = 0.012f;

// Entry numbers run from 0: 0 to 2 are the shipped campaigns, and entry e from 3 on is installed
// campaign e - 3. The total is therefore at least 3 and there is always a first page.
int Entries() { return 3 + static_cast<int>(InstalledCampaigns().size()); }

// Menu elements of a row are numbered from 1, rows in the code from 0: Name("btnRow", 2) gives
// "btnRow2", the button of row 1.
FixedText<24> Name(const char* stem, int n) {
    FixedText<24> t;
    t.format("%s%d", stem, n);
    return t;
}

// The pointer goes into the menu's own array, which is what FocusOf counts on. Null when the menu
// has no button of that name, so callers check it.
MenuButton* Button(const char* name) {
    for (int i = 0; i < MenuSelectGame.buttonCount; ++i)
        if (MenuSelectGame.buttons[i].name == name) return &MenuSelectGame.buttons[i];
    return nullptr;
}

// The size that keeps a text within maxWidth (never above its own size).
float Fit(const char* text, uint32_t flags, float size, float maxWidth) {
    // Width is taken to grow in step with size: a text 0.5 wide at size 0.04 with 0.4 of room gets
    // 0.04 * 0.4 / 0.5 = 0.032. Without a positive width or room the size is left as it is, which
    // also avoids a division by zero.
    const float w = Sprites.TextWidth(size, flags, text);
    return w > maxWidth && w > 0 && maxWidth > 0 ? size * maxWidth / w : size;
}

// The key is itself the English sentence in nearly all calls here, so a language without an entry
// for it, or with an empty one, shows readable text.
FixedText<256> Translated(const char* key) {
    FixedText<256> t;
    const char* v = GetLanguageText(key);
    t.assign(v && v[0] ? v : key);
    return t;
}

FixedText<256> ReasonOfLevel(CampaignLevelReason r) {
    switch (r) {
    case CampaignLevelReason::StartOffPath: return Translated("the start is not on a path");
    case CampaignLevelReason::Unreachable: return Translated("some crystals cannot be reached");
    case CampaignLevelReason::TooLong: return Translated("the time is too short for every crystal");
    case CampaignLevelReason::BlockedWay: return Translated("a creature blocks the only way");
    case CampaignLevelReason::Missing: return Translated("the level is missing");
    default: return Translated("the level cannot be played");
    }
}

// The name a detail gives, without what follows it in brackets ("a.bmp
// (100 KB to 100 MB)").
std::string NameOfDetail(const std::string& detail) {
    const size_t cut = detail.find(" (");
    return cut == std::string::npos ? detail : detail.substr(0, cut);
}

// Why an installed campaign cannot be played, in the player's language: a
// headline, and what it concerns (a file in it, a level's reason, the
// campaign's own file name).
void ProblemText(const Campaign& c, FixedText<256>& headline, FixedText<256>& detail) {
    // These two stand for any fault without a case of its own. A case that sets only the key
    // leaves the campaign's file name as the detail.
    const char* key = "It cannot be read.";
    std::string what = c.fileName;
    switch (c.problem) {
    case CampaignProblem::Unreadable:
        switch (c.fault) {
        case plat::CampaignFault::NotAZip: key = "It is not a zip file that can be read."; break;
        case plat::CampaignFault::TooLarge: key = "The zip file is too large."; break;
        case plat::CampaignFault::TooManyFiles: key = "It holds too many files."; break;
        case plat::CampaignFault::FileTooLarge: key = "A file in it is too large:"; what = NameOfDetail(c.detail); break;
        case plat::CampaignFault::TooMuchInAll: key = "Its files unpack to far too much."; break;
        case plat::CampaignFault::Bomb: key = "A zip bomb, far too large unpacked:"; what = NameOfDetail(c.detail); break;
        // Here the name itself is the fault, so it is shown whole instead of being cut at " (" by
        // NameOfDetail.
        case plat::CampaignFault::NameOutside: key = "A name in it leads out of it:"; what = c.detail; break;
        case plat::CampaignFault::BadName: key = "A name in it is no file name:"; what = c.detail; break;
        case plat::CampaignFault::Link: key = "The zip holds a link:"; what = c.detail; break;
        case plat::CampaignFault::LinkOutside: key = "A link in it leads out of it:"; what = c.detail; break;
        case plat::CampaignFault::NotAFile:
            key = "It holds something that is no file:";
            what = NameOfDetail(c.detail);
            break;
        case plat::CampaignFault::Encrypted: key = "It holds an encrypted file:"; what = c.detail; break;
        case plat::CampaignFault::Damaged: key = "A file in it is damaged:"; what = NameOfDetail(c.detail); break;
        default: break;
        }
        break;
    case CampaignProblem::NoIni: key = "It has no campaign.ini."; break;
    case CampaignProblem::BadIni:
        // Only an unusable id brings a detail with it; the other two faults keep the file name.
        if (c.iniFault == formats::CampaignIniFault::BadId) {
            key = "Its campaign.ini gives an id that cannot be used:";
            what = c.detail;
        } else {
            key = c.iniFault == formats::CampaignIniFault::TooLarge ? "Its campaign.ini is too large."
                                                                    : "Its campaign.ini gives no id or no name.";
        }
        break;
    case CampaignProblem::NoMission: key = "It has no mission.dat."; break;
    case CampaignProblem::BadMission: key = "Its levels cannot be read."; break;
    case CampaignProblem::CannotBeFinished:
        // The headline carries a number and the detail is a translated sentence already, so this
        // case fills both and returns before the common ending, which would look up the key and
        // treat the detail as a name.
        headline.assign(ComposeText("Level %1 cannot be finished:", {NumberText(c.verdictLevel).c_str()}).c_str());
        detail = ReasonOfLevel(c.verdictReason);
        return;
    case CampaignProblem::SameId: key = "Another campaign has its id:"; what = c.detail; break;
    case CampaignProblem::None: break;
    }
    headline = Translated(key);
    detail = CampaignText(what);
}

// The menu's focus is an index into its buttons, so the pointer's distance from the first one is
// the number to compare. It must point into MenuSelectGame.buttons or be null.
int FocusOf(const MenuButton* b) { return b ? static_cast<int>(b - MenuSelectGame.buttons.data()) : kNoFocus; }

// While the keys are in use the focus alone lights a row; otherwise the mouse over it does. This
// way two rows are not lit at once by key and mouse.
bool Lit(const MenuButton* b) {
    return MenuKeysActive() ? MenuSelectGame.Focus() == FocusOf(b) : b && b->over != 0;
}

}  // namespace

// Rounds up so that a last, partly filled page counts: with 4 rows a page, 5 entries would give (5
// + 3) / 4 = 2.
int SelectPageCount() { return (Entries() + kSelectRows - 1) / kSelectRows; }
int SelectPage() { return g_page; }

// Stops at both ends instead of going round, so callers can pass g_page - 1 or g_page + 1
// unchecked. The rows follow at once because their actions depend on the page.
void SetSelectPage(int page) {
    g_page = std::max(0, std::min(page, SelectPageCount() - 1));
    UpdateSelectRows();
}

// The refresh comes first, because g_best is filled in the order of the list it leaves. The rows
// come last, as they need the new list and page 0.
void OpenSelectScreen() {
    RefreshCampaigns();
    for (int t = 1; t <= 3; ++t) g_shippedLevels[t - 1] = MissionLevelCount(t);
    g_best.clear();
    for (const Campaign& c : InstalledCampaigns()) g_best.push_back(c.Playable() ? BestCampaignScore(c.Id()) : 0);
    g_opened = true;
    g_page = 0;
    MenuSelectGame.ResetFocus();
    UpdateSelectRows();
}

// Row counts from 0 within the current page. With 4 rows a page, row 0 of page 1 is entry 4, the
// installed campaign at index 1. A row outside the page or past the last entry comes back without
// shown being set, and the drawing skips it.
SelectRow SelectRowAt(int row) {
    SelectRow r;
    const int e = g_page * kSelectRows + row;
    if (row < 0 || row >= kSelectRows || e >= Entries()) return r;
    r.shown = true;
    if (e < 3) {
        r.gameType = e + 1;
        r.playable = true;
        r.name = Translated(GameTypeNames[e]);
        r.facts.assign(ComposeText("CampaignFacts", {NumberText(g_shippedLevels[e]).c_str(), kShippedAuthor}).c_str());
        // The first entry of the table is taken as the best one, and a score of 0 as no score.
        const uint32_t best = HighScores.tables[e][0].score;
        r.best.assign(best ? ComposeText("Best: %1", {NumberText(best).c_str()}).c_str()
                           : Translated("No score yet").c_str());
        r.line = Translated(kShippedLines[e]);
        return r;
    }
    const size_t k = static_cast<size_t>(e - 3);
    const Campaign& c = InstalledCampaigns()[k];
    r.campaign = static_cast<int>(k);
    r.playable = c.Playable();
    r.tight = r.playable && c.verdict == LevelVerdict::Tight;
    r.name = CampaignShownName(c);
    // For a campaign that cannot be played, facts holds the headline of the problem and line its
    // detail. The best score is not filled in, and the drawing then gives its room to the
    // headline.
    if (!r.playable) {
        ProblemText(c, r.facts, r.line);
        return r;
    }
    const std::string author = c.ini.author.empty() ? std::string("?") : c.ini.author;
    r.facts.assign(
        ComposeText("CampaignFacts", {NumberText(c.levelCount).c_str(), CampaignText(author).c_str()}).c_str());
    // The list may have been refreshed elsewhere since g_best was filled, for instance by the
    // high-score screen, so an index beyond its end counts as no score.
    const uint32_t best = k < g_best.size() ? g_best[k] : 0;
    r.best.assign(best ? ComposeText("Best: %1", {NumberText(best).c_str()}).c_str()
                       : Translated("No score yet").c_str());
    r.line = CampaignShownDescription(c);
    return r;
}

// Called before a message goes to the menu and before each drawing, so that a click meets the same
// campaign the row shows.
void UpdateSelectRows() {
    // The list may have become shorter while a later page was open.
    if (g_page >= SelectPageCount()) g_page = std::max(0, SelectPageCount() - 1);
    for (int row = 0; row < kSelectRows; ++row) {
        MenuButton* b = Button(Name("btnRow", row + 1).c_str());
        if (!b) continue;
        const int e = g_page * kSelectRows + row;
        bool shown = e < Entries();
        if (e < 3) {
            b->action.format("procStart%d", e + 1);
        } else if (shown) {
            // Numbered from 1: entry 3 becomes "procCampaign1", and SelectScreenAction takes the 1
            // off again.
            b->action.format("procCampaign%d", e - 3 + 1);
            shown = InstalledCampaigns()[static_cast<size_t>(e - 3)].Playable();
        }
        // Rows past the end and campaigns that cannot be played lose their action and their
        // button. DrawSelectScreen still draws the latter, greyed.
        if (!shown) b->action.clear();
        MenuSelectGame.ShowElement(b->name.c_str(), shown);
    }
    MenuSelectGame.ShowElement("btnPagePrevious", g_page > 0);
    MenuSelectGame.ShowElement("btnPageNext", g_page + 1 < SelectPageCount());
}

// True means the action is used up, even if nothing started. False leaves it to the caller, which
// handles "procStart1" to "procStart3" and "procClose".
bool SelectScreenAction(const char* a) {
    if (!a || !a[0]) return false;
    if (!std::strcmp(a, "procPagePrevious") || !std::strcmp(a, "procPageNext")) {
        const bool next = !std::strcmp(a, "procPageNext");
        // Has to come before the test of b->hidden below, since turning the page is what shows or
        // hides the arrows.
        SetSelectPage(g_page + (next ? 1 : -1));
        // the arrow keeps the focus while it is there; at the end, the other one takes it
        if (MenuKeysActive()) {
            const char* arrow = next ? "btnPageNext" : "btnPagePrevious";
            const MenuButton* b = Button(arrow);
            if (!b || b->hidden) MenuSelectGame.SetFocus(next ? "btnPagePrevious" : "btnPageNext");
        }
        return true;
    }
    // 12 is the length of "procCampaign"; the digits start right after it.
    if (std::strncmp(a, "procCampaign", 12) != 0) return false;
    int k = 0;
    for (const char* p = a + 12; *p; ++p) {
        // Checked before each multiplication, so k is at most 1000 there and at most 10009 after
        // it, and a long row of digits cannot overflow. Anything but a digit ends the action
        // without a start.
        if (*p < '0' || *p > '9' || k > 1000) return true;
        k = k * 10 + (*p - '0');
    }
    // Also catches an action without digits, which leaves k at 0.
    if (k < 1 || k > static_cast<int>(InstalledCampaigns().size())) return true;
    // A copy, so the campaign stays whole even if the list is read again while its game starts.
    const Campaign chosen = InstalledCampaigns()[static_cast<size_t>(k - 1)];
    if (chosen.Playable()) StartCampaignGame(chosen);
    return true;
}

// The key is used up at the first and last page too, where SetSelectPage leaves the page as it is.
bool SelectScreenKey(uint32_t message, uint32_t p1) {
    if (message != Msg::KeyDown || (p1 != static_cast<uint32_t>(Vk::Prior) && p1 != static_cast<uint32_t>(Vk::Next)))
        return false;
    SetSelectPage(g_page + (p1 == static_cast<uint32_t>(Vk::Next) ? 1 : -1));
    return true;
}

void DrawSelectScreen() {
    if (!g_opened) OpenSelectScreen();
    // Before m.Draw(), so that the menu draws just the buttons that belong to the current list and
    // page.
    UpdateSelectRows();
    DrawMenuScene(SharedDevice);
    CMenu& m = MenuSelectGame;
    m.Draw();
    // The names are drawn in the button fonts; this one is put back after each, because the widths
    // and texts that follow are measured and drawn in it.
    const std::string remembered = Sprites.GetFontName();
    for (int row = 0; row < kSelectRows; ++row) {
        const SelectRow r = SelectRowAt(row);
        if (!r.shown) continue;
        const int n = row + 1;
        const FixedText<24> pic = Name("txtRowPic", n), facts = Name("txtRowFacts", n), best = Name("txtRowBest", n),
                            line = Name("txtRowLine", n);
        const Color text = r.playable ? 0xFFFFFFFFu : kGreyed;
        // the picture, drawn as an image label at its anchor
        const char* picture = r.gameType ? kShippedPictures[r.gameType - 1] : kCampaignPicture;
        Sprites.DrawString(m.GetTextX(pic.c_str()), m.GetTextY(pic.c_str()), m.GetTextSize(pic.c_str()),
                           r.playable ? 0xFFFFFFFFu : kGreyedArt, TEXT_CENTRE, picture);
        // the name on its button (a greyed one on the button's art, dimmed)
        const MenuButton* b = Button(Name("btnRow", n).c_str());
        if (b) {
            // The button of such a row is hidden from the menu, so its picture is drawn here in a
            // dim colour, before the name that lies on top.
            if (!r.playable && !b->outImg.empty())
                Sprites.DrawSprite(Sprites.GetTexture(b->outImg.c_str()), b->xc, b->yc, b->width, b->height, 0, 0, 1,
                                   1, kGreyedArt, SPRITE_BLEND);
            const uint32_t flags = TEXT_CENTRE | TEXT_AS_GIVEN;  // translated already, or the campaign's own
            const char* font = r.playable && Lit(b) ? m.buttonOverFont.c_str() : m.buttonFont.c_str();
            if (font[0]) Sprites.LoadFont(font);
            // on the button's straight part, clear of its rounded ends
            Sprites.DrawString(b->xc, b->yc, Fit(r.name.c_str(), flags, 0.04f, b->width - 0.9f * b->height), text,
                               flags, r.name.c_str());
            if (font[0]) Sprites.LoadFont(remembered.c_str());
        }
        // the facts and the best score on the upper line, the description or
        // the reason on the lower one; when the upper line is too long for its
        // room, its parts shrink alike
        const float fx = m.GetTextX(facts.c_str()), bx = m.GetTextX(best.c_str());
        const float fs0 = m.GetTextSize(facts.c_str()), bs0 = m.GetTextSize(best.c_str());
        FixedText<256> mark;
        if (r.tight) {
            mark.assign(" \xB7 ");
            mark.append(Translated("tight").c_str());
        }
        const float factsWidth = Sprites.TextWidth(fs0, TEXT_AS_GIVEN, r.facts.c_str());
        const float markWidth = r.tight ? Sprites.TextWidth(fs0, TEXT_AS_GIVEN, mark.c_str()) : 0;
        const float bestWidth = r.best.empty() ? 0 : Sprites.TextWidth(bs0, TEXT_AS_GIVEN, r.best.c_str());
        // The facts start at fx and the best score ends at bx, so the two share the stretch
        // between them, less the gap when there is a best score.
        const float room = bx - fx - (r.best.empty() ? 0 : kRowGap);
        const float all = factsWidth + markWidth + bestWidth;
        // One factor for all three parts: with 0.6 of room and 0.75 of text, k is 0.8 and each
        // size is multiplied by it. Text that fits keeps k at 1.
        const float k = all > room && all > 0 ? room / all : 1;
        if (!r.best.empty())
            Sprites.DrawString(bx, m.GetTextY(best.c_str()), bs0 * k, 0xFFFFFFFFu, TEXT_RIGHT | TEXT_AS_GIVEN,
                               r.best.c_str());
        Sprites.DrawString(fx, m.GetTextY(facts.c_str()), fs0 * k, r.playable ? kFactsColour : kProblemColour,
                           TEXT_AS_GIVEN, r.facts.c_str());
        // A separate text because it has its own colour. It starts where the shrunken facts end,
        // hence factsWidth * k and not the full width.
        if (r.tight)
            Sprites.DrawString(fx + factsWidth * k, m.GetTextY(facts.c_str()), fs0 * k, kTightColour, TEXT_AS_GIVEN,
                               mark.c_str());
        const float lx = m.GetTextX(line.c_str());
        // The lower line ends at the same right edge as the best score above it and shrinks on its
        // own.
        const float ls = Fit(r.line.c_str(), TEXT_AS_GIVEN, m.GetTextSize(line.c_str()), bx - lx);
        Sprites.DrawString(lx, m.GetTextY(line.c_str()), ls, r.playable ? text : kGreyed, TEXT_AS_GIVEN,
                           r.line.c_str());
    }
    if (SelectPageCount() > 1) {
        FixedText<32> page;
        page.format("%d / %d", g_page + 1, SelectPageCount());
        Sprites.DrawString(m.GetTextX("txtPage"), m.GetTextY("txtPage"), m.GetTextSize("txtPage"), 0xFFFFFFFFu,
                           TEXT_CENTRE | TEXT_AS_GIVEN, page.c_str());
    }
}

// Keys for the language texts, which have to match the strings given to Translated and ComposeText
// letter for letter, as the lookup goes by the text itself. Some belong to other screens, such as
// the question about clearing a campaign's scores. The pointers are to string literals and stay
// valid after the vector is gone.
std::vector<const char*> CampaignScreenTexts() {
    return {"CampaignFacts",
            "Best: %1",
            "No score yet",
            "tight",
            "It is not a zip file that can be read.",
            "The zip file is too large.",
            "It holds too many files.",
            "A file in it is too large:",
            "Its files unpack to far too much.",
            "A zip bomb, far too large unpacked:",
            "A name in it leads out of it:",
            "A name in it is no file name:",
            "The zip holds a link:",
            "A link in it leads out of it:",
            "It holds something that is no file:",
            "It holds an encrypted file:",
            "A file in it is damaged:",
            "It cannot be read.",
            "It has no campaign.ini.",
            "Its campaign.ini gives an id that cannot be used:",
            "Its campaign.ini is too large.",
            "Its campaign.ini gives no id or no name.",
            "It has no mission.dat.",
            "Its levels cannot be read.",
            "Level %1 cannot be finished:",
            "the start is not on a path",
            "some crystals cannot be reached",
            "the time is too short for every crystal",
            "a creature blocks the only way",
            "the level is missing",
            "the level cannot be played",
            "Another campaign has its id:",
            "This campaign cannot be played.",
            "It has changed since the list was read.",
            "Clear the high scores of this campaign?",
            "The campaign of this saved game is not installed.",
            "Install it again to go on with it.",
            "The campaign of this saved game has changed.",
            "Its levels are not the ones the game was saved in."};
}
