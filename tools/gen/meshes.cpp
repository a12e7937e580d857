#include "gen/gen.h"
namespace gen { bool MakeMeshes(const Paths&) { return true; } }
