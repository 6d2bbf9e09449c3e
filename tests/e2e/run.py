# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs one end-to-end scenario: run.py PROGRAM SCENARIO [--timeout SECONDS]."""

import argparse
import os
import shutil
import signal
import sys
import traceback

sys.dont_write_bytecode = True  # CTest runs this from the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
import scenarios  # noqa: E402

# CTest reads this status as "skipped" (SKIP_RETURN_CODE).
SKIPPED = 77
NEEDED_PROGRAMS = ("Xvfb", "dbus-daemon", "dbus-send", "/usr/libexec/at-spi-bus-launcher",
                   "xdotool", "xclip", "setxkbmap")


def missing_tools():
    """What this machine lacks of the private session the scenarios run in."""
    missing = [name for name in NEEDED_PROGRAMS if shutil.which(name) is None]
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("pyatspi")
    return missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("scenario", choices=sorted(scenarios.SCENARIOS))
    parser.add_argument("--timeout", type=int, default=90)
    args = parser.parse_args()

    missing = missing_tools()
    if missing:
        print(f"{args.scenario}: SKIPPED, needs X and AT-SPI tools not installed here: {', '.join(missing)}")
        return SKIPPED

    # A hang fails the scenario here, before CTest's own limit, so that the clean-up still runs.
    def on_alarm(*_):
        raise harness.Failure(f"scenario took longer than {args.timeout} s")
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    signal.alarm(args.timeout)

    session = harness.Session(args.program)
    try:
        scenarios.SCENARIOS[args.scenario](session)
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        signal.alarm(0)
        session.close()
    print(f"{args.scenario}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
