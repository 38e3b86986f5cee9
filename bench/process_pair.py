#!/usr/bin/env python3
"""Times two whole processes in alternating rounds (A B A B ...) and prints,
for wall time and for peak memory, the median of the pairwise ratios A/B as
every benchmark prints its goals.

    process_pair.py ROUNDS GOAL WALL_TARGET MEMORY_TARGET -- A ... -- B ...

Each command runs without a shell, its output thrown away; a command that
fails fails the comparison (its figures would mean nothing)."""
import os
import statistics
import subprocess
import sys
import time


def run(command):
    """Wall seconds and peak resident kilobytes of one finished run."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("benchmark check failed: %s ended with %d" % (command[0], child.returncode))
    return wall, usage.ru_maxrss


def main():
    rounds, goal, wall_target, memory_target = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    rest = sys.argv[5:]
    if rest[:1] != ["--"] or "--" not in rest[1:]:
        sys.exit(__doc__)
    split = rest.index("--", 1)
    a, b = rest[1:split], rest[split + 1:]
    run(a), run(b)  # warm the caches of both alike
    walls, memories = [], []
    for _ in range(rounds):
        a_wall, a_peak = run(a)
        b_wall, b_peak = run(b)
        walls.append(a_wall / b_wall)
        memories.append(a_peak / b_peak)
    details = "medians of %d alternating rounds" % rounds
    print("%s, wall time: ratio %.2f (target at most %.2f); %s" % (goal, statistics.median(walls), wall_target, details))
    print("%s, peak memory: ratio %.2f (target at most %.2f); %s" % (goal, statistics.median(memories), memory_target,
                                                                      details))


if __name__ == "__main__":
    main()
