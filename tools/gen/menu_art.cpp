#include "gen/gen.h"
#include "gen/models.h"
namespace gen {
bool MakeMenuArt(const Paths& p) {
    const char* names[] = {"boy","girl","enemy1","enemy2","enemy3","enemy4","enemy5","crystal","points","life","time","freeze","bridge"};
    bool ok = true;
    for (auto n : names) ok &= WriteTga(p.out + "/Graphics/menu/pic_" + n + ".tga", ModelPicture(n, 128), false);
    return ok;
}
}
