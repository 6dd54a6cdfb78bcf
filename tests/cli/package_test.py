#!/usr/bin/env python3
"""The model library as another project uses it: the consumer project in examples/consumer,
built against the installed package (find_package and pkg-config) or with the source tree
added as a subdirectory, then run on a fixture.

Usage: package_test.py install|subdirectory --build BUILD_DIR --source SOURCE_DIR
       [--cmake CMAKE]
"""
import argparse
import os
import shutil
import subprocess
import sys
import sysconfig
import tempfile

FIXTURE = "tests/fixtures/exported_cube.obj"  # 12 triangles, 2 groups, 2 materials


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (result.returncode, " ".join(command), result.stdout))
    return result.stdout


def check_consumer(program, source, work):
    out = os.path.join(work, "smoothed.obj")
    text = run([program, os.path.join(source, FIXTURE), out])
    expected = "12 triangles in 2 groups, 2 materials\n"
    if not text.startswith(expected):
        sys.exit("%s printed %r, expected it to start with %r" % (program, text, expected))
    for written in (out, os.path.join(work, "smoothed.mtl")):
        if not os.path.isfile(written):
            sys.exit("%s did not write %s" % (program, written))
    with open(out) as obj:
        faces = sum(1 for line in obj if line.startswith("f "))
    if faces != 12:
        sys.exit("%s wrote %d faces, expected 12" % (out, faces))


def check_from_memory(program, consumer, source):
    """The README's example of reading from memory is this program, and it runs."""
    text = run([program])
    if text != "1 triangle of red\n":
        sys.exit("%s printed %r" % (program, text))
    with open(os.path.join(consumer, "from_memory.cpp")) as f:
        body = f.read().split("\n", 1)[1]  # the README's block has no file comment
    with open(os.path.join(source, "README.md")) as f:
        if body not in f.read():
            sys.exit("README.md does not show examples/consumer/from_memory.cpp as it is")


def check_python_module(prefix, source):
    site = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix,
                                                               "platbase": prefix})
    script = ("import objmodel, sys; m = objmodel.read(sys.argv[1]); "
              "print(objmodel.__file__); print(len(m.indices), len(m.groups))")
    text = run([sys.executable, "-c", script, os.path.join(source, FIXTURE)],
               env=dict(os.environ, PYTHONPATH=site))
    module, counts = text.splitlines()[-2:]
    if not module.startswith(site + os.sep) or counts != "12 2":
        sys.exit("the installed Python module printed %r" % text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("way", choices=["install", "subdirectory"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--cmake", default="cmake")
    args = parser.parse_args()
    cmake = args.cmake
    consumer = os.path.join(args.source, "examples", "consumer")
    work = tempfile.mkdtemp(prefix="objmodel-package-")
    try:
        build = os.path.join(work, "build")
        configure = [cmake, "-S", consumer, "-B", build, "-DCMAKE_BUILD_TYPE=Release"]
        if args.way == "install":
            prefix = os.path.join(work, "prefix")
            run([cmake, "--install", args.build, "--prefix", prefix])
            # Only the prefix may supply the package: no registry, no source tree.
            run(configure + ["-DCMAKE_PREFIX_PATH=" + prefix,
                             "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"])
        else:
            run(configure + ["-DOBJMODEL_SOURCE_DIR=" + args.source])
        run([cmake, "--build", build, "-j2"])
        check_consumer(os.path.join(build, "smooth_copy"), args.source, work)
        check_from_memory(os.path.join(build, "from_memory"), consumer, args.source)

        if args.way == "install":
            # The same program through pkg-config alone, linked from the prefix.
            environment = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib",
                                                                        "pkgconfig"))
            flags = run(["pkg-config", "--cflags", "--libs", "objmodel"],
                        env=environment).split()
            if not any(flag.startswith("-I" + prefix) for flag in flags):
                sys.exit("pkg-config flags do not point into the prefix: %s" % flags)
            program = os.path.join(work, "smooth_copy_pc")
            run(["c++", "-std=c++17", os.path.join(consumer, "smooth_copy.cpp"), "-o",
                 program] + flags)
            check_consumer(program, args.source, work)
            # The tool is installed beside the libraries and runs from there.
            tool = os.path.join(prefix, "bin", "objmodel")
            if os.path.exists(os.path.join(args.build, "cli", "objmodel")):
                run([tool, "check", os.path.join(work, "smoothed.obj")])
            # The Python module, where it is built, in the prefix's site-packages for this
            # Python (the one that built it), imported from there.
            modules = os.path.join(args.build, "python")
            if os.path.isdir(modules) and any(name.startswith("objmodel.")
                                              for name in os.listdir(modules)):
                check_python_module(prefix, args.source)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("package %s: ok" % args.way)


if __name__ == "__main__":
    main()
