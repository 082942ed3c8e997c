#!/usr/bin/env python3
"""Each input that could wait for ever: the first SIGINT or SIGTERM ends the
program as interrupted (130, 143) and says so, or the input is refused (or
passed over) at once. The signal is sent once the program's signal watcher is
in place, as /proc shows it, so that it is the program that hears it.

Usage: check_blocking_inputs.py TARNWICK_FLASH
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

flash = sys.argv[1]
firmware = os.path.join(os.path.dirname(flash), "Lorvo.cyacd")
folder = tempfile.mkdtemp()
fifo = os.path.join(folder, "pipe")
os.mkfifo(fifo)
# A hang, not a speed: the run is killed past this and the check fails.
HANG = 20

WATCHED = (1 << (signal.SIGINT - 1)) | (1 << (signal.SIGTERM - 1))


def watcher_in_place(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigBlk:"):
                return int(line.split()[1], 16) & WATCHED == WATCHED
    return False


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def interrupted(name, args, sig, code, said, stdin=subprocess.DEVNULL):
    run = subprocess.Popen([flash] + args, stdin=stdin, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    deadline = time.monotonic() + HANG
    while not watcher_in_place(run.pid):
        if run.poll() is not None or time.monotonic() > deadline:
            run.kill()
            fail(f"{name}: ended or hung before its signal watcher was in place: {run.communicate()[0]}")
        time.sleep(0.01)
    run.send_signal(sig)
    try:
        out = run.communicate(timeout=HANG)[0]
    except subprocess.TimeoutExpired:
        run.kill()
        fail(f"{name}: the first signal did not end it")
    if run.returncode != code:
        fail(f"{name}: exit code {run.returncode}, not {code}: {out}")
    if said not in out:
        fail(f"{name}: does not say '{said}': {out}")


def refused(name, args, code, said):
    try:
        run = subprocess.run([flash] + args, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=HANG)
    except subprocess.TimeoutExpired:
        fail(f"{name}: waited on its input")
    out = run.stdout + run.stderr
    if run.returncode != code or said not in out:
        fail(f"{name}: exit code {run.returncode}, not {code}, or not '{said}': {out}")
    return run.stdout


touched = "interrupted before any device was touched"
device = os.path.join(folder, "dev.json")
interrupted("firmware file a named pipe without a writer",
            ["program", "--restart", fifo, "--simulate-device", device],
            signal.SIGINT, 130, touched)
interrupted("--all, firmware file a named pipe", ["--json", "program", "--all", fifo, "--simulate"],
            signal.SIGTERM, 143, '"exit_code":143')
interrupted("info of a named pipe", ["info", fifo], signal.SIGINT, 130,
            "interrupted while reading the file")
# A writer that never writes: standard input stays open and silent.
silent_read, silent_write = os.pipe()
interrupted("silent standard input", ["program", "-", "--simulate"], signal.SIGTERM, 143,
            touched, stdin=silent_read)
os.close(silent_write)
os.close(silent_read)

# Read whole, so never from a pipe: refused before anything waits.
refused("recording a named pipe", ["--replay", fifo, "program", firmware], 1, "named pipe")
refused("device file a named pipe", ["program", firmware, "--simulate-device", fifo], 1,
        "named pipe")

# The doctor's files: a named pipe is passed over, named, and the doctor ends.
root = os.path.join(folder, "root")
for part in ["etc", "run/systemd/sessions", "usr/lib/udev/rules.d",
             "sys/bus/usb/devices/1-2"]:
    os.makedirs(os.path.join(root, part))
for part in ["etc/passwd", "etc/group", "run/systemd/sessions/2",
             "usr/lib/udev/rules.d/70-tarnwick.rules", "sys/bus/usb/devices/1-2/idVendor"]:
    os.mkfifo(os.path.join(root, part))
out = refused("doctor over named pipes", ["--json", "doctor", "--root", root], 3, "named pipe")
skipped = json.loads(out.splitlines()[-1])["skipped"]
# No device behind its idVendor, so no node's owner or group is looked up.
wanted = [f"/{part} is a named pipe: not read" for part in
          ["usr/lib/udev/rules.d/70-tarnwick.rules", "run/systemd/sessions/2",
           "sys/bus/usb/devices/1-2/idVendor"]]
if sorted(skipped) != sorted(wanted):
    fail(f"the doctor does not name the pipes it passed over: {skipped}")
sys.exit(0)
