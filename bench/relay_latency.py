#!/usr/bin/env python3
"""Time from `sim-standin hid press` to the framework's log line of the assigned action.

Sets up a fresh demo copy (its devices registered) with an action on the X52's trigger, starts
the stand-in (only the X52 plugged) and MERVO there (synchronisation on, as the demo ships), then
presses and releases the trigger every 300 ms and reports the median and 99th percentile of the
delay, the command channel's own pacing included. Usage: bench/relay_latency.py [BUILD_DIR] [PRESSES]
"""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
PRESSES = int(sys.argv[2]) if len(sys.argv) > 2 else 200
X52 = "06A3075C0"
ACTION = f"[L] {X52} #1 press: Landing_lights_on"

def wait_for(check, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.05)
    return False


def main():
    work = tempfile.mkdtemp(prefix="mervo-latency-")
    endpoint = tempfile.mkdtemp(prefix="mervo-lfs-")
    shutil.copytree(os.path.join(ROOT, "share", "demo"), work, dirs_exist_ok=True)
    modules = os.path.join(work, "Prepar3D v5", "Modules")
    shutil.copytree(os.path.join(BUILD, "pictures"),
                    os.path.join(modules, "mervo", "data", "images"), dirs_exist_ok=True)
    cfg = os.path.join(modules, "mervo-cfg")
    with open(os.path.join(cfg, "aircrafts", "FSX Default", "config-hid.lua"), "a",
              newline="") as f:
        f.write(f'\r\nJSTK["{X52}"][1]="Landing_lights_on"\r\n')
    env = dict(os.environ, MERVO_FSUIPC_ENDPOINT=endpoint, MERVO_HID="standin",
               MERVO_INSTANCE_SOCKET=os.path.join(endpoint, "instance"))
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    standin_cmd = [os.path.join(BUILD, "sim-standin"), "--endpoint", endpoint]
    log = os.path.join(modules, "fsuipc6.log")
    procs = []
    try:
        procs.append(subprocess.Popen(
            [os.path.join(BUILD, "sim-standin"), "run", "--folder", modules, "--sim-root",
             os.path.join(work, "Prepar3D v5"), "--endpoint", endpoint], cwd=modules,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        def control(*words):
            return subprocess.run(standin_cmd + list(words), cwd=modules, capture_output=True)

        if not wait_for(lambda: control("get", "0x3304", "4").returncode == 0, 10):
            sys.exit("the stand-in did not start")
        control("hid", "plug", os.path.join(work, "hid-devices", "saitek_x52.json"))
        procs.append(subprocess.Popen([os.path.join(BUILD, "mervo")], cwd=modules, env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        mervo_log = os.path.join(modules, "mervo2.log")

        def started():
            try:
                with open(mervo_log, errors="replace") as f:
                    return "MERVO GUI Main Timer started" in f.read()
            except OSError:
                return False

        if not wait_for(started, 30):
            sys.exit("MERVO did not start")
        time.sleep(3)

        def log_size():
            return os.path.getsize(log)

        # The scenario commands go straight to the stand-in's control socket, as
        # `sim-standin hid press` sends them, without starting a process per press.
        def press(*words):
            c = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
            try:
                c.connect(os.path.join(endpoint, "standin-control"))
                c.send("\0".join(words).encode())
                return c.recv(4096)[:1] == b"\0"
            finally:
                c.close()

        delays, misses = [], 0
        for _ in range(PRESSES):
            begin = time.monotonic()
            offset = log_size()
            if not press("hid", "press", X52, "1"):
                sys.exit("hid press failed")
            seen = None
            while time.monotonic() - begin < 2.0:
                with open(log, "rb") as f:
                    f.seek(offset)
                    if ACTION.encode() in f.read():
                        seen = time.monotonic()
                        break
                time.sleep(0.001)
            press("hid", "release", X52, "1")
            if seen is None:
                misses += 1
            else:
                delays.append((seen - begin) * 1000)
            rest = 0.3 - (time.monotonic() - begin)
            if rest > 0:
                time.sleep(rest)
        if not delays:
            sys.exit("no press reached the framework")
        delays.sort()
        p99 = delays[min(len(delays) - 1, int(round(0.99 * len(delays))) - 1)]
        print(f"presses: {PRESSES}  seen: {len(delays)}  missed: {misses}")
        print(f"median: {statistics.median(delays):.1f} ms  99th percentile: {p99:.1f} ms  "
              f"max: {delays[-1]:.1f} ms")
    finally:
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(endpoint, ignore_errors=True)


if __name__ == "__main__":
    main()
