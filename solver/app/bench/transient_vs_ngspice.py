#!/usr/bin/env python3
"""Transient runs of the solver side by side with ngspice on the same circuits.

RC ladder: N sections driven by a 1 V trapezoidal pulse, 1 us run, 1 ns print
step. Rectifier: M full-wave bridges (tabulated diodes) with RC loads on one
50 Hz source over 200 ms; the ripple of the first load in the last period is
compared with a fine fixed-step reference (rectifier_reference.c).

Both sides keep their default relative tolerances (EPS 5e-4, reltol 1e-3); the
solver's tolerance floor is raised from 1e-9 to 1 mV (INIT !XMAX), which at EPS
bounds the error of a quiet node by 0.5 uV, next to ngspice's vntol of 1 uV.

Usage: transient_vs_ngspice.py SOLVER [--ladder 10,100,1000,5000] [--bridges 1,10,100]
ngspice is needed for the comparison only; it is no part of the build.
"""

import argparse
import os
import re
import shutil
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


def run_timed(command, cwd):
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    return time.perf_counter() - start, result


# ---- solver problems -------------------------------------------------------------

def ladder_problem(n):
    lines = [f"*:RC ladder of {n} sections", "*SYSTEM;",
             "pls / PULSE / L1 = 0, L2 = 1, TD = 10n, TR = 1n, TT = 300n, TF = 1n, P = 10u;",
             "E1 n0 = pls(time);"]
    for i in range(1, n + 1):
        lines.append(f"R{i} n{i - 1}, n{i} = 10;")
        lines.append(f"C{i} n{i} = 1p;")
    probes = ladder_probes(n)
    lines += ["*TR;", "INIT !XMAX = 1m;", "TR 0 1u;", "PRINT (1001) " + ", ".join(f"n{p}" for p in probes) + ";", "RUN;", "*END;"]
    return "\n".join(lines) + "\n"


def ladder_probes(n):
    return sorted({1, max(1, n // 10), n})


def diode_table_text():
    return ",\n".join(f"{v}, {i}" for v, i in DIODE) + "\n"


def rectifier_problem(m):
    lines = [f"*:{m} full-wave bridge rectifiers", "*SYSTEM;",
             "id / TAB / FILE = diode;",
             f"E1 s = {SOURCE_AMPLITUDE} * SIN(2PI * {FREQUENCY} * time);"]
    for k in range(1, m + 1):
        p, q = f"p{k}", f"q{k}"
        lines += [f"JA{k} s, {p} = id(V.s - V.{p});",
                  f"JB{k} 0, {p} = id(-V.{p});",
                  f"JC{k} {q}, s = id(V.{q} - V.s);",
                  f"JD{k} {q}, 0 = id(V.{q});",
                  f"C{k} {p}, {q} = {LOAD_C};",
                  f"R{k} {p}, {q} = {LOAD_R};"]
    lines += ["*TR;", "INIT !XMAX = 1m;", f"TR 0 {RECTIFIER_END};", "PRINT V.C1;", "RUN;", "*END;"]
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
    lines = [f"* RC ladder of {n} sections", "V1 n0 0 PULSE(0 1 10n 1n 1n 300n 10u)"]
    for i in range(1, n + 1):
        lines.append(f"R{i} n{i - 1} n{i} 10")
        lines.append(f"C{i} n{i} 0 1p")
    saves = " ".join(f"v(n{p})" for p in ladder_probes(n))
    lines += [".options noacct", f".save {saves}", ".control", "tran 1n 1u", "rusage all",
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
    lines += [".options noacct", ".save v(p1) v(q1)", ".control", f"tran 100u {RECTIFIER_END}", "rusage all",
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

def interpolate(rows, t, column):
    low, high = 0, len(rows) - 1
    if t <= rows[0][0]:
        return rows[0][column]
    if t >= rows[high][0]:
        return rows[high][column]
    while high - low > 1:
        middle = (low + high) // 2
        if rows[middle][0] <= t:
            low = middle
        else:
            high = middle
    a, b = rows[low], rows[high]
    return a[column] + (b[column] - a[column]) * (t - a[0]) / (b[0] - a[0])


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


def ratio(a, b):
    return f"{a / b:6.2f}" if a and b else "   n/a"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("solver")
    parser.add_argument("--ladder", default="10,100,1000,5000")
    parser.add_argument("--bridges", default="1,10,100")
    arguments = parser.parse_args()
    solver = os.path.abspath(arguments.solver)
    ngspice = shutil.which("ngspice")
    if not ngspice:
        sys.exit("ngspice is not installed")
    folder = tempfile.mkdtemp(prefix="bench-transient-")

    print("RC ladder, 1 us, 1 ns print step")
    print(f"{'N':>6} | {'solver s':>9} {'steps':>6} {'iters':>6} | {'ngspice s':>9} {'steps':>6} {'iters':>6} |"
          f" {'time ratio':>10} {'max |dv|':>9}")
    for n in [int(x) for x in arguments.ladder.split(",") if x]:
        with open(os.path.join(folder, "ladder.prb"), "w") as f:
            f.write(ladder_problem(n))
        with open(os.path.join(folder, "ladder.cir"), "w") as f:
            f.write(ladder_netlist(n))
        solver_time, _ = run_timed([solver, "ladder.prb", "--hidden"], folder)
        listing = open(os.path.join(folder, "ladder.o")).read()
        steps, iterations = solver_statistics(listing)
        spice_time, spice = run_timed([ngspice, "-b", "ladder.cir"], folder)
        spice_steps, spice_iterations = ngspice_statistics(spice.stdout + spice.stderr)
        # Every probe at the print points; ngspice lists its own time points,
        # interpolated here linearly (wrdata writes a time column per vector).
        theirs = ngspice_rows(os.path.join(folder, "ladder.txt"))
        difference = 0.0
        for row in solver_table(listing):
            for column, value in enumerate(row[1:]):
                difference = max(difference, abs(value - interpolate(theirs, row[0], 2 * column + 1)))
        print(f"{n:>6} | {solver_time:9.3f} {steps:>6} {iterations:>6} | {spice_time:9.3f} {spice_steps!s:>6} "
              f"{spice_iterations!s:>6} | {ratio(solver_time, spice_time):>10} {difference:9.2e}")

    reference = reference_ripple(folder)
    print(f"\nFull-wave bridges, 200 ms; reference ripple of load 1: {reference:.6f} V")
    print(f"{'M':>6} | {'solver s':>9} {'steps':>6} {'iters':>6} {'ripple err':>10} | {'ngspice s':>9} {'steps':>6}"
          f" {'iters':>6} {'ripple err':>10} | {'time ratio':>10}")
    for m in [int(x) for x in arguments.bridges.split(",") if x]:
        with open(os.path.join(folder, "bridge.prb"), "w") as f:
            f.write(rectifier_problem(m))
        with open(os.path.join(folder, "diode.ftn"), "w") as f:
            f.write(diode_table_text())
        with open(os.path.join(folder, "bridge.cir"), "w") as f:
            f.write(rectifier_netlist(m))
        solver_time, _ = run_timed([solver, "bridge.prb", "--hidden"], folder)
        listing = open(os.path.join(folder, "bridge.o")).read()
        steps, iterations = solver_statistics(listing)
        ours = ripple([(row[0], row[1]) for row in solver_table(listing)])
        spice_time, spice = run_timed([ngspice, "-b", "bridge.cir"], folder)
        spice_steps, spice_iterations = ngspice_statistics(spice.stdout + spice.stderr)
        theirs = ripple([(row[0], row[1]) for row in ngspice_rows(os.path.join(folder, "rectifier.txt"))])
        print(f"{m:>6} | {solver_time:9.3f} {steps:>6} {iterations:>6} {abs(ours - reference) / reference:10.2e} |"
              f" {spice_time:9.3f} {spice_steps!s:>6} {spice_iterations!s:>6} {abs(theirs - reference) / reference:10.2e}"
              f" | {ratio(solver_time, spice_time):>10}")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
