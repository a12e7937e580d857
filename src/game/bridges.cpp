/*
 * Finds the lowered bridge that covers a cell, works out the height on its arch, and lowers raised
 * bridges when the player stands on their button. It all works on the bridge records of
 * ActiveLevel(), where the lowered flag is kept too. The search passes its result on through
 * FoundBridge, so BridgeHeight has to follow a successful FindLoweredBridge for the same actor's
 * cell.
 */
#include "game/bridges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/wave_bank.h"
#include "game/level_data.h"
#include "game/update.h"

int32_t FoundBridge = 0;

namespace {
uint32_t BridgesOf(const LevelData& level) {
    return std::min<uint32_t>(level.bridgeCount, MAX_LEVEL_ENTRIES);
}
}  // namespace

bool FindLoweredBridge(int column, int row) {
    // The casts turn a negative cell into a huge number, so one comparison rejects both sides of
    // 0..16.
    if (static_cast<unsigned>(column) > 16u || static_cast<unsigned>(row) > 16u) return false;
    const LevelData& level = ActiveLevel();
    const uint32_t n = BridgesOf(level);
    for (uint32_t i = 0; i < n; ++i) {
        const BridgeDef& b = level.bridges[i];
        if (b.lowered == 0) continue;
        if (b.row1 == b.row2 && b.row1 == row &&
            ((b.column1 <= column && column <= b.column2) || (b.column2 <= column && column <= b.column1))) {
            FoundBridge = static_cast<int32_t>(i);
            return true;
        }
        if (b.column1 == b.column2 && b.column1 == column &&
            ((b.row1 <= row && row <= b.row2) || (b.row2 <= row && row <= b.row1))) {
            FoundBridge = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

float BridgeHeight(const Actor& actor) {
    const LevelData& level = ActiveLevel();
    if (FoundBridge < 0 || FoundBridge >= MAX_LEVEL_ENTRIES) return StandHeight;
    const BridgeDef& b = level.bridges[static_cast<uint32_t>(FoundBridge)];
    BoardPoint a = CellCentre(b.column1, b.row1);
    BoardPoint c = CellCentre(b.column2, b.row2);
    BoardPoint m{(a.x + c.x) / 2, (a.y + c.y) / 2};
    const float r = static_cast<float>(std::abs(b.column2 - b.column1) + std::abs(b.row2 - b.row1)) / 2 * CellSize;
    if (r == 0) return StandHeight;  // both ends on one cell: no arch
    float dx = actor.x - m.x, dy = actor.y - m.y;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d >= r) return StandHeight;  // end-cell centres and beyond stand on the floor
    // A bridge over columns 3 to 7 has r = 2 cells: its middle rises 2 cells, one cell off it 2 *
    // cos(45 degrees) = 1.41, its end centres 0.
    return static_cast<float>(static_cast<double>(StandHeight) +
                              static_cast<double>(r) * std::cos(1.5707963267948966 / r * d));
}

void PressButtons(int pc, int pr) {
    LevelData& level = ActiveLevel();
    const uint32_t n = BridgesOf(level);
    for (uint32_t i = 0; i < n; ++i) {
        BridgeDef& b = level.bridges[i];
        // An actor in the air or up on an arch presses nothing. The loop goes on after a match, so
        // one button can lower several bridges.
        if (b.buttonColumn == pc && b.buttonRow == pr && b.lowered == 0 && Player.height == StandHeight) {
            b.lowered = 1;
            PlayGameSample("bridge.wav");
        }
    }
}
