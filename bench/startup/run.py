#!/usr/bin/env python3
"""Start-up, memory and play figures of the game beside a bare SDL2 + OpenGL
3.3 window and, where it is installed, Neverball (a peer game in Debian), on
one virtual display of the game's size (Mesa's software rasterizer), every
program pinned to the same cores, in interleaved rounds; medians are shown.

  - time to the first frame (the loading screen), to the first main-menu
    frame, and the loading work after the loading screen beyond its 2-second
    minimum;
  - resident memory: VmHWM after the menu and after 3 seconds of play, and
    the resident size sampled every 2 ms from the start (its peak, and when);
  - CPU per play frame: the whole process's CPU time (every thread) over 3
    seconds of play, divided by the frames it presented in them (each
    program paced by its own loop).

    bench/startup/run.py BUILD_DIR [ROUNDS] [--before OTHER_BUILD_DIR]

With --before, the game of the other build runs in the same rounds (before
and after, side by side). QV_BENCH_CPUS names the cores to pin to (default
0-5 where there are six; "none": not pinned); QV_BENCH_DISPLAY an X display
to use instead of starting one (it must be 800 x 600).
"""
import os, re, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

args = [a for a in sys.argv[1:]]
before = None
if "--before" in args:
    i = args.index("--before")
    before = os.path.abspath(args[i + 1])
    del args[i:i + 2]
build = os.path.abspath(args[0] if args else "build")
rounds = int(args[1]) if len(args) > 1 else 3
probe = os.path.join(build, "libstartup_probe.so")
bare = os.path.join(build, "startup_bare_window")
NEVERBALL = "/usr/games/neverball"


def game_of(b):
    return os.path.join(b, "game")


for p in (probe, bare, os.path.join(game_of(build), "quorvale")):
    if not os.path.exists(p):
        sys.exit("startup: build the game and the bench targets first")
if before and not os.path.exists(os.path.join(game_of(before), "quorvale")):
    sys.exit("startup: no game in " + before)

cpus = os.environ.get("QV_BENCH_CPUS", "0-5" if (os.cpu_count() or 1) >= 6 else "none")
pin = [] if cpus == "none" or not shutil.which("taskset") else ["taskset", "-c", cpus]


def free_display():
    for n in range(150, 250):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    sys.exit("startup: no free display number")


def status_kb(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def read_count(path):
    try:
        with open(path) as f:
            return int(f.read().strip() or 0)
    except (OSError, ValueError):
        return None


class Sampler(threading.Thread):
    """The resident size of a process every 2 ms: its peak and when."""

    def __init__(self, pid, t0):
        super().__init__(daemon=True)
        self.pid, self.t0, self.peak, self.at, self.stop = pid, t0, 0, 0.0, False

    def run(self):
        pattern = re.compile(r"VmRSS:\s+(\d+)")
        path = f"/proc/{self.pid}/status"
        while not self.stop:
            try:
                with open(path) as f:
                    m = pattern.search(f.read())
            except OSError:
                return
            if m and int(m.group(1)) > self.peak:
                self.peak, self.at = int(m.group(1)), time.monotonic() - self.t0
            time.sleep(0.002)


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
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.1)
    subprocess.run(["xdotool", "mousedown", "1"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.1)
    subprocess.run(["xdotool", "mouseup", "1"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def cpu_per_frame(pid, count_file, seconds=3.0):
    c0, n0 = cpu_seconds(pid), read_count(count_file)
    time.sleep(seconds)
    c1, n1 = cpu_seconds(pid), read_count(count_file)
    if None in (c0, c1, n0, n1) or n1 <= n0:
        return None
    return (c1 - c0) * 1000 / (n1 - n0), (n1 - n0) / seconds


def run_once(kind, cmd, cwd, env):
    out = tempfile.mktemp(prefix="qv_probe_")
    count = tempfile.mktemp(prefix="qv_count_")
    e = dict(env, LD_PRELOAD=probe, QV_PROBE_OUT=out, QV_PROBE_COUNT=count)
    t0 = time.monotonic()
    e["QV_PROBE_START"] = "%.3f" % (t0 * 1000)
    # the pointer away from every button, as a player's is before moving it
    subprocess.run(["xdotool", "mousemove", "5", "5"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    proc = subprocess.Popen(pin + cmd, cwd=cwd, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sampler = Sampler(proc.pid, t0)
    sampler.start()
    result = None
    try:
        swaps = wait_swaps(out, 2, proc)
        if swaps:
            time.sleep(1.0)
            result = {"first": swaps[0], "menu": swaps[1], "hwm_menu": status_kb(proc.pid, "VmHWM:")}
            if kind == "game":
                # New Game, then the first campaign, as a player clicks them
                click(env, int(0.5 * 800), int(0.4 * 600))
                time.sleep(0.7)
                click(env, int(0.39 * 800), int(0.33 * 600))
                time.sleep(1.5)  # the level's intro
            elif kind == "neverball":
                time.sleep(1.0)
                click(env, 400, 450)  # "Click to begin."
                time.sleep(1.5)
            if kind in ("game", "neverball"):
                frame = cpu_per_frame(proc.pid, count)
                if frame:
                    result["cpu_frame"], result["fps"] = frame
                result["hwm_play"] = status_kb(proc.pid, "VmHWM:")
            else:
                frame = cpu_per_frame(proc.pid, count, 2.0)
                if frame:
                    result["cpu_frame"], result["fps"] = frame
    finally:
        sampler.stop = True
        result_peak = (sampler.peak, sampler.at)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        for f in (out, count):
            if os.path.exists(f):
                os.unlink(f)
    if result is not None:
        result["sampled_peak"], result["sampled_at"] = result_peak
    return result


def lay_out(game_dir, work):
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(game_dir):
        src = os.path.join(game_dir, name)
        if os.path.isdir(src):
            os.symlink(src, os.path.join(work, name))
        elif name not in ("applog.htm", "scores.ini", "games.dat", "quorvale"):
            shutil.copy(src, work)


def main():
    xvfb = None
    display = os.environ.get("QV_BENCH_DISPLAY")
    if not display:
        n = free_display()
        xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        display = f":{n}"
    work = tempfile.mkdtemp(prefix="qv_startup_")
    try:
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        env.pop("LD_PRELOAD", None)
        programs = [("game", [os.path.join(game_of(build), "quorvale")], os.path.join(work, "game"))]
        lay_out(game_of(build), programs[0][2])
        if before:
            programs.append(("before", [os.path.join(game_of(before), "quorvale")], os.path.join(work, "before")))
            lay_out(game_of(before), programs[-1][2])
        programs.append(("bare", [bare], work))
        if os.path.exists(NEVERBALL):
            home = os.path.join(work, "neverball-home")
            os.makedirs(home, exist_ok=True)
            programs.append(("neverball", [NEVERBALL, "-l", "map-easy/easy.sol"], home))
        runs = {name: [] for name, _, _ in programs}
        for _ in range(rounds):
            for name, cmd, cwd in programs:
                e = dict(env, HOME=cwd) if name == "neverball" else env
                r = run_once("game" if name in ("game", "before") else name, cmd, cwd, e)
                if r:
                    runs[name].append(r)
        if not runs["game"] or not runs["bare"]:
            sys.exit("startup: a program did not show its frames")

        def med(kind, key):
            vals = [r[key] for r in runs.get(kind, []) if key in r]
            return statistics.median(vals) if vals else float("nan")

        print(f"startup: {rounds} rounds, medians (software rasterizer, 800x600 virtual display, "
              f"cores {cpus if pin else 'not pinned'})")
        games = ["game"] + (["before"] if before else [])
        label = {"game": "game" if not before else "after", "before": "before"}
        b_first, b_hwm = med("bare", "first"), med("bare", "hwm_menu")
        for g in games:
            first, menu = med(g, "first"), med(g, "menu")
            print(f"  {label[g]:6} first frame {first:8.1f} ms (bare window {b_first:.1f}, ratio {first / b_first:.2f}); "
                  f"first main-menu frame {menu:8.1f} ms (loading beyond the 2 s wait: "
                  f"{max(0.0, menu - first - 2000) / 1000:.2f} s)")
        for g in games:
            hm, hp, sp = med(g, "hwm_menu"), med(g, "hwm_play"), med(g, "sampled_peak")
            at = med(g, "sampled_at")
            print(f"  {label[g]:6} peak resident memory: after the menu {hm / 1024:.1f} MB, after 3 s of play "
                  f"{hp / 1024:.1f} MB (sampled every 2 ms: {sp / 1024:.1f} MB at {at:.2f} s); "
                  f"to the bare window ({b_hwm / 1024:.1f} MB): {hp / b_hwm:.2f}")
        if runs.get("neverball"):
            n_hwm, n_cpu, n_fps = med("neverball", "hwm_play"), med("neverball", "cpu_frame"), med("neverball", "fps")
            print(f"  neverball peak resident memory in play {n_hwm / 1024:.1f} MB; CPU per play frame "
                  f"{n_cpu:.2f} ms at {n_fps:.0f} frames a second")
            for g in games:
                print(f"  {label[g]:6} to Neverball: peak memory {med(g, 'hwm_play') / n_hwm:.2f}, CPU per play frame "
                      f"{med(g, 'cpu_frame') / n_cpu:.2f}")
        for g in games:
            print(f"  {label[g]:6} CPU per play frame (whole process, paced by its loop): {med(g, 'cpu_frame'):.2f} ms "
                  f"at {med(g, 'fps'):.0f} frames a second")
        print(f"  bare window CPU per frame: {med('bare', 'cpu_frame'):.2f} ms at {med('bare', 'fps'):.0f} a second")
    finally:
        if xvfb:
            xvfb.send_signal(signal.SIGTERM)
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


main()
