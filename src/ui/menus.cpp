// The game's menus and loading them at start-up.
#include "ui/menus.h"

#include <string>

CMenu MenuMain;
CMenu MenuOptions;
CMenu MenuSelectGame;
CMenu MenuHighScores;
CMenu MenuPause;
CMenu MenuInGame;
CMenu MenuInstructions1;
CMenu MenuInstructions2;
CMenu MenuInstructions3;
CMenu MenuLoad;
CMenu MenuSave;

namespace {
// Kept after loading because FirstMenuFailure returns a pointer into it, which holds until the
// next LoadAllMenus.
std::string g_firstFailure;
}  // namespace

// A menu that fails does not stop the rest: with the options and pause files unreadable the result
// is 9, and the stored reason is the one for the options.
int LoadAllMenus() {
    struct Entry {
        CMenu* menu;
        const char* file;
    };
    const Entry order[] = {
        {&MenuMain, "menu-main.xml"},
        {&MenuOptions, "menu-options.xml"},
        {&MenuSelectGame, "menu-selectgame.xml"},
        {&MenuHighScores, "menu-highscores.xml"},
        {&MenuPause, "menu-pause.xml"},
        {&MenuInGame, "menu-ingame.xml"},
        {&MenuInstructions1, "menu-instructions.xml"},
        {&MenuInstructions2, "menu-instructions2.xml"},
        {&MenuInstructions3, "menu-instructions3.xml"},
        {&MenuLoad, "menu-load.xml"},
        {&MenuSave, "menu-save.xml"},
    };
    int loaded = 0;
    g_firstFailure.clear();
    for (const Entry& e : order) {
        // MenuLoadError only knows the last Load, so the reason is copied at once and later
        // failures leave it alone.
        if (e.menu->Load(e.file))
            ++loaded;
        else if (g_firstFailure.empty())
            g_firstFailure = MenuLoadError();
    }
    return loaded;
}

const char* FirstMenuFailure() { return g_firstFailure.c_str(); }
