#!/usr/bin/env python3
"""Runs one command on a virtual display of its own and exits with the command's status.
Usage: with_xvfb.py COMMAND [ARGUMENT...]"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb import VirtualDisplay  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with VirtualDisplay() as display:
        return subprocess.call(sys.argv[1:], env=display.environment())


if __name__ == "__main__":
    sys.exit(main())
