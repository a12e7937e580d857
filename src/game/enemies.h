// Enemies: appearance, the four behaviours, collisions, contact and debris.
#pragma once
#include <array>
#include <cstdint>

#include "game/player.h"

constexpr int MAX_ENEMIES = 289;

extern std::array<Actor, MAX_ENEMIES> Enemies;
extern uint32_t EnemyCount;

// Per type 1..5 at index type - 1.
extern const float EnemyBaseSpeed[5];
extern float EnemySpeed[5];
// The speed of a type this frame; 0 for a type outside 1..5.
float SpeedOfType(int32_t type);

float Distance3(float x1, float y1, float h1, float x2, float y2, float h2);

void SpawnEnemies();
void EnemyHeights();
void EnemyRoam(Actor& enemy);
void EnemyWander(Actor& enemy);
void EnemyHome(Actor& enemy);
void EnemyHunt(Actor& enemy);
// The decision step of every enemy standing on the floor.
void EnemyDecisions();
void UpdateEnemySpeeds();
bool TryTurn(Actor& enemy, int newDir, float speed);
bool EnemyBlocked(uint32_t index, BoardPoint next);
void MoveEnemies();
void TouchEnemies();
void EnemyDebrisStep(uint32_t index);
void RemoveEnemy(uint32_t index);
