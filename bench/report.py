# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the one table of scripts/bench from the result folder it fills: report.py FOLDER."""

import json
import os
import platform
import statistics
import sys
import time

UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
PEERS = {"zelvet": "zelvet-text", "l3afpad": "l3afpad", "bare": "bare frame", "bare-text": "bare + text"}


def verdict(ok):
    return "met" if ok else "NOT met"


def machine():
    cpu = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as info:
            cpu = next(line.split(":", 1)[1].strip() for line in info if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{cpu}, {os.cpu_count()} threads, {platform.system()} {platform.release()}"


def probe_runs(path):
    """The lines of startup_probe, one tuple of figures per run; None when the file is missing."""
    if not os.path.exists(path):
        return None
    with open(path) as lines:
        return [tuple(float(x) for x in line.split()) for line in lines if line.strip()]


def startup(folder):
    figures = {}
    for peer in PEERS:
        runs = probe_runs(os.path.join(folder, f"startup-{peer}.txt"))
        if runs is None:
            continue
        figures[peer] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs) / 1024,
                         len(runs))
    return figures


def medians(folder, name):
    """{benchmark name: (milliseconds, counters)} from the medians of a Google Benchmark file."""
    path = os.path.join(folder, f"{name}.json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        data = json.load(f)
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
            "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}
    found, has_median = {}, set()
    for run in data["benchmarks"]:
        key = run.get("run_name", run["name"])
        is_median = run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median"
        if run.get("run_type") == "aggregate" and not is_median or key in has_median:
            continue
        if is_median:
            has_median.add(key)
        counters = {k: v for k, v in run.items() if k not in skip}
        found[key] = (run["real_time"] * UNITS[run["time_unit"]], counters)
    return found


def print_workspace(runs):
    print("\nPer document window (medians of 5 repeats; the last hundred windows timed at 1000)")
    print(f"{'windows':>8} {'bare ms':>9} {'ours ms':>9} {'share ms':>9} {'ours KiB':>9} "
          f"{'500 fonts ms':>13} {'share ms':>9} {'KiB':>7} {'titled bare':>12} {'share':>7}")
    share, titled_share = {}, {}
    for n in (10, 100, 1000):
        def get(prefix):
            key = next((k for k in runs if k.startswith(f"{prefix}/{n}/")), None)
            return runs[key] if key else (float("nan"), {})
        bare, bare_counters = get("BM_BareMdiArea/untitled")
        titled, _ = get("BM_BareMdiArea/titled")
        ours, ours_counters = get("BM_NewDocument/fonts_2")
        many, many_counters = get("BM_NewDocument/fonts_500")
        share[n] = (ours - bare, many - bare)
        titled_share[n] = ours - titled
        print(f"{n:>8} {bare:>9.2f} {ours:>9.2f} {ours - bare:>9.2f} {ours_counters.get('KiB_per_window', 0):>9.0f} "
              f"{many:>13.2f} {many - bare:>9.2f} {many_counters.get('KiB_per_window', 0):>7.0f} "
              f"{titled:>12.2f} {ours - titled:>7.2f}")
    at100 = next((v for k, v in runs.items() if k.startswith("BM_NewDocument/fonts_2/100/")), None)
    if at100:
        print(f"  target: each window <= 3 ms and <= 200 KiB with 100 open: {at100[0]:.2f} ms, "
              f"{at100[1].get('KiB_per_window', 0):.0f} KiB -> "
              f"{verdict(at100[0] <= 3 and at100[1].get('KiB_per_window', 1e9) <= 200)}")
    for column, label in ((0, "2 fonts"), (1, "500 fonts")):
        ratio = share[1000][column] / share[100][column] if share[100][column] > 0 else float("nan")
        print(f"  target: our share flat, tenth hundred <= 1.2 x first hundred ({label}): "
              f"{ratio:.2f} x -> {verdict(ratio <= 1.2)}")
    if titled_share[100] > 0:
        print(f"  for comparison, our share over the titled bare area, tenth hundred against first: "
              f"{titled_share[1000] / titled_share[100]:.2f} x")


def print_generic(title, runs):
    print(f"\n{title}")
    for key, (ms, counters) in runs.items():
        extra = " ".join(f"{k}={v:.4g}" if isinstance(v, float) else f"{k}={v}" for k, v in counters.items())
        print(f"  {key:<58} {ms:>10.3f} ms  {extra}")


def print_load_ratios(runs):
    for key, (ms, _) in runs.items():
        if not key.startswith("BM_LoadDocument/"):
            continue
        size = key.split("/")[1]
        cat = next((v for k, v in runs.items() if k.startswith(f"BM_Cat/{size}/")), None)
        if cat:
            print(f"  LoadDocument {size} bytes: {ms / cat[0]:.1f} x cat of the same file")


def print_search_ratios(runs):
    targets = {"/match-case": 1.5, "/ignore-case": 3.0}
    lines = []
    for key, (ms, _) in runs.items():
        for suffix, target in targets.items():
            if key.endswith(suffix):
                base = key[: -len(suffix)] + ("/std-find" if key.startswith("down/") else "/std-rfind")
                if base in runs:
                    ratio = ms / runs[base][0]
                    lines.append(f"  {key:<40} {ratio:>6.2f} x  (target <= {target} x: {verdict(ratio <= target)})")
    if lines:
        print("\nSearchNext against std::string_view find/rfind over the same text")
        print("\n".join(lines))


def print_large_file(folder):
    """A 50 MB file named on the command line: exec to the first map and to the first answered
    ping after it, beside KWrite and l3afpad."""
    peers = {"zelvet": "zelvet-text", "kwrite": "KWrite", "l3afpad": "l3afpad"}
    figures = {}
    for peer in peers:
        runs = probe_runs(os.path.join(folder, f"large-{peer}.txt"))
        if runs:
            figures[peer] = (statistics.median(r[0] for r in runs), statistics.median(r[2] for r in runs),
                             statistics.median(r[1] for r in runs) / 1024, len(runs))
    if not figures:
        return
    print("\n50 MB file on the command line: exec to the window mapped and to its first answered ping (Xvfb, medians)")
    print(f"{'program':<14} {'runs':>5} {'mapped ms':>10} {'ready ms':>9} {'RSS MiB':>8}")
    for peer, (mapped, ready, mib, count) in figures.items():
        print(f"{peers[peer]:<14} {count:>5} {mapped:>10.1f} {ready:>9.1f} {mib:>8.1f}")
    if "zelvet" in figures and "kwrite" in figures:
        ratio = figures["zelvet"][1] / figures["kwrite"][1]
        print(f"  target: ready <= 0.5 x KWrite: {ratio:.2f} x -> {verdict(ratio <= 0.5)}")


def print_utf8(runs):
    """UTF-8 documents beside ISO-8859-1 ones, from bench_utf8."""
    print("\nUTF-8 documents")
    load = next((v for k, v in runs.items() if k.startswith("BM_LoadKinds")), None)
    if load:
        c = load[1]
        ratio = c.get("utf8_x_latin1", float("nan"))
        print(f"  LoadDocument 50 MB, mean of 8 alternating loads: ISO-8859-1 {c.get('latin1_ms', 0):.1f} ms, "
              f"UTF-8 {c.get('utf8_ms', 0):.1f} ms, plain ASCII {c.get('ascii_ms', 0):.1f} ms")
        print(f"  target: UTF-8 <= 1.2 x ISO-8859-1: {ratio:.2f} x -> {verdict(ratio <= 1.2)}"
              f"  (ASCII, now a UTF-8 document: {c.get('ascii_x_latin1', float('nan')):.2f} x)")
    move = next((v for k, v in runs.items() if k.startswith("BM_SelStartNearEnd")), None)
    if move:
        print(f"  target: SelStart set near the end of a 50 MB UTF-8 document < 1 ms: {move[0]:.4f} ms -> "
              f"{verdict(move[0] < 1)}")
    search = {k[len("search/"):]: v for k, v in runs.items() if k.startswith("search/")}
    if search:
        print_search_ratios(search)


def peer_rss(folder):
    """{(peer, file name or "none"): resident bytes} of the peers started on a large file or none."""
    found = {}
    peers = os.path.join(folder, "large-peers.txt")
    if os.path.exists(peers):
        with open(peers) as lines:
            for line in lines:
                parts = line.split()
                if len(parts) == 4:
                    found[(parts[0], os.path.basename(parts[1]))] = float(parts[3]) * 1024
    return found


def print_large(folder):
    """The large-file rows: resident growth against the peers, far moves, keys, pastes, long lines."""
    path = os.path.join(folder, "large.jsonl")
    if not os.path.exists(path):
        return
    with open(path) as lines:
        rows = [json.loads(line) for line in lines if line.startswith("{")]
    mib = 1 << 20
    memory = [row for row in rows if row["section"] == "rss"]
    window = next((row["growth_bytes"] for row in memory if row["files"] == "new"), 0)
    print("\nLarge files: resident growth after loading (Xvfb, the window shown, 3 s later)")
    print(f"  one empty window: {window / 1024:.0f} KiB")
    for count, target in ((1, 1.3), (2, 2.6)):
        row = next((r for r in memory if r["files"].count("big") == count), None)
        if row:
            ratio = row["growth_bytes"] / (row["bytes"] / count)
            print(f"  {count} x 50 MB: {row['growth_bytes'] / mib:.1f} MiB, {ratio:.2f} x one file "
                  f"(target <= {target} x: {verdict(ratio <= target)})")
    small = next((row for row in memory if row["files"].endswith("small.txt")), None)
    if small:
        allowed = 1.5 * small["bytes"] + window
        print(f"  65000 bytes: {small['growth_bytes'] / 1024:.0f} KiB (target <= 1.5 x size + one window = "
              f"{allowed / 1024:.0f} KiB: {verdict(small['growth_bytes'] <= allowed)})")
    for row in memory:
        if "/line-" in row["files"]:
            ratio = row["growth_bytes"] / row["bytes"]
            print(f"  {os.path.basename(row['files'])} (shown read-only, broken for display): "
                  f"{row['growth_bytes'] / mib:.1f} MiB, {ratio:.2f} x the file (target <= 1.5 x: {verdict(ratio <= 1.5)})")
    found = peer_rss(folder)
    if found:
        for peer in ("l3afpad", "kwrite"):
            for name, size in (("big1.txt", 50e6), ("small.txt", 65000)):
                if (peer, name) in found and (peer, "none") in found:
                    growth = found[(peer, name)] - found[(peer, "none")]
                    print(f"  {peer} opening {name}: {growth / mib:.1f} MiB, {growth / size:.2f} x the file")

    timed = {row["what"]: row for row in rows if row["section"] in ("large", "line")}
    load = timed.get("LoadDocument 50 MB", {}).get("ms", float("nan"))
    print(f"\nLarge files: far moves and pastes (50 MB loaded in {load:.0f} ms, its wrap still running)")
    for what in ("SearchNext to a match near the end", "Ctrl+End"):
        if what in timed:
            row = timed[what]
            print(f"  {what}: returns in {row['ms']:.1f} ms, repainted after {row['with_repaint_ms']:.1f} ms "
                  f"(target <= 200 ms: {verdict(row['with_repaint_ms'] <= 200)})")
    paste = timed.get("paste 50 MB of short lines")
    if paste:
        print(f"  paste 50 MB of short lines: {paste['ms']:.0f} ms, {paste['x_load']:.2f} x LoadDocument "
              f"(target <= 2 x: {verdict(paste['x_load'] <= 2)})")
    huge = timed.get("paste 200 MB of short lines")
    if huge:
        print(f"  paste 200 MB of short lines: {huge['ms']:.0f} ms, peak growth {huge['peak_growth_bytes'] / mib:.0f} MiB "
              f"({huge['peak_growth_bytes'] / huge['size']:.2f} x its size), {'whole' if huge['whole'] else 'NOT whole'}, "
              f"wait cursor {'shown' if huge['waited'] else 'NOT shown'}")
    print("  key to the end of its repaint (target: median <= 16 ms, max <= 50 ms); in brackets, to the end of")
    print("  that turn of the event loop, a background wrap step and the repaint it makes included")
    for row in rows:
        if row["section"] == "keys":
            ok = row["median_ms"] <= 16 and row["max_ms"] <= 50
            print(f"    {row['key']:<10} {row['state']:<36} median {row['median_ms']:6.1f} ms  "
                  f"max {row['max_ms']:6.1f} ms  ({row['turn_median_ms']:.1f} / {row['turn_max_ms']:.1f} ms, "
                  f"{row['presses']} presses) {verdict(ok)}")
    print("  long lines")
    for row in rows:
        if row["section"] != "line":
            continue
        if row["what"].startswith("paste"):
            state = "refused" if row["refused"] else ("pasted" if row["pasted"] else "neither")
            print(f"    {row['what']}: {state} in {row['ms']:.0f} ms (target: returns <= 1 s: {verdict(row['ms'] <= 1000)})")
        elif "peak_growth_bytes" in row:
            state = "shown" if row["shown"] else "refused"
            ratio = row["peak_growth_bytes"] / row["size"]
            print(f"    {row['what']}: {state} after {row['ms']:.0f} ms, peak growth {ratio:.2f} x its size "
                  f"(target: <= 2 s and <= 2 x: {verdict(row['ms'] <= 2000 and ratio <= 2)})")
        else:
            state = f"shown, first key {row['first_key_ms']:.0f} ms" if row["shown"] else "refused"
            print(f"    {row['what']}: {state} after {row['ms']:.0f} ms (target: shown and answering within 1 s: "
                  f"{verdict(row['shown'] and row['ms'] + row.get('first_key_ms', 0) <= 1000)})")
    for row in rows:
        if row["section"] != "longline":
            continue
        if not row["shown"]:
            print(f"    {row['what']}: not shown, {row['ms']:.0f} ms")
            continue
        limit = 5000 if row["what"].startswith("100 MB") else 1000
        answered = max(row["first_paint_ms"], row["first_ping_ms"])
        ok = answered <= limit and row["max_held_ms"] <= 100 and row["read_only"] and row["message"]
        print(f"    {row['what']}, read-only: loaded {row['ms']:.0f} ms, first paint {row['first_paint_ms']:.0f} ms, "
              f"first ping {row['first_ping_ms']:.0f} ms, then held at most {row['max_held_ms']:.0f} ms in 3 s, "
              f"Ctrl+End {row['ctrl_end_ms']:.0f} ms (target: <= {limit / 1000:.0f} s, held <= 100 ms: {verdict(ok)})")
        if "find_ms" in row:
            print(f"      Find across a display break near the end: {row['find_ms']:.1f} ms, with its repaint "
                  f"{row['find_with_repaint_ms']:.0f} ms, {'found' if row['found'] else 'NOT found'} "
                  f"(target <= 200 ms: {verdict(row['found'] and row['find_with_repaint_ms'] <= 200)})")
    floor = [row for row in rows if row["section"] == "floor"]
    if floor:
        print("  the toolkit's floor: a bare QsciScintilla in its own window given one line, to the end of its")
        print("  first paint, then one End key to the end of its repaint")
        for row in floor:
            wrap = "wrap on " if row["wrap"] else "wrap off"
            paint, end = row["first_paint_ms"], row["end_key_ms"]
            shown = f"{paint:8.0f} ms ({paint * 1e6 / row['bytes']:6.0f} ns a byte)" if paint >= 0 else "not painted"
            key = f"{end:6.0f} ms" if end >= 0 else "no repaint"
            print(f"    {row['what']:<13} {wrap}: first paint {shown}, End {key}")


def print_recovery(folder):
    path = os.path.join(folder, "recovery.jsonl")
    if not os.path.exists(path):
        return
    with open(path) as lines:
        rows = [json.loads(line) for line in lines if line.startswith("{")]
    keys = {row["journal"]: row for row in rows if row.get("what") == "key"}
    print("\nRecovery journal, 50 MB document")
    if "on" in keys and "off" in keys:
        on, off = keys["on"], keys["off"]
        ratio = on["median_ms"] / off["median_ms"]
        print(f"  key to its first paint, median of {on['keys']}: {on['median_ms']:.2f} ms with the journal, "
              f"{off['median_ms']:.2f} ms without: {ratio:.2f} x; maxima {on['max_ms']:.1f} / {off['max_ms']:.1f} ms")
        print(f"  target: <= 1.2 x and no key over 50 ms -> {verdict(ratio <= 1.2 and on['max_ms'] <= 50)}")
    for row in rows:
        if row.get("what") == "journal bytes":
            after = row["after_snapshot_bytes"]
            print(f"  journal bytes of {row['edits']} one-character edits after the first snapshot: {after} "
                  f"-> {verdict(after <= 1000 * 1000)}")
        if row.get("what") == "recover":
            ratio = row["recover_median_ms"] / row["load_median_ms"]
            print(f"  recovery with {row['edits']} logged edits: {row['recover_median_ms']:.1f} ms against "
                  f"LoadDocument {row['load_median_ms']:.1f} ms: {ratio:.2f} x, text exact: {row['exact']} "
                  f"-> {verdict(ratio <= 2 and row['exact'])}")


def print_first_keys(folder):
    """After a 50 MB load (fresh processes, Xvfb): the first keys typed, just loaded and after
    Ctrl+End, the resident growth after 100 of them beside the peers' growth from opening the file,
    and how soon the CPU goes quiet."""
    path = os.path.join(folder, "firstkey.jsonl")
    if not os.path.exists(path):
        return
    with open(path) as lines:
        rows = [json.loads(line) for line in lines if line.startswith("{")]
    keys = [row for row in rows if row["section"] == "firstkey"]
    idle = [row for row in rows if row["section"] == "idle"]
    print("\nLarge files: the first keys after a 50 MB load, one fresh process a run (Xvfb)")
    print("  key to the end of its repaint (target: every key <= 16 ms, the first included)")
    for state in ("just loaded", "after Ctrl+End"):
        runs = [row for row in keys if row["state"] == state]
        if not runs:
            continue
        firsts = [row["first_ms"] for row in runs]
        worst = max(max(row["first_ms"], row["rest_max_ms"], row["first_enter_ms"]) for row in runs)
        print(f"    {state:<15} first key {' / '.join(f'{ms:.1f}' for ms in firsts)} ms, second "
              f"{statistics.median(row['second_ms'] for row in runs):.1f} ms, the other 98 median "
              f"{statistics.median(row['rest_median_ms'] for row in runs):.2f} / max "
              f"{max(row['rest_max_ms'] for row in runs):.1f} ms, first Enter "
              f"{max(row['first_enter_ms'] for row in runs):.1f} ms "
              f"({len(runs)} runs) {verdict(worst <= 16 and all(row['typed'] for row in runs))}")
    if keys:
        typed = statistics.median(row["typed_x"] for row in keys)
        loaded = statistics.median(row["loaded_x"] for row in keys)
        print(f"  resident growth after 100 typed keys: {typed:.2f} x the file, {loaded:.2f} x before the first "
              f"(target <= 1.3 x: {verdict(max(row['typed_x'] for row in keys) <= 1.3)})")
    found = peer_rss(folder)
    if keys and found:
        for peer in ("l3afpad", "kwrite"):
            if (peer, "big1.txt") in found and (peer, "none") in found:
                growth = found[(peer, "big1.txt")] - found[(peer, "none")]
                print(f"    beside {peer} opening it, no key typed: {growth / keys[0]['bytes']:.2f} x the file")
    if idle:
        after = [row["idle_after_ms"] for row in idle]
        ok = all(0 <= ms <= 2000 for ms in after)
        shown = ", ".join(f"{ms:.0f}" if ms >= 0 else "never" for ms in after)
        print(f"  CPU idle (no more than 10 ms of it in a second) from {shown} ms after the first paint, "
              f"{statistics.median(row['cpu_ms'] for row in idle):.0f} ms of CPU after it in all "
              f"(target: within 2 s: {verdict(ok)})")
    places = [row for row in rows if row["section"] == "scrollbar"]
    if places:
        print("  the scroll bar's place (value over maximum) after far moves, against the same top line once the")
        print("  whole text is wrapped (target: within 2 %)")
        for row in places:
            print(f"    {row['bytes'] / 1e6:.0f} MB, {row['what']:<20} {row['estimated'] * 100:6.2f} % against "
                  f"{row['true'] * 100:6.2f} %: {row['off_pct']:.2f} points off {verdict(row['off_pct'] <= 2)}")


def main():
    folder = sys.argv[1]
    print(f"Zelvet Text benchmarks, {time.strftime('%Y-%m-%d')}, {machine()}")
    figures = startup(folder)
    if figures:
        print("\nStart-up to the frame mapped, and idle RSS 1.5 s later (Xvfb, medians)")
        print(f"{'program':<14} {'runs':>5} {'start-up ms':>12} {'idle RSS MiB':>13}")
        for peer, (ms, mib, count) in figures.items():
            print(f"{PEERS[peer]:<14} {count:>5} {ms:>12.1f} {mib:>13.1f}")
        if "zelvet" in figures and "l3afpad" in figures:
            ratio = figures["zelvet"][0] / figures["l3afpad"][0]
            print(f"  target: start-up <= 0.7 x l3afpad: {ratio:.2f} x -> {verdict(ratio <= 0.7)}")
        if "zelvet" in figures:
            print(f"  target: idle RSS <= 32 MiB: {figures['zelvet'][1]:.1f} MiB -> {verdict(figures['zelvet'][1] <= 32)}")
        if "bare" in figures and "bare-text" in figures:
            print(f"  the toolkit's floor: a bare frame {figures['bare'][1]:.1f} MiB, "
                  f"with one plain text area {figures['bare-text'][1]:.1f} MiB")
        if "zelvet" in figures and "bare-text" in figures:
            print(f"  start-up against the floor with one text area: {figures['zelvet'][0] / figures['bare-text'][0]:.2f} x")

    print_large_file(folder)

    workspace = medians(folder, "bench_workspace")
    if workspace:
        print_workspace(workspace)
    files = medians(folder, "bench_files")
    if files:
        print_generic("LoadDocument and the file benchmarks", files)
        print_load_ratios(files)
    search = medians(folder, "bench_search")
    if search:
        print_generic("SearchNext and its baselines", search)
        print_search_ratios(search)
    utf8 = medians(folder, "bench_utf8")
    if utf8:
        print_generic("UTF-8 documents and their baselines", utf8)
        print_utf8(utf8)
    print_large(folder)
    print_recovery(folder)
    print_first_keys(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
