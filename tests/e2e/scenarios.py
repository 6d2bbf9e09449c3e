# SPDX-License-Identifier: GPL-3.0-or-later
"""The scenarios: each one takes a fresh Session and raises on the first thing that is wrong."""

import os
import subprocess
import time

from harness import FRAME_TITLE, check, wait_until

SCENARIOS = {}
DOCUMENT_MENUS = ["File", "Edit", "Search", "Font", "Window", "Help"]


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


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
