#!/usr/bin/env python3
"""Times whole calls of CNV_HMM_func_1 on generated series and reports seconds per call and peak
memory, for each series length T and number of states S asked for.

    python3 bench/whole_call.py                              # T 1000 to 100000, S 3 to 6
    python3 bench/whole_call.py --T 1000 2000 --S 3 4 --time-limit 60
    python3 bench/whole_call.py --builds build ../wt-other/build   # side by side, same series

Each call runs BUILD/copyhmm_run_case in a process of its own under GNU time (/usr/bin/time,
Debian package time): the wall time is measured around it, the CPU time and peak resident memory
are GNU time's. A call that passes
--time-limit is killed and reported as such, and the larger T of the same S and build are then
skipped (the cost only grows with T) unless --keep-going is given. With several builds the last
column says whether each build's results and trace log equal those of the first build, byte for
byte. The series come from tests/testthat/fixtures/make_cases.py with a seed fixed per (S, T), so every
run and every build sees the same input; libm's baseline variants are selected for every call
so that the comparison across builds is exact.

This is a benchmark, not a test: nothing here passes or fails.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "testthat", "fixtures"))
import make_cases  # noqa: E402  (the fixtures' series generator)

GNU_TIME = "/usr/bin/time"


def series(S, T):
    """A series with occasional long gaps and repeated coordinates, multipliers 0.5 apart."""
    return make_cases.make_series(seed=7919 * S + T, S=S, T=T,
                                  K=[0.5 * (k + 1) for k in range(S)],
                                  long_gap_share=0.02, repeat_share=0.01, long_gap_max=200)


def run_call(runner, case, log, res, limit, scratch):
    """Runs one call under GNU time; returns (wall seconds, CPU seconds, peak KiB, exit status),
    the status None when the call was killed at the limit. GNU time is the parent of the call
    so that its peak memory is the call's own, not that of this Python process."""
    if os.path.exists(log):
        os.remove(log)
    measured = os.path.join(scratch, "time.out")
    env = dict(os.environ, **make_cases.BASELINE_LIBM)
    start = time.perf_counter()
    child = subprocess.Popen([GNU_TIME, "-f", "%U %S %M", "-o", measured, runner, case, log, res],
                             stdout=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        child.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        return None, None, None, None
    except BaseException:
        # Interrupted: the call runs in a session of its own, so it would outlive this script.
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        raise
    wall = time.perf_counter() - start
    with open(measured) as f:
        user, system, peak = f.read().split()[-3:]
    return wall, float(user) + float(system), int(peak), child.returncode


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def schedule_counts(log):
    """Outer iterations and sub-iterations of the call, counted in its trace log."""
    text = read_bytes(log).decode("ascii", "replace")
    return text.count("Iteration "), text.count("Sub-iteration is ")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--T", type=int, nargs="+", default=[1000, 2000, 5000, 10000, 20000, 50000,
                                                         100000], help="series lengths")
    ap.add_argument("--S", type=int, nargs="+", default=[3, 4, 5, 6], help="numbers of states")
    ap.add_argument("--builds", nargs="+", default=[os.path.join(ROOT, "build")],
                    help="CMake build directories holding copyhmm_run_case (default: build)")
    ap.add_argument("--repeat", type=int, default=1, help="calls per size and build; the median "
                    "time and the largest peak memory are reported")
    ap.add_argument("--time-limit", type=float, default=120.0, metavar="SECONDS",
                    help="per call; a call past it is killed")
    ap.add_argument("--keep-going", action="store_true",
                    help="after a call passes the limit, still run the larger T")
    args = ap.parse_args()
    # A terminated benchmark ends through the same path as an interrupted one.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))

    if not os.access(GNU_TIME, os.X_OK):
        sys.exit("%s not found: install GNU time (apt-get install time)" % GNU_TIME)
    runners = [os.path.join(b, "copyhmm_run_case") for b in args.builds]
    for r in runners:
        if not os.access(r, os.X_OK):
            sys.exit("no runner at %s: build it first (cmake --build BUILD)" % r)

    print("%-3s %7s  %-24s %10s %10s %9s %6s %5s  %s" % (
        "S", "T", "build", "s/call", "cpu s", "peak MiB", "n_iter", "subs", "same"))
    with tempfile.TemporaryDirectory(prefix="copyhmm_bench_") as tmp:
        for S in args.S:
            timed_out = set()
            for T in sorted(args.T):
                case = os.path.join(tmp, "S%d_T%d.case" % (S, T))
                make_cases.write_case(case, series(S, T))
                first = None
                for i, runner in enumerate(runners):
                    label = os.path.relpath(os.path.dirname(runner))[-24:]
                    if i in timed_out:
                        print("%-3d %7d  %-24s %10s" % (S, T, label, "skipped"))
                        continue
                    log = os.path.join(tmp, "b%d.log" % i)
                    res = os.path.join(tmp, "b%d.res" % i)
                    walls, cpus, peaks, status = [], [], [], 0
                    for _ in range(args.repeat):
                        wall, cpu, peak, status = run_call(runner, case, log, res,
                                                           args.time_limit, tmp)
                        if status != 0:
                            break
                        walls.append(wall)
                        cpus.append(cpu)
                        peaks.append(peak)
                    if status is None:
                        print("%-3d %7d  %-24s %10s" % (S, T, label,
                                                        "> %gs" % args.time_limit))
                        if not args.keep_going:
                            timed_out.add(i)
                        continue
                    if status != 0:
                        print("%-3d %7d  %-24s %10s" % (S, T, label, "exit %d" % status))
                        continue
                    outputs = (read_bytes(res), read_bytes(log))
                    if first is None:
                        first = outputs
                    same = "-" if len(runners) == 1 else ("yes" if outputs == first else "NO")
                    n_iter, subs = schedule_counts(log)
                    print("%-3d %7d  %-24s %10.3f %10.3f %9.1f %6d %5d  %s" % (
                        S, T, label, statistics.median(walls), statistics.median(cpus),
                        max(peaks) / 1024.0, n_iter, subs, same), flush=True)


if __name__ == "__main__":
    main()
