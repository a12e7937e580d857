#!/usr/bin/env python3
"""The menu files of Quorvale 3.0: the game's eleven and the level editor's four.

Run once after changing a layout: python3 tools/menus.py (writes data/*.xml).
Positions and sizes are fractions of the 800 x 600 screen; texts are the
English keys that language.ini translates.
"""
import os
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")

M = "Graphics\\menu\\"
SOUNDS = dict(clickSound="Sound\\menu_click.wav", overSound="Sound\\menu_over.wav")
FONTS = dict(buttonFont="Graphics\\font01.tga", buttonOverFont="Graphics\\font02.tga")


def attrs(d):
    return " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in d.items())


def num(v):
    return ("%.4f" % v).rstrip("0").rstrip(".") if isinstance(v, float) else str(v)


class Menu:
    def __init__(self, file, comment, bg=None, focus=None):
        self.file, self.comment, self.items = file, comment, []
        self.screen = dict(SOUNDS)
        self.screen.update(FONTS)
        if bg:
            self.screen.update(bgImage=M + bg, xc="0.5", yc="0.5", width="1", height="1")
        if focus:
            # the button the keyboard and the pad start on (else the first)
            self.screen.update(focus=focus)

    def add(self, kind, **kw):
        self.items.append((kind, {k: num(v) for k, v in kw.items()}))

    def image(self, img, xc, yc, w, h):
        self.add("Image", img=M + img, xc=xc, yc=yc, width=w, height=h)

    def text(self, text, xc, yc, size, align=None, name=None):
        kw = dict(text=text, xc=xc, yc=yc, size=size)
        if align:
            kw["align"] = align
        if name:
            kw = dict(name=name, **kw)
        self.add("Text", **kw)

    def anchor(self, name, xc, yc, size, align=None):
        kw = dict(name=name, text="", xc=xc, yc=yc, size=size)
        if align:
            kw["align"] = align
        self.add("Text", **kw)

    def button(self, name, text, action, xc, yc, w=0.34, h=0.066, small=False, art=None):
        art = art or ("button_small" if small else "button")
        self.add("Button", name=name, text=text, action=action, xc=xc, yc=yc, width=w, height=h,
                 outImg=M + art + ".tga", overImg=M + art + "_over.tga")

    def arrow(self, name, action, right, xc, yc, w=0.06, h=0.08):
        art = "arrow_right" if right else "arrow_left"
        self.add("Button", name=name, text="", action=action, xc=xc, yc=yc, width=w, height=h,
                 outImg=M + art + ".tga", overImg=M + art + "_over.tga")

    def check(self, name, text, action, xc, yc):
        self.add("Button", name=name, text=text, action=action, align="left", xc=xc, yc=yc,
                 width=0.045, height=0.06, outImg=M + "check.tga", overImg=M + "check_over.tga",
                 outImgChecked=M + "check_on.tga", overImgChecked=M + "check_on_over.tga")

    def slot(self, n, yc):
        self.add("Button", name="btnSlot%d" % n, text="", action="procSlot%d" % n, xc=0.5, yc=yc,
                 width=0.6, height=0.073, outImg=M + "slot.tga", overImg=M + "slot_over.tga")

    def slider(self, name, action, xc, yc):
        self.add("Slider", name=name, action=action, xc=xc, yc=yc, outSliderImg=M + "slider.tga",
                 overSliderImg=M + "slider_over.tga", outThumbImg=M + "thumb.tga", overThumbImg=M + "thumb_over.tga")

    def write(self):
        lines = ['<?xml version="1.0" encoding="windows-1252"?>',
                 "<!-- Quorvale 3.0: %s. Written by tools/menus.py. -->" % self.comment,
                 "<Screen %s>" % attrs(self.screen)]
        for kind, kw in self.items:
            lines.append("  <%s %s/>" % (kind, attrs(kw)))
        lines.append("</Screen>")
        with open(os.path.join(DATA, self.file), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")


def title(m, text, y=0.12, size=0.085):
    m.text(text, 0.5, y, size)


def main_menu():
    m = Menu("menu-main.xml", "main menu", bg="vignette.tga")
    m.image("title.tga", 0.5, 0.165, 0.72, 0.24)
    m.image("panel_main.tga", 0.5, 0.625, 0.425, 0.633)
    y = 0.385
    for name, text, action in [("btnNewGame", "New Game", "procNewGame"), ("btnLoadGame", "Load Game", "procLoadGame"),
                               ("btnOptions", "Options", "procOptions"), ("btnHighScores", "High Scores", "procHighScores"),
                               ("btnGameInfo", "How to Play", "procGameInfo"),
                               ("btnLevelEditor", "Level Editor", "procLevelEditor")]:
        m.button(name, text, action, 0.5, y)
        y += 0.075
    m.button("btnExit", "Exit", "procExit", 0.5, 0.855)
    m.text("Collect the crystals, dodge the creatures!", 0.5, 0.965, 0.03)
    return m


def select_game():
    # The shipped campaigns first, then the players' (campaigns/), five rows a
    # page. The shell fills each row: the picture at its anchor, the name on
    # its button, the levels and author with the best score on the upper
    # line, the description (or why it cannot be played) on the lower one.
    # The buttons hold what page 1 shows; the shell sets them per page.
    m = Menu("menu-selectgame.xml", "choice of the campaign", bg="vignette.tga")
    title(m, "Choose Your Journey")
    m.image("panel_wide.tga", 0.5, 0.52, 0.825, 0.633)
    actions = ["procStart1", "procStart2", "procStart3", "procCampaign1", "procCampaign2"]
    # the first row where the first campaign's button always was
    y = 0.31
    for n in range(1, 6):
        m.anchor("txtRowPic%d" % n, 0.15, y, 0.075)
        m.button("btnRow%d" % n, "", actions[n - 1], 0.355, y, w=0.3, h=0.066)
        m.anchor("txtRowFacts%d" % n, 0.52, y - 0.021, 0.03, align="left")
        m.anchor("txtRowBest%d" % n, 0.885, y - 0.021, 0.028, align="right")
        m.anchor("txtRowLine%d" % n, 0.52, y + 0.021, 0.026, align="left")
        y += 0.095
    # the pages, when the campaigns do not fit on one
    m.arrow("btnPagePrevious", "procPagePrevious", False, 0.41, 0.772, w=0.045, h=0.06)
    m.anchor("txtPage", 0.5, 0.772, 0.03)
    m.arrow("btnPageNext", "procPageNext", True, 0.59, 0.772, w=0.045, h=0.06)
    m.button("btnClose", "Back", "procClose", 0.5, 0.91, w=0.225, h=0.073, small=True)
    return m


def options():
    m = Menu("menu-options.xml", "options", bg="vignette.tga")
    title(m, "Options", y=0.09, size=0.08)
    # wide enough for the longest value and volume label of every language
    m.image("panel_options.tga", 0.5, 0.515, 0.7, 0.74)
    # the rows sit in the middle of the panel: as much room above as below
    y = 0.235
    for name, text, action in [("btnFullScreen", "Full screen", "procFullScreenMode"),
                               ("btnSharpPicture", "Sharp picture", "procSharpPicture"),
                               ("btnSound", "Sound effects", "procSoundMode"),
                               ("btnMusic", "Music", "procMusicMode"),
                               ("btnJoystick", "Joystick", "procJoystick")]:
        m.check(name, text, action, 0.3, y)
        y += 0.065
    # shown beside the joystick's box while it is ticked and no joystick answers
    m.anchor("txtJoystickNote", 0.49, 0.495, 0.028, align="left")
    for yc, label, anchor, name, action in [(0.57, "Player:", "txtPlayer", "btnChangePlayer", "procPlayer"),
                                            (0.64, "Language:", "txtLanguage", "btnChangeLanguage", "procLanguage")]:
        m.text(label, 0.2775, yc, 0.036, align="left")
        m.anchor(anchor, 0.52, yc, 0.042)
        m.button(name, "Change", action, 0.71, yc, w=0.19, h=0.06, small=True)
    m.text("Music volume", 0.2775, 0.72, 0.032, align="left")
    m.slider("MusicVolume", "procMusicVolume", 0.66, 0.72)
    m.text("Effects volume", 0.2775, 0.795, 0.032, align="left")
    m.slider("SfxVolume", "procSfxVolume", 0.66, 0.795)
    m.button("btnClose", "Back", "procClose", 0.5, 0.94, w=0.225, h=0.073, small=True)
    return m


def high_scores():
    m = Menu("menu-highscores.xml", "high scores", bg="vignette.tga", focus="btnClose")
    title(m, "High Scores", y=0.09)
    m.anchor("txtGameType", 0.5, 0.195, 0.055)
    m.arrow("btnPrevious", "procPrevious", False, 0.21, 0.195)
    m.arrow("btnNext", "procNext", True, 0.79, 0.195)
    # wide enough on the right for the Watch buttons beside the scores
    m.image("panel_scores.tga", 0.53, 0.5, 0.66, 0.5)
    # shown only while a name is typed
    m.text("New high score? Type your name and press Enter.", 0.5, 0.79, 0.028, name="txtNameHint")
    # a Watch button beside each place (the rows of the table the shell draws:
    # y = 0.28 + place x 0.04), as tall as the rows allow; the shell hides
    # those without a replay and draws their label. Its own art: drawn at
    # this size, the rim and the focus ring keep their width
    for place in range(1, 11):
        # wide enough for the label in every language ("Ansehen")
        m.button("btnWatch%d" % place, "", "procWatch%d" % place, 0.778, 0.28 + place * 0.04, w=0.112, h=0.035,
                 art="button_watch")
    m.button("btnClear", "Clear", "procClear", 0.36, 0.89, w=0.225, h=0.073, small=True)
    m.button("btnClose", "Close", "procClose", 0.64, 0.89, w=0.225, h=0.073, small=True)
    return m


def pause():
    # opens on "Resume" every time (the shell forgets the button used last)
    m = Menu("menu-pause.xml", "pause menu", bg="dim.tga", focus="btnResume")
    m.image("panel_pause.tga", 0.5, 0.53, 0.4, 0.55)
    title(m, "Paused", y=0.34, size=0.075)
    y = 0.45
    for name, text, action in [("btnResume", "Resume", "procResume"), ("btnSave", "Save Game", "procSave"),
                               ("btnLoad", "Load Game", "procLoad")]:
        m.button(name, text, action, 0.5, y, w=0.3, h=0.066)
        y += 0.08
    m.button("btnEnd", "End Game", "procEnd", 0.5, 0.72, w=0.3, h=0.066)
    return m


def in_game():
    m = Menu("menu-ingame.xml", "the head-up display of play")
    m.image("hud_bar.tga", 0.5, 0.05, 1.0, 0.1)
    slots = [("icon_level.tga", "txtLevelNum", 0.1), ("pic_crystal.tga", "txtCrystalsNum", 0.285),
             ("pic_life.tga", "txtLivesNum", 0.47), ("pic_points.tga", "txtScoreNum", 0.655),
             ("pic_time.tga", "txtTimeNum", 0.865)]
    for icon, name, x in slots:
        m.image(icon, x - 0.07, 0.04, 0.045, 0.06)
        m.anchor(name, x + 0.02, 0.04, 0.045)
    m.anchor("txtFreeze", 0.11, 0.89, 0.04)
    m.anchor("txtFreezeNum", 0.11, 0.945, 0.05)
    m.anchor("txtShield", 0.89, 0.89, 0.04)
    m.anchor("txtShieldNum", 0.89, 0.945, 0.05)
    # the frame rate (F1), right under the bar at the right, clear of the values
    m.anchor("txtFps", 0.985, 0.13, 0.032, align="right")
    return m


def page(file, heading, number, rows, closing):
    m = Menu(file, "instructions, page %d" % number, bg="vignette.tga")
    title(m, heading, y=0.1, size=0.075)
    m.image("panel_page.tga", 0.5, 0.515, 0.875, 0.733)
    for r in rows:
        kind = r[0]
        if kind == "pic":
            m.image(r[1], r[2], r[3], r[4], r[4] * 4 / 3 * (r[5] if len(r) > 5 else 1))
        elif kind == "line":
            m.text(r[1], r[2], r[3], r[4] if len(r) > 4 else 0.03, align="left")
        elif kind == "head":
            m.text(r[1], r[2], r[3], 0.038, align="left")
    m.text("%d / 3" % number, 0.2, 0.93, 0.03)
    if closing:
        m.button("btnClose", "Close", "procClose", 0.75, 0.93, w=0.225, h=0.073, small=True)
    else:
        m.button("btnNext", "Next", "procNext", 0.75, 0.93, w=0.225, h=0.073, small=True)
    return m


def instructions():
    p1 = page("menu-instructions.xml", "How to Play", 1, [
        ("pic", "pic_boy.tga", 0.15, 0.27, 0.1), ("pic", "pic_girl.tga", 0.25, 0.27, 0.1),
        ("pic", "pic_crystal.tga", 0.84, 0.27, 0.09),
        ("head", "Collect every crystal!", 0.33, 0.235),
        ("line", "Each path cell of the board holds a crystal.", 0.33, 0.285),
        ("line", "Take them all to finish the level.", 0.33, 0.325),
        ("line", "A level gives you 60 seconds; clock bonuses add 30 more.", 0.1, 0.4),
        ("line", "You have three lives. A creature that catches you,", 0.1, 0.445),
        ("line", "or the end of the time, costs one of them.", 0.1, 0.485),
        ("pic", "pic_keys.tga", 0.2, 0.67, 0.2, 0.75),
        ("head", "Controls", 0.36, 0.57),
        ("line", "Arrow keys or the number pad: choose your way.", 0.36, 0.62),
        ("line", "You turn at the next crossing that is open.", 0.36, 0.66),
        ("line", "Space: stop at the next crossing.", 0.36, 0.7),
        ("line", "Esc, P or the right mouse button: pause.", 0.36, 0.74),
        ("line", "Play as the boy or the girl: see the options.", 0.36, 0.78),
    ], False)
    p2 = page("menu-instructions2.xml", "Bonuses", 2, [
        ("line", "Bonuses drop in while you play. Creatures that walk over them smash them!", 0.1, 0.2, 0.027),
        ("pic", "pic_points.tga", 0.16, 0.29, 0.075), ("head", "Points", 0.23, 0.29),
        ("line", "50 points at once.", 0.45, 0.29),
        ("pic", "pic_life.tga", 0.16, 0.39, 0.075), ("head", "Life", 0.23, 0.39),
        ("line", "One more life.", 0.45, 0.39),
        ("pic", "pic_time.tga", 0.16, 0.49, 0.075), ("head", "Time", 0.23, 0.49),
        ("line", "30 more seconds for this level.", 0.45, 0.49),
        ("pic", "pic_shield.tga", 0.16, 0.59, 0.075), ("head", "Shield", 0.23, 0.59),
        ("line", "5 seconds: creatures you touch burst", 0.45, 0.575),
        ("line", "(25 points each).", 0.45, 0.615),
        ("pic", "pic_freeze.tga", 0.16, 0.69, 0.075), ("head", "Freeze", 0.23, 0.69),
        ("line", "Every creature stands still for 5 seconds.", 0.45, 0.69),
        ("line", "At the end of a level you get 10 points for each life", 0.1, 0.78),
        ("line", "and one point for each second left.", 0.1, 0.82),
    ], False)
    p3 = page("menu-instructions3.xml", "Creatures and Bridges", 3, [
        ("pic", "pic_enemy1.tga", 0.16, 0.24, 0.085), ("head", "Blob", 0.23, 0.24),
        ("line", "Slides slowly along the paths.", 0.42, 0.24),
        ("pic", "pic_enemy4.tga", 0.16, 0.33, 0.085), ("head", "Beetle", 0.23, 0.33),
        ("line", "Slow and steady, never tired.", 0.42, 0.33),
        ("pic", "pic_enemy2.tga", 0.16, 0.42, 0.085), ("head", "Hopper", 0.23, 0.42),
        ("line", "Quick, and likes to turn at crossings.", 0.42, 0.42),
        ("pic", "pic_enemy3.tga", 0.16, 0.51, 0.085), ("head", "Ghost", 0.23, 0.51),
        ("line", "Flies over the walls, straight at you.", 0.42, 0.51),
        ("pic", "pic_enemy5.tga", 0.16, 0.6, 0.085), ("head", "Hunter", 0.23, 0.6),
        ("line", "Charges when it sees you along a path.", 0.42, 0.6),
        ("pic", "pic_button.tga", 0.16, 0.72, 0.07), ("pic", "pic_bridge.tga", 0.26, 0.72, 0.09),
        ("line", "Step on a glowing button to lower its bridge;", 0.34, 0.7),
        ("line", "then walk across the gap.", 0.34, 0.74),
        ("line", "Creatures bump into each other and turn back.", 0.1, 0.82),
    ], True)
    return [p1, p2, p3]


def slots(file, heading, hint):
    m = Menu(file, heading.lower(), bg="vignette.tga")
    title(m, heading)
    m.image("panel_slots.tga", 0.5, 0.5, 0.72, 0.633)
    y = 0.28
    for n in range(1, 6):
        m.slot(n, y)
        m.text("%d" % n, 0.18, y, 0.045)
        # the name above, what the game holds below it, when it was saved on the right
        m.anchor("txtSlot%d" % n, 0.27, y - 0.014, 0.034, align="left")
        m.anchor("txtSlotInfo%d" % n, 0.27, y + 0.018, 0.024, align="left")
        m.anchor("txtSlotTime%d" % n, 0.78, y - 0.014, 0.024, align="right")
        y += 0.09
    m.text(hint, 0.5, 0.745, 0.028)
    m.button("btnClose", "Back", "procClose", 0.5, 0.87, w=0.225, h=0.073, small=True)
    return m


def message_box():
    # a message or a question over any screen; the game shows one set of buttons
    m = Menu("menu-message.xml", "message and question box", bg="dim.tga")
    m.image("panel_message.tga", 0.5, 0.5, 0.7, 0.383)
    m.anchor("txtBoxLine1", 0.5, 0.39, 0.042)
    m.anchor("txtBoxLine2", 0.5, 0.455, 0.032)
    m.anchor("txtBoxLine3", 0.5, 0.505, 0.032)
    m.button("btnOk", "OK", "procOk", 0.5, 0.6, w=0.2, h=0.066, small=True)
    m.button("btnYes", "Yes", "procYes", 0.37, 0.6, w=0.2, h=0.066, small=True)
    m.button("btnNo", "No", "procNo", 0.63, 0.6, w=0.2, h=0.066, small=True)
    return m


def editor_choose():
    # The player's own campaigns first (edited where they are), then the
    # shipped three and every installed one (copied into a new one of the
    # player's). The shell writes each row's name on its button and what
    # choosing it does beside it.
    m = Menu("menu-editorchoose.xml", "the level editor: the choice of a campaign", bg="vignette.tga")
    title(m, "Level Editor")
    m.image("panel_wide.tga", 0.5, 0.52, 0.825, 0.633)
    y = 0.27
    for n in range(1, 7):
        m.button("btnRow%d" % n, "", "procChoose%d" % n, 0.36, y, w=0.36, h=0.062)
        m.anchor("txtRowKind%d" % n, 0.57, y, 0.03, align="left")
        y += 0.075
    m.arrow("btnPagePrevious", "procPagePrevious", False, 0.41, 0.745, w=0.045, h=0.06)
    m.anchor("txtPage", 0.5, 0.745, 0.03)
    m.arrow("btnPageNext", "procPageNext", True, 0.59, 0.745, w=0.045, h=0.06)
    m.button("btnNewCampaign", "New Campaign", "procNewCampaign", 0.34, 0.91, w=0.36, h=0.073, small=True)
    m.button("btnClose", "Back", "procClose", 0.68, 0.91, w=0.225, h=0.073, small=True)
    return m


def editor():
    # The board (drawn by the shell) fills the left; the tools, the actions
    # and the checker's verdict stand on the right, the keys under the board.
    m = Menu("menu-editor.xml", "the level editor: the board", bg="vignette.tga")
    m.anchor("txtTitle", 0.33, 0.05, 0.04)
    tools = ["Path", "Wall", "Gap", "Start", "Bridge", "Button", "Bonus", "Creature"]
    for i, text in enumerate(tools):
        x = 0.7325 if i % 2 == 0 else 0.9075
        y = 0.14 + (i // 2) * 0.055
        m.button("btnTool%d" % (i + 1), text, "procTool%d" % (i + 1), x, y, w=0.165, h=0.047, small=True)
    actions = [("btnUndo", "Undo", "procUndo"), ("btnRedo", "Redo", "procRedo"),
               ("btnSave", "Save", "procSave"), ("btnTestPlay", "Test Play", "procTestPlay"),
               ("btnLevels", "Levels", "procLevels"), ("btnTexts", "Texts", "procTexts"),
               ("btnPreview", "View", "procPreview"), ("btnCheck", "Check", "procCreatures")]
    for i, (name, text, action) in enumerate(actions):
        x = 0.7325 if i % 2 == 0 else 0.9075
        y = 0.385 + (i // 2) * 0.055
        m.button(name, text, action, x, y, w=0.165, h=0.047, small=True)
    m.anchor("txtSelection", 0.655, 0.625, 0.026, align="left")
    m.anchor("txtVerdict", 0.655, 0.67, 0.036, align="left")
    for i in range(1, 4):
        m.anchor("txtVerdict%d" % i, 0.655, 0.675 + i * 0.032, 0.024, align="left")
    m.anchor("txtCreatures", 0.655, 0.81, 0.024, align="left")
    m.anchor("txtTextures", 0.655, 0.845, 0.022, align="left")
    m.anchor("txtSaid", 0.655, 0.88, 0.022, align="left")
    m.anchor("txtPreview", 0.5, 0.955, 0.028)  # the preview's one line (the rest hidden then)
    m.button("btnClose", "Back", "procClose", 0.9075, 0.05, w=0.165, h=0.047, small=True)
    # the keys, under the board
    for i in range(4):
        m.text("EditorKeys%d" % (i + 1), 0.035 if i % 2 == 0 else 0.5, 0.935 + (i // 2) * 0.03, 0.019, align="left")
    return m


def editor_levels():
    m = Menu("menu-editorlevels.xml", "the level editor: the levels", bg="vignette.tga")
    title(m, "Levels", y=0.08, size=0.075)
    m.image("panel_wide.tga", 0.5, 0.49, 0.825, 0.7)
    y = 0.215
    for n in range(1, 11):
        m.button("btnLevel%d" % n, "", "procLevel%d" % n, 0.385, y, w=0.46, h=0.048, art="button_watch")
        y += 0.054
    for i, (name, text, action) in enumerate([("btnAddLevel", "New Level", "procAddLevel"),
                                              ("btnDuplicateLevel", "Duplicate", "procDuplicateLevel"),
                                              ("btnDeleteLevel", "Delete", "procDeleteLevel"),
                                              ("btnMoveUp", "Move Up", "procMoveUp"),
                                              ("btnMoveDown", "Move Down", "procMoveDown")]):
        m.button(name, text, action, 0.76, 0.24 + i * 0.075, w=0.22, h=0.06, small=True)
    m.arrow("btnPagePrevious", "procPagePrevious", False, 0.32, 0.77, w=0.045, h=0.055)
    m.arrow("btnPageNext", "procPageNext", True, 0.45, 0.77, w=0.045, h=0.055)
    m.text("Click a level to edit it.", 0.5, 0.86, 0.028)
    m.button("btnClose", "Back", "procClose", 0.5, 0.93, w=0.225, h=0.073, small=True)
    return m


def editor_texts():
    m = Menu("menu-editortexts.xml", "the level editor: the campaign's texts", bg="vignette.tga")
    title(m, "Campaign Texts", y=0.1, size=0.07)
    m.image("panel_wide.tga", 0.5, 0.5, 0.825, 0.6)
    m.text("Language:", 0.13, 0.3, 0.034, align="left")
    m.anchor("txtLanguageName", 0.5, 0.3, 0.036)
    m.button("btnLanguage", "Change", "procLanguage", 0.76, 0.3, w=0.19, h=0.06, small=True)
    for i, (label, name, button, action) in enumerate([("Name:", "txtName", "btnEditName", "procEditName"),
                                                       ("Description:", "txtDescription", "btnEditDescription",
                                                        "procEditDescription"),
                                                       ("Author:", "txtAuthor", "btnEditAuthor", "procEditAuthor")]):
        y = 0.42 + i * 0.09
        m.text(label, 0.13, y, 0.028, align="left")
        m.button(button, "", action, 0.58, y, w=0.56, h=0.05, art="button_watch")
        m.anchor(name, 0.34, y, 0.03, align="left")
    m.text("Click a line, type, and press Enter.", 0.5, 0.74, 0.028)
    m.button("btnClose", "Back", "procClose", 0.5, 0.9, w=0.225, h=0.073, small=True)
    return m


def main():
    menus = [main_menu(), select_game(), options(), high_scores(), pause(), in_game()] + instructions() + [
        # the hints hold for the mouse, the keys and the pad alike
        slots("menu-load.xml", "Load Game", "Choose a saved game to play it."),
        slots("menu-save.xml", "Save Game", "Choose a slot, type a name and press Enter."), message_box(),
        editor_choose(), editor(), editor_levels(), editor_texts()]
    for m in menus:
        m.write()
        print("wrote", m.file)
    # every text key, for the translations
    keys = []
    for m in menus:
        for kind, kw in m.items:
            t = kw.get("text", "")
            if t and not set(t) <= set("0123456789 /") and t not in keys:
                keys.append(t)
    with open(os.path.join(HERE, "menu_texts.txt"), "w") as f:
        f.write("\n".join(keys) + "\n")


if __name__ == "__main__":
    main()
