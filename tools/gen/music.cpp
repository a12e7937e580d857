#include "gen/gen.h"
namespace gen { bool MakeMusic(const Paths&) { return true; } }
