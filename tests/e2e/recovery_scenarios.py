# SPDX-License-Identifier: GPL-3.0-or-later
"""Scenarios of a program that dies: kill -9, SIGTERM, a second copy, and what saving and closing
leave behind. Registered with the others in scenarios.py."""

import os
import random
import signal
import subprocess
import time

from harness import check, wait_until


def journal_folder(s):
    return os.path.join(s.home, ".local", "state", "zelvet-text")


def journals(s):
    folder = journal_folder(s)
    if not os.path.isdir(folder):
        return []
    return sorted(name for name in os.listdir(folder) if name.endswith(".journal"))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def kill9(s):
    s.process.kill()
    s.process.wait()


def expect_captions(s, captions):
    wait_until(lambda: s.document_captions() == captions,
               what=f"document windows {captions} (have {s.document_captions()})")


def dismiss_recovery(s, count):
    box, text = s.message_box()
    noun = "1 document with unsaved changes was recovered." if count == 1 else \
        f"{count} documents with unsaved changes were recovered."
    check(text.startswith(noun), f"recovery message: {text!r}")
    s.keys("Return")
    wait_until(lambda: not s.find_all(s.app, "alert"), what="the recovery message to close")
    return text


def type_into(s, caption, text):
    s.text_area(caption)
    s.focus()
    s.keys("ctrl+End")
    s.type(text)
    wait_until(lambda: s.text_of(caption).endswith(text), what=f"{text!r} in {caption!r}")


def type_at_start(s, caption, text):
    # The accessible text ends at a NUL, so the typed letters go in front of it to be seen.
    s.text_area(caption)
    s.focus()
    s.keys("ctrl+Home")
    s.type(text)
    wait_until(lambda: s.text_of(caption).startswith(text), what=f"{text!r} in {caption!r}")


def settle_then_kill(s):
    # The promise is a second: past it, what was typed must be on the disk.
    time.sleep(1.5)
    kill9(s)


def save_to(s, caption, path):
    """Writes a recovered document out to show its exact bytes."""
    s.text_area(caption)
    s.focus()
    s.choose("File", "a")
    s.answer_file_dialog("Save As", path)
    wait_until(lambda: os.path.exists(path), what=f"{path} written")
    return read_bytes(path)


def latin1_file_bytes():
    return b"caf\xe9 \r lone CR\r\nNUL:\x00 " + bytes(range(0x80, 0x100))


def kill_scenarios(scenario):
    @scenario
    def recovery_untitled(s):
        """Typed into the start-up window, kill -9 after 1.5 s: the next start has the text back."""
        s.start()
        expect_captions(s, ["Untitled"])
        type_into(s, "Untitled", "hello world")
        s.keys("Return")
        type_into(s, "Untitled", "line two")
        settle_then_kill(s)
        s.start()
        dismiss_recovery(s, 1)
        expect_captions(s, ["Untitled:1"])
        check(s.text_of("Untitled:1") == "hello world\r\nline two", f"text: {s.text_of('Untitled:1')!r}")
        check(save_to(s, "Untitled:1", f"{s.files}/out.txt") == b"hello world\r\nline two\r\n", "saved bytes")
        wait_until(lambda: journals(s) == [], what=f"no journal after Save As (have {journals(s)})")

    def file_case(s, original, typed, expected):
        path = f"{s.files}/doc.txt"
        with open(path, "wb") as f:
            f.write(original)
        subprocess.run(["setxkbmap", "-layout", "de"], env=s.env, check=True)
        s.start(path)
        caption = path.upper()
        expect_captions(s, [caption])
        type_at_start(s, caption, typed)
        settle_then_kill(s)
        s.start()
        dismiss_recovery(s, 1)
        expect_captions(s, [caption])
        s.text_area(caption)
        s.focus()
        s.choose("File", "s")
        # Save adds CR LF only to a text that does not end a line already.
        saved = expected if expected.endswith((b"\n", b"\r")) else expected + b"\r\n"
        wait_until(lambda: read_bytes(path) == saved, what=f"the recovered bytes {expected!r}")

    @scenario
    def recovery_utf8(s):
        """A UTF-8 file typed into and killed: its bytes come back exactly, in UTF-8."""
        file_case(s, "caf\u00e9\r\n".encode(), "\u00fc\u00df", "\u00fc\u00dfcaf\u00e9\r\n".encode())

    @scenario
    def recovery_latin1(s):
        """An ISO-8859-1 file with 0x80-0xFF, NUL and a lone CR: every byte comes back, and the
        typed letters as single bytes."""
        file_case(s, latin1_file_bytes(), "\u00fc\u00df", b"\xfc\xdf" + latin1_file_bytes())

    @scenario
    def recovery_several(s):
        """Three documents typed into in turn come back in that order, with their captions."""
        path = f"{s.files}/a.txt"
        with open(path, "wb") as f:
            f.write(b"file a")
        s.start()
        type_into(s, "Untitled", "first")
        s.choose("File", "o")
        s.answer_file_dialog("Open", path)
        type_into(s, path.upper(), " second")
        s.choose("File", "n")
        expect_captions(s, ["Untitled", path.upper(), "Untitled:3"])
        type_into(s, "Untitled:3", "third")
        settle_then_kill(s)
        s.start()
        dismiss_recovery(s, 3)
        expect_captions(s, ["Untitled:1", path.upper(), "Untitled:3"])
        check(s.text_of("Untitled:1") == "first", "first document")
        check(s.text_of(path.upper()) == "file a second", "second document")
        check(s.text_of("Untitled:3") == "third", "third document")

    def is_subsequence(part, whole):
        rest = iter(whole)
        return all(char in rest for char in part)

    @scenario
    def recovery_kill_loop(s):
        """kill -9 at random moments while keys arrive, 20 times over. Each start has the text of
        the start before, then some of the keys sent since, in order (X may drop a key, the journal
        never makes one up); it agrees with what the window last showed, and is no shorter than
        what it showed a second before the kill."""
        rng = random.Random(20)
        previous, chunk, samples, floor = "", "", [], 0
        for round_number in range(21):
            s.start()
            caption = "Untitled" if round_number == 0 else "Untitled:1"
            if round_number:
                dismiss_recovery(s, 1)
            expect_captions(s, [caption])
            recovered = s.text_of(caption)
            shown = samples[-1][1] if samples else previous
            detail = f"round {round_number}: recovered {recovered!r}, before {previous!r}, sent {chunk!r}, " \
                     f"last shown {shown!r}"
            check(recovered.startswith(previous) and is_subsequence(recovered[len(previous):], chunk),
                  "not the text before and keys sent since: " + detail)
            check(recovered.startswith(shown) or shown.startswith(recovered), "not what was shown: " + detail)
            check(len(recovered) >= floor, f"more than 1 s behind ({floor} characters shown by then): " + detail)
            if round_number == 20:
                break
            s.text_area(caption)
            s.focus()
            s.keys("ctrl+End")
            previous = recovered
            chunk = "".join(rng.choice("abcdefghij ") for _ in range(60))
            typist = subprocess.Popen(["xdotool", "type", "--delay", "12", chunk], env=s.env)
            deadline = time.monotonic() + rng.uniform(0.3, 1.4)
            samples = []
            while time.monotonic() < deadline:
                samples.append((time.monotonic(), s.text_of(caption)))
            killed_at = time.monotonic()
            kill9(s)
            typist.kill()
            typist.wait()
            # Shown more than a second before the kill: on the disk by then.
            floor = max((len(text) for at, text in samples if at <= killed_at - 1.0), default=len(previous))

    @scenario
    def recovery_signals(s):
        """SIGTERM, SIGHUP and SIGINT right after a key: the program ends within 2 s, asking
        nothing, and the text is back at the next start."""
        caption, text = "Untitled", ""
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            s.start()
            if text:
                dismiss_recovery(s, 1)
            expect_captions(s, [caption])
            check(s.text_of(caption) == text, f"before {number.name}: {s.text_of(caption)!r}, not {text!r}")
            text += f" before {number.name}"
            type_into(s, caption, f" before {number.name}")
            sent = time.monotonic()
            s.process.send_signal(number)
            try:
                code = s.process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                raise AssertionError(f"the program did not end within 2 s of {number.name}")
            check(code == -number, f"ended with status {code} on {number.name}")
            check(time.monotonic() - sent < 2, f"ended within 2 s of {number.name}")
            caption = "Untitled:1"
        s.start()
        dismiss_recovery(s, 1)
        check(s.text_of(caption) == text, f"text: {s.text_of(caption)!r}")

    @scenario
    def recovery_second_copy(s):
        """A second copy started beside the first recovers nothing of the first's; once the first
        is killed, the next start does."""
        s.start()
        type_into(s, "Untitled", "the first copy's")
        wait_until(lambda: journals(s), what="the first copy's journal")
        first = s.process
        s.start("--new-instance")
        expect_captions(s, ["Untitled"])
        check(s.text_of("Untitled") == "", "the second copy's window is empty")
        s.process.kill()
        s.process.wait()
        check(len(journals(s)) == 1, f"journals: {journals(s)}")
        first.kill()
        first.wait()
        s.start()
        dismiss_recovery(s, 1)
        check(s.text_of("Untitled:1") == "the first copy's", "the first copy's text")

    @scenario
    def recovery_saved_closed(s):
        """Saving, closing without saving and File > Exit each leave no journal behind."""
        s.start()
        type_into(s, "Untitled", "to be saved")
        wait_until(lambda: len(journals(s)) == 1, what="a journal for the typed text")
        s.choose("File", "a")
        s.answer_file_dialog("Save As", f"{s.files}/kept.txt")
        wait_until(lambda: journals(s) == [], what="the journal to go after the save")
        caption = f"{s.files}/kept.txt".upper()
        type_into(s, caption, " more")
        wait_until(lambda: len(journals(s)) == 1, what="a journal for the new change")
        s.choose("File", "c")
        s.message_box()
        s.keys("alt+n")
        wait_until(lambda: journals(s) == [], what="the journal to go after No")
        s.choose("File", "n")
        type_into(s, "Untitled:1", "exit")
        wait_until(lambda: len(journals(s)) == 1, what="a journal before Exit")
        s.choose("File", "x", title=None)
        s.message_box()
        s.keys("alt+n")
        s.wait_exit()
        check(journals(s) == [], f"journals after File > Exit: {journals(s)}")
