#!/usr/bin/env python3
"""Whole-process reads of OBJ files, ours on 1/2/4/8/15 threads against tinyobjloader.

Each of our thread counts runs pinned to as many CPUs (taskset), alternating with
tinyobjloader pinned to one, so that both see the same load of a shared machine; the figures
are the median of the wall times and the ratio of the medians of the alternated pairs, with
the peak resident memory of each process.

Usage: bench/reader_scaling.py READ_OBJ FILE.obj... [--runs N] [--threads 1,2,4]
READ_OBJ is the built tools/read_obj.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import time


def run(command):
    """Wall seconds and peak resident MiB of one process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return elapsed, usage.ru_maxrss / 1024.0


def pinned(cpus, command):
    return ["taskset", "-c", ",".join(str(c) for c in cpus)] + command


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("read_obj")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", default="1,2,4,8,15")
    args = parser.parse_args()
    cpus = sorted(os.sched_getaffinity(0))
    counts = [int(t) for t in args.threads.split(",") if int(t) <= len(cpus)]
    print("| file | threads | ours ms | tinyobjloader ms | ratio | ours MiB | tinyobjloader MiB |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    for path in args.files:
        for threads in counts:
            ours, peer, ourPeak, peerPeak = [], [], [], []
            for _ in range(args.runs):
                t, m = run(pinned(cpus[:threads], [args.read_obj, "--threads", str(threads), path]))
                ours.append(t)
                ourPeak.append(m)
                t, m = run(pinned(cpus[:1], [args.read_obj, "--tinyobj", path]))
                peer.append(t)
                peerPeak.append(m)
            a, b = statistics.median(ours), statistics.median(peer)
            print(f"| {os.path.basename(path)} | {threads} | {1000 * a:.0f} | {1000 * b:.0f} "
                  f"| {a / b:.3f} | {max(ourPeak):.0f} | {max(peerPeak):.0f} |", flush=True)


if __name__ == "__main__":
    main()
