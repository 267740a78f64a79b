#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What a blind pupil hears: the lesson through the Orca screen reader, by keyboard only.

Starts a private desktop (see desktop.py), the accessibility bus, speech-dispatcher with an
output module that writes what it is given to a file instead of a sound card, and Orca with
preferences of its own and its debug log on a terminal, so that every utterance Orca speaks
arrives at once as a "SPEECH OUTPUT" line. Then starts the built program, presses keys as a
pupil would and, after each key, waits until Orca has said what should be heard before the
next key, failing on anything else it says meanwhile.

With --page, the same road in the web page instead, in a browser's window on the same
desktop, served from the loopback by a school's name over plain http: Chromium or Firefox ESR
started as a pupil starts it, by its own command with the page's address, in a fresh profile
(Chromium with its accessibility on, as the README asks), with no driver; what it does is
judged by what Orca says. A browser says its own things as the page opens (its window,
"Finished loading") before the first button, and Orca names its modes as the focus enters the
page ("Browse mode"); none of that is the program's. Nor is what Orca reads on by itself once
the page has loaded (its "say all" of the page's buttons), which a pupil who has heard where
they are does not wait out: the first key comes as Orca reads another button, and must still
be the window's. After that Orca must say the same sentences as of the desktop program, in
the same order, each once; where it reads a name and its function as one utterance, that is
the same.

Expected texts come from the program's own tables, printed by the helper named on the command
line; the words Orca adds for roles ("push button" or "button", "notification", "frame") are
the accessibility library's own.

usage: tst_orca.py PROGRAM TEXTS_HELPER
       tst_orca.py --page chromium|firefox WEB_FOLDER TEXTS_HELPER
"""

import importlib
import json
import os
import pty
import re
import subprocess
import sys
import threading
import time

from desktop import Failure, Lesson, check, program_environment, run_test, wait_for

# The page's tests' loopback server (tests/atspi/pagetest: their harness).
from pagetest.server import Site

TITLE = "Строение клетки"

SPEECH_DEADLINE = 60.0  # seconds for Orca to say what one key brings; Orca itself starts slower
ORCA_DESCRIPTION_MEMORY = 2.5  # seconds
QUIET = 2.0  # seconds without a word from Orca, after which a page has opened
# Seconds the synthesizer takes for each utterance. A voice takes its time, and what Orca reads
# on by itself (a page as it loads) comes an utterance at a time, each once the last is said.
UTTERANCE_TIME = 0.4
RUN_DEADLINE = 540  # seconds for the whole run, below CTest's timeout

# Orca says a key's name as it is pressed; a pupil hears it, but it is not the program's answer.
KEY_ECHOES = {"space", "tab", "left shift"}
# Orca's own words in a browser, as the focus goes into the page or out of it.
BROWSER_MODES = {"Browse mode", "Focus mode"}

# An output module that speaks by appending each text it is given as a line to a file.
SPEECHD_CONF = """\
AudioOutputMethod "libao"
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
LogDir "{logs}"
"""
CAPTURE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {spoken}; sleep {utterance_time}"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "ru" "ru" "utf-8"
AddVoice "en" "MALE1" "capture"
AddVoice "ru" "MALE1" "capture"
"""


def utterance(text):
    # Orca closes each utterance with a full stop; the lesson's texts have none of their own.
    return text.strip().removesuffix(".")


class Reading(str):
    """An utterance of Orca's reading a page on by itself ("say all"), not an answer to a key."""


class Speech:
    """Every utterance Orca speaks, in order, read off its debug log as it is written."""

    # The text in quotes, then maybe a voice's name, then the voice's settings.
    SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?\s*(?:\{.*\})?$")
    # What it reads on, each as it is said: the object, the text, its offsets in the object.
    READ_ON = re.compile(r"WEB SAY ALL: .*? '(.*)' \(\d+-\d+, current: \d+\)$")

    def __init__(self, terminal):
        self.heard = []
        self._lock = threading.Lock()
        self._partial = b""
        # Orca blocks when its terminal fills up, so the log is read all the time.
        threading.Thread(target=self._read, args=(terminal,), daemon=True).start()

    def _read(self, terminal):
        while True:
            try:
                chunk = os.read(terminal, 65536)
            except OSError:  # the other end closed
                return
            if not chunk:
                return
            *lines, self._partial = (self._partial + chunk).split(b"\n")
            for line in lines:
                text = line.decode(errors="replace").strip()
                if match := self.SPOKEN.search(text):
                    said = utterance(match.group(1))
                elif match := self.READ_ON.search(text):
                    said = Reading(utterance(match.group(1)))
                else:
                    continue
                with self._lock:
                    self.heard.append(said)

    def count(self):
        with self._lock:
            return len(self.heard)

    def since(self, mark):
        with self._lock:
            return self.heard[mark:]


def start_speech(processes, tmp):
    """speech-dispatcher with the capture module; returns the file it speaks into."""
    config = os.path.join(tmp, "speechd")
    os.makedirs(os.path.join(config, "modules"))
    spoken = os.path.join(tmp, "spoken.txt")
    with open(os.path.join(config, "speechd.conf"), "w") as conf:
        conf.write(SPEECHD_CONF.format(logs=tmp))
    with open(os.path.join(config, "modules", "capture.conf"), "w") as conf:
        conf.write(CAPTURE_CONF.format(spoken=spoken, utterance_time=UTTERANCE_TIME))
    # Without an audio output that works, speech-dispatcher loads no output module at all.
    with open(os.path.join(os.environ["HOME"], ".libao"), "w") as libao:
        libao.write("default_driver=null\n")
    processes.start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                     config], own_group=True, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
    # Orca would otherwise start one of its own, with the system's configuration.
    wait_for(lambda: os.path.exists(socket), "speech-dispatcher to listen")
    return spoken


def start_orca(processes, tmp, log):
    # Never --replace: it would end every other Orca of this user, such as the pupil's own.
    others = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                            capture_output=True, text=True).stdout.split()
    check(not others, f"another Orca runs for this user ({', '.join(others)}), and only one can")
    prefs = os.path.join(tmp, "orca")
    os.makedirs(prefs)
    # A terminal gets the log line by line; a plain file only when Orca ends.
    controller, terminal = pty.openpty()
    orca = processes.start(["orca", "--user-prefs", prefs, "--debug-file", os.ttyname(terminal)],
                           own_group=True, stdout=log, stderr=log)
    # The terminal stays open here too: were Orca's end the only one, reading would stop
    # before Orca has opened it.
    return orca, Speech(controller)


class Pupil:
    """Presses keys and listens: each step checks all that Orca says for it. In a browser
    (`in_browser`), Orca's words for its modes are not the program's either, and sentences it
    reads as one utterance count as those sentences."""

    def __init__(self, speech, watched, in_browser=False, program_texts=()):
        self.speech = speech
        self.watched = watched  # (what, process) that must not end
        self.in_browser = in_browser
        self.program_texts = program_texts
        self.ignored = KEY_ECHOES | (BROWSER_MODES if in_browser else set())
        self.transcript = []
        # What comes before the first key counts too: what Orca says as the window appears.
        self._first_mark = speech.count()

    def _alive(self):
        for name, process in self.watched:
            check(process.poll() is None, f"{name} ended, status {process.returncode}")

    def hears(self, keys, expected, what, in_any_order=False, after_the_browser=False,
              reading_on=()):
        """Presses keys (xdotool names), then waits until Orca has said `expected`, the key
        names it echoes aside, and fails if it says anything else; with after_the_browser,
        only what holds a text of the program's is the program's, the rest the browser's own
        (its window, its bars, the page loading), and the pupil listens on until Orca has said
        nothing for a while, as one does while a page opens. What Orca reads on by itself is
        not its answer to a key, and a pupil who has heard where they are does not wait for it
        to end: they go on as it reads one of the texts `reading_on`."""
        mark = self.speech.count() if keys else self._first_mark
        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True)
        self.transcript.append(f"[{' '.join(keys)}]" if keys else "[start]")
        last = []

        def said():
            self._alive()
            last[:] = [u for u in self.speech.since(mark)
                       if u not in self.ignored and not isinstance(u, Reading)]
            if after_the_browser:
                last[:] = [u for u in last if any(text in u for text in self.program_texts)]
            if self.in_browser:
                # What was said, word for word, against what should be, however Orca split it
                # (and a page's text has its runs of spaces as one).
                got, want = words(last), words(expected)
                return got == want or not want.startswith(got)
            # Done once all has come, or as soon as something else has.
            went_astray = not in_any_order and last != expected[:len(last)]
            return len(last) >= len(expected) or went_astray

        try:
            wait_for(said, what, deadline=SPEECH_DEADLINE)
            if after_the_browser:
                self.until_silent(what, reading_on)
                said()
        except Failure:
            self.transcript += self._lines(mark)
            raise Failure(f"{what}: Orca said only {last!r}, waiting for {expected!r}\n"
                          + self.heard_so_far())
        self.transcript += self._lines(mark)
        got = notifications(last) if in_any_order else last
        want = notifications(expected) if in_any_order else expected
        if self.in_browser:
            got, want = words(got), words(want)
        check(got == want, f"{what}: Orca said\n    " + "\n    ".join(last)
              + "\n  instead of\n    " + "\n    ".join(expected) + "\n" + self.heard_so_far())

    def until_silent(self, what, reading_on=()):
        end = time.monotonic() + SPEECH_DEADLINE
        count, since = self.speech.count(), time.monotonic()
        while time.monotonic() - since < QUIET:
            check(time.monotonic() < end, f"{what}: Orca did not fall silent")
            time.sleep(0.02)
            if self.speech.count() != count:
                count, since = self.speech.count(), time.monotonic()
                latest = self.speech.since(count - 1)[0]
                if isinstance(latest, Reading) and latest in reading_on:
                    return

    def _lines(self, mark):
        return [f"    {'(reading on) ' if isinstance(u, Reading) else ''}{u}"
                for u in self.speech.since(mark)]

    def heard_so_far(self):
        return "Heard so far:\n" + "\n".join(self.transcript)


def words(utterances):
    """The words of utterances, however spaced; a zero-width space, which the page may end a
    text with, is no word and is not heard."""
    return " ".join(" ".join(utterances).replace("\u200b", "").split())


def notifications(utterances):
    """Utterances grouped by the notification each begins, in a fixed order: for announcements
    that may come in any order but must each hold together."""
    groups = []
    for u in utterances:
        if u.startswith("notification ") or not groups:
            groups.append([])
        groups[-1].append(u)
    return sorted(groups)


class Words:
    """What Orca should say of the lesson's controls."""

    def __init__(self, lesson, role_words):
        self.lesson = lesson
        self.roles = role_words

    def caption(self, command):
        return self.lesson.button_for(command)["caption"]

    def name_button(self, caption):
        return self.lesson.by_caption[caption]

    def window(self, title):
        return [f"{title} {self.roles['frame']}"]

    def button(self, caption, function=None):
        return [f"{caption} {self.roles['button']}"] + ([function] if function else [])

    def function(self, caption, names_shown=True):
        """A function appearing, with its part's name while the names are shown: announced
        as two sentences, or read by Orca from a notification that shows."""
        description = self.name_button(caption)["description"]
        if self.lesson.announces:
            return ([caption] if names_shown else []) + [description]
        notification = self.roles["notification"]
        if names_shown:
            return [f"{notification} {caption}", description]
        return [f"{notification} {description}"]

    def all_functions(self, names_shown, except_for=()):
        """Each function that appears, in the Tab order of the name buttons: by number, but
        Command1 comes after Command10."""
        parts = [b for b in self.lesson.buttons.values() if b["command"] == "SelectPart"]
        parts = parts[1:] + parts[:1]
        said = []
        for button in parts:
            if button["caption"] not in except_for:
                said += self.function(button["caption"], names_shown)
        return said


def role_words():
    """The words Orca adds for the window, a button and a notification: the accessibility
    library's names of those roles, English under C.UTF-8 ("push button" or "button")."""
    atspi = importlib.import_module("pyatspi").Atspi
    return {word: atspi.role_get_name(role) for word, role in
            (("frame", atspi.Role.FRAME), ("button", atspi.Role.PUSH_BUTTON),
             ("notification", atspi.Role.NOTIFICATION))}


def window_on_bus(title):
    # Connects to the session bus on import, so it is loaded once that is up.
    pyatspi = importlib.import_module("pyatspi")
    try:
        return any(window is not None and window.name == title
                   for app in pyatspi.Registry.getDesktop(0) for window in app or [])
    except Exception:  # an application that went away while being read
        return False


# The school's server, by the name a pupil types; the browsers resolve it to the loopback.
SCHOOL = "school.test"

# A fresh Firefox profile's first start opens pages of its own beside the one asked for (a
# welcome, the data policy) and would take the window's focus with them; a pupil's Firefox has
# been started before. Nor does it reach out to the network, which is not there.
FIREFOX_PREFS = {
    "network.dns.localDomains": SCHOOL,
    "browser.aboutwelcome.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "",
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.firstRunURL": "",
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
}


def windows_named(pattern, what):
    """The X windows whose names match pattern, once there is one. Windows come and go on a
    desktop (a browser's as it starts), and xdotool's search ends with an X error when one it
    is reading has gone: it is asked again, rather than told to wait itself (--sync)."""
    return wait_for(lambda: subprocess.run(["xdotool", "search", "--name", pattern],
                                           capture_output=True, text=True).stdout.split(),
                    what, deadline=SPEECH_DEADLINE)


def browser_command(name, url, profile):
    """The browser as a pupil starts it, with the page's address: its own command, no driver,
    a fresh profile, Chromium with its accessibility on from the start as the README asks."""
    if name == "chromium":
        # Its first start's questions a pupil's Chromium has had answered, and the school's
        # name resolved; the setuid sandbox refuses root, a user's sandbox stays on.
        return (["chromium", f"--user-data-dir={profile}", "--no-first-run",
                 "--force-renderer-accessibility",
                 f"--host-resolver-rules=MAP {SCHOOL} 127.0.0.1"]
                + (["--no-sandbox"] if os.getuid() == 0 else []) + [url])
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        for pref, value in FIREFOX_PREFS.items():
            prefs.write(f"user_pref({json.dumps(pref)}, {json.dumps(value)});\n")
    return ["firefox-esr", "--new-instance", "--profile", profile, url]


def open_page(browser_name, folder, pupil, processes, tmp, log, cleanups):
    """The page in a browser's window on the desktop, opened by a school's name; that window
    made the active one, as a pupil's is once opened."""
    # The desktop's accessibility switched on, as a desktop's settings do with its screen
    # reader: Orca 48 says so itself, Orca 43 does not, and Chromium then keeps the page from
    # the bus.
    subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                    "string:IsEnabled", "variant:boolean:true"], check=True)
    site = Site(folder)
    cleanups.append(site.stop)
    profile = os.path.join(tmp, f"{browser_name}-profile")
    os.makedirs(profile)
    browser = processes.start(browser_command(browser_name, site.url(SCHOOL),
                                              profile),
                              own_group=True, stdout=log, stderr=log)
    pupil.watched.append(("the browser", browser))
    # The window manager gives a browser's new window the focus, as a pupil's desktop does;
    # the window is named after the page once that has its title.
    window = windows_named(f"^{TITLE} ", f"a window titled «{TITLE} …»")
    wait_for(lambda: subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                                    text=True).stdout.strip() in window,
             "the browser's window to be the active one")


def lesson_road(lesson, target, processes, tmp, log):
    """The road, in the program given by its path, or in the page: ("page", BROWSER, FOLDER)."""
    # Up before Orca and the program, so that both find the same accessibility bus.
    processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=log, stderr=log)
    spoken = start_speech(processes, tmp)
    orca, speech = start_orca(processes, tmp, log)
    wait_for(lambda: "Screen reader on" in speech.since(0), "Orca to say it is on",
             deadline=SPEECH_DEADLINE)
    # It said so through speech-dispatcher, so what Orca speaks reaches a synthesizer.
    wait_for(lambda: os.path.exists(spoken) and "Screen reader on." in open(spoken).read(),
             "«Screen reader on.» from the synthesizer")

    in_browser = isinstance(target, tuple)
    texts = [text for button in lesson.buttons.values()
             for text in (button["caption"], button.get("description")) if text]
    pupil = Pupil(speech, [("Orca", orca)], in_browser=in_browser, program_texts=texts)
    show_names = lesson.button_for("ShowNames")["caption"]
    # The last two name buttons of the focus order, Command1 after Command10.
    nucleus, cytoplasm = (lesson.buttons[name]["caption"] for name in ("Command1", "Command10"))
    cleanups = []
    try:
        if in_browser:
            # The page's program is Qt 6.8's, which announces, whatever Qt the helper has.
            lesson.announces = True
            w = Words(lesson, role_words())
            open_page(target[1], target[2], pupil, processes, tmp, log, cleanups)
            # The page's other buttons, which Orca may read on to after the first.
            others = [b["caption"] for b in lesson.overview_buttons()
                      if b["caption"] != show_names]
            pupil.hears([], w.button(show_names), "at start", after_the_browser=True,
                        reading_on=others)
        else:
            program = processes.start([target], stdout=log, stderr=log,
                                      env=program_environment())
            pupil.watched.append(("the program", program))
            w = Words(lesson, role_words())
            # The program's bridge to the accessibility bus comes up only once its event loop
            # runs, after the window is mapped; activated before that, the window would be
            # announced to nobody. So the window manager leaves it alone until it is on the bus.
            wait_for(lambda: window_on_bus(TITLE),
                     f"a window titled «{TITLE}» on the accessibility bus")
            window = windows_named(f"^{TITLE}$", f"a window titled «{TITLE}»")[0]
            subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True,
                           stdout=subprocess.DEVNULL)
            pupil.hears([], w.window(TITLE) + w.button(show_names), "at start")
        road(pupil, w, show_names, nucleus, cytoplasm)
    finally:
        for cleanup in reversed(cleanups):
            cleanup()


def road(pupil, w, show_names, nucleus, cytoplasm):
    """The keys of a pupil's road from the start, and what each should bring."""
    # ShowNames makes nothing new to read: the names are found with Tab. Shift+Tab from it
    # reaches the last name button of the focus order.
    pupil.hears(["space", "shift+Tab"], w.button(nucleus),
                f"after «{show_names}» and Shift+Tab")
    pupil.hears(["space"], w.function(nucleus), f"after Space on «{nucleus}»")
    pupil.hears(["shift+Tab"], w.button(cytoplasm), f"after Shift+Tab to «{cytoplasm}»")
    pupil.hears(["space"], w.function(cytoplasm), f"after Space on «{cytoplasm}»")
    # Pressed again, its box stays as it was; the pupil hears the function again.
    pupil.hears(["space"], w.function(cytoplasm), f"after Space on «{cytoplasm}» again")
    # Tab and Shift+Tab read a name with its function while that is shown, and only then.
    pupil.hears(["Tab"], w.button(nucleus), f"after Tab from «{cytoplasm}»")
    # Orca 48 keeps the description it last read of a control for two seconds; back sooner,
    # it would read the one from before the box appeared.
    time.sleep(ORCA_DESCRIPTION_MEMORY)
    pupil.hears(["shift+Tab"], w.button(cytoplasm, w.name_button(cytoplasm)["description"]),
                f"after Shift+Tab back to «{cytoplasm}»")

    # On past the last name to the overview buttons, in their focus order.
    for caption in [nucleus] + [w.caption(c) for c in
                                ("ShowNames", "HideNames", "StartOver", "ShowFunctions")]:
        pupil.hears(["Tab"], w.button(caption), f"after Tab to «{caption}»")
    # Every function that appears is read with its name; the one already shown is not again.
    # Announced, they come in the program's order; as notifications, in Orca's.
    pupil.hears(["space"], w.all_functions(True, except_for=[cytoplasm]),
                f"after «{w.caption('ShowFunctions')}»", in_any_order=not w.lesson.announces)
    pupil.hears(["shift+Tab"], w.button(w.caption("StartOver")),
                f"after Shift+Tab to «{w.caption('StartOver')}»")
    # Starting over hides all there was: nothing to read, nothing heard.
    pupil.hears(["space", "Tab"], w.button(w.caption("ShowFunctions")),
                f"after «{w.caption('StartOver')}» and Tab")
    # With the names hidden the functions come without them, as a sighted pupil sees them.
    pupil.hears(["space"], w.all_functions(False),
                f"after «{w.caption('ShowFunctions')}» with the names hidden",
                in_any_order=not w.lesson.announces)

    print("What the pupil hears:", *pupil.transcript, sep="\n")


def main():
    arguments = sys.argv[1:]
    if len(arguments) == 4 and arguments[0] == "--page" and arguments[1] in ("chromium",
                                                                             "firefox"):
        target, helper = ("page", arguments[1], os.path.realpath(arguments[2])), arguments[3]
    elif len(arguments) == 2 and not arguments[0].startswith("--"):
        target, helper = arguments
    else:
        sys.exit(__doc__)
    lesson = Lesson(helper)
    os.environ.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")
    # The program's window is activated once it is on the accessibility bus (lesson_road); a
    # browser's is focused as it opens, as anywhere.
    return run_test(lambda processes, tmp, log: lesson_road(lesson, target, processes, tmp,
                                                            log), RUN_DEADLINE,
                    focus_new_windows=isinstance(target, tuple))


if __name__ == "__main__":
    sys.exit(main())
