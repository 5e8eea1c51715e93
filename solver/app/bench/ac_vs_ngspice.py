#!/usr/bin/env python3
"""AC sweeps of the solver side by side with ngspice on the same circuit.

RC ladder: N sections of 10 ohm and 1 pF driven by a 1 V AC source, swept
logarithmically from 1 kHz to 10 GHz with 100 points per decade (701 points).
Both programs list the modulus and the phase of the last node; the wall time
of the whole program run is compared (best of --repeat runs), and the moduli
of both at every point are checked against each other.

Usage: ac_vs_ngspice.py SOLVER [--ladder 10,100,1000,5000] [--repeat 3]
ngspice is needed for the comparison only; it is no part of the build.
"""

import argparse
import math
import os
import shutil
import sys
import tempfile

from transient_vs_ngspice import ngspice_rows, run_timed, solver_table

START, END, PER_DECADE = 1e3, 1e10, 100
POINTS = int(round(math.log10(END / START) * PER_DECADE)) + 1


def ladder_problem(n):
    lines = [f"*:RC ladder of {n} sections, AC sweep", "*SYSTEM;", "FE1 n0 = 1 @ 0;"]
    for i in range(1, n + 1):
        lines.append(f"R{i} n{i - 1}, n{i} = 10;")
        lines.append(f"C{i} n{i} = 1p;")
    lines += ["*AC;", f"FREQ {START:g}, {END:g};", f"PRINT ({POINTS}) MOD.n{n}, DEG.n{n};", "RUN;", "*END;"]
    return "\n".join(lines) + "\n"


def ladder_netlist(n):
    lines = [f"* RC ladder of {n} sections, AC sweep", "V1 n0 0 AC 1"]
    for i in range(1, n + 1):
        lines.append(f"R{i} n{i - 1} n{i} 10")
        lines.append(f"C{i} n{i} 0 1p")
    lines += [".options noacct", f".save v(n{n})", ".control", f"ac dec {PER_DECADE} {START:g} {END:g}",
              f"wrdata ladder_ac.txt vm(n{n}) vp(n{n})", ".endc", ".end"]
    return "\n".join(lines) + "\n"


def largest_difference(ours, theirs):
    """Largest relative difference of the moduli (both listed to 7 digits);
    moduli below 1e-12 of the first are left out, as both round them away."""
    if len(ours) != len(theirs) or not ours:
        return float("inf")
    scale = abs(ours[0][1]) or 1.0
    worst = 0.0
    for (f1, m1, *_), (f2, m2, *_) in zip(ours, theirs):
        if abs(f1 - f2) > 1e-5 * f2:
            return float("inf")
        if max(abs(m1), abs(m2)) < 1e-12 * scale:
            continue
        worst = max(worst, abs(m1 - m2) / max(abs(m1), abs(m2)))
    return worst


def best_of(repeat, command, cwd, output):
    """Best wall time; None when the program wrote no output file."""
    best, result = None, None
    for _ in range(repeat):
        path = os.path.join(cwd, output)
        if os.path.exists(path):
            os.remove(path)
        seconds, result = run_timed(command, cwd)
        # ngspice in batch mode with a control block ends with 1 after a
        # good run; the output file tells.
        if not os.path.exists(path):
            return None, result
        best = seconds if best is None else min(best, seconds)
    return best, result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solver")
    parser.add_argument("--ladder", default="10,100,1000,5000")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    ngspice = shutil.which("ngspice")
    print(f"RC ladder AC sweep, {POINTS} points from {START:g} Hz to {END:g} Hz")
    print(f"{'N':>6} {'solver s':>10} {'ngspice s':>10} {'ratio':>7} {'max rel diff':>13}")
    with tempfile.TemporaryDirectory() as folder:
        for n in (int(x) for x in args.ladder.split(",")):
            with open(os.path.join(folder, "ladder_ac.prb"), "w") as f:
                f.write(ladder_problem(n))
            ours, result = best_of(args.repeat, [args.solver, "ladder_ac.prb", "--hidden"], folder, "ladder_ac.o")
            if ours is None:
                print(f"{n:>6} solver failed: {result.stderr.strip()}")
                continue
            with open(os.path.join(folder, "ladder_ac.o")) as f:
                our_rows = solver_table(f.read())
            theirs, difference = None, None
            if ngspice:
                with open(os.path.join(folder, "ladder_ac.cir"), "w") as f:
                    f.write(ladder_netlist(n))
                theirs, _ = best_of(args.repeat, [ngspice, "-b", "ladder_ac.cir"], folder, "ladder_ac.txt")
                if theirs is not None:
                    difference = largest_difference(our_rows, ngspice_rows(os.path.join(folder, "ladder_ac.txt")))
            ratio = f"{ours / theirs:7.2f}" if theirs else "      -"
            theirs_text = f"{theirs:10.3f}" if theirs else "         -"
            difference_text = f"{difference:13.2e}" if difference is not None else "            -"
            print(f"{n:>6} {ours:10.3f} {theirs_text} {ratio} {difference_text}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
