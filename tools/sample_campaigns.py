#!/usr/bin/env python3
"""The two sample players' campaigns of Quorvale 3.0: what a maker starts from.

Run once after changing one: python3 tools/sample_campaigns.py  (writes
data/campaigns/<id>/campaign.ini and mission.dat). The build adds their own
pictures and sounds (tools/gen/campaigns.cpp), lays "Lantern Lane" out as a
folder and packs "Moss Garden" into a .zip, both into build/game/campaigns/.
Check them with: quorvale --check build/game/campaigns/lantern-lane
"""
import os

from missions import (Level, quarter, whole, tex, POINTS, LIFE, TIME, SHIELD, FREEZE, ROAMER, WANDERER, CRAWLER,
                      HUNTER)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "campaigns")

# Lantern Lane shows its own evening sky in place of the game's dusk and its
# own chime for a crystal (the build makes both); Moss Garden walks on a floor
# of its own (slab_moss.bmp) between hedges it dresses in moss.
EVENING = tex("sky_dusk.bmp", "slab_stone.bmp", "block_brick.bmp")
MOSS = tex("sky_aurora.bmp", "slab_moss.bmp", "block_hedge.bmp")


def lantern_lane():
    L = []
    L.append(Level("Market Ring", "stalls around the square; a beetle strolls in late", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.######.",
        "#.##.....",
        "#.##.####",
        "#.##.####",
        "#.##.####",
        "#........"]), EVENING, (1, 1), bonuses=[(6, POINTS), (18, TIME)],
        enemies=[(24, CRAWLER, (15, 15))]))
    L.append(Level("Canal Crossing", "the lane crosses the canal on two footbridges", whole([
        "#################",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#...............#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "###.#########.###",
        "###~#########~###",
        "###~#########~###",
        "###.#########.###",
        "#.......#.......#",
        "#.#####.#.#####.#",
        "#...............#",
        "#################",
        "#################",
        "#################",
        "#################"]), EVENING, (8, 3), bonuses=[(5, POINTS), (12, SHIELD), (22, TIME), (34, LIFE)],
        enemies=[(16, CRAWLER, (1, 12)), (30, ROAMER, (15, 1))],
        bridges=[((3, 7), (3, 8), None), ((13, 7), (13, 8), None)]))
    L.append(Level("Lantern Square", "four small squares of lamps; a hopper looks for company", quarter([
        "#########",
        "#.......#",
        "#.##.##.#",
        "#.......#",
        "####.####",
        "####.####",
        "####.####",
        "####.####",
        "####....."]), EVENING, (1, 1), bonuses=[(6, SHIELD), (14, TIME), (26, FREEZE), (40, POINTS)],
        enemies=[(10, CRAWLER, (15, 15)), (26, WANDERER, (8, 8))]))
    return L


def moss_garden():
    L = []
    L.append(Level("Mossy Steps", "soft moss underfoot, one ring and a cross", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.######.",
        "#.######.",
        "#....####",
        "####.####",
        "####.####",
        "####....."]), MOSS, (1, 1), bonuses=[(8, POINTS), (20, LIFE)],
        enemies=[(26, CRAWLER, (15, 1))]))
    L.append(Level("Stepping Stones", "step on the stone to lay the plank over the pond", whole([
        "#################",
        "#.......b.......#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#...............#",
        "#######.#.#######",
        "#######~#~#######",
        "#######~#~#######",
        "#######.#.#######",
        "#...............#",
        "#.#####.#.#####.#",
        "#.#####.#.#####.#",
        "#.......#.......#",
        "#################",
        "#################",
        "#################",
        "#################"]), MOSS, (8, 1), bonuses=[(5, POINTS), (15, TIME), (28, SHIELD)],
        enemies=[(20, CRAWLER, (1, 12))],
        bridges=[((7, 6), (7, 7), (8, 1)), ((9, 6), (9, 7), (8, 1))]))
    L.append(Level("Old Pond", "around the pond twice; a roamer minds the paths", quarter([
        "#########",
        "#........",
        "#.######.",
        "#.#......",
        "#.#.#####",
        "#...#####",
        "#.#######",
        "#.#######",
        "#........"]), MOSS, (1, 1), bonuses=[(5, POINTS), (12, SHIELD), (20, TIME), (32, FREEZE)],
        enemies=[(12, CRAWLER, (15, 15)), (28, ROAMER, (15, 1))]))
    return L


SAMPLES = [
    ("lantern-lane", lantern_lane, {
        "ENGLISH": ("Lantern Lane", "Three evening walks through the old town",
                    "Lamps are lit: collect every crystal before the beetle wakes."),
        "DEUTSCH": ("Laternengasse", "Drei Abendwege durch die Altstadt",
                    "Die Laternen brennen: sammle alle Kristalle, bevor der Käfer erwacht."),
        "FRANCAIS": ("Rue des Lanternes", "Trois promenades du soir dans la vieille ville",
                     "Les lanternes sont allumées : ramasse les cristaux avant le réveil du scarabée."),
        "ESPANOL": ("Calle de los Faroles", "Tres paseos al atardecer por el casco viejo",
                    "Los faroles brillan: recoge los cristales antes de que despierte el escarabajo."),
        "ITALIANO": ("Vicolo delle Lanterne", "Tre passeggiate serali nel centro storico",
                     "Le lanterne sono accese: raccogli i cristalli prima che lo scarabeo si svegli."),
        "PORTUGUES": ("Rua das Lanternas", "Três passeios ao entardecer pela cidade velha",
                      "As lanternas acenderam: pegue os cristais antes que o besouro acorde."),
        "POLSKI": ("Ulica Latarni", "Trzy wieczorne spacery po starym mieście",
                   "Latarnie płoną: zbierz kryształy, zanim obudzi się chrząszcz."),
        "RUSSKIY": ("Фонарный переулок", "Три вечерние прогулки по старому городу",
                    "Фонари горят: собери кристаллы, пока жук не проснулся."),
    }, "Quorvale team", "1.0"),
    ("moss-garden", moss_garden, {
        "ENGLISH": ("Moss Garden", "A quiet garden of moss, a pond and a plank",
                    "Step on the glowing stone to lay the plank over the pond."),
        "DEUTSCH": ("Moosgarten", "Ein stiller Garten aus Moos, ein Teich und ein Brett",
                    "Tritt auf den leuchtenden Stein, dann liegt das Brett über dem Teich."),
        "FRANCAIS": ("Jardin de mousse", "Un jardin calme de mousse, un étang et une planche",
                     "Marche sur la pierre lumineuse pour poser la planche sur l'étang."),
        "ESPANOL": ("Jardín de musgo", "Un jardín tranquilo de musgo, un estanque y una tabla",
                    "Pisa la piedra brillante para tender la tabla sobre el estanque."),
        "ITALIANO": ("Giardino di muschio", "Un giardino quieto di muschio, uno stagno e un'asse",
                     "Calpesta la pietra luminosa per stendere l'asse sullo stagno."),
        "PORTUGUES": ("Jardim de musgo", "Um jardim calmo de musgo, um lago e uma prancha",
                      "Pise na pedra brilhante para pôr a prancha sobre o lago."),
        "POLSKI": ("Ogród mchu", "Cichy ogród z mchu, staw i kładka",
                   "Stań na świecącym kamieniu, a kładka przykryje staw."),
        "RUSSKIY": ("Моховой сад", "Тихий сад из мха, пруд и доска",
                    "Наступи на светящийся камень, и доска ляжет через пруд."),
    }, "Quorvale team", "1.0"),
]


def main():
    for ident, make, texts, author, version in SAMPLES:
        folder = os.path.join(OUT, ident)
        os.makedirs(folder, exist_ok=True)
        levels = make()
        english = texts["ENGLISH"]
        lines = ["; \"%s\", a sample campaign of Quorvale 3.0, %d levels." % (english[0], len(levels)),
                 "; Written by tools/sample_campaigns.py; check: quorvale --check FOLDER", ""]
        for i, lv in enumerate(levels, 1):
            lines.append(lv.text(i))
        with open(os.path.join(folder, "mission.dat"), "w", newline="\r\n") as f:
            f.write("\n".join(lines))
        ini = ["; A campaign of Quorvale: what it is called, who made it, and its texts in",
               "; the game's languages (a section per language of language.ini; [Campaign]'s",
               "; own Name, Description and Hint serve every language without one).",
               "; UTF-8. The Id stays the same in every version: scores, saves and replays",
               "; are kept by it.",
               "[Campaign]", "Id=%s" % ident, "Version=%s" % version, "Author=%s" % author,
               "Name=%s" % english[0], "Description=%s" % english[1], "Hint=%s" % english[2], ""]
        for language, (name, description, hint) in texts.items():
            if language == "ENGLISH":
                continue
            ini += ["[%s]" % language, "Name=%s" % name, "Description=%s" % description, "Hint=%s" % hint, ""]
        with open(os.path.join(folder, "campaign.ini"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write("\n".join(ini))
        print("%s: %d levels" % (folder, len(levels)))
        for i, lv in enumerate(levels, 1):
            print("  %d %-16s %3d path cells" % (i, lv.title, sum(sum(ch in ".Sb" for ch in r) for r in lv.rows)))


if __name__ == "__main__":
    main()
