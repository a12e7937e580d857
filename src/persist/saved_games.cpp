#include "persist/saved_games.h"

LevelSnapshot LevelStartSnapshot;
