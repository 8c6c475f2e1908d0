#!/usr/bin/python3
"""The whole-process cost of the reports: CPU (user + system) and peak resident memory.

  report_cost.py BUILD [--pairs N] [--events N] [--large MB] [--memory N,N,...] [--program PATH]

1. `pelmar41 report exceptional` on a log of --events events (default 100,000, about 4.2 MB)
   against an openpyxl script that writes the same sheet (engine/sheet_replay.py, checked to be
   the same first). The two run in turn, program then script, --pairs times (default 7); each
   figure is the median, and the ratio is the median of the pairs' ratios.
   Goal: the script's CPU at least 10 times the program's, the program's peak under half the
   script's.
2. With --large MB: every report and `pelmar41 review` once on a log of about MB megabytes.
   Goal: a peak of at most four times the log's size plus 100 MB.

3. With --memory N,N,...: for logs of each of those numbers of events (three years of them), the
   peak memory of `pelmar41 report exceptional` and of `pelmar41 review --csv` against an
   openpyxl script writing the same sheet in its streaming (write-only) mode,
   engine/sheet_stream.py; the three run in turn, --pairs times (medians).
   Goal: the program's peak for the most events within 32 MB of its peak for the fewest, and no
   higher than the streaming script's.

--program runs another build of pelmar41 (one beside the report templates) instead of
BUILD/bin/pelmar41, to compare two builds against the same script.
Each figure is the kernel's accounting of the finished child (wait4), start-up included.
The machine's load (/proc/loadavg) is printed before and after: other work on the machine shows
in the figures.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPLAY = os.path.join(HERE, "engine", "sheet_replay.py")
STREAM = os.path.join(HERE, "engine", "sheet_stream.py")
PYTHON = "/usr/bin/python3"
BYTES_PER_EVENT = 42  # "Z2025-01-02 04:41:26 PT 0.004mg/L +18.8C\r\n"


def load():
    with open("/proc/loadavg", encoding="ascii") as stream:
        return " ".join(stream.read().split()[:3])


def run(args):
    """Runs args with its output thrown away; (cpu seconds, peak MB, exit code)."""
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=null, stderr=null)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, child.returncode


def checked(args):
    cpu, peak, code = run(args)
    if code != 0:
        sys.exit("report_cost: %s exited with %d" % (" ".join(args), code))
    return cpu, peak


def make_log(build, path, events, events_per_day=4):
    subprocess.run([os.path.join(build, "bin", "sim-log-text"), "--seed", "41", "--count",
                    str(events), "--events-per-day", str(events_per_day), "--out", path],
                   check=True)


def exceptional_against_openpyxl(build, program, work, events, pairs):
    log = os.path.join(work, "log.txt")
    make_log(build, log, events)
    ours = os.path.join(work, "program.xlsx")
    theirs = os.path.join(work, "openpyxl.xlsx")
    description = os.path.join(work, "sheet.json")
    report = [program, "report", "exceptional", "--log", log, "--out", ours]
    script = [PYTHON, REPLAY, "write", description, theirs]
    checked(report)
    subprocess.run([PYTHON, REPLAY, "describe", ours, description], check=True)
    checked(script)
    if subprocess.run([PYTHON, REPLAY, "compare", ours, theirs]).returncode != 0:
        sys.exit("report_cost: the openpyxl script does not write the program's sheet")

    print("exceptional report, log of %d events (%.1f MB), %d pairs; load %s"
          % (events, os.path.getsize(log) / 1e6, pairs, load()))
    runs = []
    for _ in range(pairs):
        runs.append((checked(report), checked(script)))
    cpu = [ours[0] for ours, _ in runs], [theirs[0] for _, theirs in runs]
    peak = [ours[1] for ours, _ in runs], [theirs[1] for _, theirs in runs]
    cpu_ratio = statistics.median(theirs[0] / ours[0] for ours, theirs in runs)
    peak_ratio = statistics.median(ours[1] / theirs[1] for ours, theirs in runs)
    print("  pelmar41: cpu %.3f s (min %.3f, max %.3f), peak %.1f MB"
          % (statistics.median(cpu[0]), min(cpu[0]), max(cpu[0]), statistics.median(peak[0])))
    print("  openpyxl: cpu %.3f s (min %.3f, max %.3f), peak %.1f MB"
          % (statistics.median(cpu[1]), min(cpu[1]), max(cpu[1]), statistics.median(peak[1])))
    print("  openpyxl cpu / pelmar41 cpu: %.1fx (goal 10x or more)" % cpu_ratio)
    print("  pelmar41 peak / openpyxl peak: %.2f (goal under 0.5)" % peak_ratio)
    print("  load after: %s" % load())


def large_log(build, program, work, megabytes):
    log = os.path.join(work, "large.txt")
    make_log(build, log, megabytes * 1000 * 1000 // BYTES_PER_EVENT, events_per_day=28)
    size = os.path.getsize(log) / (1024.0 * 1024.0)
    goal = 4 * size + 100
    print("log of %.0f MB; goal: a peak of at most %.0f MB; load %s" % (size, goal, load()))
    commands = [("report %s" % name, ["report", name, "--log", log, "--out",
                                      os.path.join(work, name + ".xlsx")])
                for name in ("exceptional", "compliance", "monthly", "cumulative")]
    commands.append(("review", ["review", "--log", log]))
    for what, args in commands:
        cpu, peak, code = run([program] + args)
        print("  %-20s cpu %6.2f s, peak %7.1f MB, exit %d (%s)"
              % (what, cpu, peak, code, "met" if peak <= goal else "MISSED"))
    print("  load after: %s" % load())


def memory_against_streaming(build, program, work, counts, pairs):
    # The streaming script takes the title block and the looks from the program's sheet of the
    # smallest log.
    description = os.path.join(work, "stream-sheet.json")
    print("peak memory (MB) by the log's events, %d runs each in turn (medians); load %s"
          % (pairs, load()))
    print("  %10s %8s %22s %22s %18s" % ("events", "log MB", "report exceptional",
                                         "openpyxl streaming", "review --csv"))
    first = None
    for count in counts:
        log = os.path.join(work, "memory-%d.txt" % count)
        make_log(build, log, count, events_per_day=max(4, count // 1100))
        ours = os.path.join(work, "memory.xlsx")
        theirs = os.path.join(work, "memory-openpyxl.xlsx")
        csv = os.path.join(work, "memory.csv")
        report = [program, "report", "exceptional", "--log", log, "--out", ours]
        script = [PYTHON, STREAM, description, log, theirs]
        review = [program, "review", "--log", log, "--csv", csv]
        if not os.path.exists(description):
            checked(report)
            subprocess.run([PYTHON, REPLAY, "describe", ours, description], check=True)
        peaks = ([], [], [])
        for _ in range(pairs):
            for index, args in enumerate((report, script, review)):
                peaks[index].append(checked(args)[1])
        medians = [statistics.median(values) for values in peaks]
        print("  %10d %8.1f %13.1f (%4.2fx) %22.1f %18.1f"
              % (count, os.path.getsize(log) / 1e6, medians[0], medians[0] / medians[1],
                 medians[1], medians[2]))
        first = first or medians
        os.remove(log)
    growth = medians[0] - first[0], medians[2] - first[2]
    print("  growth from the fewest to the most events: report %.1f MB, review %.1f MB "
          "(goal 32 MB or less)" % growth)
    print("  load after: %s" % load())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--events", type=int, default=100000)
    parser.add_argument("--large", type=int, default=0, metavar="MB")
    parser.add_argument("--memory", metavar="N,N,...",
                        help="events of the logs of the memory comparison")
    parser.add_argument("--program")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    program = os.path.abspath(options.program or os.path.join(build, "bin", "pelmar41"))
    work = tempfile.mkdtemp(prefix="pelmar41-report-cost-")
    try:
        if options.memory:
            memory_against_streaming(build, program, work,
                                     [int(count) for count in options.memory.split(",")],
                                     options.pairs)
            return
        exceptional_against_openpyxl(build, program, work, options.events, options.pairs)
        if options.large > 0:
            large_log(build, program, work, options.large)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
