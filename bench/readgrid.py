#!/usr/bin/env python3
"""How well `qx57rv-cli read --every MS` keeps its grid: starts qx57rv-board
on a pseudo-terminal, runs the read for COUNT rows and takes the monotonic
time each row reaches standard output. Prints the steps between rows (least,
most, mean), how far row k lands from the first row plus k times MS (most
early, most late, and the last row's, which is the drift), and the rows by
status.

Usage: bench/readgrid.py [--build build] [--every 422] [--count 100]
                         [--timeout 150] [--hog N]
--hog N runs N busy loops beside it, as a shared CI machine would.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--every", type=int, default=422)
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--timeout", type=int, default=150)
    parser.add_argument("--hog", type=int, default=0)
    args = parser.parse_args()
    work = tempfile.mkdtemp()
    link = os.path.join(work, "tty")
    board = subprocess.Popen([os.path.join(args.build, "board/qx57rv-board"), "--link", link],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    hogs = []
    try:
        board.stdout.readline()  # its ready line
        hogs = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                for _ in range(args.hog)]
        cli = subprocess.Popen([os.path.join(args.build, "cli/qx57rv-cli"), "read", "--port", link,
                                "--every", str(args.every), "--count", str(args.count),
                                "--timeout", str(args.timeout)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        arrivals, statuses = [], {}
        cli.stdout.readline()  # the header
        for line in cli.stdout:
            arrivals.append(time.monotonic())
            status = line.strip().rsplit(",", 1)[-1]
            statuses[status] = statuses.get(status, 0) + 1
        cli.wait()
    finally:
        for hog in hogs:
            hog.kill()
        board.terminate()
        board.wait()
    if len(arrivals) < 2:
        print("no rows; exit code", cli.returncode, cli.stderr.read())
        return 1
    steps = [(b - a) * 1000 for a, b in zip(arrivals, arrivals[1:])]
    offsets = [(t - arrivals[0]) * 1000 - k * args.every for k, t in enumerate(arrivals)]
    print(f"read --every {args.every} --timeout {args.timeout}, {len(arrivals)} rows, "
          f"{args.hog} busy loops beside it, exit code {cli.returncode}")
    print(f"step between rows: least {min(steps):.1f} ms, most {max(steps):.1f} ms, "
          f"mean {sum(steps) / len(steps):.2f} ms (grid {args.every} ms)")
    print(f"row k against first + k x {args.every}: earliest {min(offsets):+.1f} ms, "
          f"latest {max(offsets):+.1f} ms, last row {offsets[-1]:+.1f} ms")
    print("rows by status:", ", ".join(f"{k} {v}" for k, v in sorted(statuses.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
