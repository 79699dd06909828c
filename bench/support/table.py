#!/usr/bin/env python3
"""Prints the table of a scripts/bench run: each figure beside its anchor, min / median.

A figure is either a pair of benchmarks of one program (the measured one over its anchor, repetition
by repetition) or a ratio counter the program computes itself. Usage: table.py <results folder>.
"""

import json
import re
import statistics
import sys
from pathlib import Path

# (figure, program, measured, anchor, aim). An anchor of "counter:NAME" reads that counter of the
# measured benchmark instead of dividing by a second one. Aims are upper bounds on the ratio. A
# figure says what it measures as a user meets it, and what of it is generated or simulated.
FIGURES = [
    ("launch with one small page on this machine → its load ÷ bare WebKitGTK window", "launch", "LaunchToPageLoad",
     "counter:ratio", 1.05),
]
# Pages given at launch, each of a real page's weight (50 KB of text, three images), all from one host
# or each from a site of its own. "Shown" is the page the window shows (the last given); "drawn" is the
# first frame of the window that has that page on it.
for _pages in (10, 50, 100):
    for _sites, _hosts in ((0, "one host"), (1, "a site each")):
        _run = f"OpenManyAtLaunch/pages:{_pages}/sites:{_sites}"
        FIGURES += [
            (f"open {_pages} at once, {_hosts}: every page loaded ÷ bare window", "open_many", _run,
             "counter:last_vs_bare", 1.1),
            (f"open {_pages} at once, {_hosts}: shown page drawn ÷ that page opened alone", "open_many", _run,
             "counter:drawn_vs_single", 1.2),
        ]
FIGURES += [
    ("open 100 at once, a site each: every page loaded ÷ GNOME Web", "open_many",
     "OpenManyAtLaunch/pages:100/sites:1", "counter:last_vs_gnome_web", None),
    ("memory of every process, 100 pages of one host, 60 s after they loaded ÷ GNOME Web", "open_many",
     "MemoryWithManyLoaded/pages:100/sites:0", "counter:pss_vs_gnome_web", None),
    ("memory of every process, 100 pages of a site each, 60 s after they loaded ÷ GNOME Web", "open_many",
     "MemoryWithManyLoaded/pages:100/sites:1", "counter:pss_vs_gnome_web", 0.85),
    ("memory of every process, 100 pages of a site each, left 35 minutes (real clock, tab sleep runs) ÷ GNOME Web",
     "tabs_left", "TabsLeft35Minutes", "counter:left_pss_vs_gnome_web", 0.2),
    ("new tab, Ctrl+T over 46 loaded tabs → first frame ÷ Gtk::Stack (keys from xdotool)", "new_tab", "NewTab",
     "counter:ratio", None),
    ("new tab, Ctrl+T over 46 loaded tabs → changed pixels on screen ÷ GNOME Web", "new_tab_gnome_web",
     "NewTabBesideGnomeWeb", "counter:ratio", 1.0),
    ("new tab, the first after launch → changed pixels on screen ÷ GNOME Web's first", "new_tab_gnome_web",
     "NewTabBesideGnomeWeb", "counter:first_ratio", 1.0),
    ("tab switch, Ctrl+Tab over 50 loaded tabs → first frame ÷ Gtk::Stack (keys from xdotool)", "tab_switch",
     "TabSwitch", "counter:ratio", None),
    ("tab switch, window title ÷ first frame", "tab_switch", "TabSwitch", "counter:title_vs_frame", None),
    ("markdown, a 200 KB answer streamed in 64-byte chunks ÷ one cmark-gfm parse (generated answer)", "markdown",
     "StreamedDocument", "OneCmarkParse", 2.0),
    ("history word search, a year of history (200 MB, generated) ÷ ripgrep -j1", "history_search", "WordSearch",
     "RipgrepCount", 0.5),
    ("import 200k visits + 10k bookmarks from Chromium (generated profile) ÷ sqlite3", "import", "ImportEndToEnd",
     "Sqlite3Select", 2.0),
    ("vector scoring 100k × 512 f16 (generated vectors) ÷ memcpy", "vector_scoring", "BM_ScoreQuestion",
     "BM_MemcpySameBytes", 0.5),
    ("address field keystroke, 100k history entries (generated) ÷ SQLite FTS5", "address_bar",
     "BM_AddressFieldKeystrokes", "BM_FTS5Anchor", None),
    ("start field keystroke, 400 projects (generated) ÷ grep", "start_field", "Keystroke", "GrepCount", None),
    ("bookmarks load, 10k bookmarks (generated) ÷ jq", "bookmarks", "LoadFile", "JqCompact", None),
    ("sync at launch, 10k bookmarks from your other machine (a generated journal) ÷ opening your own bookmarks",
     "sync_merge", "MergeSecondMachine", "ReadOwnFile", 2.0),
    ("sync at launch, 200k visits + 10k bookmarks from your other machine (generated journals) ÷ opening your own "
     "history and bookmarks", "sync_merge", "MergeSecondMachineWithHistory", "ReadOwnFilesWithHistory", 2.0),
    ("tab list, one title change and its frame, 2,000 tabs ÷ GtkListView", "tab_list", "WallTabList",
     "ListViewLabels", None),
    ("transcripts, recorded Claude stream repeated to 50 MB ÷ jq", "transcripts", "ClaudeStream", "JqClaudeStream",
     None),
    ("transcripts, recorded Codex stream repeated to 50 MB ÷ jq", "transcripts", "CodexStream", "JqCodexStream",
     None),
    ("diff parse + word emphasis, 5 MB (generated edits) ÷ git diff --no-index", "diff_views", "parseAndEmphasize",
     "gitDiffNoIndex", 0.2),
    ("History day, first frame, 1,500 visits (generated) ÷ GtkListView", "history_day", "HistoryDayFirstFrame",
     "ListViewLabels", 2.0),
    ("History day, focusing a late visit ÷ GtkListView", "history_day", "HistoryDayFocusLateVisit",
     "ListViewLabels", 2.0),
    ("projects map, stored layout of 1,600 (generated projects) ÷ fresh layout", "project_map", "StoredLayout/1600",
     "FreshLayout/1600", 1.0),
    ("projects map, new scene at 400 ÷ Gtk::Labels", "project_map_frames", "MapNewScene/400", "LabelsNewScene/400",
     2.0),
    ("projects map, pan at 400 ÷ Gtk::Labels", "project_map_frames", "MapPan/400", "LabelsPan/400", None),
    ("projects list keystroke, 1,200 projects (generated) ÷ Gtk::FlowBox", "projects_list", "ProjectsListQuery",
     "FlowBoxLabels", None),
    ("project index pass, 400 unchanged projects ÷ jq", "project_index", "BM_UpdateUnchanged",
     "BM_JqOverProjectsJson", None),
    ("discovery, warm, 2,000 session logs (built from recorded ones) ÷ find", "discovery", "DiscoveryWarm",
     "FindStatEveryLog", None),
    ("discovery, cold ÷ ripgrep to the first cwd", "discovery", "DiscoveryCold", "RipgrepFirstCwd", None),
    ("tool call round trip ÷ cat (moves with how idle the machine is)", "browser_tools", "BM_TabsRoundTrip",
     "BM_CatRoundTrip", None),
    ("tool call round trip ÷ the same hops echoing the line", "browser_tools", "BM_TabsRoundTrip",
     "BM_SocketEchoRoundTrip", None),
    ("child process lines ÷ raw pipe", "child_process", "ChildProcessLineDelivery", "RawPipeRead", None),
    ("dev server scan, 20 test servers, steady ÷ ss", "dev_servers", "scanSteady", "ssListing", None),
    ("page load with filters (generated EasyList-sized list) ÷ without", "content_blocking", "PageLoadWithFilter",
     "counter:ratio", None),
    ("page of 100 images and scripts, with EasyList ÷ without", "content_blocking", "PageLoadWithEasyList/resources",
     "counter:ratio", 1.05),
    ("article of 50 KB and 3 images, with EasyList ÷ without", "content_blocking", "PageLoadWithEasyList/article",
     "counter:ratio", 1.05),
    ("download 1 GiB from this machine ÷ the bare engine's download", "downloads", "BM_WebViewDownload",
     "BM_BareEngineDownload", None),
    ("download 1 GiB from this machine, the bare engine ÷ curl", "downloads", "BM_BareEngineDownload", "BM_Curl",
     None),
    ("page memory scan, 10,000 paragraphs ÷ innerText", "memory_scan", "BM_MemoryScan", "BM_InnerText", None),
    ("point.at, 10,000 elements ÷ elementFromPoint", "pointing", "BM_PointAt", "BM_ElementFromPointAlone", None),
    ("wall grain render ÷ decode only", "wall_grain", "BM_WallGrainRender/1", "BM_DecodeOnly", None),
]

UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
RUN_OPTIONS = re.compile(r"^(iterations|repeats|min_time|min_warmup_time|threads):|^(real_time|manual_time)$")


def figure_name(run_name):
    """A run's name without the options Google Benchmark appends to it."""
    return "/".join(part for part in run_name.split("/") if not RUN_OPTIONS.match(part))


def load_runs(folder):
    """program → figure name → list of (repetition, run record); aggregates only where no run is listed."""
    programs = {}
    # "<program>.json", or "<program>.<n>.json" for the n-th of programs run once a process.
    for path in sorted(Path(folder).glob("*.json")):
        program, _, process = path.stem.partition(".")
        try:
            report = json.loads(path.read_text())
        except (OSError, ValueError) as error:
            print(f"{path.name}: unreadable ({error}); skipped", file=sys.stderr)
            continue
        runs, medians = programs.setdefault(program, ({}, {}))
        for run in report.get("benchmarks", []):
            name = figure_name(run.get("run_name", run["name"]))
            if run.get("run_type") == "aggregate":
                if run.get("aggregate_name") == "median":
                    medians[name] = run
            elif "error_occurred" not in run:
                repetition = int(process) if process.isdigit() else run.get("repetition_index", 0)
                runs.setdefault(name, []).append((repetition, run))
    for program, (runs, medians) in programs.items():
        for name, run in medians.items():
            runs.setdefault(name, [(0, run)])
    return {program: runs for program, (runs, _) in programs.items()}


def seconds(run):
    return run["real_time"] * UNIT_SECONDS[run.get("time_unit", "ns")]


def ratios(runs, measured, anchor):
    measured_runs = runs.get(measured, [])
    if anchor.startswith("counter:"):
        counter = anchor.removeprefix("counter:")
        return [run[counter] for _, run in measured_runs if run.get(counter, 0) > 0]
    anchors = dict(runs.get(anchor, []))
    return [seconds(run) / seconds(anchors[index]) for index, run in measured_runs
            if index in anchors and seconds(anchors[index]) > 0]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: table.py <results folder>")
    programs = load_runs(sys.argv[1])
    print("| figure | aim | min / median | repetitions |")
    print("|---|---|---|---|")
    for label, program, measured, anchor, aim in FIGURES:
        if program not in programs:
            continue
        found = ratios(programs[program], measured, anchor)
        aim_text = f"≤ {aim:g}×" if aim is not None else "—"
        if not found:
            print(f"| {label} | {aim_text} | no figure | 0 |")
            continue
        median = statistics.median(found)
        verdict = "" if aim is None else (" ✓" if median <= aim else " ✗")
        print(f"| {label} | {aim_text} | {min(found):.2f} / {median:.2f}{verdict} | {len(found)} |")


if __name__ == "__main__":
    main()
