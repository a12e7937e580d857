// The data generators: each writes its part of the game folder.
#pragma once
#include <string>

namespace gen {

struct Paths {
    std::string out;      // the game folder (Graphics/, Sound/ ... go below it)
    std::string data;     // the project's data/ folder (hand-written sources)
    std::string fontDir;  // folder of the DejaVu fonts
};

bool Fail(const std::string& what);  // prints the problem, returns false
bool WriteText(const std::string& path, const std::string& text);

bool MakeFontAndLanguage(const Paths& p);
bool MakeTextures(const Paths& p);
bool MakeMenuArt(const Paths& p);
bool MakeMeshes(const Paths& p);
bool MakeSounds(const Paths& p);
bool MakeMusic(const Paths& p);
bool MakeSoundfont(const Paths& p);  // after the music: the presets its tracks play

}  // namespace gen
