# SPDX-License-Identifier: GPL-3.0-or-later
"""The scenarios: each one takes a fresh Session and raises on the first thing that is wrong."""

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
