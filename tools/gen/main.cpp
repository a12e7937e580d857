// qv_datagen: writes the generated part of the game's data set.
//   qv_datagen <game folder> <data folder> <font folder> [part ...]
// Parts: font textures menu meshes sounds music soundfont campaigns (all when none is named).
#include <cstdio>
#include <cstring>
#include <string>

#include "gen/gen.h"
#include "gen/image.h"

namespace gen {

bool Fail(const std::string& what) {
    std::fprintf(stderr, "qv_datagen: %s\n", what.c_str());
    return false;
}

bool WriteText(const std::string& path, const std::string& text) {
    MakeParentDirs(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Fail("cannot write " + path);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return (std::fclose(f) == 0 && ok) || Fail("cannot write " + path);
}

}  // namespace gen

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: qv_datagen <game folder> <data folder> <font folder> [part ...]\n");
        return 2;
    }
    gen::Paths p{argv[1], argv[2], argv[3]};
    struct Part {
        const char* name;
        bool (*run)(const gen::Paths&);
    } parts[] = {{"font", gen::MakeFontAndLanguage}, {"textures", gen::MakeTextures},
                 {"menu", gen::MakeMenuArt},         {"meshes", gen::MakeMeshes},
                 {"sounds", gen::MakeSounds},        {"music", gen::MakeMusic},
                 {"soundfont", gen::MakeSoundfont}, {"campaigns", gen::MakeSampleCampaigns}};
    bool ok = true;
    for (const Part& part : parts) {
        bool wanted = argc == 4;
        for (int i = 4; i < argc; ++i) wanted |= std::strcmp(argv[i], part.name) == 0;
        if (wanted && !part.run(p)) {
            std::fprintf(stderr, "qv_datagen: part '%s' failed\n", part.name);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
