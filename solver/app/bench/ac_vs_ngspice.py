#!/usr/bin/env python3
"""AC sweeps of the solver side by side with ngspice on the same circuit.

RC ladder: N sections of 10 ohm and 1 pF driven by a 1 V AC source, swept
logarithmically from 1 kHz to 10 GHz with 100 points per decade (701 points).
Both programs list the modulus and the phase of the last node.

Fair by construction: the programs run in turn, one warm-up each and then
five pairs, every run pinned to the same core, and the medians and the median
of the pair ratios are printed;
every point of both is checked against the ladder's exact response (a
backward recursion over the sections in complex arithmetic, kept as a
logarithm so that moduli far below the range of doubles stay exact), also
the points whose modulus is below 1e-12: a modulus listed as 0 where the
exact one is not counts as a relative error of 1. The exponent p of
time ~ N^p is fitted over the sizes run.

Usage: ac_vs_ngspice.py SOLVER [--ladder 10,100,1000,5000,20000] [--pairs 5] [--cpu N]
ngspice is needed for the comparison only; it is no part of the build.
"""

import argparse
import cmath
import math
import os
import shutil
import sys
import tempfile

from transient_vs_ngspice import pin_to_core, print_exponents, timed_pairs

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


def exact_response(n, frequency):
    """ln |V(n) / V(0)| and its phase in degrees, from the far end back:
    each section divides the voltage by (R + Z) / Z, Z being the impedance
    of what lies beyond."""
    jwc = 2j * math.pi * frequency * 1e-12
    z = 1 / jwc
    log_modulus, phase = 0.0, 0.0
    for k in range(n, 0, -1):
        ratio = z / (10 + z)
        log_modulus += math.log(abs(ratio))
        phase += math.degrees(cmath.phase(ratio))
        if k > 1:
            z = 1 / (jwc + 1 / (10 + z))
    return log_modulus, phase


def log_of(text):
    """ln |x| of a listed number, exact also beyond the range of doubles;
    None for 0."""
    mantissa, _, power = text.lower().partition("e")
    m = abs(float(mantissa))
    if m == 0:
        return None
    return math.log(m) + (int(power) if power else 0) * math.log(10)


def solver_rows(listing):
    """(frequency, modulus text, phase) of the first table of a listing."""
    rows, started = [], False
    for line in listing.splitlines():
        fields = line.split()
        if fields[:1] == ["X"]:
            started = True
            continue
        if not started or len(fields) != 3:
            if rows:
                break
            continue
        try:
            rows.append((float(fields[0]), fields[1], float(fields[2])))
        except ValueError:
            if rows:
                break
    return rows


def ngspice_rows(path):
    """(frequency, modulus text, phase in degrees): wrdata writes a frequency
    column before each vector, the phase in radians."""
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 4:
                rows.append((float(fields[0]), fields[1], math.degrees(float(fields[3]))))
    return rows


def errors(rows, exact):
    """Largest relative error of the modulus, largest phase error (degrees,
    modulo a turn) over every point, and the number of points whose modulus
    is within 1e-3 and phase within 0.1 degree; inf when the frequencies
    disagree."""
    if len(rows) != len(exact):
        return float("inf"), float("inf"), 0
    worst_modulus, worst_phase, good = 0.0, 0.0, 0
    for (frequency, modulus, phase), (f, log_exact, phase_exact) in zip(rows, exact):
        if abs(frequency - f) > 1e-5 * f:
            return float("inf"), float("inf"), 0
        listed = log_of(modulus)
        # A listed modulus more than e^700 times the exact one is off by more
        # than a double can say.
        relative = 1.0 if listed is None else (abs(math.expm1(listed - log_exact)) if listed - log_exact < 700
                                               else math.inf)
        worst_modulus = max(worst_modulus, relative)
        turn = (phase - phase_exact) % 360.0
        phase_error = min(turn, 360.0 - turn)
        worst_phase = max(worst_phase, phase_error)
        good += relative <= 1e-3 and phase_error <= 0.1
    return worst_modulus, worst_phase, good


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solver")
    parser.add_argument("--ladder", default="10,100,1000,5000,20000")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--cpu", type=int, help="the core the timed runs are pinned to (default: the last one)")
    args = parser.parse_args()
    pin_to_core(args.cpu)
    solver = os.path.abspath(args.solver)
    ngspice = shutil.which("ngspice")
    if not ngspice:
        sys.exit("ngspice is not installed")
    frequencies = [START * 10 ** (k / PER_DECADE) for k in range(POINTS)]
    print(f"RC ladder AC sweep, {POINTS} points from {START:g} Hz to {END:g} Hz; medians of {args.pairs} "
          "interleaved pairs;")
    print("errors against the exact response at every point: largest relative error of the modulus, "
          f"largest phase error in degrees, points right (modulus to 1e-3, phase to 0.1 degree) of {POINTS}")
    print(f"{'N':>6} | {'solver s':>9} {'mod err':>9} {'deg err':>9} {'right':>5} | {'ngspice s':>9} {'mod err':>9}"
          f" {'deg err':>9} {'right':>5} | {'time ratio':>10}")
    sizes, our_times, their_times = [], [], []
    with tempfile.TemporaryDirectory() as folder:
        for n in (int(x) for x in args.ladder.split(",") if x):
            with open(os.path.join(folder, "ladder_ac.prb"), "w") as f:
                f.write(ladder_problem(n))
            with open(os.path.join(folder, "ladder_ac.cir"), "w") as f:
                f.write(ladder_netlist(n))
            timing = timed_pairs([solver, "ladder_ac.prb", "--hidden"], [ngspice, "-b", "ladder_ac.cir"], folder,
                                 args.pairs)
            ours, theirs, pair_ratio = timing.ours, timing.theirs, timing.ratio
            exact = [(f,) + exact_response(n, f) for f in frequencies]
            with open(os.path.join(folder, "ladder_ac.o")) as f:
                our_modulus, our_phase, our_good = errors(solver_rows(f.read()), exact)
            their_modulus, their_phase, their_good = errors(ngspice_rows(os.path.join(folder, "ladder_ac.txt")),
                                                            exact)
            sizes.append(n)
            our_times.append(ours)
            their_times.append(theirs)
            print(f"{n:>6} | {ours:9.3f} {our_modulus:9.2e} {our_phase:9.2e} {our_good:>5} | {theirs:9.3f}"
                  f" {their_modulus:9.2e} {their_phase:9.2e} {their_good:>5} | {pair_ratio:10.2f}", flush=True)
    print_exponents("N", sizes, our_times, their_times)
    return 0


if __name__ == "__main__":
    sys.exit(main())
