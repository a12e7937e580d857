// Where the board stands in the world: the slab, its grid and its top face.
#pragma once
#include "base/types.h"

// World layout (y is up; board x is world x, board y is world z).
constexpr Vec3 BoardOrigin{0.5f, 0.18f, 0.5f};  // centre of the slab
constexpr Vec3 BoardSize{0.8f, 0.03f, 0.8f};    // extent of the slab
constexpr int GridColumns = 17;
constexpr int GridRows = 17;
constexpr float BlockHeight = 0.016f;
constexpr float CellWidth = BoardSize.x / GridColumns;
constexpr float CellDepth = BoardSize.z / GridRows;
constexpr float BoardSurfaceY = BoardSize.y / 2 + BoardOrigin.y;  // top face of the slab, 0.195
