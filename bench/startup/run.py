#!/usr/bin/env python3
"""Start-up figures of the game beside a bare SDL2 + OpenGL 3.3 window, in
one run on one virtual display of the game's size (Mesa's software
rasterizer): time to the first frame (the loading screen), to the first
main-menu frame, the loading work after the loading screen beyond its
2-second minimum, and the peak resident memory after the menu and after a
few seconds of play. Rounds alternate the two programs; medians are shown.

    bench/startup/run.py BUILD_DIR [ROUNDS]
"""
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
probe = os.path.join(build, "libstartup_probe.so")
bare = os.path.join(build, "startup_bare_window")
game_dir = os.path.join(build, "game")
if not all(os.path.exists(p) for p in (probe, bare, os.path.join(game_dir, "quorvale"))):
    sys.exit("startup: build the game and the bench targets first")


def free_display():
    for n in range(150, 250):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    sys.exit("startup: no free display number")


def hwm_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def wait_swaps(path, n, proc, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if proc.poll() is not None:
            return None
        try:
            with open(path) as f:
                swaps = [float(l.split()[2]) for l in f if l.startswith("swap ")]
            if len(swaps) >= n:
                return swaps
        except OSError:
            pass
        time.sleep(0.005)
    return None


def click(env, x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_once(cmd, cwd, env, play):
    out = tempfile.mktemp(prefix="qv_probe_")
    e = dict(env, LD_PRELOAD=probe, QV_PROBE_OUT=out)
    e["QV_PROBE_START"] = "%.3f" % (time.monotonic() * 1000)
    proc = subprocess.Popen(cmd, cwd=cwd, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = None
    try:
        swaps = wait_swaps(out, 2, proc)
        if swaps:
            time.sleep(1.0)
            result = {"first": swaps[0], "menu": swaps[1], "hwm_menu": hwm_kb(proc.pid)}
            if play:
                # New Game, then the first campaign, as a player clicks them
                click(env, int(0.5 * 800), int(0.4 * 600))
                time.sleep(0.7)
                click(env, int(0.39 * 800), int(0.33 * 600))
                time.sleep(3.0)
                result["hwm_play"] = hwm_kb(proc.pid)
    finally:
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        if os.path.exists(out):
            os.unlink(out)
    return result


def main():
    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="qv_startup_")
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=f":{n}", SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        env.pop("LD_PRELOAD", None)
        # the game's folder, its data linked, what it writes kept here
        for name in os.listdir(game_dir):
            src = os.path.join(game_dir, name)
            if os.path.isdir(src):
                os.symlink(src, os.path.join(work, name))
            elif name not in ("applog.htm", "scores.ini", "games.dat", "quorvale"):
                shutil.copy(src, work)
        game = [os.path.join(game_dir, "quorvale")]
        runs = {"game": [], "bare": []}
        for _ in range(rounds):
            r = run_once(game, work, env, play=True)
            if r:
                runs["game"].append(r)
            r = run_once([bare], work, env, play=False)
            if r:
                runs["bare"].append(r)
        if not runs["game"] or not runs["bare"]:
            sys.exit("startup: a program did not show its frames")

        def med(kind, key):
            vals = [r[key] for r in runs[kind] if key in r]
            return statistics.median(vals) if vals else float("nan")

        g_first, b_first = med("game", "first"), med("bare", "first")
        g_menu, b_menu = med("game", "menu"), med("bare", "menu")
        g_hwm, g_play, b_hwm = med("game", "hwm_menu"), med("game", "hwm_play"), med("bare", "hwm_menu")
        print(f"startup: {rounds} rounds, medians (software rasterizer, 800x600 virtual display)")
        print(f"  first frame:            game {g_first:8.1f} ms   bare window {b_first:8.1f} ms   ratio {g_first / b_first:.2f}")
        print(f"  first main-menu frame:  game {g_menu:8.1f} ms   (loading work beyond the 2 s wait: "
              f"{max(0.0, g_menu - g_first - 2000) / 1000:.2f} s)")
        print(f"  peak resident memory:   game after the menu {g_hwm / 1024:.1f} MB, after 3 s of play "
              f"{g_play / 1024:.1f} MB;  bare window {b_hwm / 1024:.1f} MB")
        print(f"  ratios to the bare window: menu {g_hwm / b_hwm:.2f}, menu and play {g_play / b_hwm:.2f}")
    finally:
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


main()
