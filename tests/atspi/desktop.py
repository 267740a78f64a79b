# SPDX-License-Identifier: MIT
"""A private desktop for tests that meet the program the way a screen reader does.

The project's private X session (an X server, a window manager and a session bus, all of one
run's own), in a temporary home;
the processes a run starts, stopped however it ends; polling with a deadline; and the lesson's
buttons and texts, read from the program's own tables by the helper named on the command line.
"""

import ctypes
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import traceback

EFFECT_DEADLINE = 20.0  # seconds for one effect to be seen; generous for a loaded machine

LIBC = ctypes.CDLL("libc.so.6", use_errno=True)
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- processes -----------------------------------------------------------------------------


def die_with_parent():
    # Runs in the child before exec: if the test is killed outright, its servers go too.
    LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Processes:
    """What a run starts, stopped in reverse order however the run ends."""

    def __init__(self):
        self._started = []

    def start(self, argv, own_group=False, **kwargs):
        process = subprocess.Popen(argv, preexec_fn=die_with_parent,
                                   start_new_session=own_group, **kwargs)
        self._started.append((process, own_group))
        return process

    def stop_all(self):
        while self._started:
            stop(*self._started.pop())


def stop(process, own_group):
    # A session bus takes down what it activated (the accessibility bus and its registry)
    # only with its process group.
    def send(sig):
        try:
            if own_group:
                os.killpg(process.pid, sig)
            else:
                process.send_signal(sig)
        except ProcessLookupError:
            pass

    send(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        send(signal.SIGKILL)
        process.wait()
    if own_group:
        send(signal.SIGKILL)  # what of the group outlived its leader


def reap_orphans():
    """Waits for what the buses started and left to the test (their subreaper), so that no
    zombie stays behind."""
    deadline = time.monotonic() + EFFECT_DEADLINE
    while time.monotonic() < deadline:
        try:
            if os.waitpid(-1, os.WNOHANG)[0] == 0:
                time.sleep(0.02)
        except ChildProcessError:
            return


def wait_for(predicate, what, pump=None, deadline=EFFECT_DEADLINE):
    """Polls predicate until it gives something true, and returns that; fails naming `what`
    once `deadline` seconds have gone by."""
    end = time.monotonic() + deadline
    while True:
        if pump:
            pump()
        result = predicate()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.02)


# --- the desktop ---------------------------------------------------------------------------


X_SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness",
                         "x-session.sh")


def start_desktop(processes, tmp, focus_new_windows=True):
    """The project's private X session (tests/harness/x-session.sh: a session bus, an X server and a
    window manager, all of this run's own), under a home of its own; points this process's
    environment at them."""
    argv = ["bash", X_SESSION, "--serve", "--screen", "1024x768x24"]
    if not focus_new_windows:
        argv.append("--unfocused")  # a new window is left alone until it is asked to activate
    # In a group of its own: a session bus takes down what it activated (the accessibility
    # bus and its registry) only with its process group.
    session = processes.start(argv, own_group=True, stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    deadline = time.monotonic() + EFFECT_DEADLINE
    out = b""
    while not out.endswith(b"ready\n"):
        remaining = deadline - time.monotonic()
        check(remaining > 0 and select.select([session.stdout], [], [], remaining)[0],
              "the X session did not come up")
        chunk = os.read(session.stdout.fileno(), 4096)
        check(chunk, "the X session ended at start")
        out += chunk

    env = dict(os.environ)
    for line in out.decode().splitlines():
        if line.startswith("-"):
            env.pop(line[1:], None)
        elif "=" in line:
            name, value = line.split("=", 1)
            env[name] = value
    env["HOME"] = os.path.join(tmp, "home")
    os.makedirs(env["HOME"], mode=0o700)
    for name in ("XDG_CACHE_HOME", "XDG_DATA_HOME"):
        env[name] = os.path.join(tmp, name.lower())
        os.makedirs(env[name], mode=0o700)
    os.environ.clear()
    os.environ.update(env)


def program_environment():
    """The environment the program runs in: its accessibility bridge on, on the X server."""
    return dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                QT_QPA_PLATFORM="xcb")


# --- what the lesson holds -----------------------------------------------------------------


class Lesson:
    """The program's tables: buttons by control name, each with caption and command, a name
    button also with its description; and how the program makes a function heard."""

    def __init__(self, helper):
        data = json.loads(subprocess.run([helper], check=True, capture_output=True).stdout)
        self.buttons = {b["name"]: b for b in data["buttons"]}
        self.by_caption = {b["caption"]: b for b in data["buttons"]}
        # Whether a function that appears is announced, or shown as a notification.
        self.announces = data["announces"]
        # The picture's accessible name.
        self.picture = data["picture"]
        check(len(self.by_caption) == len(self.buttons), "two buttons share a caption")

    def parts(self):
        return {name for name, b in self.buttons.items() if b["command"] == "SelectPart"}

    def overview_buttons(self):
        return [b for b in self.buttons.values() if b["command"] != "SelectPart"]

    def button_for(self, command):
        (button,) = [b for b in self.buttons.values() if b["command"] == command]
        return button


# --- one run -------------------------------------------------------------------------------


def run_test(body, run_deadline, focus_new_windows=True):
    """Runs body(processes, tmp, log) on a fresh desktop within run_deadline seconds; prints
    PASS or FAIL with what the program said, and returns the exit status."""
    processes = Processes()
    # What a bus starts is left to the test, not to init, when the bus ends.
    LIBC.prctl(PR_SET_CHILD_SUBREAPER, 1)

    def out_of_time(*_):
        raise Failure(f"the run took over {run_deadline} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    signal.alarm(run_deadline)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as tmp, \
            open(os.path.join(tmp, "program.log"), "w+") as log:
        try:
            start_desktop(processes, tmp, focus_new_windows)
            body(processes, tmp, log)
        except Exception as failure:  # the bus's own errors too, such as a program gone
            if not isinstance(failure, Failure):
                traceback.print_exc(file=sys.stdout)
            log.seek(0)
            output = log.read().strip()
            print(f"FAIL: {failure}" + (f"\nThe program said:\n{output}" if output else ""))
            return 1
        finally:
            signal.alarm(0)
            processes.stop_all()
            reap_orphans()
    print(f"PASS in {time.monotonic() - started:.1f} s")
    return 0
