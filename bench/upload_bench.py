"""Upload benchmark: interlock-sim on a pseudo-terminal into `pelmar41 upload` and into the window.

(a) 100,000 records as fast as the line takes them: time from the last byte sent to the last line
    shown, CPU seconds and peak memory, for `pelmar41 upload` and for the window (offscreen).
(b) 10,000 records at 115200 baud into the window: CPU share while receiving and the largest delay
    between a record's arrival and its display.
(c) 1,000,000 records as fast as the line takes them into `pelmar41 upload --out DIR`, forty events
    a day so that every record is counted (dates up to 2093): peak memory against the log text's
    size.
`upload_bench.py BUILD --paced N` runs (b) alone, N times, each with the machine's load.
Goals: (a) last line within 1 s of the last byte, peak memory under 150 MB; (b) CPU under 2 % of
one core, delay under 100 ms; (c) peak memory under 2.5 x the log text's size + 30 MB.

Figures of (c) (MB of 2^20 bytes; 37.2 MB of log text, goal 123 MB): 191.8 MB before the log was
held in chunks and once, and the command line stopped building report tables it never uses;
55.6 MB after.
"""
import bisect
import os
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1]
SIM = os.path.join(BUILD, "bin", "interlock-sim")
PELMAR41 = os.path.join(BUILD, "bin", "pelmar41")
GUI_BENCH = os.path.join(BUILD, "bin", "upload-gui-bench")
WORK = tempfile.mkdtemp(prefix="pelmar41-bench-")


def start_sim(count, fast, times_file, extra=()):
    # The device's own pause between banner and header (1.2 s): the program waits 1 s before it
    # reads the header, so an earlier header would be counted as a delay of the program's.
    args = [SIM, "--count", str(count), "--times", times_file, *extra]
    if fast:
        args.append("--fast")
    sim = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
    port = sim.stdout.readline().strip()
    return sim, port


def sent_times(sim, times_file):
    sim.wait(timeout=120)
    with open(times_file) as f:
        return [int(line) / 1e9 for line in f if line.strip()]


def usage_of(proc):
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def cli_run(count):
    times_file = os.path.join(WORK, "cli-times")
    sim, port = start_sim(count, True, times_file)
    proc = subprocess.Popen([PELMAR41, "upload", "--port", port, "--silence", "1"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = 0
    last_line_at = None
    expected = count + 2  # banner, header, records
    fd = proc.stdout.fileno()
    while True:
        chunk = os.read(fd, 1 << 16)
        if not chunk:
            break
        lines += chunk.count(b"\n")
        if lines >= expected and last_line_at is None:
            last_line_at = time.monotonic()
    cpu, rss = usage_of(proc)
    sent = sent_times(sim, times_file)
    return last_line_at - sent[-1], cpu, rss


def cli_memory_run(count):
    times_file = os.path.join(WORK, "memory-times")
    out = os.path.join(WORK, "memory-out")
    sim, port = start_sim(count, True, times_file, ["--events-per-day", "40"])
    proc = subprocess.Popen([PELMAR41, "upload", "--port", port, "--silence", "1", "--out", out],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, rss = usage_of(proc)
    sim.wait(timeout=120)
    log_mb = sum(os.path.getsize(os.path.join(out, f)) for f in os.listdir(out)
                 if f.endswith(".txt")) / 1048576
    return proc.returncode, rss, log_mb


def gui_run(count, fast, tag):
    times_file = os.path.join(WORK, tag + "-times")
    series_file = os.path.join(WORK, tag + "-series")
    sim, port = start_sim(count, fast, times_file)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    proc = subprocess.Popen([GUI_BENCH, port, series_file, WORK], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env, text=True)
    out = proc.stdout.read()
    cpu, rss = usage_of(proc)
    sent = sent_times(sim, times_file)
    figures = dict(line.split() for line in out.splitlines())
    series = []
    with open(series_file) as f:
        for line in f:
            ns, blocks = line.split()
            series.append((int(ns) / 1e9, int(blocks)))
    # Event line i (from 1) is shown once the view holds banner, header, i lines and the empty
    # line after the last line end.
    counts = [b for _, b in series]
    shown = []
    for i in range(1, count + 1):
        k = bisect.bisect_left(counts, i + 3)
        shown.append(series[k][0] if k < len(series) else float("inf"))
    delays = [s - t for s, t in zip(shown, sent)]
    receive_wall = shown[-1] - shown[0]
    cpu_share = (float(figures["cpu_last"]) - float(figures["cpu_first"])) / receive_wall
    return {"last_delay": shown[-1] - sent[-1], "cpu": cpu, "rss": rss,
            "max_delay": max(delays), "cpu_share": cpu_share}


def load():
    with open("/proc/loadavg", encoding="ascii") as stream:
        return " ".join(stream.read().split()[:3])


def paced(runs):
    """(b) alone, `runs` times: each run's CPU share and largest delay, with the load."""
    for _ in range(runs):
        before = load()
        g = gui_run(10_000, False, "gui-paced")
        print(f"(b) window (offscreen), 10,000 records at 115200 baud: CPU "
              f"{g['cpu_share'] * 100:.2f} % of one core, largest delay {g['max_delay'] * 1000:.0f} "
              f"ms (load {before} before, {load()} after)", flush=True)


def main():
    if len(sys.argv) > 3 and sys.argv[2] == "--paced":
        paced(int(sys.argv[3]))
        return
    print("Upload benchmark (interlock-sim on a pseudo-terminal)")
    delay, cpu, rss = cli_run(100_000)
    print(f"(a) pelmar41 upload, 100,000 records at full speed: last line {delay * 1000:.0f} ms "
          f"after the last byte, CPU {cpu:.2f} s, peak memory {rss:.1f} MB")
    g = gui_run(100_000, True, "gui-fast")
    print(f"(a) window (offscreen), 100,000 records at full speed: last line "
          f"{g['last_delay'] * 1000:.0f} ms after the last byte, CPU {g['cpu']:.2f} s, "
          f"peak memory {g['rss']:.1f} MB")
    g = gui_run(10_000, False, "gui-paced")
    print(f"(b) window (offscreen), 10,000 records at 115200 baud: CPU {g['cpu_share'] * 100:.1f} % "
          f"of one core while receiving, largest delay from a record's arrival to its display "
          f"{g['max_delay'] * 1000:.0f} ms")
    code, rss, log_mb = cli_memory_run(1_000_000)
    print(f"(c) pelmar41 upload --out, 1,000,000 records: exit {code}, peak memory {rss:.1f} MB "
          f"for {log_mb:.1f} MB of log text (goal {2.5 * log_mb + 30:.0f} MB)")
    print("goals: (a) last line within 1000 ms, peak memory under 150 MB; "
          "(b) CPU under 2 %, delay under 100 ms; (c) under 2.5 x the log text + 30 MB")


if __name__ == "__main__":
    main()
