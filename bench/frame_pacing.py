#!/usr/bin/env python3
"""Frame rate and CPU use of the real game under Xvfb, side by side for builds.

Starts each given build's optimised game (its run folder: the executable and
resources/) on a private X server of the asked size and reports, over a
window of --seconds each:
  - on the main menu, in a level at rest and on the stage view: frames per
    second (Mesa's GALLIUM_HUD=fps, dumped to a file; counts the frames that
    llvmpipe presents) and the process's CPU time per second (user + system of
    all its threads, llvmpipe's drawing threads included, from /proc/<pid>/stat);
  - minimised (a small window manager iconifies the window; without one the
    window is unmapped): CPU time per second and frames drawn;
  - the time from launch to the first page that takes input: the log line
    "Page 7" (the main menu becomes the current page), plus the part of the
    page's transition after which it takes input (75 % of its 1.7 s, run on
    the game's clock; at most a frame more at a lower frame rate).

Sessions run interleaved (the builds' order alternates each round), so a
machine whose load changes during the run treats the builds alike; the load
average is reported with the results. On a busy machine --nice -20 (as root)
runs the game and its X server ahead of the other work, which comes closer to
what a quiet machine shows.

Each session runs in a fresh folder with a saved game in which the language is
already chosen (made once at the start by the first build), so the game opens
on the main menu: Return plays, the first start goes straight into the first
level, Escape opens the pause menu whose fifth entry leads to the stage view.

  bench/frame_pacing.py before=/path/to/base/build/game after=build/game
  bench/frame_pacing.py --rounds 3 --seconds 10 NAME=RUN_DIR ...
A run folder followed by ",uncapped" runs that build with frameCap="false" in
its settings file (the same game without the frame cap).

Needs Xvfb and xdotool; twm (Debian package twm) for a real minimise.
"""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

EXE = "jubix-kelvo"
LOG = "vedevIzaro.log"
MAIN_MENU, CHAPTER_SELECT, CHAPTER_TRAY, GAME, PAUSE, STAGE, LANGUAGE = 7, 29, 30, 1, 2, 11, 28
# The main menu takes input 75 % into its 1.7 s transition.
MENU_INPUT_AFTER_SECS = 0.75 * 1.7
HUD_PERIOD = 0.5
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

TWMRC = """TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
RandomPlacement
UsePPosition "on"
"""


class BenchError(Exception):
    pass


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        # The command name may hold spaces: the fields after it are counted from its ')'.
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime: every thread of the process


def free_display():
    for _ in range(200):
        n = random.randint(100, 199)
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise BenchError("no free X display between 100 and 199")


class Session:
    """One run of one build: its X server, its game, its window manager."""

    def __init__(self, name, run_dir, folder, size, template=None, nice=0, uncapped=False):
        self.name, self.run_dir, self.folder, self.size = name, run_dir, folder, size
        self.nice, self.uncapped = nice, uncapped
        self.template = template
        self.procs = []
        self.game = None
        self.log_at = 0
        self.log = ""
        self.display = None

    # ---- processes ---------------------------------------------------------------
    def start_x(self):
        for _ in range(5):
            n = free_display()
            xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", f"{self.size}x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=self.renice)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}") or xvfb.poll() is not None:
                    break
                time.sleep(0.05)
            if xvfb.poll() is None:
                self.procs.append(xvfb)
                self.display = f":{n}"
                return
        raise BenchError("Xvfb would not start")

    def renice(self):
        if self.nice:
            os.nice(self.nice)

    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, SDL_AUDIODRIVER="dummy", GALLIUM_HUD="fps",
                   GALLIUM_HUD_PERIOD=str(HUD_PERIOD), GALLIUM_HUD_DUMP_DIR=os.path.join(self.folder, "hud"))
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def prepare_folder(self):
        os.makedirs(os.path.join(self.folder, "hud"))
        shutil.copy2(os.path.join(self.run_dir, EXE), self.folder)
        os.symlink(os.path.abspath(os.path.join(self.run_dir, "resources")), os.path.join(self.folder, "resources"))
        if self.template:
            shutil.copytree(os.path.join(self.template, "savegame"), os.path.join(self.folder, "savegame"))
            shutil.copy2(os.path.join(self.template, "config.txt"), self.folder)
        if self.uncapped:
            config = os.path.join(self.folder, "config.txt")
            with open(config) as f:
                text = f.read()
            with open(config, "w") as f:
                f.write(text.replace("/>", 'frameCap="false" />', 1))

    def launch(self):
        out = open(os.path.join(self.folder, "stdout.txt"), "w")
        self.launched = time.monotonic()
        self.game = subprocess.Popen([os.path.join(self.folder, EXE)], cwd=self.folder, env=self.env(),
                                     stdout=out, stderr=subprocess.STDOUT, preexec_fn=self.renice)
        self.procs.append(self.game)

    def stop(self):
        if self.game and self.game.poll() is None:
            self.game.send_signal(signal.SIGTERM)  # the close request: tear-down and save
            try:
                self.game.wait(20)
            except subprocess.TimeoutExpired:
                pass
        for p in reversed(self.procs):
            if p.poll() is None:
                p.kill()
                p.wait()

    # ---- the game's log and window -------------------------------------------------------
    def log_text(self):
        """The log so far; only what was added since the last look is read."""
        try:
            with open(os.path.join(self.folder, LOG), "rb") as f:
                f.seek(len(self.log))
                self.log += f.read().decode("latin-1")
        except FileNotFoundError:
            pass
        return self.log

    def wait_log(self, line, timeout=120.0, poll=0.002):
        """Waits for a whole log line after the last one waited for; its time."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            text = self.log_text()
            at = text.find("\n" + line + "\n", self.log_at)
            if at >= 0:
                self.log_at = at + len(line) + 1
                return time.monotonic()
            if self.game.poll() is not None:
                raise BenchError(f"the game ended (exit {self.game.returncode}) waiting for '{line}'")
            time.sleep(poll)
        raise BenchError(f"no '{line}' in the log within {timeout:.0f} s")

    def window(self):
        for _ in range(200):
            r = subprocess.run(["xdotool", "search", "--name", "Jubix Kelvo"], env=self.env(),
                               capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        raise BenchError("no game window")

    def key(self, *keys):
        wid = self.window()
        for k in keys:
            subprocess.run(["xdotool", "key", "--window", wid, k], env=self.env(), check=True)
            time.sleep(0.5)  # a frame reads it, however busy the machine

    def page(self, page, timeout=60.0):
        return self.wait_log(f"Page {page}", timeout)

    # ---- measures ------------------------------------------------------------------
    def hud_values(self):
        try:
            with open(os.path.join(self.folder, "hud", "fps")) as f:
                return [float(v) for v in f.read().split()]
        except (FileNotFoundError, ValueError):
            return []

    def measure(self, seconds):
        pid = self.game.pid
        hud0 = len(self.hud_values())
        t0, c0 = time.monotonic(), cpu_ticks(pid)
        time.sleep(seconds)
        t1, c1 = time.monotonic(), cpu_ticks(pid)
        values = self.hud_values()[hud0:]
        fps = statistics.mean(values) if values else 0.0
        # Each value is one period's frames per second; no frame drawn, no value.
        return {"fps": fps, "cpu": 100.0 * (c1 - c0) / CLOCK_TICKS / (t1 - t0), "frames": sum(values) * HUD_PERIOD}

    def minimise(self):
        wid = self.window()
        how = "unmapped (no window manager)"
        if shutil.which("twm"):
            rc = os.path.join(self.folder, "twmrc")
            with open(rc, "w") as f:
                f.write(TWMRC)
            env = self.env()
            env["LC_ALL"] = "C"
            self.procs.insert(1, subprocess.Popen(["twm", "-f", rc], env=env, stdout=subprocess.DEVNULL,
                                                  stderr=subprocess.DEVNULL))
            time.sleep(1.5)
            subprocess.run(["xdotool", "windowminimize", wid], env=self.env())
            how = "minimised (twm)"
        else:
            subprocess.run(["xdotool", "windowunmap", wid], env=self.env())
        time.sleep(1.5)
        state = subprocess.run(["xwininfo", "-id", wid], env=self.env(), capture_output=True, text=True).stdout
        if "IsUnMapped" not in state:
            raise BenchError("the window did not go away: " + how)
        return how


def make_template(run_dir, work, size):
    """A saved game with the language chosen: the game then opens on the main menu."""
    folder = os.path.join(work, "template")
    s = Session("template", run_dir, folder, size)
    try:
        s.start_x()
        s.prepare_folder()
        s.launch()
        s.page(LANGUAGE, 180)
        time.sleep(2.0)
        s.key("Return")
        s.page(MAIN_MENU)
        time.sleep(1.0)
    finally:
        s.stop()
    if not os.path.exists(os.path.join(folder, "savegame")):
        raise BenchError("the template run saved nothing")
    return folder


def run_session(name, run_dir, folder, size, template, seconds, nice, uncapped):
    s = Session(name, run_dir, folder, size, template, nice, uncapped)
    result = {"load": [load_average()]}
    try:
        s.start_x()
        s.prepare_folder()
        s.launch()
        s.wait_log("Loading stage 6", 180)
        entered = s.page(MAIN_MENU)
        result["launch"] = entered - s.launched + MENU_INPUT_AFTER_SECS
        time.sleep(2.5)  # the menu's own transition
        result["menu"] = s.measure(seconds)

        s.key("Return")
        s.page(CHAPTER_SELECT)
        time.sleep(1.5)
        s.key("Return")
        s.page(CHAPTER_TRAY)
        time.sleep(1.5)
        s.key("Return")
        s.page(GAME)
        time.sleep(4.0)  # the level's entrance and its title
        result["level"] = s.measure(seconds)

        s.key("Escape")
        s.page(PAUSE)
        time.sleep(1.5)
        s.key("Down", "Down", "Down", "Down", "Return")
        s.page(STAGE)
        time.sleep(2.5)
        result["stage"] = s.measure(seconds)

        result["hidden_how"] = s.minimise()
        result["hidden"] = s.measure(seconds)
        result["load"].append(load_average())
    except BenchError as e:
        result["error"] = str(e)
    finally:
        s.stop()
    return result


def fmt(values, digits=1):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    med = statistics.median(values)
    if len(values) == 1:
        return f"{med:.{digits}f}"
    return f"{med:.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="+", help="NAME=RUN_DIR[,uncapped] (a build's game folder)")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--size", default="1280x720")
    parser.add_argument("--keep", action="store_true", help="keep the session folders")
    parser.add_argument("--nice", type=int, default=0, help="niceness of the game and its X server")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed")
    builds = []
    for b in args.builds:
        name, _, run_dir = b.partition("=")
        run_dir, _, option = run_dir.partition(",")
        if not run_dir or not os.path.exists(os.path.join(run_dir, EXE)) or option not in ("", "uncapped"):
            sys.exit(f"{b}: expected NAME=RUN_DIR[,uncapped] with {EXE} in RUN_DIR")
        builds.append((name, os.path.abspath(run_dir), option == "uncapped"))

    work = tempfile.mkdtemp(prefix="kelvo-pacing-")
    results = {name: [] for name, _, _ in builds}
    try:
        template = make_template(builds[0][1], work, args.size)
        for r in range(args.rounds):
            order = builds if r % 2 == 0 else list(reversed(builds))
            for name, run_dir, uncapped in order:
                folder = os.path.join(work, f"{name}-{r}")
                res = run_session(name, run_dir, folder, args.size, template, args.seconds, args.nice, uncapped)
                results[name].append(res)
                status = res.get("error", "ok")
                print(f"round {r + 1} {name}: {status}; " + ", ".join(
                    f"{k} {res[k]['fps']:.1f} fps {res[k]['cpu']:.0f} %" for k in ("menu", "level", "stage")
                    if k in res) + (f", minimised {res['hidden']['cpu']:.1f} %" if "hidden" in res else "")
                    + (f", launch {res['launch']:.2f} s" if "launch" in res else ""), flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    loads = [l for runs in results.values() for res in runs for l in res["load"]]
    print()
    print(f"{args.size}, {args.seconds:.0f} s per screen, {args.rounds} rounds, medians (min-max); "
          f"load average {min(loads):.1f}-{max(loads):.1f} on {os.cpu_count()} cores"
          + (f"; game and X server at nice {args.nice}" if args.nice else ""))
    print()
    print("| build | launch to input (s) | menu fps | menu CPU % | level fps | level CPU % | "
          "stage fps | stage CPU % | minimised CPU % | minimised frames |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name, _, _ in builds:
        runs = [r for r in results[name] if "error" not in r]
        col = lambda k, f: fmt([r[k][f] for r in runs if k in r])
        print(f"| {name} | {fmt([r['launch'] for r in runs], 2)} | {col('menu', 'fps')} | {col('menu', 'cpu')} | "
              f"{col('level', 'fps')} | {col('level', 'cpu')} | {col('stage', 'fps')} | {col('stage', 'cpu')} | "
              f"{col('hidden', 'cpu')} | {col('hidden', 'frames')} |")
    hows = {r.get("hidden_how") for runs in results.values() for r in runs if r.get("hidden_how")}
    if hows:
        print("\nhidden: " + ", ".join(sorted(hows)))
    failed = [(n, r["error"]) for n, runs in results.items() for r in runs if "error" in r]
    for n, e in failed:
        print(f"{n}: {e}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
