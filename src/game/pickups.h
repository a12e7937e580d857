// Crystals and bonuses on the board, the shield and freeze timers.
#pragma once
#include <array>
#include <cstdint>

enum PickupKind : int32_t {
    PICKUP_CRYSTAL = 1,
    PICKUP_POINTS = 2,
    PICKUP_LIVES = 3,
    PICKUP_TIME = 4,
    PICKUP_SHIELD = 5,
    PICKUP_FREEZE = 6,
};

constexpr int MAX_PICKUPS = 289;
constexpr int PICKUP_DEBRIS = 50;
constexpr float FREEZE_SECONDS = 5;

struct Pickup {
    int32_t column = 0;
    int32_t row = 0;
    float height = 0;
    int32_t kind = 0;
    float presence = 0;  // 1 intact, 0..1 while its debris flies
    std::array<std::array<float, 3>, PICKUP_DEBRIS> debrisPos{};  // (x, height, y)
    std::array<std::array<float, 3>, PICKUP_DEBRIS> debrisVel{};
};

extern std::array<Pickup, MAX_PICKUPS> Pickups;
extern uint32_t PickupCount;

extern float ShieldStart;        // level time the shield was taken; -100 after a (re)start
extern int32_t ShieldDuration;   // whole seconds, 5
extern float FreezeStart;
extern int32_t Frozen;           // 1 while LevelTime - FreezeStart < 5

// Appends a pickup; false when the table is full (the pickup does not appear).
bool AddPickup(int32_t column, int32_t row, float height, int32_t kind);
bool IsCellFreeOfBonus(int column, int row);
void SpawnBonuses();
void DropPickups();
void SmashBonuses();
void PickupDebrisStep(uint32_t index);
void CollectPickups();
void RemovePickup(uint32_t index);
uint32_t CountCrystals();
