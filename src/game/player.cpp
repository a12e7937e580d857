/*
 * Maps board points to grid cells, moves the player along cell centre lines, and turns keys and
 * joystick messages into movement wishes or a pause. Input only sets wantDir or stopRequested;
 * MovePlayer acts on them when a step reaches a cell centre, so between centres the player keeps
 * its way. CanOccupy compares coordinates with centres for exact equality, so moves change one
 * axis at a time and stops and turns start from CellCentre.
 */
#include "game/player.h"

#include <cmath>
#include <cstdlib>

#include "core/shell.h"
#include "game/bridges.h"
#include "game/level_data.h"
#include "game/replay.h"
#include "game/session.h"
#include "game/update.h"
#include "platform/window.h"

Actor Player;
float PlayerSpeed = 0.18f;

Cell CellOf(float x, float y) {
    if (x < BoardMin || y < BoardMin || x > BoardMax || y > BoardMax) return Cell{17, 17};
    // x = 0.5 gives 0.4 / 0.047 = 8.5, so column 8; rows count down from BoardMax because y grows
    // upwards.
    return Cell{static_cast<int>((x - BoardMin) / CellSize), static_cast<int>((BoardMax - y) / CellSize)};
}

BoardPoint CellCentre(int column, int row) {
    return BoardPoint{BoardMin + (static_cast<float>(column) + 0.5f) * CellSize,
                      BoardMax - (static_cast<float>(row) + 0.5f) * CellSize};
}

bool IsPathCell(int column, int row) {
    if (static_cast<unsigned>(column) > 16u || static_cast<unsigned>(row) > 16u) return false;
    return ActiveLevel().map[column][row] == CELL_PATH;
}

namespace {
bool IsOpen(int column, int row) { return IsPathCell(column, row) || FindLoweredBridge(column, row); }
}  // namespace

bool CanOccupy(float x, float y) {
    Cell c = CellOf(x, y);
    BoardPoint centre = CellCentre(c.column, c.row);
    if (!IsOpen(c.column, c.row)) return false;
    // Exact equality works since a move along one axis adds 0 to the other coordinate, keeping the
    // value set from CellCentre. A point right on the centre passes the four tests below, whatever
    // the neighbours.
    if (x != centre.x && y != centre.y) return false;
    if (!IsOpen(c.column - 1, c.row) && y == centre.y && x < centre.x) return false;
    if (!IsOpen(c.column + 1, c.row) && y == centre.y && x > centre.x) return false;
    if (!IsOpen(c.column, c.row - 1) && x == centre.x && y > centre.y) return false;
    if (!IsOpen(c.column, c.row + 1) && x == centre.x && y < centre.y) return false;
    return true;
}

// Handles only level and upright segments; on a slanted one even an end point gives false. Ends
// count, so a zero-length segment contains its own point.
bool LiesOnSegment(BoardPoint p, BoardPoint a, BoardPoint b) {
    if (p.x == a.x && p.x == b.x && p.y == a.y && p.y == b.y) return true;
    if (p.y == a.y && p.y == b.y && ((a.x <= p.x && p.x <= b.x) || (b.x <= p.x && p.x <= a.x))) return true;
    if (p.x == a.x && p.x == b.x && ((a.y <= p.y && p.y <= b.y) || (b.y <= p.y && p.y <= a.y))) return true;
    return false;
}

BoardPoint DirectionVector(int dir, float length) {
    switch (dir) {
    case DIR_LEFT: return BoardPoint{-length, 0};
    case DIR_RIGHT: return BoardPoint{length, 0};
    case DIR_UP: return BoardPoint{0, length};
    case DIR_DOWN: return BoardPoint{0, -length};
    default: return BoardPoint{0, 0};
    }
}

BoardPoint StepAlong(const Actor& actor, int dir, float speed) {
    BoardPoint v = DirectionVector(dir, speed * FrameDelta);
    return BoardPoint{actor.x + v.x, actor.y + v.y};
}

BoardPoint StepAtAngle(const Actor& actor, float angle, float speed) {
    return BoardPoint{actor.x + std::cos(angle) * speed * FrameDelta, actor.y + std::sin(angle) * speed * FrameDelta};
}

int OppositeDirection(int dir) {
    switch (dir) {
    case DIR_LEFT: return DIR_RIGHT;
    case DIR_RIGHT: return DIR_LEFT;
    case DIR_UP: return DIR_DOWN;
    case DIR_DOWN: return DIR_UP;
    default: return DIR_NONE;
    }
}

// Turns the shorter way at one full turn per second. From 3 pi / 2 towards 0 the gap exceeds pi,
// so the angle grows past 2 pi, is wrapped on the next call and snaps to 0 once within one step.
void TurnTowards(float& angle, float target) {
    const float rate = kTwoPi * FrameDelta;
    if (angle < 0) angle += kTwoPi;
    if (angle > kTwoPi) angle -= kTwoPi;
    if (std::fabs(angle - target) < rate) angle = target;
    if (angle < target) {
        if (target - angle <= kPi) angle += rate;
        else angle -= rate;
    }
    if (angle > target) {
        if (angle - target <= kPi) angle -= rate;
        else angle += rate;
    }
}

float FallStep(float height) {
    float h = height - FALL_SPEED * FrameDelta;
    return h < StandHeight ? StandHeight : h;
}

float HeadingOf(int dir, float current) {
    switch (dir) {
    case DIR_LEFT: return kPi;
    case DIR_RIGHT: return 0;
    case DIR_UP: return kPi / 2;
    case DIR_DOWN: return kHeadingDown;
    default: return current;
    }
}

namespace {
// The values each step of MovePlayer starts from.
struct MoveState {
    BoardPoint prev, centre, cur, want;
    float step = 0, d = 0;
    bool passed = false;
};

MoveState Measure() {
    MoveState s;
    s.prev = BoardPoint{Player.x, Player.y};
    Cell c = CellOf(s.prev.x, s.prev.y);
    s.centre = CellCentre(c.column, c.row);
    s.step = PlayerSpeed * FrameDelta;
    s.cur = DirectionVector(Player.dir, s.step);
    s.want = DirectionVector(Player.wantDir, s.step);
    float dx = s.centre.x - s.prev.x, dy = s.centre.y - s.prev.y;
    s.d = std::sqrt(dx * dx + dy * dy);
    // With DIR_NONE the segment is a single point, so a player resting on a centre counts as
    // passed and can start off; otherwise the centre must lie on this frame's step.
    s.passed = LiesOnSegment(s.centre, s.prev, BoardPoint{s.prev.x + s.cur.x, s.prev.y + s.cur.y});
    return s;
}
}  // namespace

void MovePlayer() {
    MoveState s = Measure();
    // A stop outranks a wish: both are cleared, and the player rests exactly on the centre, where
    // any open direction can be taken next.
    if (Player.stopRequested && s.passed) {
        Player.x = s.centre.x;
        Player.y = s.centre.y;
        Player.dir = Player.wantDir = DIR_NONE;
        Player.stopRequested = 0;
        return;
    }
    s = Measure();
    if (Player.wantDir != DIR_NONE && s.passed) {
        // the step vector of the wanted way, scaled by the distance left over
        float left = s.step - s.d;
        BoardPoint candidate{s.centre.x + s.want.x * left, s.centre.y + s.want.y * left};
        // A wish that leads into a closed cell is kept for the next centre, unless the move below
        // is blocked too.
        if (CanOccupy(candidate.x, candidate.y)) {
            Player.x = candidate.x;
            Player.y = candidate.y;
            Player.dir = Player.wantDir;
            Player.wantDir = DIR_NONE;
            return;
        }
    }
    s = Measure();
    if (Player.dir != DIR_NONE) {
        BoardPoint next{s.prev.x + s.cur.x, s.prev.y + s.cur.y};
        // When blocked, the player goes to the centre of the cell it was in, and the pending wish
        // and stop are dropped.
        if (!CanOccupy(next.x, next.y)) {
            next = s.centre;
            Player.dir = Player.wantDir = DIR_NONE;
            Player.stopRequested = 0;
        }
        Player.x = next.x;
        Player.y = next.y;
    }
}

void PlayerHeightStep() {
    Cell c = CellOf(Player.x, Player.y);
    // A lowered bridge sets the height outright and leaves the wish alone, so steering works on
    // it; elsewhere wishes are wiped on each call that still has to drop the player.
    if (FindLoweredBridge(c.column, c.row)) {
        Player.height = BridgeHeight(Player);
    } else if (Player.height > StandHeight) {
        Player.height = FallStep(Player.height);
        Player.wantDir = DIR_NONE;
    }
}

void PlayerHeadingStep() {
    Player.targetAngle = HeadingOf(Player.dir, Player.targetAngle);
    TurnTowards(Player.angle, Player.targetAngle);
}

void ReadMoveKeys() {
    // Space, keypad 5 or Clear; then left, right, up, down (arrows or keypad),
    // a later one overriding an earlier one. Read through the replay module,
    // which records the keys or gives a playback's.
    const uint32_t keys = RuleMoveKeys();
    // Nothing is cleared when no key is down, so a short press stays wished for until it is used
    // or dropped.
    if (keys & MOVE_STOP) Player.stopRequested = 1;
    if (keys & MOVE_LEFT) Player.wantDir = DIR_LEFT;
    if (keys & MOVE_RIGHT) Player.wantDir = DIR_RIGHT;
    if (keys & MOVE_UP) Player.wantDir = DIR_UP;
    if (keys & MOVE_DOWN) Player.wantDir = DIR_DOWN;
}

int TranslateJoystickMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (message == Msg::Joy1ButtonDown) return Vk::Space;
    if (message != Msg::Joy1Move) return 0;
    const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
    const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
    const int dx = std::abs(x - 32767);
    const int dy = std::abs(y - 32767);
    // The axis with the larger deflection wins, ties going sideways. Up to 14000 from the middle
    // value 32767 nothing is reported: with y = 32767, x = 20000 gives 0 and x = 10000 gives Left.
    if (dy > dx) {
        if (y < 18767) return Vk::Up;
        if (y > 46767) return Vk::Down;
    } else {
        if (x > 46767) return Vk::Right;
        if (x < 18767) return Vk::Left;
    }
    return 0;
}

void PlayingScreenMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    int key = 0;
    if (message == Msg::RButtonDown) key = Vk::Escape;
    if (message == Msg::KeyDown) key = static_cast<int>(wParam);
    if (JoystickEnabled && JoystickPresent && (message == Msg::Joy1Move || message == Msg::Joy1ButtonDown)) {
        key = TranslateJoystickMessage(message, wParam, lParam);
        if (key) GameRecorder.NoteStick(message, wParam, lParam);
        // the stick steers like the arrow keys, a button stops like Space
        switch (key) {
        case Vk::Space: Player.stopRequested = 1; break;
        case Vk::Left: Player.wantDir = DIR_LEFT; break;
        case Vk::Right: Player.wantDir = DIR_RIGHT; break;
        case Vk::Up: Player.wantDir = DIR_UP; break;
        case Vk::Down: Player.wantDir = DIR_DOWN; break;
        default: break;
        }
    }
    if (key == Vk::Escape || key == Vk::Pause || key == 'P') PauseGame();
}

void PauseGame() {
    GameRecorder.NotePause();
    SwitchScreen(SCREEN_PAUSE);
    PauseStartTime = AppTime;
}

void ResumeGame() {
    GameRecorder.NoteResume();
    SwitchScreen(SCREEN_PLAYING);
    // Level start 10, pause at 40, resume at 55: the start moves to 25, and 55 - 25 is the same 30
    // as at the pause. This must run before PauseStartTime is reset, or -100 would enter the sum.
    LevelStartTime += AppTime - PauseStartTime;
    PauseStartTime = -100;
    ClockPrev = -100;
}
