#!/usr/bin/env python3
"""Alternated whole-process reads of one OBJ file by several builds or settings, with their
page faults, system time and the kernel's huge-page and compaction counters.

Each round runs every variant once, pinned to the same CPUs, starting with a different
variant each round so that none always follows another; the counters of /proc/vmstat are
machine-wide, so other processes' huge pages show in them too. The summary gives each
variant's median wall and system time against the first variant's, and in how many rounds
it was faster.

Usage: bench/page_faults.py FILE.obj --variant NAME READ_OBJ [VAR=VALUE...]
           [--variant ...] [--runs N] [--threads T] [--gap SECONDS] [--quiet]
READ_OBJ is a built tools/read_obj; VAR=VALUE pairs are set in its environment
(e.g. GLIBC_TUNABLES=glibc.malloc.hugetlb=1). --gap sleeps between runs: free memory the
kernel has handed back to the hypervisor (free page reporting) is slow to fault in again.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

COUNTERS = ("thp_fault_alloc", "thp_fault_fallback", "compact_stall", "compact_migrate_scanned",
            "compact_free_scanned", "thp_split_page", "thp_deferred_split_page")


def vmstat():
    values = {}
    with open("/proc/vmstat") as stat:
        for line in stat:
            name, value = line.split()
            values[name] = int(value)
    return values


def run(command, env):
    """Wall, user and system seconds, minor faults, peak MiB and vmstat deltas of one process."""
    before = vmstat()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    after = vmstat()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    deltas = {name: after.get(name, 0) - before.get(name, 0) for name in COUNTERS}
    return dict(wall=wall, user=usage.ru_utime, sys=usage.ru_stime, faults=usage.ru_minflt,
                peak=usage.ru_maxrss / 1024.0, **deltas)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--variant", nargs="+", action="append", required=True,
                        metavar="NAME READ_OBJ [VAR=VALUE]")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--gap", type=float, default=0.0)
    parser.add_argument("--quiet", action="store_true", help="the summary only")
    args = parser.parse_args()
    cpus = ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:args.threads])
    variants = []
    for variant in args.variant:
        if len(variant) < 2:
            sys.exit("--variant needs a name and a read_obj")
        name, readObj, settings = variant[0], variant[1], variant[2:]
        env = dict(os.environ)
        env.update(pair.split("=", 1) for pair in settings)
        command = ["taskset", "-c", cpus, readObj, "--threads", str(args.threads), args.file]
        variants.append((name, command, env))
    results = {name: [] for name, _, _ in variants}
    if not args.quiet:
        print("| round | variant | wall ms | user ms | sys ms | faults | MiB | "
              + " | ".join(COUNTERS) + " |")
        print("|" + " --- |" * (7 + len(COUNTERS)))
    for round_ in range(args.runs):
        for k in range(len(variants)):
            name, command, env = variants[(round_ + k) % len(variants)]
            if args.gap > 0:
                time.sleep(args.gap)
            r = run(command, env)
            results[name].append(r)
            if not args.quiet:
                print(f"| {round_} | {name} | {1000 * r['wall']:.0f} | {1000 * r['user']:.0f} "
                      f"| {1000 * r['sys']:.0f} | {r['faults']} | {r['peak']:.0f} | "
                      + " | ".join(str(r[c]) for c in COUNTERS) + " |", flush=True)
    reference = variants[0][0]
    print(f"\n{os.path.basename(args.file)}, {args.threads} threads, {args.runs} rounds"
          f"{f', {args.gap} s apart' if args.gap > 0 else ''}")
    print("| variant | median ms | min ms | max ms | median sys ms | max sys ms | faults "
          "| peak MiB | ratio | faster rounds |")
    print("|" + " --- |" * 10)
    base = [r["wall"] for r in results[reference]]
    for name, _, _ in variants:
        walls = [r["wall"] for r in results[name]]
        syss = [r["sys"] for r in results[name]]
        faster = sum(w < b for w, b in zip(walls, base))
        print(f"| {name} | {1000 * statistics.median(walls):.0f} | {1000 * min(walls):.0f} "
              f"| {1000 * max(walls):.0f} | {1000 * statistics.median(syss):.0f} "
              f"| {1000 * max(syss):.0f} "
              f"| {statistics.median(r['faults'] for r in results[name]):.0f} "
              f"| {max(r['peak'] for r in results[name]):.0f} "
              f"| {statistics.median(walls) / statistics.median(base):.3f} "
              f"| {'-' if name == reference else f'{faster}/{args.runs}'} |")


if __name__ == "__main__":
    main()
