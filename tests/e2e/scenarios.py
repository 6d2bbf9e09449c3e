# SPDX-License-Identifier: GPL-3.0-or-later
"""The scenarios: each one takes a fresh Session and raises on the first thing that is wrong."""

import os
import signal
import subprocess
import time

from harness import FRAME_TITLE, Failure, check, wait_until
from recovery_scenarios import kill_scenarios

SCENARIOS = {}
DOCUMENT_MENUS = ["File", "Edit", "Search", "Font", "Window", "Help"]


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


kill_scenarios(scenario)


def expect_captions(s, captions):
    wait_until(lambda: sorted(s.document_captions()) == sorted(captions),
               what=f"document windows {captions} (have {s.document_captions()})")


def expect_menus(s, titles):
    wait_until(lambda: s.menubar_titles() == titles, what=f"menu bar {titles} (have {s.menubar_titles()})")


@scenario
def windows(s):
    """Start-up, File > New through access keys, Tile, Close with slot reuse, the frame's own menu."""
    s.start()
    expect_captions(s, ["Untitled"])
    expect_menus(s, DOCUMENT_MENUS)
    check(s.menu_items("File") == ["New", "Open...", "Close", "Save", "Save As...", "-", "Exit", "-",
                                   "1 Untitled"], "document File menu on a first run")

    s.choose("File", "n")
    expect_captions(s, ["Untitled", "Untitled:2"])
    s.choose("File", "n")
    expect_captions(s, ["Untitled", "Untitled:2", "Untitled:3"])

    s.press("Window", "Tile")
    workspace = s.find(s.frame, "layered pane").queryComponent().getExtents(s.atspi.DESKTOP_COORDS)

    def tiled():
        boxes = sorted((s.document(c).queryComponent().getExtents(s.atspi.DESKTOP_COORDS)
                        for c in ("Untitled", "Untitled:2", "Untitled:3")), key=lambda box: box.y)
        return boxes if all(box.width == workspace.width and box.x == workspace.x for box in boxes) else None
    boxes = wait_until(tiled, what="three windows as wide as the workspace")
    check(boxes[0].y == workspace.y, f"top window at {boxes[0].y}, workspace at {workspace.y}")
    for upper, lower in zip(boxes, boxes[1:]):
        check(upper.y + upper.height == lower.y, f"windows not stacked edge to edge: {boxes}")
    check(max(b.height for b in boxes) - min(b.height for b in boxes) <= 1, f"unequal heights: {boxes}")
    check(abs(sum(b.height for b in boxes) - workspace.height) <= 2, f"heights {boxes} vs {workspace.height}")

    # Untitled:3 is the active one: closing it frees slot 3, which the next New takes again.
    s.choose("File", "c")
    expect_captions(s, ["Untitled", "Untitled:2"])
    s.press("File", "New")
    expect_captions(s, ["Untitled", "Untitled:2", "Untitled:3"])

    for remaining in (2, 1, 0):
        s.press("File", "Close")
        wait_until(lambda: len(s.document_captions()) == remaining, what=f"{remaining} windows left")

    # No document left: the frame's own File menu, ending with its separator on a first run.
    expect_menus(s, ["File"])
    check(s.menu_items("File") == ["New", "Open", "Exit", "-"], "frame File menu on a first run")

    s.choose("File", "n")
    expect_captions(s, ["Untitled:1"])
    expect_menus(s, DOCUMENT_MENUS)
    s.press("File", "Close")
    expect_menus(s, ["File"])
    s.choose("File", "x")
    s.wait_exit()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def recent_paths(s):
    return [value for key, value in s.recent_settings()]


@scenario
def one_file(s):
    """Open through the dialog, type, Save: the file holds the text with CR LF line ends and one
    more CR LF; Open records the exact path as the newest recent file."""
    path = f"{s.files}/Road.txt"  # mixed case: the caption is upper case, the file is not
    with open(path, "wb") as f:
        f.write(b"abc")
    s.start()
    s.choose("File", "o")
    check(s.answer_file_dialog("Open", path) == "", "the Open dialog offers a file name")
    caption = path.upper()
    expect_captions(s, ["Untitled", caption])
    wait_until(lambda: s.text_of(caption) == "abc", what="the file's text in its window")
    check(recent_paths(s) == [path], f"recent files after Open: {s.recent_settings()}")

    s.keys("ctrl+End")
    s.keys("Return")
    s.type("two")
    s.keys("Return")
    s.type("three")
    wait_until(lambda: s.text_of(caption) == "abc\r\ntwo\r\nthree", what="the typed lines with CR LF")
    s.choose("File", "s")
    wait_until(lambda: read_bytes(path) == b"abc\r\ntwo\r\nthree\r\n", what="the saved bytes")
    check(sorted(os.listdir(s.files)) == ["Road.txt"], f"files written: {os.listdir(s.files)}")

    # Saved: closing it asks nothing, and the last close brings back the frame's menu.
    s.choose("File", "c")
    expect_captions(s, ["Untitled"])
    s.choose("File", "c")
    expect_menus(s, ["File"])
    check(s.menu_items("File") == ["New", "Open", "Exit", "-", path], "frame File menu with one recent file")


@scenario
def save_as(s):
    """Save As of an untitled document: the dialog offers "Untitled.txt", adds the default
    extension, writes the text and CR LF, recaptions the window and records the path."""
    s.start()
    s.type("note", title=FRAME_TITLE)
    s.choose("File", "a")
    check(s.answer_file_dialog("Save As", f"{s.files}/saved") == "Untitled.txt",
          "Save As of an untitled document offers Untitled.txt")
    path = f"{s.files}/saved.TXT"
    wait_until(lambda: os.path.exists(path) and read_bytes(path) == b"note\r\n", what="saved.TXT written")
    expect_captions(s, [path.upper()])
    check(recent_paths(s) == [path], f"recent files after Save As: {s.recent_settings()}")
    s.type("!")
    s.choose("File", "s")  # now it has a file: Save writes at once, no dialog
    wait_until(lambda: read_bytes(path) == b"note!\r\n", what="Save without a dialog")
    check(recent_paths(s) == [path], "Save records nothing")


@scenario
def close_prompts(s):
    """Closing the frame with two modified documents: Yes writes the first, Cancel at the second
    keeps both open; then No and No end the program and write nothing more."""
    s.start()
    s.type("first", title=FRAME_TITLE)
    s.choose("File", "n")
    expect_captions(s, ["Untitled", "Untitled:2"])
    s.type("second")
    wait_until(lambda: s.text_of("Untitled:2") == "second", what="text typed into Untitled:2")

    s.choose("File", "x")
    box, text = s.message_box()
    # The frame asks its windows oldest first: the start-up window, then Untitled:2.
    first, second = "Untitled", "Untitled:2"
    check(text.startswith(f"The text in [{first}] has changed.") and
          text.endswith("Do you want to save the changes?"), f"first prompt: {text!r}")
    s.keys("alt+y")
    target = f"{s.files}/first.txt"
    check(s.answer_file_dialog("Save As", target) == "untitled.txt", "the prompt's Save dialog offers untitled.txt")
    box, text = s.message_box()
    check(f"[{second}]" in text, f"second prompt: {text!r}")
    s.keys("Escape")
    wait_until(lambda: not s.find_all(s.app, "alert"), what="the prompt to close")
    written = read_bytes(target)
    check(written == b"first\r\n", f"Yes wrote {written!r}")
    expect_captions(s, [target.upper(), second])
    check(s.running(), "Cancel ended the program")

    # Change the written one again, so that both ask once more.
    s.click(s.text_area(target.upper()))
    s.keys("ctrl+End")
    s.type("+")
    wait_until(lambda: s.text_of(target.upper()).endswith("+"), what="the written document changed")
    s.choose("File", "x")
    asked = []
    for _ in range(2):
        box, text = wait_until(lambda: [(b, t) for b, t in [s.message_box()] if t not in asked],
                               what="the next prompt")[0]
        asked.append(text)
        s.keys("alt+n")
    check(asked == [f"The text in [{c}] has changed.\nDo you want to save the changes?"
                    for c in (target.upper(), second)], f"prompts, oldest window first: {asked!r}")
    s.wait_exit()
    check(read_bytes(target) == written, "No wrote the file")
    check(os.listdir(s.files) == ["first.txt"], f"files: {os.listdir(s.files)}")


@scenario
def recent_restart(s):
    """The recent list survives a restart, newest first, and one of its items opens its file."""
    first, second = f"{s.files}/one.txt", f"{s.files}/Two.txt"
    for path, text in ((first, b"one"), (second, b"two\r\n")):
        with open(path, "wb") as f:
            f.write(text)
    s.start()
    for path in (first, second):
        s.choose("File", "o")
        s.answer_file_dialog("Open", path)
        s.document(path.upper())
    s.choose("File", "x")  # nothing modified: no prompt
    s.wait_exit()

    s.start()
    stored = s.recent_settings()
    check(stored == [("RecentFile1", second), ("RecentFile2", first)], f"stored: {stored}")
    check(s.menu_items("File")[6:] == ["Exit", "-", second, first, "-", "1 Untitled"],
          f"File menu: {s.menu_items('File')}")
    s.press("File", first)
    s.document(first.upper())
    wait_until(lambda: s.text_of(first.upper()) == "one", what="the recent file's text")
    check(s.recent_settings() == stored, "opening a listed file changed the list")


@scenario
def find(s):
    """Find through the dialog (Enter presses Find) and F3 through abcabc, down: each selection,
    the not-found message, and F3 after Cancel searching for the dialog's text."""
    s.start()
    s.type("abcabc", title=FRAME_TITLE)
    wait_until(lambda: s.text_of("Untitled") == "abcabc", what="the typed text")
    s.keys("ctrl+Home")
    s.choose("Search", "f")
    s.dialog("Find")
    s.type("bc")
    selections = []
    for _ in range(2):
        before = s.selection_of("Untitled")
        s.keys("Return")
        selections.append(wait_until(lambda: (sel := s.selection_of("Untitled")) != before and sel,
                                     what="the next occurrence selected"))
    check(selections == [(1, 2), (4, 2)], f"selections: {selections}")

    s.keys("Return")
    box, text = s.message_box()
    check(text == 'Cannot find "bc"', f"not-found message: {text!r}")
    s.keys("Return")
    wait_until(lambda: not s.find_all(s.app, "alert"), what="the message to close")
    check(s.selection_of("Untitled") == (4, 2), "a failed search moved the selection")

    s.keys("Escape", title="Find")  # Cancel keeps "bc" as the search text
    s.no_dialog("Find")
    s.focus()
    s.keys("ctrl+Home")
    wait_until(lambda: s.selection_of("Untitled") == (0, 0), what="the caret at the start")
    s.keys("F3")
    wait_until(lambda: s.selection_of("Untitled") == (1, 2), what="F3 selecting the first bc")
    s.keys("F3")
    wait_until(lambda: s.selection_of("Untitled") == (4, 2), what="F3 selecting the second bc")
    check(s.text_of("Untitled") == "abcabc", "searching changed the text")


@scenario
def clipboard(s):
    """Copy in the editor reaches other programs through the X clipboard, and their text comes
    back with Paste, line ends untouched."""
    s.start()
    s.type("hello world", title=FRAME_TITLE)
    s.keys("ctrl+shift+Left")
    wait_until(lambda: s.selection_of("Untitled") == (6, 5), what="world selected")
    s.keys("ctrl+c")
    wait_until(lambda: s.clipboard() == b"world", what="the copied word on the clipboard")

    s.set_clipboard(b"pasted\r\nline")
    s.keys("ctrl+End")
    s.keys("ctrl+v")
    wait_until(lambda: s.text_of("Untitled") == "hello worldpasted\r\nline", what="the pasted text")
    # Paste leaves the caret after the text with nothing selected.
    check(s.selection_of("Untitled") == (23, 0), f"after Paste: {s.selection_of('Untitled')}")


@scenario
def clipboard_owner_silent(s):
    """A program that takes the clipboard and never answers: once the editor stops waiting, Paste
    has left the selection as it was; the text of the next owner pastes as usual."""
    s.start()
    s.type("keep this", title=FRAME_TITLE)
    s.keys("shift+Left", "shift+Left", "shift+Left", "shift+Left")
    wait_until(lambda: s.selection_of("Untitled") == (5, 4), what="'this' selected")
    owner = s.silent_clipboard_owner()
    s.keys("ctrl+v")
    check(owner.stdout.readline().startswith("request "), "Paste asked the clipboard's owner for nothing")
    asked = time.monotonic()
    # The editor waits for the owner on its only thread, so the first answer comes after Paste.
    text = wait_until(lambda: s.text_of("Untitled"), timeout=60, what="the editor answering again")
    print(f"the editor answered {time.monotonic() - asked:.1f} s after the unanswered request")
    check(text == "keep this", f"after a Paste that got no answer: {text!r}")
    check(s.selection_of("Untitled") == (5, 4), f"selection after it: {s.selection_of('Untitled')}")

    s.set_clipboard(b"that")
    s.keys("ctrl+v")
    wait_until(lambda: s.text_of("Untitled") == "keep that", what="the next owner's text pasted")


@scenario
def command_line(s):
    """Two files named on the command line, the first relative to the folder the program starts
    in: a window for each, captioned with its full path in upper case, no "Untitled", both
    recorded as recent files, and both windows wholly inside the workspace."""
    first, second = f"{s.files}/Notes.txt", f"{s.files}/plan.txt"
    for path, text in ((first, b"notes"), (second, b"plan\r\n")):
        with open(path, "wb") as f:
            f.write(text)
    s.start(os.path.relpath(first, s.root), second)
    expect_captions(s, [first.upper(), second.upper()])
    wait_until(lambda: s.text_of(first.upper()) == "notes", what="the first file's text")
    wait_until(lambda: s.text_of(second.upper()) == "plan\r\n", what="the second file's text")
    check(recent_paths(s) == [second, first], f"recent files: {s.recent_settings()}")

    workspace = s.find(s.frame, "layered pane").queryComponent().getExtents(s.atspi.DESKTOP_COORDS)
    for caption in (first.upper(), second.upper()):
        box = s.document(caption).queryComponent().getExtents(s.atspi.DESKTOP_COORDS)
        check(workspace.x <= box.x and box.x + box.width <= workspace.x + workspace.width
              and workspace.y <= box.y and box.y + box.height <= workspace.y + workspace.height,
              f"{caption} at {box.x},{box.y} {box.width}x{box.height} outside the workspace at "
              f"{workspace.x},{workspace.y} {workspace.width}x{workspace.height}")


@scenario
def command_line_pieces(s):
    """The first file named on the command line goes in piece by piece while the frame starts: a
    UTF-8 file whose pieces of a MiB end between CR and LF and inside characters of two, three and
    four bytes reads back over the accessible text as the file has it, at every piece's end and at
    the end, and the caret moves over whole characters there."""
    piece = 1 << 20
    body, ends = bytearray(), []
    for across in (b"\r\n", "\u00e9".encode(), "\u20ac".encode(), "\U0001F600".encode()):
        while len(body) % piece < piece - 40:
            body += "a line \u00e9t\u00e9\r\n".encode()
        body += b"x" * (piece - 1 - len(body) % piece) + across
        ends.append(len(body.decode()) - 1)  # the character across the piece's end
    body += "last \u20ac".encode()
    path = f"{s.files}/pieces.txt"
    with open(path, "wb") as f:
        f.write(body)
    letters = body.decode()
    s.start(path)
    caption = path.upper()
    text = s.text_area(caption).queryText()
    wait_until(lambda: text.characterCount == len(letters), what=f"{len(letters)} characters")
    for end in ends:
        check(text.getText(end - 50, end + 50) == letters[end - 50:end + 50], f"the characters around {end}")
    check(text.getText(len(letters) - 1000, len(letters)) == letters[-1000:], "the last thousand characters")
    # The caret lands on the character after the one across the last piece's end.
    text.setCaretOffset(ends[-1])
    s.keys("Right")
    wait_until(lambda: s.selection_of(caption) == (ends[-1] + 1, 0), what="the caret past the four-byte character")


def set_primary(s, data):
    # The X selection a middle click would paste; xclip stays behind to serve it.
    subprocess.Popen(["xclip", "-i", "-selection", "primary"], env=s.env, stdin=subprocess.PIPE,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).communicate(data, timeout=5)


def middle_click_at_end(s, caption):
    # Below the last line and right of its end, clear of the scroll bar: the end of the text.
    area = s.text_area(caption).queryComponent().getExtents(s.atspi.DESKTOP_COORDS)
    s.xdotool("mousemove", "--sync", str(area.x + area.width - 40), str(area.y + area.height - 10), "click", "2")


@scenario
def latin1_primary(s):
    """Another program's selection pasted by a middle click into an ISO-8859-1 document: each
    character that the encoding holds goes in as its byte, one it does not hold as "?", as Paste
    does; Save writes them."""
    path = f"{s.files}/latin.txt"
    original = b"caf\xe9 \xabquoted\xbb\r\n"
    with open(path, "wb") as f:
        f.write(original)
    s.start()
    s.choose("File", "o")
    s.answer_file_dialog("Open", path)
    caption = path.upper()
    wait_until(lambda: s.text_of(caption) == "caf\u00e9 \u00abquoted\u00bb\r\n", what="the file's letters")
    set_primary(s, "\u00d7primary\u00e9\u20ac".encode())
    middle_click_at_end(s, caption)
    s.type("!")
    wait_until(lambda: s.text_of(caption).endswith("!"), what="the typed letter")
    check(s.text_of(caption) == "caf\u00e9 \u00abquoted\u00bb\r\n\u00d7primary\u00e9?!",
          f"text: {s.text_of(caption)!r}")
    s.choose("File", "s")
    expected = original + b"\xd7primary\xe9?!\r\n"
    wait_until(lambda: read_bytes(path) == expected, what=f"the saved bytes {expected!r}")


@scenario
def utf8(s):
    """A UTF-8 file opened through the dialog shows its letters; letters typed on the keyboard,
    pasted and pasted by a middle click from another program's selection go in as UTF-8, Copy
    gives other programs the characters, and Save writes the file's bytes, then the new ones, then
    CR LF."""
    path = f"{s.files}/letters.txt"
    original = "caf\u00e9 \u201cquoted\u201d\r\n".encode()
    with open(path, "wb") as f:
        f.write(original)
    # A German keyboard has keys for the letters typed below; xdotool would otherwise bind them to
    # spare keys for a moment, and a busy program can read the key after the binding is gone.
    subprocess.run(["setxkbmap", "-layout", "de"], env=s.env, check=True)
    s.start()
    s.choose("File", "o")
    s.answer_file_dialog("Open", path)
    caption = path.upper()
    wait_until(lambda: s.text_of(caption) == "caf\u00e9 \u201cquoted\u201d\r\n", what="the file's letters")

    s.keys("ctrl+End")
    s.type("\u00fc\u00df")
    wait_until(lambda: s.text_of(caption).endswith("\u00fc\u00df"), what="the typed letters")
    s.set_clipboard("\u20ac\U0001F600\u0101".encode())
    s.keys("ctrl+v")
    set_primary(s, "\u00d7primary\u20ac".encode())
    middle_click_at_end(s, caption)
    s.type("!")  # handled after the click, so the text below shows whatever the click did
    added = "\u00fc\u00df\u20ac\U0001F600\u0101\u00d7primary\u20ac!"
    wait_until(lambda: s.text_of(caption).endswith("!"), what="the last typed letter")
    check(s.text_of(caption) == "caf\u00e9 \u201cquoted\u201d\r\n" + added, f"text: {s.text_of(caption)!r}")

    s.keys("shift+Left", "shift+Left", "shift+Left")
    s.keys("ctrl+c")
    wait_until(lambda: s.clipboard() == "y\u20ac!".encode(), what="the copied characters")

    s.choose("File", "s")
    expected = original + added.encode() + b"\r\n"
    wait_until(lambda: read_bytes(path) == expected, what=f"the saved bytes {expected!r}")


def session_names(s):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                         env=s.env, capture_output=True, text=True, check=True).stdout
    return [line.split('"')[1] for line in out.splitlines() if '"org.zelvet.' in line]


def call_open(s, name, arguments):
    """Calls the running copy as a launch would, now; returns (status, what dbus-send printed)."""
    sent_at = int(time.monotonic() * 1000)  # the steady clock the program reads, in ms
    done = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={name}", "/org/zelvet/zelvet_text",
                           "org.zelvet.zelvet_text.Frame.Open", "array:string:" + ",".join(arguments), "string:",
                           f"int64:{sent_at}"], env=s.env, capture_output=True, text=True, timeout=30)
    return done.returncode, done.stdout + done.stderr


def write_files(s, names):
    paths = []
    for name in names:
        path = f"{s.files}/{name}"
        with open(path, "wb") as f:
            f.write(name.encode() + b"\r\n")
        paths.append(path)
    return paths


def launched_and_ended(s, *arguments, cwd=None, env=None):
    launch = s.launch(*arguments, cwd=cwd, env=env)
    try:
        code = launch.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"the launch {arguments} did not end")
    check(code == 0, f"the launch {arguments} ended with status {code}")


@scenario
def hand_over(s):
    """A second launch with two files, one relative to its own folder, ends with status 0 and the
    files open in the first frame as the command line opens them; without files it brings the
    frame to the front. The running copy refuses a call that names anything but absolute paths."""
    s.start()
    expect_captions(s, ["Untitled"])
    names = session_names(s)
    check(len(names) == 1, f"names on the session bus: {names}")
    notes, plan = write_files(s, ["Notes.txt", "plan.txt"])
    launched_and_ended(s, "Notes.txt", plan, cwd=s.files)
    expect_captions(s, ["Untitled", notes.upper(), plan.upper()])
    check(s.text_of(notes.upper()) == "Notes.txt\r\n", f"text: {s.text_of(notes.upper())!r}")
    check(recent_paths(s) == [plan, notes], f"recent files: {s.recent_settings()}")

    # Refused whole: an option, a relative name, a good path beside an option.
    extra, = write_files(s, ["extra.txt"])
    for arguments in (["--new-instance"], ["extra.txt"], [extra, "-platform"], ["+2"], ["+2", "extra.txt"], ["+x", extra]):
        status, said = call_open(s, names[0], arguments)
        check(status != 0 and "InvalidArgs" in said, f"{arguments}: {status} {said}")
    last, = write_files(s, ["last.txt"])
    status, said = call_open(s, names[0], [last])
    check(status == 0, f"a good call: {said}")
    expect_captions(s, ["Untitled", notes.upper(), plan.upper(), last.upper()])

    # A line asked for travels with its file: the caret at the start of the second line.
    lines, = write_files(s, ["lines.txt"])
    with open(lines, "w", newline="") as f:
        f.write("first\r\nsecond\r\nthird")
    launched_and_ended(s, "lines.txt:2", cwd=s.files)
    expect_captions(s, ["Untitled", notes.upper(), plan.upper(), last.upper(), lines.upper()])
    wait_until(lambda: s.selection_of(lines.upper()) == (7, 0), what="the caret on line 2")

    # Without files: the frame comes to the front, over the About box that has the focus.
    s.press("Help", "About")
    about = s.focus("About Zelvet text v1.0")
    wait_until(lambda: s.xdotool("getwindowfocus").strip() == about, what="the About box focused")
    # The launcher's startup id carries the time of its click; 0 stands for the server's present.
    launched_and_ended(s, env={"DESKTOP_STARTUP_ID": "e2e-launch_TIME0"})
    frame = s.x_window(FRAME_TITLE)
    wait_until(lambda: s.xdotool("getwindowfocus").strip() == frame, what="the frame focused")
    check(s.running(), "the first copy ended")


@scenario
def new_instance(s):
    """--new-instance starts a frame of its own with its file, and takes no launches from the one
    that runs: the next plain launch still goes to the first copy."""
    s.start()
    alone, shared = write_files(s, ["alone.txt", "shared.txt"])
    second = s.launch("--new-instance", alone)
    frame = s.frame_of(second)
    wait_until(lambda: s.document_captions(frame) == [alone.upper()], what="the second frame's document")
    launched_and_ended(s, shared)
    expect_captions(s, ["Untitled", shared.upper()])
    check(s.document_captions(frame) == [alone.upper()], f"second frame: {s.document_captions(frame)}")
    check(second.poll() is None, "the second copy ended")


@scenario
def hand_over_unanswered(s):
    """A running copy that does not answer (stopped): the next launch starts on its own with its
    file, well before the bus's own 25 s time-out; woken up, the stopped copy does not open that
    file too, and still takes later launches."""
    s.start()
    expect_captions(s, ["Untitled"])
    late, after = write_files(s, ["late.txt", "after.txt"])
    os.kill(s.process.pid, signal.SIGSTOP)
    try:
        started = time.monotonic()
        second = s.launch(late)
        # Nothing may ask the stopped copy anything here, so the X server is asked, not the bus.
        s.x_window(FRAME_TITLE, process=second, timeout=30)
        took = time.monotonic() - started
        print(f"the launch showed its own frame after {took:.2f} s")
        check(took < 15, f"the launch waited {took:.2f} s")
    finally:
        os.kill(s.process.pid, signal.SIGCONT)
    frame = s.frame_of(second)
    wait_until(lambda: s.document_captions(frame) == [late.upper()], what="the second frame's document")
    # The stale launch sits before this one in the first copy's queue.
    launched_and_ended(s, after)
    expect_captions(s, ["Untitled", after.upper()])
    check(second.poll() is None, "the second copy ended")


@scenario
def command_line_names(s):
    """Names after "--" are files even when they are Qt's options; a name that is not UTF-8 is
    told as such, and the files around it still open."""
    names = ["-reverse", "-style", "fusion", "-display", "x.txt"]
    for name in names:
        with open(os.path.join(s.root, name), "wb") as f:
            f.write(name.encode())
    with open(os.path.join(s.root.encode(), b"caf\xe9.txt"), "wb") as f:
        f.write(b"latin")
    s.start("--", "-reverse", "-style", "fusion", b"caf\xe9.txt", "-display", "x.txt")
    box, text = s.message_box()
    check(text == "The name is not valid UTF-8; rename the file to open it.", f"message: {text!r}")
    s.keys("Return")
    expect_captions(s, [os.path.join(s.root, name).upper() for name in names])
    for name in names:
        wait_until(lambda: s.text_of(os.path.join(s.root, name).upper()) == name, what=f"the text of {name}")


@scenario
def desktop_habits(s):
    """The Save dialog starts in the folder the program was started in; Save As asks before it
    replaces a file, and No leaves it as it was; the keys of the File and Search menus."""
    existing = os.path.join(s.root, "kept.txt")
    with open(existing, "wb") as f:
        f.write(b"old\n")
    s.start()
    expect_captions(s, ["Untitled"])
    s.focus()
    s.type("mine")

    # Ctrl+S on an untitled document: a bare name lands in the start folder.
    s.keys("ctrl+s")
    s.answer_file_dialog("Save As", "mynotes")
    saved = os.path.join(s.root, "mynotes.TXT")
    wait_until(lambda: os.path.exists(saved) and read_bytes(saved) == b"mine\r\n", what="mynotes.TXT saved")

    # Ctrl+Shift+S over an existing file: No returns to the dialog, Yes replaces.
    s.keys("ctrl+shift+s", title=FRAME_TITLE)
    s.dialog("Save As", role="dialog")
    s.keys("ctrl+a")
    s.type("kept.txt")
    s.keys("Return")
    box, text = s.message_box()
    check(text == f"{existing} already exists. Do you want to replace it?", f"question: {text!r}")
    s.keys("alt+n")
    wait_until(lambda: not s.find_all(s.app, "alert"), what="the question to close")
    s.dialog("Save As", role="dialog")
    check(read_bytes(existing) == b"old\n", "No wrote the file")
    s.keys("Return")
    box, text = s.message_box()
    s.keys("alt+y")
    s.no_dialog("Save As")
    wait_until(lambda: read_bytes(existing) == b"mine\r\n", what="kept.txt replaced")
    expect_captions(s, [existing.upper()])

    # Ctrl+S to its own path asks nothing.
    s.type("!", title=FRAME_TITLE)
    wait_until(lambda: "!" in s.text_of(existing.upper()), what="the typed mark")
    s.keys("ctrl+s")
    wait_until(lambda: read_bytes(existing) == s.text_of(existing.upper()).encode() + b"\r\n",
               what="Save without a question")
    check(not s.find_all(s.app, "alert"), "Save to the own path asked")

    s.keys("ctrl+n")
    expect_captions(s, [existing.upper(), "Untitled:2"])
    s.keys("ctrl+f")
    s.dialog("Find")
    s.keys("Escape")
    s.no_dialog("Find")
    s.keys("ctrl+o", title=FRAME_TITLE)
    s.dialog("Open", role="dialog")
    s.keys("Escape")
    s.no_dialog("Open")
    s.keys("ctrl+q", title=FRAME_TITLE)
    s.wait_exit()


LONG_LINED = " has lines longer than 256 KiB. It is shown read-only, broken for display only; its bytes are kept."
DISPLAY_RUN = 512  # bytes between the display breaks inside a long line


def expect_long_lined_message(s, path):
    box, text = s.message_box(timeout=30)
    check(text == path + LONG_LINED, f"message at open: {text!r}")
    s.keys("Return")
    wait_until(lambda: not s.find_all(s.app, "alert"), what="the message to close")


@scenario
def long_line(s):
    """A 10 MB single line opens read-only with one message; over the accessible text its ends
    read as the file's, Find finds a word across a display break, Copy of a range across breaks
    gives the file's text, typing changes nothing, Save As writes the exact bytes and CR LF, and
    closing asks nothing. A UTF-8 line with characters of every length reads back whole."""
    needle_at = 9600 * DISPLAY_RUN - 3
    body = bytearray(b"".join(b"%07d " % i for i in range(10_000_000 // 8)))
    body[needle_at:needle_at + 6] = b"needle"
    body = bytes(body)
    path = f"{s.files}/one line.txt"
    with open(path, "wb") as f:
        f.write(body)
    s.start(path)
    expect_long_lined_message(s, path)
    caption = path.upper()
    text = s.text_area(caption).queryText()
    check(text.characterCount == len(body), f"{text.characterCount} characters, the file has {len(body)}")
    check(text.getText(0, 1000) == body[:1000].decode(), "the first thousand characters")
    check(text.getText(len(body) - 1000, len(body)) == body[-1000:].decode(), "the last thousand characters")
    check(recent_paths(s) == [path], f"recent files: {s.recent_settings()}")

    s.choose("Search", "f")
    s.dialog("Find")
    s.type("needle")
    s.keys("Return")
    wait_until(lambda: s.selection_of(caption) == (needle_at, 6), what="the word across a display break")
    s.keys("Escape", title="Find")
    s.no_dialog("Find")
    s.focus()
    s.keys("ctrl+c")
    wait_until(lambda: s.clipboard() == b"needle", what="the found word copied")

    start, end = needle_at - 5000, needle_at + 5000
    text.setSelection(0, start, end)
    wait_until(lambda: s.selection_of(caption) == (start, end - start), what="a range over three breaks")
    s.keys("ctrl+c")
    wait_until(lambda: s.clipboard() == body[start:end], what="the range copied as the file has it")

    s.type("typed")
    s.keys("Delete", "BackSpace", "Return")
    s.set_clipboard(b"pasted")
    s.keys("ctrl+v")
    check(text.characterCount == len(body), "an edit went into the read-only text")

    copy = f"{s.files}/copy.txt"
    s.choose("File", "a")
    s.answer_file_dialog("Save As", copy)
    wait_until(lambda: os.path.exists(copy) and read_bytes(copy) == body + b"\r\n", timeout=30,
               what="the exact bytes and CR LF written")
    expect_captions(s, [copy.upper()])
    check(recent_paths(s) == [copy, path], f"recent files after Save As: {s.recent_settings()}")
    s.choose("File", "c")
    wait_until(lambda: copy.upper() not in s.document_captions(), what="the window closed")
    check(not s.find_all(s.app, "alert"), "closing the read-only document asked something")

    # The UTF-8 line comes from a second launch, handed over to the running copy.
    letters = "\u20ac\U0001F600ab\u00e9 x"  # 3, 4, 1, 1, 2, 1 and 1 bytes
    utf8 = letters * (300 * 1024 // len(letters.encode()) + 1)
    utf8_path = f"{s.files}/letters.txt"
    with open(utf8_path, "wb") as f:
        f.write(utf8.encode())
    launch = s.launch(utf8_path)
    expect_long_lined_message(s, utf8_path)
    check(launch.wait(timeout=15) == 0, "the handing launch failed")
    letters_text = s.text_area(utf8_path.upper()).queryText()
    check(letters_text.characterCount == len(utf8), f"{letters_text.characterCount} characters, not {len(utf8)}")
    check(letters_text.getText(0, -1) == utf8, "the UTF-8 line read back whole, every break left out")
    check(letters_text.getText(len(utf8) - 1000, len(utf8)) == utf8[-1000:], "the last thousand characters")


def drag_onto(s, caption, offset, text):
    """Drags text from another program onto the point just before the character at offset;
    returns what the drag source told of the drag."""
    x, y, _, height = s.text_area(caption).queryText().getCharacterExtents(offset, s.atspi.DESKTOP_COORDS)
    done = subprocess.run([os.environ["ZELVET_DRAG_SOURCE"], str(x + 1), str(y + height // 2), text.encode()],
                          env=s.env, capture_output=True, text=True, timeout=30)
    check(done.returncode == 0, f"the drag ended with status {done.returncode}: {done.stdout}{done.stderr}")
    return done.stdout.splitlines()


DRAGGED = "\u00fc\u20ac caf\u00e9"


def drag_into(s, original, before, after, saved):
    """Non-ASCII text dragged from another program onto a point of a document goes in there as
    Edit > Paste puts it; the document is then changed: closing asks, Cancel writes nothing,
    Save writes the bytes and closing then asks nothing."""
    path = f"{s.files}/dropped.txt"
    with open(path, "wb") as f:
        f.write(original)
    s.start(path)
    caption = path.upper()
    wait_until(lambda: s.text_of(caption) == before, what="the file's letters")

    told = drag_onto(s, caption, len("caf\u00e9 "), DRAGGED)  # onto the opening quote
    check(told[0].startswith("target ") and "status accepted" in told and told[-1] == "finished",
          f"the drag: {told}")
    check(any(line.startswith("request ") for line in told), f"the drop asked for no data: {told}")
    wait_until(lambda: s.text_of(caption) == after, what=f"the dropped text (have {s.text_of(caption)!r})")

    s.choose("File", "c")
    box, text = s.message_box()
    check(text == f"The text in [{caption}] has changed.\nDo you want to save the changes?", f"prompt: {text!r}")
    s.keys("Escape")
    wait_until(lambda: not s.find_all(s.app, "alert"), what="the prompt to close")
    expect_captions(s, [caption])
    check(read_bytes(path) == original, "Cancel wrote the file")

    s.choose("File", "s")
    wait_until(lambda: read_bytes(path) == saved, what=f"the saved bytes {saved!r} (have {read_bytes(path)!r})")
    s.choose("File", "c")
    expect_menus(s, ["File"])
    check(not s.find_all(s.app, "alert"), "closing the saved document asked something")


@scenario
def drag_utf8(s):
    """A drop into a UTF-8 document: every character as UTF-8."""
    drag_into(s, "caf\u00e9 \u201cquoted\u201d\r\n".encode(), "caf\u00e9 \u201cquoted\u201d\r\n",
              "caf\u00e9 \u00fc\u20ac caf\u00e9\u201cquoted\u201d\r\n",
              "caf\u00e9 \u00fc\u20ac caf\u00e9\u201cquoted\u201d\r\n".encode())


@scenario
def drag_latin1(s):
    """A drop into an ISO-8859-1 document: each character the encoding holds as its byte, the
    euro sign, which it does not hold, as "?"."""
    drag_into(s, b"caf\xe9 \xabquoted\xbb\r\n", "caf\u00e9 \u00abquoted\u00bb\r\n",
              "caf\u00e9 \u00fc? caf\u00e9\u00abquoted\u00bb\r\n", b"caf\xe9 \xfc? caf\xe9\xabquoted\xbb\r\n")


@scenario
def accessible_events(s):
    """A screen reader hears each typed character as an insertion with its text, then the caret
    move past it; a paste of over a million characters as one insertion; a deletion."""
    from gi.repository import GLib
    s.start()
    carets, changes = [], []
    events = ("object:text-caret-moved", "object:text-changed:insert", "object:text-changed:delete")

    def hear(event):
        if event.source is None or event.source.getRoleName() != "text":
            return
        if event.type == "object:text-caret-moved":
            carets.append(event.detail1)
        else:
            changes.append((event.type.split(":")[-1], event.detail1, event.detail2, event.any_data))

    s.atspi.Registry.registerEventListener(hear, *events)

    def step(act, caret_path, wanted_changes, what):
        """Acts, then waits until the changes heard since are these and the caret went along this
        path: keys handled between two updates of the view tell only the last place, so a place
        may be skipped, never the last."""
        carets_before, changes_before = len(carets), len(changes)
        act()

        def probe():
            context = GLib.MainContext.default()
            while context.pending():
                context.iteration(False)
            moves = carets[carets_before:]
            on_path = all(place in caret_path for place in moves) and moves == sorted(moves, key=caret_path.index)
            return changes[changes_before:] == wanted_changes and on_path and moves[-1:] == caret_path[-1:]
        try:
            wait_until(probe, what=what)
        except Exception:
            shown = [(kind, at, length, text if len(text) < 40 else f"{len(text)} characters")
                     for kind, at, length, text in changes[changes_before:][:4]]
            raise Failure(f"{what}: heard the caret at {carets[carets_before:][-6:]} and the changes {shown}") from None

    step(lambda: s.type("abc", title=FRAME_TITLE), [1, 2, 3],
         [("insert", 0, 1, "a"), ("insert", 1, 1, "b"), ("insert", 2, 1, "c")], "typing")
    step(lambda: s.keys("Left", "Left"), [2, 1], [], "the caret moved back")
    pasted = "a pasted line\n" * (1100 * 1000 // 14)
    s.set_clipboard(pasted.encode())
    step(lambda: s.keys("ctrl+v"), [1 + len(pasted)], [("insert", 1, len(pasted), pasted)], "the large paste")
    wait_until(lambda: s.text_of("Untitled") == "a" + pasted + "bc", what="the pasted text")
    step(lambda: s.keys("BackSpace"), [len(pasted)], [("delete", len(pasted), 1, "\n")], "a deletion")
    s.atspi.Registry.deregisterEventListener(hear, *events)
