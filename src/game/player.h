// Board coordinates, the actor record, grid movement and the playing screen's
// controls.
#pragma once
#include <array>
#include <cstdint>

#include "game/board.h"

// Board units: the board spans BoardMin..BoardMax in x and y; row 0 is the
// top row (largest y).
constexpr float BoardMin = 0.1f;
constexpr float BoardMax = 0.9f;
constexpr float CellSize = (BoardMax - BoardMin) / 17;
constexpr float StandHeight = BoardSurfaceY + 0.033f;  // actors and pickups on the board
constexpr float DropHeight = 0.8f;
constexpr float FALL_SPEED = 0.3f;  // per second

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;
constexpr float kHeadingDown = 4.712389f;  // 3 pi / 2

enum Direction : int32_t {
    DIR_LEFT = 0,
    DIR_RIGHT = 1,
    DIR_UP = 2,
    DIR_DOWN = 3,
    DIR_NONE = 4,
};

constexpr int ENEMY_DEBRIS = 25;

// The player and every enemy.
struct Actor {
    float x = 0, y = 0;
    float height = 0;
    uint32_t lives = 0;         // player only
    int32_t dir = DIR_NONE;
    int32_t wantDir = DIR_NONE;  // player only: taken at the next cell centre
    float decisionTime = 0;      // enemies only: AppTime of the last turn decision
    uint8_t stopRequested = 0;   // player only: stop at the next cell centre
    float angle = 0;
    float targetAngle = 0;
    int32_t type = 0;            // enemies only: 1..5
    float presence = 0;          // enemies only: 1 present, 0..1 while its debris flies
    std::array<std::array<float, 3>, ENEMY_DEBRIS> debrisPos{};  // (x, height, y)
    std::array<std::array<float, 3>, ENEMY_DEBRIS> debrisVel{};
};

extern Actor Player;
extern float PlayerSpeed;  // 0.18 board units per second, set every frame

struct Cell {
    int column = 0;
    int row = 0;
};
struct BoardPoint {
    float x = 0;
    float y = 0;
};

// Cell holding a point; (17, 17) for a point off the board.
Cell CellOf(float x, float y);
BoardPoint CellCentre(int column, int row);
bool IsPathCell(int column, int row);
// May an actor stand here: on a centre line of an open cell, not in the half
// leading to a closed neighbour.
bool CanOccupy(float x, float y);
bool LiesOnSegment(BoardPoint point, BoardPoint from, BoardPoint to);
BoardPoint DirectionVector(int dir, float length);
BoardPoint StepAlong(const Actor& actor, int dir, float speed);
BoardPoint StepAtAngle(const Actor& actor, float angle, float speed);
int OppositeDirection(int dir);
void TurnTowards(float& angle, float target);
float FallStep(float height);

// The heading a direction faces; `current` for DIR_NONE.
float HeadingOf(int dir, float current);

// One frame of the player's grid movement.
void MovePlayer();
// The player's height step: the bridge arch, or dropping (which drops the wish).
void PlayerHeightStep();
// Heading from the direction, then one turn step.
void PlayerHeadingStep();
// Polls the movement keys (the asynchronous key state).
void ReadMoveKeys();
// Pause keys and the joystick while playing.
void PlayingScreenMessage(uint32_t message, uint32_t wParam, int32_t lParam);
// Opens the pause menu.
void PauseGame();
// Back from the pause menu: the playing screen, the level clock moved on by
// the pause's length, no previous frame.
void ResumeGame();

// The key code a joystick message stands for (Space, arrows, or 0).
int TranslateJoystickMessage(uint32_t message, uint32_t wParam, int32_t lParam);
