# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real program the way a person or a screen reader would.

Each Session owns a private X server, a D-Bus session bus, an accessibility bus and a fresh HOME.
Input goes in only as X key events (xdotool) and accessible actions; output is read only from
files, the clipboard and the accessibility tree.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
FRAME_TITLE = "Zelvet Text v1.0"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(probe, timeout=10.0, what="condition"):
    """Polls probe() until it returns something truthy; returns that value."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # the tree changes under our feet while windows come and go
            last_error = error
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what}" + (f" (last error: {last_error})" if last_error else ""))


def _die_with_parent():
    # Should the harness itself be killed (a CTest time-out), what it started goes with it.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _descendants(root_pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [root_pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


class Session:
    def __init__(self, program):
        self.program = os.path.abspath(program)
        # Daemons that detach (the accessibility registry, bus daemons) are re-parented to us,
        # so that the clean-up below finds every one of them.
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.root = tempfile.mkdtemp(prefix="zelvet-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.files = os.path.join(self.root, "files")
        for folder in (self.home, self.config, self.files):
            os.makedirs(folder, exist_ok=True)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "LANG": "C.UTF-8",
        }
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.app = None
        self.process = None
        self._start_display()
        self._start_buses()
        # pyatspi reads the bus addresses when it is first imported.
        os.environ.update(self.env)
        import pyatspi
        self.atspi = pyatspi

    # --- environment --------------------------------------------------------------------------

    def _start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                check(chunk, "Xvfb ended before naming its display")
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_buses(self):
        read_end, write_end = os.pipe()
        self.dbus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}"],
            pass_fds=(write_end,), env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_parent)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            address = pipe.readline().decode().strip()
        check(address, "the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.atspi_launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        wait_until(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True).returncode == 0,
            what="the accessibility bus")

    # --- the program --------------------------------------------------------------------------

    def _program_env(self):
        env = dict(self.env)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "detect_leaks=0"),
            "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", "print_stacktrace=1"),
        })
        return env

    def start(self, *arguments):
        """Starts the program in the session's root folder, with these command-line arguments."""
        self.process = self.launch(*arguments)
        self.app = wait_until(self._find_app, timeout=30, what="the program on the accessibility bus")
        self.frame = wait_until(lambda: self.find(self.app, "frame", FRAME_TITLE), timeout=30,
                                what="the frame window")
        return self

    def launch(self, *arguments, cwd=None, env=None):
        """Starts another launch of the program (in the root folder unless told) and returns its
        process without waiting for anything; the clean-up ends it if it is still running."""
        program_env = self._program_env()
        program_env.update(env or {})
        return subprocess.Popen([self.program, *arguments], env=program_env, cwd=cwd or self.root,
                                preexec_fn=_die_with_parent)

    def frame_of(self, process):
        """The frame of another launch that runs a copy of its own."""
        app = wait_until(lambda: self._find_app(process.pid), timeout=30, what=f"process {process.pid} on the bus")
        return wait_until(lambda: self.find(app, "frame", FRAME_TITLE), timeout=30, what=f"the frame of {process.pid}")

    def _find_app(self, pid=None):
        pid = self.process.pid if pid is None else pid
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None:
                continue
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None

    def wait_exit(self, timeout=15):
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        check(code == 0, f"the program ended with status {code}")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def close(self):
        """Ends everything this session started, the program first."""
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
        for child in (self.atspi_launcher, self.dbus, self.xvfb):
            if child.poll() is None:
                child.terminate()
        deadline = time.monotonic() + 5
        while True:
            for pid in _descendants(os.getpid()):
                try:
                    os.kill(pid, signal.SIGTERM if time.monotonic() < deadline else signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                while os.waitpid(-1, os.WNOHANG)[0] > 0:
                    pass
            except ChildProcessError:
                pass
            if not _descendants(os.getpid()):
                break
            time.sleep(0.05)
        shutil.rmtree(self.root, ignore_errors=True)

    # --- the accessibility tree ----------------------------------------------------------------

    def walk(self, node):
        yield node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from self.walk(child)

    def find_all(self, node, role=None, name=None):
        found = []
        for item in self.walk(node):
            if role is not None and item.getRoleName() != role:
                continue
            if name is not None and item.name != name:
                continue
            found.append(item)
        return found

    def find(self, node, role=None, name=None):
        found = self.find_all(node, role, name)
        return found[0] if found else None

    def top_windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def document_captions(self, frame=None):
        """Captions of the document windows, in the workspace's order."""
        workspace = self.find(frame or self.frame, "layered pane")
        if workspace is None:
            return []
        return [window.name for window in self.find_all(workspace, "frame")]

    def document(self, caption):
        return wait_until(lambda: self.find(self.find(self.frame, "layered pane"), "frame", caption),
                          what=f"document window {caption!r}")

    def text_area(self, caption):
        return wait_until(lambda: self.find(self.document(caption), "text"),
                          what=f"the text area of {caption!r}")

    def text_of(self, caption):
        text = self.text_area(caption).queryText()
        return text.getText(0, -1)

    def selection_of(self, caption):
        """(start, length) of the text area's selection; the caret and 0 when nothing is selected."""
        text = self.text_area(caption).queryText()
        if text.getNSelections() == 0:
            return text.caretOffset, 0
        start, end = text.getSelection(0)
        return start, end - start

    def press(self, *path):
        """Chooses a menu item through the accessibility interface: press('Window', 'Tile')."""
        menubar = wait_until(lambda: self.find(self.frame, "menu bar"), what="the menu bar")
        node = menubar
        for depth, caption in enumerate(path):
            if depth > 0:
                node = node.getChildAtIndex(0)  # the menu's popup
            node = wait_until(lambda: self._menu_child(node, caption), what=f"menu item {caption!r}")
        action = node.queryAction()
        check(action.nActions > 0, f"menu item {path!r} has no action")
        action.doAction(0)

    @staticmethod
    def _menu_child(node, caption):
        plain = caption.replace("&", "")
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None and child.name.replace("&", "") == plain:
                return child
        return None

    def menu_items(self, title):
        """The shown items of a menu of the menu bar ("-" for a separator), read while it is open,
        since a closed menu reports none of its items as visible."""
        menubar = wait_until(lambda: self.find(self.frame, "menu bar"), what="the menu bar")
        entry = wait_until(lambda: self._menu_child(menubar, title), what=f"menu {title!r}")
        entry.queryAction().doAction(0)
        popup = entry.getChildAtIndex(0)
        try:
            wait_until(lambda: popup.getState().contains(self.atspi.STATE_SHOWING), what=f"menu {title!r} open")
            items = []
            for i in range(popup.childCount):
                child = popup.getChildAtIndex(i)
                if child is not None and child.getState().contains(self.atspi.STATE_VISIBLE):
                    items.append("-" if child.getRoleName() == "separator" else child.name)
            return items
        finally:
            self.keys("Escape")
            wait_until(lambda: not popup.getState().contains(self.atspi.STATE_SHOWING), what="menu closed")

    def choose(self, menu, key, title=FRAME_TITLE):
        """Chooses a menu item by keyboard: Alt + the menu's access key, then the item's key.
        "&File" and "&Font" share F; Qt then takes turns between them, as a person would see."""
        access = menu[0].lower()
        menubar = wait_until(lambda: self.find(self.frame, "menu bar"), what="the menu bar")
        wait_until(lambda: self._menu_child(menubar, menu), what=f"menu {menu!r}")
        # Every menu the key may open: whichever opens shows at once, so a wrong one is closed and
        # the key pressed again without waiting.
        sharing = {}
        for i in range(menubar.childCount):
            entry = menubar.getChildAtIndex(i)
            plain = entry.name.replace("&", "") if entry is not None else ""
            if plain[:1].lower() == access:
                sharing[plain] = entry.getChildAtIndex(0)
        wanted = menu.replace("&", "")

        def shown():
            return next((name for name, popup in sharing.items()
                         if popup.getState().contains(self.atspi.STATE_SHOWING)), None)

        for _ in range(len(sharing) + 1):
            self.keys(f"alt+{access}", title=title)
            opened = wait_until(shown, what=f"a menu on Alt+{access}")
            if opened == wanted:
                break
            self.keys("Escape")
            wait_until(lambda: shown() is None, what=f"menu {opened!r} closed")
        else:
            raise Failure(f"Alt+{access} does not open the {menu} menu")
        self.keys(key)

    def menubar_titles(self):
        menubar = wait_until(lambda: self.find(self.frame, "menu bar"), what="the menu bar")
        return [menubar.getChildAtIndex(i).name for i in range(menubar.childCount)]

    def dialog(self, title=None, role=None, timeout=10):
        """A top-level window other than the frame, once it is shown."""
        def probe():
            for window in self.top_windows():
                if window is None or window.getRoleName() == "frame" and window.name == FRAME_TITLE:
                    continue
                if role is not None and window.getRoleName() != role:
                    continue
                if title is not None and window.name != title:
                    continue
                if window.getState().contains(self.atspi.STATE_SHOWING):
                    return window
            return None
        return wait_until(probe, timeout=timeout, what=f"a window {title or role!r}")

    def no_dialog(self, title, timeout=10):
        def gone():
            return not any(w is not None and w.name == title and w.getRoleName() != "frame"
                           for w in self.top_windows())
        wait_until(gone, timeout=timeout, what=f"window {title!r} to close")

    def message_box(self, timeout=10):
        """The shown message box and its text, once it has one: a box that is still being built
        (or torn down) reads as empty for a moment."""
        def probe():
            box = self.dialog(role="alert", timeout=timeout)
            text = "\n".join(label for label in self.labels(box) if label)
            return (box, text) if text else None
        return wait_until(probe, timeout=timeout, what="a message box with its text")

    def answer_file_dialog(self, title, path):
        """Types a path into the file dialog's name box, replacing what it offers, and accepts it.
        Returns the name the dialog offered first."""
        dialog = self.dialog(title, role="dialog")
        name_box = wait_until(lambda: self.find(dialog, "text", "File name:"), what="the file name box")
        offered = name_box.queryText().getText(0, -1)
        self.keys("ctrl+a")
        self.type(path)
        self.keys("Return")
        self.no_dialog(title)
        return offered

    def labels(self, window):
        return [item.name for item in self.find_all(window, "label")]

    # --- the keyboard ---------------------------------------------------------------------------

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def x_window(self, title, process=None, timeout=10):
        """The X window id of the newest visible window of the program (or that process) with this title."""
        process = process or self.process
        def probe():
            out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(process.pid),
                                  "--name", f"^{title}$"], env=self.env, capture_output=True, text=True)
            ids = out.stdout.split()
            return ids[-1] if ids else None
        return wait_until(probe, timeout=timeout, what=f"X window {title!r}")

    def focus(self, title=FRAME_TITLE):
        window = self.x_window(title)
        self.xdotool("windowfocus", "--sync", window)
        return window

    def keys(self, *keys, title=None):
        """Sends key strokes to the window of that title (the active one if None)."""
        if title is not None:
            self.focus(title)
        self.xdotool("key", "--clearmodifiers", "--delay", "40", *keys)

    def type(self, text, title=None):
        if title is not None:
            self.focus(title)
        self.xdotool("type", "--delay", "20", text)

    def click(self, node):
        """A left click just inside the top-left corner of an accessible object, the part that
        cascaded windows leave uncovered."""
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        self.xdotool("mousemove", "--sync", str(box.x + 8), str(box.y + 8), "click", "1")

    # --- what a person sees outside the program ------------------------------------------------

    def clipboard(self):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env,
                              capture_output=True, timeout=5).stdout

    def set_clipboard(self, data):
        # xclip stays behind to serve the selection; the clean-up ends it.
        subprocess.Popen(["xclip", "-i", "-selection", "clipboard"], env=self.env,
                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).communicate(data, timeout=5)

    def silent_clipboard_owner(self):
        """Starts a program that takes the X clipboard and never answers for it; returns it once
        it holds the clipboard. It prints "request TARGET" for each request it ignores."""
        owner = subprocess.Popen([os.environ["ZELVET_SILENT_OWNER"]], env=self.env, stdout=subprocess.PIPE,
                                 text=True, preexec_fn=_die_with_parent)
        check(owner.stdout.readline().strip() == "owner", "the silent owner did not take the clipboard")
        return owner

    def settings_files(self):
        found = []
        for folder, _, names in os.walk(self.config):
            found += [os.path.join(folder, name) for name in names]
        return found

    def recent_settings(self):
        """The keys of the "Recent Files" section of the settings store, in file order."""
        entries = []
        for path in self.settings_files():
            section = None
            with open(path, encoding="utf-8", errors="replace") as store:
                for line in store:
                    line = line.rstrip("\n")
                    if line.startswith("["):
                        section = line.strip("[]").replace("%20", " ")
                    elif section == "Recent Files" and "=" in line:
                        key, value = line.split("=", 1)
                        entries.append((key, value))
        return entries
