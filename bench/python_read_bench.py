#!/usr/bin/env python3
"""The objmodel module's read against Open3D's read_triangle_mesh and against the C++ read,
on the same generated exported meshes (v/vt/vn, f p/t/n) in the same run, on one core.

Usage, from a Release build (cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release):
    /usr/bin/python3 bench/python_read_bench.py build/bench [--sizes 1000000 2000000]
        [--repeat 7] [--cpu N]

The models are the reader benchmark's own (BUILD/bench-models/exported_N.obj, written by
BUILD/tools/generate_obj when missing); the C++ figure is reader_benchmark's
ObjModel/exported/N/threads:1 on the same file, the module's the median of five reads in a
Python process of its own. The readers take turns, one figure each per round, so that the
load of a shared machine falls on all of them alike; the table gives the medians of
--repeat rounds, and of each round's own ratios. The whole run is pinned to one core
(--cpu, default the last one), child processes too, except for the last column: the module
on its default thread count.
Open3D (Debian's python3-open3d, tools/install-deps.sh bench) is used by this script alone.
"""
import argparse
import gc
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time


def read_seconds(read, path):
    """One read with the release of what it read, as reader_benchmark times an iteration."""
    gc.collect()
    start = time.perf_counter()
    result = read(path)
    del result
    return time.perf_counter() - start


# The module's reads in a process of their own, as the C++ reads are: in this one, the heap
# that Open3D's reads leave behind would serve the next read's arrays without page faults.
MODULE_READS = """
import gc, statistics, sys, time
sys.path.insert(0, sys.argv[1])
import objmodel
times = []
for _ in range(5):
    gc.collect()
    start = time.perf_counter()
    model = objmodel.read(sys.argv[2], threads=int(sys.argv[3]))
    del model
    times.append(time.perf_counter() - start)
print(statistics.median(times))
"""


def module_read_seconds(build, path, threads, cpus):
    """The median of five objmodel.read calls (each with its model's release) in a fresh
    Python process on the given cpus."""
    result = subprocess.run(
        [sys.executable, "-c", MODULE_READS, str(build / "python"), str(path), str(threads)],
        capture_output=True, text=True, check=True,
        preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    return float(result.stdout)


def cpp_read_seconds(build, folder, triangles):
    """reader_benchmark's time of ObjModel::read on one thread of the same file."""
    name = f"ObjModel/exported/{triangles}/threads:1/real_time"
    result = subprocess.run(
        [str(build / "bench" / "reader_benchmark"), f"--benchmark_filter=^{name}$",
         "--benchmark_format=json"], capture_output=True, text=True, check=True,
        env=dict(os.environ, OBJ_BENCH_DIR=str(folder), OBJ_BENCH_SIZES=str(triangles)))
    run = json.loads(result.stdout)["benchmarks"][0]
    assert run["time_unit"] == "ms", run
    return run["real_time"] / 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=pathlib.Path, help="a Release build folder")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1000000, 2000000])
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    options = parser.parse_args()

    build = options.build.resolve()
    import open3d

    every_cpu = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {options.cpu})
    open3d.utility.set_verbosity_level(open3d.utility.VerbosityLevel.Error)
    folder = build / "bench-models"
    folder.mkdir(exist_ok=True)

    print(f"one core (cpu {options.cpu}), medians of {options.repeat} rounds, seconds")
    print("| model | file | objmodel.read | Open3D read_triangle_mesh | C++ read "
          "| Open3D / objmodel | objmodel / C++ | objmodel.read, default threads |")
    print("| --- | --- | --- | --- | --- | --- | --- | --- |")
    for triangles in options.sizes:
        path = folder / f"exported_{triangles}.obj"
        if not path.exists():
            subprocess.run([str(build / "tools" / "generate_obj"), "exported", str(triangles),
                            str(path)], check=True)
        rounds = []
        for _ in range(options.repeat):
            module = module_read_seconds(build, path, 1, {options.cpu})
            peer = read_seconds(lambda p: open3d.io.read_triangle_mesh(str(p)), path)
            cpp = cpp_read_seconds(build, folder, triangles)
            threaded = module_read_seconds(build, path, 0, every_cpu)
            rounds.append((module, peer, cpp, threaded))
        module, peer, cpp, threaded = (statistics.median(column) for column in zip(*rounds))
        # Ratios within each round, where the machine's load was the same for both readers.
        peer_ratio = statistics.median(p / m for m, p, _, _ in rounds)
        cpp_ratio = statistics.median(m / c for m, _, c, _ in rounds)
        size = path.stat().st_size / 1e6
        print(f"| exported, {triangles:,} triangles | {size:.0f} MB | {module:.3f} | {peer:.3f} "
              f"| {cpp:.3f} | {peer_ratio:.1f} | {cpp_ratio:.2f} | {threaded:.3f} |",
              flush=True)


if __name__ == "__main__":
    main()
