#include "gen/gen.h"
namespace gen { bool MakeMenuArt(const Paths&) { return true; } }
