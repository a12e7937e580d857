#!/usr/bin/env python3
"""The three campaigns of Quorvale 3.0, written out as mission files.

Run once after changing a design: python3 tools/missions.py  (writes
data/mission1.dat .. data/mission3.dat). The build copies those files; the
mission checker (mission_check) verifies them.

Maps are drawn with:  '#' or ' ' wall block (0), '.' path (1), '~' empty cell
(2: a gap, what bridges span), 'S' the start (a path cell), 'b' a button cell
(a path cell; the bridge list says which bridges it lowers).
A map is given whole (17 lines of 17) or as its top-left quarter (9 x 9,
mirrored to the right and downwards) or its left half (17 lines of 9,
mirrored to the right).
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")

# An empty cell looks like floor on the board, so voids are drawn as walls
# (" ") and only the cells under bridges are left empty ("~").
CODES = {"#": 0, ".": 1, "S": 1, "b": 1, "~": 2, " ": 0}


def quarter(rows):
    assert len(rows) == 9 and all(len(r) == 9 for r in rows), rows
    top = [r + r[7::-1] for r in rows]
    return top + top[7::-1]


def half(rows):
    assert len(rows) == 17 and all(len(r) == 9 for r in rows), rows
    return [r + r[7::-1] for r in rows]


def whole(rows):
    assert len(rows) == 17 and all(len(r) == 17 for r in rows), rows
    return list(rows)


def put(rows, cells, ch):
    rows = [list(r) for r in rows]
    for c, r in cells:
        rows[r][c] = ch
    return ["".join(r) for r in rows]


# Bonus kinds and enemy types
POINTS, LIFE, TIME, SHIELD, FREEZE = 2, 3, 4, 5, 6
ROAMER, WANDERER, FLYER, CRAWLER, HUNTER = 1, 2, 3, 4, 5


class Level:
    def __init__(self, title, idea, rows, textures, start, bonuses=(), enemies=(), bridges=()):
        self.title, self.idea, self.rows = title, idea, rows
        self.textures, self.start = textures, start
        self.bonuses, self.enemies, self.bridges = bonuses, enemies, bridges
        for r in rows:
            assert len(r) == 17, (title, r)
        assert len(rows) == 17, title
        c, r = start
        if rows[r][c] not in ".Sb":
            print("warning: %s: start not on a path" % title)

    def text(self, number):
        out = ["; %d. %s: %s" % (number, self.title, self.idea), "LEVEL (%d)" % number, "MAP{"]
        # empty cells that no bridge spans would look like floor: they become walls
        spanned = set()
        for (a, b, _) in self.bridges:
            for c in range(min(a[0], b[0]), max(a[0], b[0]) + 1):
                for r in range(min(a[1], b[1]), max(a[1], b[1]) + 1):
                    spanned.add((c, r))
        for r, row in enumerate(self.rows):
            codes = [CODES[ch] if ch != "~" or (c, r) in spanned else 0 for c, ch in enumerate(row)]
            out.append(" ".join(str(v) for v in codes))
        out.append("}")
        out.append("TEXTURES{")
        for name, rep in self.textures:
            out.append("%s %.1f" % (name, rep))
        out.append("}")
        out.append("BONUSES{")
        for b in self.bonuses:
            t, kind = b[0], b[1]
            if len(b) == 2:
                out.append("%g %d RND (0, 0)" % (t, kind))
            else:
                out.append("%g %d POS (%d, %d)" % (t, kind, b[2][0], b[2][1]))
        out.append("}")
        out.append("BRIDGES{")
        for (a, b, button) in self.bridges:
            if button is None:
                out.append("(%d, %d)-(%d, %d) FIXED (0, 0)" % (a[0], a[1], b[0], b[1]))
            else:
                out.append("(%d, %d)-(%d, %d) BUTTON (%d, %d)" % (a[0], a[1], b[0], b[1], button[0], button[1]))
        out.append("}")
        out.append("ENEMIES{")
        for (t, kind, cell) in self.enemies:
            out.append("%g %d  (%d, %d)" % (t, kind, cell[0], cell[1]))
        out.append("}")
        out.append("PLAYER (%d, %d)" % self.start)
        return "\n".join(out) + "\n"


def tex(sky, slab, block, sky_rep=3.0):
    return [(sky, sky_rep), (slab, 17.0), (block, 17.0)]


GARDEN = tex("sky_aurora.bmp", "slab_grass.bmp", "block_hedge.bmp")
BEACH = tex("sky_ocean.bmp", "slab_sand.bmp", "block_wood.bmp")
SNOW = tex("sky_aurora.bmp", "slab_ice.bmp", "block_marble.bmp", 2.0)
TOWN = tex("sky_dusk.bmp", "slab_stone.bmp", "block_brick.bmp")
CAVE = tex("sky_nebula.bmp", "slab_stone.bmp", "block_crystal.bmp", 2.0)
FORGE = tex("sky_ember.bmp", "slab_metal.bmp", "block_basalt.bmp")
TEMPLE = tex("sky_dusk.bmp", "slab_sand.bmp", "block_marble.bmp")
SPACE = tex("sky_nebula.bmp", "slab_metal.bmp", "block_crystal.bmp", 4.0)


# ---------------------------------------------------------------- Baby Trip
def baby_trip():
    L = []
    L.append(Level("First Steps", "one ring and a cross; nothing to fear", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.######.",
        "#.######.",
        "#.######.",
        "#.######.",
        "#.######.",
        "#........"]), GARDEN, (1, 1), bonuses=[(8, POINTS), (20, POINTS)]))
    L.append(Level("Four Gardens", "four square beds joined at the middle", quarter([
        "#########",
        "#.....###",
        "#.###.###",
        "#.###.###",
        "#.....###",
        "###.#####",
        "###.#####",
        "###.#####",
        "###......"]), GARDEN, (1, 1), bonuses=[(5, POINTS), (25, LIFE)],
        enemies=[(25, CRAWLER, (8, 8))]))
    L.append(Level("Sand Castle", "walk around the towers of a castle", quarter([
        "#########",
        "#...#....",
        "#.#.#.###",
        "#...#.###",
        "###.#.###",
        "#.....###",
        "#.#######",
        "#.#######",
        "#.#######"]), BEACH, (8, 1), bonuses=[(6, POINTS), (10, TIME), (18, SHIELD), (30, POINTS)],
        enemies=[(15, CRAWLER, (1, 15))]))
    L.append(Level("The Plank", "a plank lies across the creek; cross it", whole([
        "#################",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#...............#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "####~~~~~~~~~####",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#...............#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#################"]), BEACH, (4, 4), bonuses=[(5, POINTS), (12, TIME), (20, LIFE), (35, POINTS)],
        enemies=[(20, CRAWLER, (12, 12))],
        bridges=[((4, 7), (4, 9), None), ((12, 7), (12, 9), None)]))
    L.append(Level("Yellow Button", "step on the glowing button to lower the bridge", whole([
        "#################",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.#b....#.......#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#######...#######",
        "#######.#.#######",
        "#######.#.#######",
        "#######~#~#######",
        "#######~#~#######",
        "#######~#~#######",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#.......#.......#",
        "#################"]), GARDEN, (1, 1), bonuses=[(5, POINTS), (15, TIME), (30, POINTS)],
        enemies=[(30, CRAWLER, (3, 14))],
        bridges=[((7, 9), (7, 11), (3, 3)), ((9, 9), (9, 11), (3, 3))]))
    L.append(Level("Chessboard", "pillars in rows; slow walkers among them", quarter([
        "#########",
        "#........",
        "#.##.##.#",
        "#.##.##.#",
        "#.......#",
        "#.##.####",
        "#.#######",
        "#........",
        "########."]), SNOW, (1, 1), bonuses=[(8, SHIELD), (20, TIME), (40, POINTS)],
        enemies=[(8, CRAWLER, (15, 15)), (20, CRAWLER, (15, 1))]))
    L.append(Level("Garden Snake", "one long winding path from end to end", whole([
        "#################",
        "#S..............#",
        "###############.#",
        "#...............#",
        "#.###############",
        "#...............#",
        "###############.#",
        "#...............#",
        "#.###############",
        "#...............#",
        "###############.#",
        "#...............#",
        "#.###############",
        "#...............#",
        "###############.#",
        "#...............#",
        "#################"]), GARDEN, (1, 1), bonuses=[(5, POINTS), (12, TIME), (30, LIFE)],
        # A creature cannot be passed on a path one cell wide: the blob comes in
        # behind the player, at the start, and only the one who dawdles meets it.
        enemies=[(9, ROAMER, (1, 1))]))
    L.append(Level("Treasure Island", "the treasure lies on an island; find the button", whole([
        "#################",
        "#...............#",
        "#.######.######.#",
        "#.#           #.#",
        "#.# ######### #.#",
        "#.# #.......# #.#",
        "#.# #.##.##.# #.#",
        "#.# #.#...#.# #.#",
        "#b~~~.#...#.~~~.#",
        "#.# #.#...#.# #.#",
        "#.# #.#####.# #.#",
        "#.# #.......# #.#",
        "#.# ######### #.#",
        "#.#           #.#",
        "#.######.######.#",
        "#...............#",
        "#################"]), BEACH, (8, 1), bonuses=[(6, POINTS), (15, SHIELD), (25, TIME), (40, LIFE)],
        enemies=[(12, CRAWLER, (8, 15)), (25, ROAMER, (8, 9))],
        bridges=[((2, 8), (4, 8), (1, 8)), ((12, 8), (14, 8), (1, 8))]))
    L.append(Level("Windmill", "four arms turning around the mill", quarter([
        "#########",
        "#.....#..",
        "#.###.#.#",
        "#.###.#.#",
        "#........",
        "#####.#.#",
        "#...#.#.#",
        "#.#...#.#",
        "#.###.#.."]), TOWN, (1, 1), bonuses=[(5, POINTS), (15, FREEZE), (28, TIME), (40, POINTS)],
        enemies=[(6, CRAWLER, (8, 8)), (18, ROAMER, (15, 15))]))
    L.append(Level("Homecoming", "the whole garden once more, with three walkers", quarter([
        "#########",
        "#........",
        "#.##.###.",
        "#.##.###.",
        "#........",
        "#.#######",
        "#....#...",
        "####.#.##",
        "####....."]), GARDEN, (8, 8), bonuses=[(4, SHIELD), (14, TIME), (25, POINTS), (40, LIFE)],
        enemies=[(5, CRAWLER, (1, 1)), (12, ROAMER, (15, 15)), (22, CRAWLER, (1, 15))]))
    return L


# ---------------------------------------------------------------- Nice Journey
def nice_journey():
    L = []
    L.append(Level("Harbour", "quays and piers; a quick wanderer patrols", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.######.",
        "#.##.....",
        "#.##.####",
        "#.##.####",
        "#.##.####",
        "#........"]), BEACH, (1, 1), bonuses=[(6, POINTS), (18, TIME), (35, SHIELD)],
        enemies=[(6, WANDERER, (15, 15)), (25, CRAWLER, (8, 8))]))
    L.append(Level("Old Town", "narrow lanes between brick houses", quarter([
        "#########",
        "#...#....",
        "#.#.#.##.",
        "#.#...#..",
        "#.#####.#",
        "#...###..",
        "###.#####",
        "#...#####",
        "#.#######"]), TOWN, (1, 1), bonuses=[(5, POINTS), (10, SHIELD), (15, TIME), (24, FREEZE), (30, LIFE)],
        # the roamer first, the wanderers later, with a shield and a freeze
        enemies=[(8, ROAMER, (1, 15)), (22, WANDERER, (15, 15)), (42, WANDERER, (15, 1))]))
    L.append(Level("Drawbridge", "lower the drawbridge to reach the keep", whole([
        "#################",
        "#.......b.......#",
        "#.#####.#.#####.#",
        "#.#...#...#...#.#",
        "#.#.#.#####.#.#.#",
        "#...#.#####.#...#",
        "#####~#####~#####",
        "#####~#####~#####",
        "#...#.#...#.#...#",
        "#.#.#.#.#.#.#.#.#",
        "#.#...#.#.#...#.#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#.#.....#.....#.#",
        "#...#########...#",
        "#################"]), TOWN, (8, 1), bonuses=[(5, POINTS), (14, TIME), (28, SHIELD), (40, POINTS)],
        # the wanderer comes once the player is over the bridge, the crawler later
        enemies=[(14, WANDERER, (7, 12)), (24, CRAWLER, (1, 15))],
        bridges=[((5, 5), (5, 8), (8, 1)), ((11, 5), (11, 8), (8, 1))]))
    L.append(Level("Ghost Light", "a ghost flies straight over the walls towards you", quarter([
        "#########",
        "#........",
        "#.##.####",
        "#.##.#...",
        "#.#..#.##",
        "#.####.##",
        "#......##",
        "###.#####",
        "#........"]), CAVE, (1, 1), bonuses=[(6, SHIELD), (16, TIME), (30, FREEZE)],
        enemies=[(10, FLYER, (8, 8)), (20, CRAWLER, (15, 15))]))
    L.append(Level("Frozen Lake", "a lake in the middle, bridges frozen in place", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.#......",
        "#.#.#####",
        "#.#.#    ",
        "#...#    ",
        "#.###    ",
        "#...#    "]), SNOW, (1, 1), bonuses=[(5, POINTS), (15, TIME), (30, LIFE)],
        enemies=[(6, WANDERER, (15, 1)), (18, WANDERER, (1, 15))]))
    L.append(Level("Market Square", "stalls in rows and a crowd of walkers", quarter([
        "#########",
        "#........",
        "#.#######",
        "#........",
        "#.#.#####",
        "#.#......",
        "#.#.##.#.",
        "#.#.##.#.",
        "#.#......"]), TEMPLE, (8, 8), bonuses=[(4, SHIELD), (14, TIME), (24, POINTS), (32, TIME), (40, FREEZE)],
        enemies=[(4, ROAMER, (1, 1)), (8, ROAMER, (15, 15)), (16, WANDERER, (15, 1)), (26, CRAWLER, (1, 15))]))
    L.append(Level("The Hunter", "a red hunter charges when it sees you in line", quarter([
        "#########",
        "#...#....",
        "#.#.#.###",
        "#.#...#..",
        "#.#####.#",
        "#.......#",
        "#.#.###.#",
        "#.#...#..",
        "#.###.#.."]), FORGE, (1, 1), bonuses=[(5, SHIELD), (15, TIME), (30, FREEZE)],
        enemies=[(12, HUNTER, (15, 15)), (22, CRAWLER, (8, 8))]))
    L.append(Level("Crossroads", "two long avenues cross; side streets hide crystals", half([
        "#########",
        "#...#....",
        "#.#.#.###",
        "#.#...#..",
        "#.#####.#",
        "#.#...#.#",
        "#...#...#",
        "###.#.###",
        "#........",
        "###.#####",
        "#...#...#",
        "#.#...#.#",
        "#.#####.#",
        "#.#...#..",
        "#.#.#.##.",
        "#...#....",
        "#########"]), TOWN, (8, 8), bonuses=[(5, POINTS), (14, TIME), (26, SHIELD), (40, LIFE)],
        enemies=[(6, WANDERER, (1, 1)), (14, WANDERER, (15, 15)), (24, FLYER, (8, 1))]))
    L.append(Level("Island Hopping", "three islands, three buttons", whole([
        "#################",
        "#b......#......b#",
        "#.#####.#.#####.#",
        "#.#   #.#.#   #.#",
        "#.# #~~...~~# #.#",
        "#.# #.#####.# #.#",
        "#...#.#...#.#...#",
        "###.#.#.#.#.#.###",
        "#.....~.#.~.....#",
        "###.#.#.#.#.#.###",
        "#...#.#...#.#...#",
        "#.# #.#####.# #.#",
        "#.# #~~...~~# #.#",
        "#.#   #.#.#   #.#",
        "#.#####.#.#####.#",
        "#b......#......b#",
        "#################"]), BEACH, (8, 6), bonuses=[(5, POINTS), (12, TIME), (25, SHIELD), (40, TIME)],
        enemies=[(6, WANDERER, (1, 8)), (16, CRAWLER, (15, 8)), (30, WANDERER, (7, 1))],
        bridges=[((5, 4), (6, 4), (1, 1)), ((10, 4), (11, 4), (15, 1)),
                 ((5, 12), (6, 12), (1, 15)), ((10, 12), (11, 12), (15, 15)),
                 ((5, 8), (7, 8), None), ((9, 8), (11, 8), None)]))
    L.append(Level("Night Flight", "two ghosts in the dark; freeze them and run", quarter([
        "#########",
        "#........",
        "#.#.#####",
        "#.#......",
        "#.#######",
        "#......##",
        "#.##.#.##",
        "#..#.#...",
        "##.#.###."]), CAVE, (8, 8), bonuses=[(5, FREEZE), (15, TIME), (22, SHIELD), (35, FREEZE)],
        enemies=[(8, FLYER, (1, 1)), (18, FLYER, (15, 15)), (12, CRAWLER, (15, 1))]))
    L.append(Level("Workshop", "conveyor lines of the old forge", half([
        "#########",
        "#........",
        "#.#######",
        "#........",
        "#######.#",
        "#........",
        "#.#######",
        "#........",
        "#.###.###",
        "#........",
        "#######.#",
        "#........",
        "#.#######",
        "#........",
        "#######.#",
        "#.......#",
        "#########"]), FORGE, (1, 1), bonuses=[(5, POINTS), (12, TIME), (24, SHIELD), (38, TIME)],
        enemies=[(5, HUNTER, (15, 15)), (15, WANDERER, (15, 7)), (28, CRAWLER, (1, 11))]))
    L.append(Level("Temple Steps", "stairs up to the altar and down again", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.#......",
        "#.#.####.",
        "#.#.#....",
        "#.#.#.##.",
        "#...#.#..",
        "###...#.."]), TEMPLE, (1, 1), bonuses=[(5, SHIELD), (15, TIME), (28, LIFE), (40, FREEZE)],
        enemies=[(6, WANDERER, (15, 15)), (14, FLYER, (8, 8)), (24, ROAMER, (15, 1))]))
    L.append(Level("Two Rivers", "rivers split the land; buttons hold the bridges", whole([
        "#################",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.#b....#....b#.#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "##~#########~####",
        "##~#########~####",
        "#...............#",
        "#.##.#######.##.#",
        "#.##.#.....#.##b#",
        "#....#.###.#....#",
        "####~#.###.#~####",
        "#......###......#",
        "#.######.######.#",
        "#...............#",
        "#################"]), SNOW, (8, 8), bonuses=[(5, POINTS), (12, TIME), (24, SHIELD), (36, TIME)],
        enemies=[(6, WANDERER, (1, 15)), (14, HUNTER, (15, 8)), (26, FLYER, (7, 1))],
        bridges=[((2, 6), (2, 7), (15, 10)), ((12, 6), (12, 7), (15, 10)),
                 ((4, 11), (4, 13), (3, 3)), ((12, 11), (12, 13), (13, 3))]))
    L.append(Level("Cloister", "a quiet cloister with a busy courtyard", quarter([
        "#########",
        "#........",
        "#.#######",
        "#.#......",
        "#.#.#####",
        "#.#.#....",
        "#...#.##.",
        "#.###.#..",
        "#.....#.."]), TEMPLE, (1, 1), bonuses=[(4, SHIELD), (12, TIME), (22, FREEZE), (34, TIME), (45, LIFE)],
        enemies=[(5, HUNTER, (8, 8)), (12, WANDERER, (15, 15)), (20, WANDERER, (15, 1)), (30, FLYER, (1, 15))]))
    L.append(Level("Journey's End", "everything you met, all at once", quarter([
        "#########",
        "#.......#",
        "#.#.###..",
        "#.#...#.#",
        "#.###.#.#",
        "#.#...#.#",
        "#.#.#....",
        "#.#.#.##.",
        "#.#.#.##."]), CAVE, (8, 8), bonuses=[(4, SHIELD), (12, TIME), (20, FREEZE), (30, TIME), (40, SHIELD)],
        enemies=[(5, WANDERER, (1, 1)), (10, HUNTER, (15, 15)), (18, FLYER, (15, 1)),
                 (26, ROAMER, (1, 15)), (34, WANDERER, (7, 1))]))
    return L


# ---------------------------------------------------------------- Big Adventure
def big_adventure():
    L = []
    L.append(Level("Gatehouse", "the adventure starts behind a lowered gate", whole([
        "#################",
        "#.......#.......#",
        "#.#############.#",
        "#.#...#####...#.#",
        "#.#.#.#####.#.#.#",
        "#...#...b...#...#",
        "########~########",
        "########~########",
        "#...............#",
        "#.#############.#",
        "#.#############.#",
        "#.#############.#",
        "#...#...#...#...#",
        "###.#.#####.#.###",
        "###...#...#...###",
        "#####...#...#####",
        "#################"]), TOWN, (7, 1), bonuses=[(5, POINTS), (14, TIME), (20, SHIELD), (26, SHIELD)],
        # the roamer drops beside the lower hall instead of into its dead ends
        enemies=[(12, ROAMER, (15, 12)), (24, WANDERER, (1, 12))],
        bridges=[((8, 6), (8, 7), (8, 5))]))
    L.append(Level("Labyrinth", "a tight maze with one crawler", whole([
        "#################",
        "#.#.....#.......#",
        "#.#.###.#.#####.#",
        "#...###...#...#.#",
        "###########.#.#.#",
        "#..####.....#.#.#",
        "#.#####.#######.#",
        "#.#.....#.....#.#",
        "#.#.#####.###.#.#",
        "#...#...#.#...#.#",
        "#.###.#.#.#.###.#",
        "#.#...#...#.#...#",
        "#.#.#######.#.###",
        "#.#.....#...#...#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#################"]), CAVE, (1, 1), bonuses=[(5, TIME, (3, 1)), (18, POINTS), (30, SHIELD)],
        # the time bonus lies on the first corridor; the crawler comes once the player
        # has left its corner
        enemies=[(18, CRAWLER, (15, 15)), (30, ROAMER, (9, 9))]))
    L.append(Level("Ghost Maze", "flyers ignore the maze walls", whole([
        "#################",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.#...........#.#",
        "#.#.#####.###.#.#",
        "#...#...#...#...#",
        "#####.#.###.#####",
        "#.....#.....#####",
        "#.###############",
        "#...#.....#.....#",
        "###.#.###.#.#.###",
        "#...#...#...#...#",
        "#.#####.#####.#.#",
        "#.#####.#.....#.#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#################"]), CAVE, (8, 3), bonuses=[(5, SHIELD), (14, TIME), (24, FREEZE), (36, TIME)],
        # a third level: the crawler comes first, the ghosts once most of the maze is walked
        enemies=[(16, CRAWLER, (1, 1)), (32, FLYER, (1, 15)), (45, FLYER, (15, 1))]))
    L.append(Level("Moat", "a castle ringed by water; four buttons, four bridges", whole([
        "#################",
        "#b.............b#",
        "#.#############.#",
        "#.#           #.#",
        "#.# ####~#### #.#",
        "#.# #.......# #.#",
        "#.# #.#.#.#.# #.#",
        "#.# #.......# #.#",
        "#.#~~.#.#.#.~~#.#",
        "#.# #.......# #.#",
        "#.# #.#.#.#.# #.#",
        "#.# #.......# #.#",
        "#.# ####~#### #.#",
        "#.#     ~     #.#",
        "#.######.######.#",
        "#b......#......b#",
        "#################"]), TEMPLE, (7, 15), bonuses=[(5, POINTS), (12, TIME), (24, SHIELD), (36, TIME)],
        # the second wanderer and the ghost come later
        enemies=[(10, WANDERER, (1, 8)), (24, WANDERER, (15, 8)), (40, FLYER, (8, 1))],
        bridges=[((8, 12), (8, 14), (1, 15)), ((3, 8), (4, 8), (1, 1)),
                 ((12, 8), (13, 8), (15, 1)), ((8, 2), (8, 4), (15, 15))]))
    L.append(Level("Hunting Ground", "two hunters on long straight lines", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.##.....",
        "#....###.",
        "#.##.#...",
        "#.##.#.##",
        "#....#...",
        "####.####"]), FORGE, (1, 1), bonuses=[(4, SHIELD), (14, TIME), (22, FREEZE), (34, TIME)],
        enemies=[(6, HUNTER, (15, 15)), (16, HUNTER, (15, 1)), (26, CRAWLER, (1, 15))]))
    L.append(Level("Glass Palace", "crystal halls, corridors one cell wide", quarter([
        "#########",
        "#.#######",
        "#.#.#####",
        "#...#....",
        "###.#.###",
        "#...#...#",
        "#.#####.#",
        "#.......#",
        "#.#####.."]), CAVE, (8, 8), bonuses=[(5, TIME), (15, SHIELD), (25, POINTS), (35, TIME)],
        # the ghost comes near the end
        enemies=[(5, WANDERER, (1, 1)), (12, WANDERER, (15, 15)), (22, ROAMER, (15, 1)), (48, FLYER, (1, 15))]))
    L.append(Level("Button Chain", "each island holds the button to the next", whole([
        "#################",
        "#.....b~~.....b~#",
        "#.###.#~~.###.#~#",
        "#.#...#~~...#.#~#",
        "#.#.#.#~~.#.#.#~#",
        "#...#...~...#..~#",
        "#.#####.~.#####~#",
        "#.......~......~#",
        "#~~~~~~~~~~~~~~~#",
        "#.......~.......#",
        "#.#####.~.#####.#",
        "#.#...#.~.#...#.#",
        "#.#.#.#.~.#.#.#.#",
        "#...#...~...#...#",
        "#.#####.~######.#",
        "#......b~......b#",
        "#################"]), SPACE, (1, 1), bonuses=[(5, TIME), (16, SHIELD), (28, TIME), (40, POINTS)],
        enemies=[(8, ROAMER, (9, 15)), (18, WANDERER, (15, 9)), (30, FLYER, (15, 15))],
        bridges=[((7, 1), (8, 1), (6, 1)), ((15, 1), (15, 8), (14, 1)),
                 ((7, 15), (9, 15), (15, 15)), ((1, 7), (1, 9), (7, 15))]))
    L.append(Level("Clockwork", "gears of a giant clock; mind the hunter", quarter([
        "#########",
        "#........",
        "#.####.#.",
        "#.#....#.",
        "#.#.####.",
        "#.#.#....",
        "#...#.##.",
        "###.#.#..",
        "#...#.#.."]), FORGE, (8, 8), bonuses=[(4, SHIELD), (12, TIME), (22, FREEZE), (32, TIME), (44, LIFE)],
        enemies=[(4, HUNTER, (1, 1)), (12, WANDERER, (15, 15)), (20, CRAWLER, (15, 1)), (30, HUNTER, (1, 15))]))
    L.append(Level("Catacombs", "dead ends everywhere; plan your route", whole([
        "#################",
        "#...#.....#...###",
        "#.#.#.###.#.#.###",
        "#.#...###...#.###",
        "#.###########.###",
        "#.....#.....#...#",
        "#####.#.###.###.#",
        "#.....#...#.....#",
        "#.#######.#######",
        "#.......#.......#",
        "#######.#.#####.#",
        "#.....#.#.#...#.#",
        "#.###.#.#.#.#.#.#",
        "#...#...#...#...#",
        "###.#########.###",
        "#...............#",
        "#################"]), CAVE, (9, 9), bonuses=[(5, TIME), (14, SHIELD), (22, SHIELD), (24, TIME), (36, FREEZE)],
        # later creatures and a second shield; the roamer drops away from the start's dead ends
        enemies=[(10, ROAMER, (13, 1)), (30, FLYER, (15, 15)), (38, WANDERER, (1, 15))]))
    L.append(Level("Sky Bridges", "long bridges between floating halls", whole([
        "#################",
        "#.....#   #.....#",
        "#.###.#   #.###.#",
        "#.#b..~~~~~.....#",
        "#.###.#   #.###.#",
        "#.....#   #.....#",
        "###~###   ###~###",
        "   ~         ~   ",
        "   ~         ~   ",
        "   ~         ~   ",
        "###~###   ###~###",
        "#.....#   #.....#",
        "#.###.#   #.###.#",
        "#..b..~~~~~..b..#",
        "#.###.#   #.###.#",
        "#.....#   #.....#",
        "#################"]), SPACE, (1, 1), bonuses=[(5, POINTS), (15, TIME), (30, SHIELD)],
        enemies=[(8, FLYER, (15, 15)), (20, WANDERER, (11, 11))],
        bridges=[((6, 3), (10, 3), (3, 3)), ((3, 6), (3, 10), (3, 3)),
                 ((13, 6), (13, 10), (13, 1)), ((6, 13), (10, 13), (3, 13))]))
    L.append(Level("Furnace", "hot corridors, fast wanderers", quarter([
        "#########",
        "#....#...",
        "#.##.#.##",
        "#.##...##",
        "#.#######",
        "#...#....",
        "###.#.##.",
        "#.....#..",
        "#.###.#.#"]), FORGE, (1, 1), bonuses=[(4, FREEZE), (12, TIME), (20, SHIELD), (30, TIME), (40, FREEZE)],
        enemies=[(4, WANDERER, (15, 15)), (8, WANDERER, (15, 1)), (14, WANDERER, (1, 15)), (26, HUNTER, (8, 7))]))
    L.append(Level("Snowfield", "open fields of ice; nowhere to hide from ghosts", quarter([
        "#########",
        "#...#...#",
        "#.#.#.#.#",
        "#.#......",
        "#.#.##.#.",
        "#.#....#.",
        "#.###....",
        "#.....##.",
        "########."]), SNOW, (8, 8), bonuses=[(4, SHIELD), (12, TIME), (20, FREEZE), (30, TIME), (40, SHIELD)],
        enemies=[(5, FLYER, (1, 1)), (12, FLYER, (15, 15)), (20, CRAWLER, (15, 1)), (28, ROAMER, (1, 15))]))
    L.append(Level("Twin Towers", "four towers, each button opens the next", whole([
        "#################",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.#   #.#.#   #.#",
        "#.# b.~...~.b #.#",
        "#.# ######### #.#",
        "#.# ### # ### #.#",
        "#...####....#...#",
        "#.#########.#.#.#",
        "#...........#...#",
        "#.# ### # ### #.#",
        "#.# ######### #.#",
        "#...b.~...~.b #.#",
        "#.#   #.#.#   #.#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#################"]), TEMPLE, (8, 7), bonuses=[(5, TIME), (15, SHIELD), (26, TIME), (38, FREEZE)],
        # the ghost comes later
        enemies=[(6, HUNTER, (1, 15)), (16, WANDERER, (15, 1)), (34, FLYER, (7, 15))],
        bridges=[((5, 4), (7, 4), (4, 12)), ((9, 4), (11, 4), (4, 4)),
                 ((9, 12), (11, 12), (12, 4)), ((5, 12), (7, 12), (12, 12))]))
    L.append(Level("Spiral", "one way spirals in and out; the hunter comes in after you", whole([
        "#################",
        "#...............#",
        "#.#############.#",
        "#.#...........#.#",
        "#.#.#########.#.#",
        "#.#.#.......#.#.#",
        "#.#.#.#####.#.#.#",
        "#.#.#.#...#.#.#.#",
        "#.#.#.#.#.#.#.#.#",
        "#.#.#...#.#.#.#.#",
        "#.#.#####.#.#.#.#",
        "#.#.......#.#.#.#",
        "#.#########.#.#.#",
        "#...........#.#.#",
        "#############.#.#",
        "#.............#.#",
        "#################"]), SPACE, (1, 15), bonuses=[(5, TIME), (14, SHIELD), (24, TIME), (34, FREEZE)],
        # One path from end to end: a creature in front could not be passed, so the
        # hunter and the crawler come in behind the player; only the ghost crosses the walls.
        enemies=[(8, HUNTER, (1, 15)), (18, CRAWLER, (1, 15)), (20, FLYER, (1, 1))]))
    L.append(Level("Bazaar", "crowded stalls; five kinds of trouble", quarter([
        "#########",
        "#........",
        "#.####.#.",
        "#.#....#.",
        "#.#.##...",
        "#.#....#.",
        "#.######.",
        "#........",
        "#######.#"]), TEMPLE, (8, 7), bonuses=[(4, SHIELD), (10, TIME), (18, FREEZE), (26, TIME), (36, SHIELD), (46, TIME)],
        enemies=[(4, ROAMER, (1, 1)), (8, WANDERER, (15, 15)), (14, FLYER, (15, 1)),
                 (20, CRAWLER, (1, 15)), (28, HUNTER, (8, 1))]))
    L.append(Level("Lock and Key", "the last crystals sit behind three locks", whole([
        "#################",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#.#b..#...#...#.#",
        "#.#.#.#####.#.#.#",
        "#...#.......#...#",
        "###########.#####",
        "#.....#   #.....#",
        "#.###.~ . ~.###.#",
        "#.....#   #.....#",
        "#####.##~##.#####",
        "#...#...~...#...#",
        "#.#.#####.#.#.#.#",
        "#.#.......#...#b#",
        "#.#######.#.###.#",
        "#.........#....b#",
        "#################"]), TOWN, (7, 1), bonuses=[(5, TIME), (14, SHIELD), (24, TIME), (36, FREEZE)],
        enemies=[(6, WANDERER, (1, 15)), (14, HUNTER, (15, 5)), (24, FLYER, (8, 15))],
        bridges=[((6, 8), (7, 8), (3, 3)), ((9, 8), (10, 8), (15, 13)), ((8, 9), (8, 11), (15, 15))]))
    L.append(Level("Deep Mine", "tunnels in the dark rock; ghosts through the walls", whole([
        "#################",
        "#.#...#.....#...#",
        "#.#.#.#.###.#.#.#",
        "#...#...#.....#.#",
        "###.#####.#####.#",
        "#...#.....#.....#",
        "#.###.#####.###.#",
        "#.#...#...#...#.#",
        "#.#.###.#.###.#.#",
        "#.#.....#.....#.#",
        "#.#####.#.#####.#",
        "#.....#.#.#.....#",
        "#####.#.#.#.#####",
        "#.....#...#.....#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#################"]), FORGE, (7, 15), bonuses=[(4, SHIELD), (12, TIME), (22, FREEZE), (32, TIME), (42, SHIELD)],
        enemies=[(5, FLYER, (1, 1)), (12, FLYER, (15, 1)), (20, HUNTER, (7, 9)), (30, CRAWLER, (1, 13))]))
    L.append(Level("Great Hall", "a wide hall with pillars and a swarm", quarter([
        "#########",
        "#...#....",
        "#.#.#.#..",
        "#.#.#.#.#",
        "#.#.#.#.#",
        "#.#.#....",
        "#.#.#.#..",
        "#.#......",
        "#.#.#.##."]), TEMPLE, (8, 8), bonuses=[(3, SHIELD), (10, TIME), (18, FREEZE), (26, TIME), (34, SHIELD), (44, TIME)],
        enemies=[(3, ROAMER, (1, 1)), (6, ROAMER, (15, 15)), (10, WANDERER, (15, 1)), (14, WANDERER, (1, 15)),
                 (20, HUNTER, (8, 1)), (28, FLYER, (8, 15))]))
    L.append(Level("Star Gate", "bridges fan out from the gate; every button counts", whole([
        "#################",
        "#b.............b#",
        "#.#############.#",
        "#.#   #####   #.#",
        "#.# #########  .#",
        "#.....~.....~...#",
        "#.# #.#.#.#.# #.#",
        "#.# #.......# #.#",
        "#.~~~.#.#.#.~~~.#",
        "#.# #.......# #.#",
        "#.# #.#.#.#.# #.#",
        "#.....~.....~...#",
        "#.# #########  .#",
        "#.#   #####   #.#",
        "#.#############.#",
        "#b......#......b#",
        "#################"]), SPACE, (7, 1), bonuses=[(4, SHIELD), (12, TIME), (20, FREEZE), (30, TIME), (40, SHIELD)],
        enemies=[(5, HUNTER, (1, 8)), (12, WANDERER, (15, 8)), (20, FLYER, (7, 15)), (30, CRAWLER, (8, 7))],
        bridges=[((5, 5), (7, 5), (1, 1)), ((11, 5), (13, 5), (15, 1)),
                 ((5, 11), (7, 11), (1, 15)), ((11, 11), (13, 11), (15, 15)),
                 ((2, 8), (4, 8), (1, 1)), ((12, 8), (14, 8), (15, 15))]))
    L.append(Level("Grand Finale", "every enemy, every bonus, the tightest maze", whole([
        "#################",
        "#.#.....#.....#.#",
        "#.#.###.#.###.#.#",
        "#...#.......#...#",
        "###.#.#####.#####",
        "###...#...#.....#",
        "#######.#.#####.#",
        "###.....#.....#.#",
        "###.###~~~###.#.#",
        "###.#....####...#",
        "###.#.##b####.###",
        "#.....#...#.....#",
        "#.###.#.#.#.###.#",
        "#...#...#...#...#",
        "#.#.#####.###.#.#",
        "#.#.........#.#.#",
        "#################"]), SPACE, (8, 11), bonuses=[(3, SHIELD), (10, TIME), (18, FREEZE), (26, TIME), (34, SHIELD), (44, TIME), (52, LIFE)],
        # every kind, one after the other
        enemies=[(6, ROAMER, (1, 1)), (12, CRAWLER, (15, 1)), (18, WANDERER, (1, 15)), (24, HUNTER, (8, 3)),
                 (30, FLYER, (15, 15)), (40, WANDERER, (8, 15))],
        bridges=[((7, 8), (9, 8), (8, 10))]))
    return L


CAMPAIGNS = [
    (1, "Baby Trip", baby_trip),
    (2, "Nice Journey", nice_journey),
    (3, "Big Adventure", big_adventure),
]


def main():
    for number, name, make in CAMPAIGNS:
        levels = make()
        lines = ["; Quorvale 3.0 mission file %d: \"%s\", %d levels." % (number, name, len(levels)),
                 "; Written by tools/missions.py; check with: mission_check mission%d.dat" % number, ""]
        for i, lv in enumerate(levels, 1):
            lines.append(lv.text(i))
        path = os.path.join(DATA, "mission%d.dat" % number)
        with open(path, "w", newline="\r\n") as f:
            f.write("\n".join(lines))
        paths = [sum(ch in ".Sb" for ch in row) for lv in levels for row in lv.rows]
        print("%s: %d levels" % (path, len(levels)))
        for i, lv in enumerate(levels, 1):
            print("  %2d %-16s %3d path cells" % (i, lv.title, sum(sum(ch in ".Sb" for ch in r) for r in lv.rows)))


if __name__ == "__main__":
    main()
