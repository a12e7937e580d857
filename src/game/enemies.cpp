/*
 * Runs the enemies of a level: they drop in by the schedule, choose their ways by type, move,
 * block one another, and kill the player or burst on the shield. Living and bursting enemies share
 * the first EnemyCount places of Enemies; presence is 1 for a living one and runs from 0 to 1
 * while its debris flies. Types other than 3 go along the paths by dir, while type 3 flies by
 * angle and bends towards targetAngle. Choices draw on the shared random generator, so the order
 * of enemies and of draws decides how a seeded run goes.
 */
#include "game/enemies.h"

#include <algorithm>
#include <cmath>

#include "audio/wave_bank.h"
#include "core/shell.h"
#include "core/utility.h"
#include "game/bridges.h"
#include "game/level_data.h"
#include "game/pickups.h"
#include "game/session.h"
#include "game/update.h"

std::array<Actor, MAX_ENEMIES> Enemies;
uint32_t EnemyCount = 0;
const float EnemyBaseSpeed[5] = {0.10f, 0.15f, 0.07f, 0.07f, 0.15f};
float EnemySpeed[5] = {0.10f, 0.15f, 0.07f, 0.07f, 0.15f};

float SpeedOfType(int32_t type) {
    if (type < 1 || type > 5) return 0;
    return EnemySpeed[type - 1];
}

float Distance3(float x1, float y1, float h1, float x2, float y2, float h2) {
    float dx = x1 - x2, dy = y1 - y2, dh = h1 - h2;
    return std::sqrt(dx * dx + dy * dy + dh * dh);
}

void SpawnEnemies() {
    LevelData& level = ActiveLevel();
    const uint32_t n = std::min<uint32_t>(level.enemyCount, MAX_LEVEL_ENTRIES);
    for (uint32_t i = 0; i < n; ++i) {
        SpawnEntry& e = level.enemies[i];
        // The test is strict: an entry with time 5 appears in the first frame whose LevelTime is
        // above 5. `spawned` is set before the room check, so an enemy that finds no room is not
        // tried again.
        if (!(e.time < LevelTime) || e.spawned != 0) continue;
        e.spawned = 1;
        if (EnemyCount >= static_cast<uint32_t>(MAX_ENEMIES)) continue;  // no room: does not appear
        Actor& a = Enemies[EnemyCount];
        BoardPoint c = CellCentre(e.column, e.row);
        a.x = c.x;
        a.y = c.y;
        a.height = DropHeight;
        a.presence = 1;
        a.dir = DIR_NONE;
        a.angle = a.targetAngle = kHeadingDown;
        a.type = e.kind;
        ++EnemyCount;
    }
}

void EnemyHeights() {
    for (uint32_t i = 0; i < EnemyCount; ++i) {
        Actor& e = Enemies[i];
        Cell c = CellOf(e.x, e.y);
        if (FindLoweredBridge(c.column, c.row)) e.height = BridgeHeight(e);
        else if (e.height > StandHeight) e.height = FallStep(e.height);
    }
}

void EnemyRoam(Actor& enemy) {
    // MoveEnemies sets DIR_NONE at a wall, so this draws a new way on the next decision. If that
    // way is a wall too, the pair repeats until an open one comes up.
    if (enemy.dir == DIR_NONE) enemy.dir = RandomInt(0, 3);
}

void EnemyWander(Actor& enemy) {
    EnemyRoam(enemy);
    const float speed = SpeedOfType(enemy.type);
    if (enemy.dir == DIR_LEFT || enemy.dir == DIR_RIGHT) {
        // The random number is drawn first, even while the one-second wait since the last turn
        // still runs. Moving the time test in front would change the number of draws, and with it
        // every later random choice of a seeded run.
        if (RandomInt(1, 10) <= 5 && AppTime - enemy.decisionTime > 1 && TryTurn(enemy, DIR_UP, speed)) return;
        if (RandomInt(1, 10) <= 5 && AppTime - enemy.decisionTime > 1 && TryTurn(enemy, DIR_DOWN, speed)) return;
    } else if (enemy.dir == DIR_UP || enemy.dir == DIR_DOWN) {
        if (RandomInt(1, 10) <= 5 && AppTime - enemy.decisionTime > 1 && TryTurn(enemy, DIR_LEFT, speed)) return;
        if (RandomInt(1, 10) <= 5 && AppTime - enemy.decisionTime > 1 && TryTurn(enemy, DIR_RIGHT, speed)) return;
    }
}

void EnemyHome(Actor& enemy) {
    // EnemyHome does not set decisionTime itself. After the two-second pause that EnemyBlocked
    // starts, it aims at the player again every frame.
    if (!(AppTime - enemy.decisionTime > 2)) return;
    float dx = Player.x - enemy.x, dy = Player.y - enemy.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return;  // on the player's point: keep the heading
    // The clamp keeps a rounding error from pushing acos out of its range. acos covers only 0 to
    // pi, so a negative dy is mirrored: straight towards negative y gives pi/2, then 2 pi - pi/2 =
    // 3 pi/2.
    float a = std::acos(std::max(-1.0f, std::min(1.0f, dx / len)));
    if (dy < 0) a = kTwoPi - a;
    if (Frozen == 0) enemy.targetAngle = a;
}

void EnemyHunt(Actor& enemy) {
    Cell p = CellOf(Player.x, Player.y);
    Cell e = CellOf(enemy.x, enemy.y);
    bool rowSight = false, columnSight = false;
    // Exact comparison can work because TryTurn and the wall case in MoveEnemies put enemies
    // precisely on the line of cell centres.
    if (enemy.y == Player.y) {
        rowSight = true;
        int row = std::min(p.row, e.row);
        for (int c = std::min(p.column, e.column); c <= std::max(p.column, e.column); ++c)
            if (!IsPathCell(c, row)) {
                rowSight = false;
                break;
            }
    }
    if (enemy.x == Player.x) {
        columnSight = true;
        int column = std::min(p.column, e.column);
        for (int r = std::min(p.row, e.row); r <= std::max(p.row, e.row); ++r)
            if (!IsPathCell(column, r)) {
                columnSight = false;
                break;
            }
    }
    if (rowSight || columnSight) {
        if (rowSight) enemy.dir = p.column < e.column ? DIR_LEFT : DIR_RIGHT;
        if (columnSight) enemy.dir = p.row < e.row ? DIR_UP : DIR_DOWN;
        // Also delays wandering: once sight is lost, the enemy keeps its heading for a second
        // before it may turn.
        enemy.decisionTime = AppTime;
        return;
    }
    EnemyWander(enemy);
}

void EnemyDecisions() {
    for (uint32_t i = 0; i < EnemyCount; ++i) {
        Actor& e = Enemies[i];
        // Dropping enemies decide nothing until they land. The same test holds on a raised arch,
        // so a walker crosses it without turning.
        if (!(e.height <= StandHeight)) continue;
        switch (e.type) {
        case 1:
        case 4: EnemyRoam(e); break;
        case 2: EnemyWander(e); break;
        case 3: EnemyHome(e); break;
        case 5: EnemyHunt(e); break;
        default: break;
        }
    }
}

void UpdateEnemySpeeds() {
    for (int t = 0; t < 5; ++t) EnemySpeed[t] = LevelTime - FreezeStart >= FREEZE_SECONDS ? EnemyBaseSpeed[t] : 0;
}

bool TryTurn(Actor& enemy, int newDir, float speed) {
    BoardPoint next = StepAlong(enemy, enemy.dir, speed);
    Cell cell = CellOf(enemy.x, enemy.y);
    BoardPoint centre = CellCentre(cell.column, cell.row);
    // A turn is possible only in a frame whose step passes the cell centre. The enemy is then set
    // one full step beyond the centre in the new direction: type 2 in a 0.016 s frame lands 0.15 *
    // 0.016 = 0.0024 from it.
    if (!LiesOnSegment(centre, BoardPoint{enemy.x, enemy.y}, next)) return false;
    BoardPoint v = DirectionVector(newDir, speed * FrameDelta);
    BoardPoint candidate{centre.x + v.x, centre.y + v.y};
    if (!CanOccupy(candidate.x, candidate.y)) return false;
    enemy.dir = newDir;
    enemy.decisionTime = AppTime;
    enemy.x = candidate.x;
    enemy.y = candidate.y;
    return true;
}

bool EnemyBlocked(uint32_t index, BoardPoint next) {
    Actor& self = Enemies[index];
    for (uint32_t j = 0; j < EnemyCount; ++j) {
        if (j == index) continue;
        const Actor& other = Enemies[j];
        const float dn = Distance3(next.x, next.y, self.height, other.x, other.y, other.height);
        if (!(dn < 1.5f * CellSize)) continue;  // too far for either rule
        const float now = Distance3(self.x, self.y, self.height, other.x, other.y, other.height);
        if (self.type != 3) {
            // now > dn means the step brings them closer. Without it, two enemies already within a
            // cell of each other would keep reversing and never part.
            if (dn < CellSize && now > dn) {
                PlayGameSample("monsters.wav");
                self.dir = OppositeDirection(self.dir);
                return true;
            }
        }
        if (self.type == 3 && other.type == 3) {
            // Of two flyers only the one with the lower index turns back. Setting decisionTime
            // holds EnemyHome off for two seconds, or it would aim at the player again at once.
            if (dn < 1.5f * CellSize && index < j && now > dn) {
                self.targetAngle += kPi;
                self.decisionTime = AppTime;
                return true;
            }
        }
    }
    return false;
}

void MoveEnemies() {
    for (uint32_t i = 0; i < EnemyCount; ++i) {
        Actor& e = Enemies[i];
        if (e.presence != 1) continue;
        BoardPoint next = StepAlong(e, e.dir, SpeedOfType(e.type));
        if (EnemyBlocked(i, next)) continue;
        if (e.type != 3) {
            if (CanOccupy(next.x, next.y)) {
                e.x = next.x;
                e.y = next.y;
            } else {
                // Back on the centre the enemy is in line with every way out of the cell;
                // EnemyRoam picks one.
                e.dir = DIR_NONE;
                Cell c = CellOf(e.x, e.y);
                BoardPoint centre = CellCentre(c.column, c.row);
                e.x = centre.x;
                e.y = centre.y;
            }
        } else {
            next = StepAtAngle(e, e.angle, SpeedOfType(3));
            if (EnemyBlocked(i, next)) continue;
            Cell c = CellOf(next.x, next.y);
            // Flyers ignore walls and gaps; only the edge of the grid stops them, and they go on
            // turning there.
            if (static_cast<unsigned>(c.column) <= 16u && static_cast<unsigned>(c.row) <= 16u) {
                e.x = next.x;
                e.y = next.y;
            } else {
                e.dir = DIR_NONE;
            }
        }
        if (e.type != 3 && Frozen == 0) e.targetAngle = HeadingOf(e.dir, e.targetAngle);
        TurnTowards(e.angle, e.targetAngle);
    }
}

void TouchEnemies() {
    for (uint32_t i = 0; i < EnemyCount; ++i) {
        Actor& e = Enemies[i];
        // The presence test keeps a bursting enemy from killing or scoring again.
        if (Distance3(Player.x, Player.y, Player.height, e.x, e.y, e.height) < CellSize / 1.5f && Player.lives > 0 &&
            Respawn == 1 && LevelOutro == 1 && e.presence == 1) {
            if (LevelTime - ShieldStart >= static_cast<float>(ShieldDuration)) {
                KillPlayer();
            } else {
                e.presence = 0;
                PlayGameSample("mondeath.wav");
                Score += 25;
                for (auto& v : e.debrisVel) {
                    v[0] = static_cast<float>(RandomInt(0, 40)) * 0.01f - 0.2f;
                    v[1] = static_cast<float>(RandomInt(0, 40)) * 0.01f;
                    v[2] = static_cast<float>(RandomInt(0, 40)) * 0.01f - 0.2f;
                }
            }
        }
        if (e.presence != 1) EnemyDebrisStep(i);
    }
}

void EnemyDebrisStep(uint32_t index) {
    if (index >= EnemyCount) return;
    Actor& e = Enemies[index];
    // Half a unit a second, so the burst lasts two seconds. The sine lifts each piece to its full
    // debrisVel[k][1] at presence 0.5 and brings it back to the enemy's height at 1.
    e.presence += 0.5f * FrameDelta;
    if (e.presence >= 1) {
        e.presence = 1;
        RemoveEnemy(index);
        return;
    }
    const float t = e.presence;
    for (int k = 0; k < ENEMY_DEBRIS; ++k) {
        e.debrisPos[k][0] = e.x + e.debrisVel[k][0] * t;
        e.debrisPos[k][1] = e.height + std::sin(kPi * t) * e.debrisVel[k][1];
        e.debrisPos[k][2] = e.y + e.debrisVel[k][2] * t;
    }
}

void RemoveEnemy(uint32_t index) {
    if (index >= EnemyCount) return;
    // Shifting keeps the others in order, which the index rule in EnemyBlocked and the sequence of
    // random draws depend on. Indices above the removed one go down by one.
    for (uint32_t i = index; i + 1 < EnemyCount; ++i) Enemies[i] = Enemies[i + 1];
    --EnemyCount;
}
