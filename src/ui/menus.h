// The eleven menus of the game, one per menu file.
#pragma once
#include "ui/menu.h"

extern CMenu MenuMain;           // menu-main.xml
extern CMenu MenuOptions;        // menu-options.xml
extern CMenu MenuSelectGame;     // menu-selectgame.xml
extern CMenu MenuHighScores;     // menu-highscores.xml
extern CMenu MenuPause;          // menu-pause.xml
extern CMenu MenuInGame;         // menu-ingame.xml
extern CMenu MenuInstructions1;  // menu-instructions.xml
extern CMenu MenuInstructions2;  // menu-instructions2.xml
extern CMenu MenuInstructions3;  // menu-instructions3.xml
extern CMenu MenuLoad;           // menu-load.xml
extern CMenu MenuSave;           // menu-save.xml

// Loads the eleven menu files from the current directory, in the game's
// order; returns how many loaded.
int LoadAllMenus();
// Why the first of them that did not load failed, naming the file ("" when
// all loaded), as LoadAllMenus found it.
const char* FirstMenuFailure();
