#!/usr/bin/env python3
"""Transient runs of the solver side by side with ngspice on the same circuits.

RC ladder: N sections of 10 ohm and 1 pF driven by a 1 V trapezoidal pulse,
1 us run, 1 ns print step. Full-wave bridges: M bridges (tabulated diodes) with
RC loads on one 50 Hz source over 200 ms, 100 us print step; the source
node that all bridges share is numbered last.

Fair by construction:
- timing: the two programs run in turn, one warm-up each and then five pairs
  (A B A B ...); the medians and the median of the pair ratios are printed;
- the same step bound on both sides: the solver's bound is the print step
  (PRINT with a point count), ngspice's is given as tmax; ngspice lists its
  values interpolated to the same print grid (.options interp);
- comparable tolerances: both keep their default relative tolerances (EPS
  5e-4, reltol 1e-3); the solver's tolerance floor is raised from 1e-9 to 1 mV
  (INIT !XMAX), which at EPS bounds the error of a quiet node by 0.5 uV, next
  to ngspice's vntol of 1 uV;
- accuracy against references independent of both programs: a fine
  fixed-step trapezoidal run of the ladder (ladder_reference.c; its own error,
  from halving its step, is printed) and a fine Runge-Kutta run of one bridge
  (rectifier_reference.c), never one program against the other;
- sizes up to N = 20000 and M = 300, with the exponent p of time ~ size^p
  fitted over the sizes run.

Usage: transient_vs_ngspice.py SOLVER [--ladder 10,100,1000,5000,20000]
                               [--bridges 1,10,100,300] [--pairs 5]
ngspice is needed for the comparison only; it is no part of the build.
"""

import argparse
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# Forward characteristic of the bridge diodes (V, A); a small leakage keeps
# the bridge nodes tied when all four diodes are off.
DIODE = [(-10.0, -1e-8), (0.0, 0.0), (0.5, 1e-6), (0.6, 1e-4), (0.7, 5e-3), (0.8, 6e-2),
         (0.9, 0.3), (1.0, 0.8), (5.0, 20.8)]
SOURCE_AMPLITUDE = 10.0
FREQUENCY = 50.0
LOAD_R = 1000.0
LOAD_C = 100e-6
RECTIFIER_END = 0.2
RECTIFIER_STEP = 100e-6
LADDER_END = 1e-6
LADDER_STEP = 1e-9
# The pulse: delay, rise, width, fall (V from 0 to 1).
PULSE = (10e-9, 1e-9, 300e-9, 1e-9)
# Beyond this many sections the pulse has not arrived within the run (the
# voltage at section n falls like erfc(n / (2 sqrt(t / RC))), 2e-11 here):
# the reference runs this many and lists 0 further on.
REFERENCE_SECTIONS = 3000


def run_timed(command, cwd):
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    return time.perf_counter() - start, result


def timed_pairs(ours, theirs, cwd, pairs):
    """Runs both commands in turn, one warm-up each, then the pairs; answers
    the median seconds of each, the median of the pair ratios and the last
    results of both."""
    run_timed(ours, cwd)
    run_timed(theirs, cwd)
    our_times, their_times, ratios = [], [], []
    our_result = their_result = None
    for _ in range(pairs):
        a, our_result = run_timed(ours, cwd)
        b, their_result = run_timed(theirs, cwd)
        our_times.append(a)
        their_times.append(b)
        ratios.append(a / b if b > 0 else float("inf"))
    return (statistics.median(our_times), statistics.median(their_times), statistics.median(ratios),
            our_result, their_result)


def exponent(sizes, times):
    """Least-squares slope of log(time) over log(size): time ~ size^p."""
    points = [(math.log(s), math.log(t)) for s, t in zip(sizes, times) if s > 0 and t > 0]
    if len(points) < 2:
        return float("nan")
    mx = sum(x for x, _ in points) / len(points)
    my = sum(y for _, y in points) / len(points)
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx > 0 else float("nan")


# ---- solver problems -------------------------------------------------------------

def ladder_problem(n):
    td, tr, width, tf = PULSE
    lines = [f"*:RC ladder of {n} sections", "*SYSTEM;",
             f"pls / PULSE / L1 = 0, L2 = 1, TD = {td:g}, TR = {tr:g}, TT = {width:g}, TF = {tf:g}, P = 10u;",
             "E1 n0 = pls(time);"]
    for i in range(1, n + 1):
        lines.append(f"R{i} n{i - 1}, n{i} = 10;")
        lines.append(f"C{i} n{i} = 1p;")
    probes = ladder_probes(n)
    points = int(round(LADDER_END / LADDER_STEP)) + 1
    lines += ["*TR;", "INIT !XMAX = 1m;", f"TR 0 {LADDER_END:g};",
              f"PRINT ({points}) " + ", ".join(f"n{p}" for p in probes) + ";", "RUN;", "*END;"]
    return "\n".join(lines) + "\n"


def ladder_probes(n):
    return sorted({1, max(1, n // 10), n})


def diode_table_text():
    return ",\n".join(f"{v}, {i}" for v, i in DIODE) + "\n"


def rectifier_problem(m):
    # Nodes are numbered as they first appear: the source node that every
    # bridge shares comes last, after all the bridges' own nodes, so that
    # eliminating it does not fill the factors.
    lines = [f"*:{m} full-wave bridge rectifiers", "*SYSTEM;", "id / TAB / FILE = diode;"]
    shared = []
    for k in range(1, m + 1):
        p, q = f"p{k}", f"q{k}"
        lines += [f"JB{k} 0, {p} = id(-V.{p});",
                  f"JD{k} {q}, 0 = id(V.{q});",
                  f"C{k} {p}, {q} = {LOAD_C};",
                  f"R{k} {p}, {q} = {LOAD_R};"]
        shared += [f"JA{k} s, {p} = id(V.s - V.{p});",
                   f"JC{k} {q}, s = id(V.{q} - V.s);"]
    lines += shared + [f"E1 s = {SOURCE_AMPLITUDE} * SIN(2PI * {FREQUENCY} * time);"]
    # The point count makes the print step the step bound, as tmax does for ngspice.
    points = int(round(RECTIFIER_END / RECTIFIER_STEP)) + 1
    lines += ["*TR;", "INIT !XMAX = 1m;", f"TR 0 {RECTIFIER_END};", f"PRINT ({points}) V.C1;", "RUN;", "*END;"]
    return "\n".join(lines) + "\n"


def solver_statistics(listing):
    found = re.search(r"Statistics: (\d+) steps, (\d+) rejected steps, (\d+) iterations", listing)
    return (int(found.group(1)), int(found.group(3))) if found else (None, None)


def solver_table(listing):
    """The rows (x, values...) of the first result table of a listing."""
    rows = []
    started = False
    for line in listing.splitlines():
        fields = line.split()
        if fields[:1] == ["X"] and all(f.isdigit() for f in fields[1:]):
            started = True
            continue
        if not started:
            continue
        if not fields:
            if rows:
                break
            continue
        try:
            rows.append([float(f) for f in fields])
        except ValueError:
            if rows:
                break
    return rows


# ---- ngspice netlists ------------------------------------------------------------

def ladder_netlist(n):
    td, tr, width, tf = PULSE
    lines = [f"* RC ladder of {n} sections", f"V1 n0 0 PULSE(0 1 {td:g} {tr:g} {tf:g} {width:g} 10u)"]
    for i in range(1, n + 1):
        lines.append(f"R{i} n{i - 1} n{i} 10")
        lines.append(f"C{i} n{i} 0 1p")
    saves = " ".join(f"v(n{p})" for p in ladder_probes(n))
    lines += [".options noacct interp", f".save {saves}", ".control",
              f"tran {LADDER_STEP:g} {LADDER_END:g} 0 {LADDER_STEP:g}", "rusage all",
              f"wrdata ladder.txt {saves}", ".endc", ".end"]
    return "\n".join(lines) + "\n"


def rectifier_netlist(m):
    table = ", ".join(f"{v}, {i}" for v, i in DIODE)
    lines = [f"* {m} full-wave bridge rectifiers", f"V1 s 0 SIN(0 {SOURCE_AMPLITUDE} {FREQUENCY})"]
    for k in range(1, m + 1):
        p, q = f"p{k}", f"q{k}"
        lines += [f"BA{k} s {p} I = pwl(v(s,{p}), {table})",
                  f"BB{k} 0 {p} I = pwl(-v({p}), {table})",
                  f"BC{k} {q} s I = pwl(v({q},s), {table})",
                  f"BD{k} {q} 0 I = pwl(v({q}), {table})",
                  f"C{k} {p} {q} {LOAD_C}",
                  f"R{k} {p} {q} {LOAD_R}"]
    lines += [".options noacct interp", ".save v(p1) v(q1)", ".control",
              f"tran {RECTIFIER_STEP:g} {RECTIFIER_END} 0 {RECTIFIER_STEP:g}", "rusage all",
              "wrdata rectifier.txt v(p1)-v(q1)", ".endc", ".end"]
    return "\n".join(lines) + "\n"


def ngspice_statistics(text):
    def number(name):
        found = re.search(name + r"\s*=\s*([0-9.eE+-]+)", text)
        return int(float(found.group(1))) if found else None
    return number("Transient timepoints") or number("Accepted timepoints"), number("Transient iterations")


def ngspice_rows(path):
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields:
                rows.append([float(x) for x in fields])
    return rows


# ---- comparison ------------------------------------------------------------------

def ripple(points):
    """Peak-to-peak of the last period of (t, v) points."""
    last = [v for t, v in points if t >= RECTIFIER_END - 1.0 / FREQUENCY - 1e-12]
    return max(last) - min(last)


def reference_ripple(folder):
    source = os.path.join(HERE, "rectifier_reference.c")
    program = os.path.join(folder, "reference")
    subprocess.run(["cc", "-O2", "-o", program, source, "-lm"], check=True)
    table = " ".join(f"{v} {i}" for v, i in DIODE)
    output = subprocess.run([program, str(SOURCE_AMPLITUDE), str(FREQUENCY), str(LOAD_R), str(LOAD_C),
                             str(RECTIFIER_END), str(len(DIODE))] + table.split(),
                            capture_output=True, text=True, check=True).stdout
    return float(output.split()[0])


def ladder_reference(folder, n, step):
    """Rows (t, probe values...) of the fine fixed-step reference at every
    print point; sections past REFERENCE_SECTIONS stay at 0."""
    program = os.path.join(folder, "ladder_reference")
    if not os.path.exists(program):
        subprocess.run(["cc", "-O2", "-o", program, os.path.join(HERE, "ladder_reference.c")], check=True)
    sections = min(n, REFERENCE_SECTIONS)
    td, tr, width, tf = PULSE
    arguments = [str(sections), "10", "1e-12", repr(step), repr(LADDER_END), repr(LADDER_STEP),
                 repr(td), repr(tr), repr(width), repr(tf)] + [str(p) for p in ladder_probes(n)]
    output = subprocess.run([program] + arguments, capture_output=True, text=True, check=True).stdout
    return [[float(x) for x in line.split()] for line in output.splitlines() if line.strip()]


def largest_error(rows, reference, first_column=1, stride=1):
    """Largest absolute difference over every print point and probe; rows
    whose time is not on the reference's grid count as failures."""
    by_time = {round(r[0] / LADDER_STEP): r for r in reference}
    worst, far = 0.0, 0.0
    if not rows:
        return float("inf"), float("inf")
    for row in rows:
        exact = by_time.get(round(row[0] / LADDER_STEP))
        if exact is None or abs(exact[0] - row[0]) > 1e-3 * LADDER_STEP:
            return float("inf"), float("inf")
        values = [row[first_column + stride * k] for k in range(len(exact) - 1)]
        errors = [abs(v - e) for v, e in zip(values, exact[1:])]
        worst = max(worst, max(errors))
        far = max(far, errors[-1])
    return worst, far


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solver")
    parser.add_argument("--ladder", default="10,100,1000,5000,20000")
    parser.add_argument("--bridges", default="1,10,100,300")
    parser.add_argument("--pairs", type=int, default=5)
    arguments = parser.parse_args()
    solver = os.path.abspath(arguments.solver)
    ngspice = shutil.which("ngspice")
    if not ngspice:
        sys.exit("ngspice is not installed")
    folder = tempfile.mkdtemp(prefix="bench-transient-")
    pairs = arguments.pairs

    print(f"RC ladder, 1 us, 1 ns print step and step bound; medians of {pairs} interleaved pairs;")
    print("errors: largest |v - reference| over every print point and probe (far: the last section)")
    print(f"{'N':>6} | {'solver s':>9} {'steps':>6} {'error':>9} {'far':>9} | {'ngspice s':>9} {'steps':>6}"
          f" {'error':>9} {'far':>9} | {'time ratio':>10} | {'ref. own':>9}")
    sizes, our_times, their_times = [], [], []
    for n in [int(x) for x in arguments.ladder.split(",") if x]:
        with open(os.path.join(folder, "ladder.prb"), "w") as f:
            f.write(ladder_problem(n))
        with open(os.path.join(folder, "ladder.cir"), "w") as f:
            f.write(ladder_netlist(n))
        ours, theirs, pair_ratio, _, spice = timed_pairs([solver, "ladder.prb", "--hidden"],
                                                         [ngspice, "-b", "ladder.cir"], folder, pairs)
        listing = open(os.path.join(folder, "ladder.o")).read()
        steps, _ = solver_statistics(listing)
        spice_steps, _ = ngspice_statistics(spice.stdout + spice.stderr)
        fine = ladder_reference(folder, n, 1e-12)
        coarse = ladder_reference(folder, n, 2e-12)
        own, _ = largest_error(coarse, fine)
        our_error, our_far = largest_error(solver_table(listing), fine)
        # wrdata writes a time column before each vector.
        their_error, their_far = largest_error(ngspice_rows(os.path.join(folder, "ladder.txt")), fine, 1, 2)
        sizes.append(n)
        our_times.append(ours)
        their_times.append(theirs)
        print(f"{n:>6} | {ours:9.3f} {steps!s:>6} {our_error:9.2e} {our_far:9.2e} | {theirs:9.3f} {spice_steps!s:>6}"
              f" {their_error:9.2e} {their_far:9.2e} | {pair_ratio:10.2f} | {own:9.2e}", flush=True)
    print(f"time ~ N^p: solver p = {exponent(sizes, our_times):.2f}, ngspice p = {exponent(sizes, their_times):.2f}")

    reference = reference_ripple(folder)
    print(f"\nFull-wave bridges, 200 ms, 100 us print step and step bound; reference ripple of load 1: "
          f"{reference:.6f} V")
    print(f"{'M':>6} | {'solver s':>9} {'steps':>6} {'ripple err':>10} | {'ngspice s':>9} {'steps':>6}"
          f" {'ripple err':>10} | {'time ratio':>10}")
    sizes, our_times, their_times = [], [], []
    for m in [int(x) for x in arguments.bridges.split(",") if x]:
        with open(os.path.join(folder, "bridge.prb"), "w") as f:
            f.write(rectifier_problem(m))
        with open(os.path.join(folder, "diode.ftn"), "w") as f:
            f.write(diode_table_text())
        with open(os.path.join(folder, "bridge.cir"), "w") as f:
            f.write(rectifier_netlist(m))
        ours_s, theirs_s, pair_ratio, _, spice = timed_pairs([solver, "bridge.prb", "--hidden"],
                                                             [ngspice, "-b", "bridge.cir"], folder, pairs)
        listing = open(os.path.join(folder, "bridge.o")).read()
        steps, _ = solver_statistics(listing)
        ours = ripple([(row[0], row[1]) for row in solver_table(listing)])
        spice_steps, _ = ngspice_statistics(spice.stdout + spice.stderr)
        theirs = ripple([(row[0], row[1]) for row in ngspice_rows(os.path.join(folder, "rectifier.txt"))])
        sizes.append(m)
        our_times.append(ours_s)
        their_times.append(theirs_s)
        print(f"{m:>6} | {ours_s:9.3f} {steps!s:>6} {abs(ours - reference) / reference:10.2e} |"
              f" {theirs_s:9.3f} {spice_steps!s:>6} {abs(theirs - reference) / reference:10.2e}"
              f" | {pair_ratio:10.2f}", flush=True)
    print(f"time ~ M^p: solver p = {exponent(sizes, our_times):.2f}, ngspice p = {exponent(sizes, their_times):.2f}")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
