#include "gen/gen.h"
namespace gen { bool MakeSounds(const Paths&) { return true; } }
