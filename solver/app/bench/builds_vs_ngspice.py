#!/usr/bin/env python3
"""Two builds of the solver side by side on the transient classes of the
benchmark page, and two switching converters beside ngspice at equal accuracy.

Classes (the circuits of transient_vs_ngspice.py, written the same way): the
diode clipper, the tank through a valve, the stiff chain, RC ladders of N
sections and full-wave bridges of M loads (the source node first). For each,
BEFORE and AFTER run in turn (one warm-up each, then --pairs interleaved
pairs, every run pinned to one core) and the script prints the median
seconds, the instructions of one run under callgrind (--no-instructions
leaves them out), the steps, the peak memory and the error against the same
independent references as transient_vs_ngspice.py.

Converters: a buck (12 V, 100 kHz, 4 us on, ideal switch, the shipped
diode) and a boost (5 V, 100 kHz, 4.9 us on), each
listed at 1 us; ngspice gets the netlist a user writes: a voltage-controlled
switch of its SW model (1 uohm on, 1 Tohm off), its diode model with the
shipped diode's parameters (IS 10 fA, the thermal voltage 25.9 mV by the
emission coefficient, 1 pF constant junction capacitance, gmin across), and
the same 1 us step bound. ngspice gives up at the switch's edges at
tolerances below 1e-4 ("timestep too small"), so the reference is the AFTER
build at EPS 1e-8, checked against the independent out(2 ms) of the boost
(9.91671 V, a stiff integrator at 1e-10) and against ngspice at RELTOL 1e-4.
Each program runs at a ladder of tolerances (EPS for the solver, RELTOL for
ngspice); the error is the largest |out - reference| over the 1 us rows
("inf": the run stopped short). The last lines pair the solver's default EPS
with ngspice's cheapest tolerance that is at least as accurate, and
ngspice's default with the solver's.

Examples (--examples dc_motor,pendulum,ce_amplifier,flyback): the shipped
examples as they are, each build's steps over all runs of the listing, the
instructions and the largest error of its first transient table relative to
each column's largest value: dc_motor and pendulum against their equations
integrated by scipy's DOP853 at rtol 1e-13 (independent of both builds);
ce_amplifier and flyback, whose devices no closed form reaches, against the
AFTER build at EPS 1e-8 (flyback: EPS 1e-6 and MIN 1E8, whose out(2 ms)
7.0367 V lies within ngspice's 7.036-7.041 V).

Usage: builds_vs_ngspice.py BEFORE AFTER [--ladder 100,1000] [--bridges 1,10]
                            [--circuits clipper,tank,chain] [--converters buck,boost]
                            [--examples dc_motor,pendulum,ce_amplifier,flyback]
                            [--pairs 3] [--cpu N] [--no-instructions]
BEFORE and AFTER are solver programs (for example main's and a branch's
build/solver/app/solver); ngspice and valgrind are needed for their columns
only. The figures of one run are printed as a table per class.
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

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import transient_vs_ngspice as tv  # noqa: E402

SUBMODELS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "vexdesk", "submodels"))
EXAMPLES = os.path.normpath(os.path.join(HERE, "..", "..", "..", "examples"))
# How each example's reference is made: its equations or a tight run's RUN.
EXAMPLE_REFERENCES = {"dc_motor": "equations", "pendulum": "equations", "ce_amplifier": "RUN EPS = 1E-8;",
                      "flyback": "RUN EPS = 1E-6, MIN = 1E8, MAX = 4E4;"}

# The converters: the solver's system, ngspice's netlist body, the run's end.
CONVERTERS = {
    "buck": dict(
        title="buck converter, 12 V, 100 kHz, 4 us on",
        system=["gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 3.9u, TF = 100n, P = 10u;",
                "Ein in = 12;", "S1 in, sw = gate(time) > 0.5;", "D1 > @DIODE 0, sw;", "L1 sw, out = 4.7e-05;",
                "C1 out = 0.0001;", "RL out = 5;"],
        netlist=["Vin in 0 12", "Vg g 0 PULSE(0 1 0 100n 100n 3.9u 10u)", "S1 in sw g 0 swx", "D1 0 sw dx",
                 "L1 sw out 47u", "C1 out 0 100u", "RL out 0 5"],
        end=1e-3),
    "boost": dict(
        title="boost converter, 5 V, 100 kHz, 4.9 us on",
        system=["gate / PULSE / L1 = 0, L2 = 1, TD = 0, TR = 100n, TT = 4.9u, TF = 100n, P = 10u;",
                "Ein in = 5;", "L1 in, sw = 100u;", "S1 sw = gate(time) > 0.5;", "D1 > @DIODE sw, out;",
                "C1 out = 47u;", "RL out = 50;"],
        netlist=["Vin in 0 5", "Vg g 0 PULSE(0 1 0 100n 100n 4.9u 10u)", "L1 in sw 100u", "S1 sw 0 g 0 swx",
                 "D1 sw out dx", "C1 out 0 47u", "RL out 0 50"],
        end=2e-3, known=9.91671),
}
CONVERTER_STEP = 1e-6
# 5e-4 is the default; 1e-2, the loosest the solver takes, is the one to set
# beside ngspice's tolerances, none of which comes as close.
SOLVER_EPS = [5e-4, 1e-4, 1e-5, 1e-6, 1e-2]
NGSPICE_RELTOL = [1e-3, 1e-4, 1e-5, 1e-6]  # 1e-3 is the default
# ngspice's thermal voltage at 27 C against the shipped diode's 25.9 mV.
EMISSION = 25.9e-3 / 0.025852


def instructions(command, cwd):
    """Instructions of one run under callgrind; None without valgrind."""
    if not shutil.which("valgrind"):
        return None
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command, cwd=cwd,
                            capture_output=True, text=True)
    found = re.search(r"Collected\s*:\s*(\d+)", result.stderr)
    return int(found.group(1)) if found else None


def timed(commands, cwd, pairs):
    """Each command in turn, one warm-up each, then pairs rounds: the median
    seconds and the largest peak memory (kB) of each."""
    for command in commands:
        tv.run_timed(command, cwd, tv.CPU)
    times = [[] for _ in commands]
    memory = [0 for _ in commands]
    for _ in range(pairs):
        for k, command in enumerate(commands):
            seconds, _, peak = tv.run_timed(command, cwd, tv.CPU)
            times[k].append(seconds)
            memory[k] = max(memory[k], peak)
    return [statistics.median(t) for t in times], memory


def count(value, scale=1e6):
    return f"{value / scale:10.1f}" if value is not None else f"{'-':>10}"


def compare(title, name, problem, folder, builds, pairs, with_instructions, error_of):
    """One row per build: seconds, instructions (M), steps, MB, error."""
    with open(os.path.join(folder, name + ".prb"), "w") as f:
        f.write(problem)
    commands = [[solver, name + ".prb", "--hidden", "-o", f"{name}.{k}.o", "-m", SUBMODELS]
                for k, solver in enumerate(builds)]
    seconds, memory = timed(commands, folder, pairs)
    for k, command in enumerate(commands):
        listing = open(os.path.join(folder, f"{name}.{k}.o")).read()
        steps, _ = tv.solver_statistics(listing)
        counted = instructions(command, folder) if with_instructions else None
        label = title if k == 0 else ""
        print(f"{label:<34} {('before', 'after')[k]:>6} | {seconds[k]:8.3f} {count(counted)} {steps!s:>7}"
              f" {memory[k] / 1024:6.1f} {error_of(listing):10.2e}", flush=True)
    return seconds


def classes(arguments, builds, folder):
    print("Transient classes; seconds: median of the interleaved runs; instructions: one run under callgrind (M)")
    print(f"{'class':<34} {'build':>6} | {'seconds':>8} {'instr. M':>10} {'steps':>7} {'MB':>6} {'error':>10}")
    for name in [x for x in arguments.circuits.split(",") if x]:
        title, parameters, problem, _, exact = tv.SMALL_CIRCUITS[name]
        reference = tv.clipper_reference(folder, 1e-9) if exact is None else exact()

        def error(listing, reference=reference, parameters=parameters):
            rows = tv.solver_table(listing)
            worst, _ = tv.largest_error(rows, reference, print_step=parameters["step"])
            return worst if len(rows) == len(reference) else float("inf")
        compare(title, name, problem(), folder, builds, arguments.pairs, arguments.instructions, error)
    for n in [int(x) for x in arguments.ladder.split(",") if x]:
        fine = tv.ladder_reference(folder, n, 1e-12)
        compare(f"RC ladder N = {n}", "ladder", tv.ladder_problem(n), folder, builds, arguments.pairs,
                arguments.instructions, lambda listing: tv.largest_error(tv.solver_table(listing), fine)[0])
    bridges = [int(x) for x in arguments.bridges.split(",") if x]
    if bridges:
        reference = tv.reference_ripple(folder, 5e-7)
        for m in bridges:
            def error(listing):
                rows = tv.solver_table(listing)
                return abs(tv.ripple([(row[0], row[1]) for row in rows]) - reference) / reference
            compare(f"bridges M = {m} (ripple, relative)", "bridge", tv.rectifier_problem(m, True), folder, builds,
                    arguments.pairs, arguments.instructions, error)


def converter_problem(c, eps):
    points = int(round(c["end"] / CONVERTER_STEP)) + 1
    return "\n".join([f"*: {c['title']}", "*SYSTEM;"] + c["system"] +
                     ["*TR;", f"TR 0 {c['end']:g};", f"PRINT ({points}) out;", f"RUN EPS = {eps:g};", "*END;"]) + "\n"


def converter_netlist(c, name, reltol):
    options = f".options noacct interp reltol={reltol:g}"
    return "\n".join([f"* {c['title']}"] + c["netlist"] + [
        ".model swx SW(VT=0.5 VH=0 RON=1u ROFF=1T)",
        f".model dx D(IS=10f N={EMISSION:.7f} CJO=1p M=0)", options, ".save v(out)", ".control",
        f"tran {CONVERTER_STEP:g} {c['end']:g} 0 {CONVERTER_STEP:g} uic", "rusage all", f"wrdata {name}.txt v(out)",
        ".endc", ".end"]) + "\n"


def largest_difference(rows, reference):
    """Largest |v - reference| over the reference's rows after the start
    (ngspice's wrdata leaves out t = 0); a run that stops short counts as a
    failure."""
    by_time = {round(row[0] / CONVERTER_STEP): row[1] for row in rows}
    worst = 0.0
    for time, value in reference[1:]:
        listed = by_time.get(round(time / CONVERTER_STEP))
        if listed is None:
            return float("inf")
        worst = max(worst, abs(listed - value))
    return worst if reference else float("inf")


def converters(arguments, builds, folder):
    ngspice = shutil.which("ngspice")
    if not ngspice:
        print("\nngspice is not installed: the converters are left out")
        return
    for name in [x for x in arguments.converters.split(",") if x]:
        c = CONVERTERS[name]
        # ngspice at tight tolerances gives up at the switch's edges
        # ("timestep too small"): the reference is the AFTER build at EPS
        # 1e-8, checked against an independent value where one is known and
        # against ngspice at RELTOL 1e-4.
        with open(os.path.join(folder, name + "_tight.prb"), "w") as f:
            f.write(converter_problem(c, 1e-8).replace("RUN EPS = 1e-08;", "RUN EPS = 1e-8, MIN = 1E8;"))
        subprocess.run([builds[-1], name + "_tight.prb", "--hidden", "-m", SUBMODELS], cwd=folder,
                       capture_output=True)
        reference = tv.solver_table(open(os.path.join(folder, name + "_tight.o")).read())
        with open(os.path.join(folder, name + "_ref.cir"), "w") as f:
            f.write(converter_netlist(c, name + "_ref", 1e-4))
        subprocess.run([ngspice, "-b", name + "_ref.cir"], cwd=folder, capture_output=True)
        spice = largest_difference(tv.ngspice_rows(os.path.join(folder, name + "_ref.txt")), reference)
        known = ""
        if "known" in c and reference:
            known = f"; at its end {abs(reference[-1][1] - c['known']):.1e} V from the independent {c['known']:g} V"
        print(f"\n{c['title']}: out listed at {CONVERTER_STEP * 1e6:g} us, the step bound of both programs;"
              f" reference the solver at EPS 1e-8{known}; ngspice at RELTOL 1e-4 within {spice:.2e} V of it")
        print(f"{'program':<16} {'tolerance':>9} | {'seconds':>8} {'instr. M':>10} {'steps':>7} {'MB':>6}"
              f" {'error V':>10}")
        rows = []
        for eps in SOLVER_EPS:
            problem = converter_problem(c, eps)
            with open(os.path.join(folder, name + ".prb"), "w") as f:
                f.write(problem)
            commands = [[solver, name + ".prb", "--hidden", "-o", f"{name}.{k}.o", "-m", SUBMODELS]
                        for k, solver in enumerate(builds)]
            seconds, memory = timed(commands, folder, arguments.pairs)
            for k, command in enumerate(commands):
                listing = open(os.path.join(folder, f"{name}.{k}.o")).read()
                steps, _ = tv.solver_statistics(listing)
                error = largest_difference(tv.solver_table(listing), reference)
                counted = instructions(command, folder) if arguments.instructions else None
                program = ("solver before", "solver after")[k]
                rows.append((program, eps, seconds[k], counted, error))
                print(f"{program:<16} {eps:9.0e} | {seconds[k]:8.3f} {count(counted)} {steps!s:>7}"
                      f" {memory[k] / 1024:6.1f} {error:10.2e}", flush=True)
        for reltol in NGSPICE_RELTOL:
            with open(os.path.join(folder, name + ".cir"), "w") as f:
                f.write(converter_netlist(c, name, reltol))
            command = [ngspice, "-b", name + ".cir"]
            (seconds,), (memory,) = timed([command], folder, arguments.pairs)
            result = subprocess.run(command, cwd=folder, capture_output=True, text=True)
            steps, _ = tv.ngspice_statistics(result.stdout + result.stderr)
            error = largest_difference(tv.ngspice_rows(os.path.join(folder, name + ".txt")), reference)
            counted = instructions(command, folder) if arguments.instructions else None
            rows.append(("ngspice", reltol, seconds, counted, error))
            print(f"{'ngspice':<16} {reltol:9.0e} | {seconds:8.3f} {count(counted)} {steps!s:>7} {memory / 1024:6.1f}"
                  f" {error:10.2e}", flush=True)
        pair_at_equal_accuracy(rows)


def pair_at_equal_accuracy(rows):
    """The solver's default beside ngspice's cheapest tolerance at least as
    accurate, and ngspice's default beside the solver's."""
    def cheapest(program, error):
        # By instructions where counted: the seconds of a loaded machine may
        # rank a run at 1e-6 below one at the default.
        fits = [r for r in rows if r[0] == program and r[4] <= error]
        return min(fits, key=lambda r: (r[3] is None, r[3] or 0, r[2])) if fits else None

    def show(a, b):
        if a is None or b is None:
            return "none at least as accurate"
        ratio = f"{a[3] / b[3]:.2f}" if a[3] and b[3] else "-"
        return (f"{a[0]} {a[1]:g} ({a[4]:.2e} V, {a[2]:.3f} s) against {b[0]} {b[1]:g} ({b[4]:.2e} V, {b[2]:.3f} s):"
                f" time {a[2] / b[2]:.2f}, instructions {ratio}")
    for program in ("solver before", "solver after"):
        default = next(r for r in rows if r[0] == program and r[1] == SOLVER_EPS[0])
        print("  equal accuracy: " + show(default, cheapest("ngspice", default[4])))
        spice = next(r for r in rows if r[0] == "ngspice" and r[1] == NGSPICE_RELTOL[0])
        print("  equal accuracy: " + show(cheapest(program, spice[4]), spice))


def listing_tables(listing):
    """Every result table of a listing, in order."""
    starts = [m.start() for m in re.finditer(r"^\s*X \.\.\.", listing, re.M)]
    return [tv.solver_table(listing[start:]) for start in starts]


def listing_steps(listing):
    """The steps of every run of a listing."""
    return sum(int(m.group(1)) for m in re.finditer(r"^Statistics: (\d+) steps", listing, re.M))


def asked_instants(times):
    """The instants a table of evenly spaced rows was asked for, where each
    listed one lies within its seven digits' rounding of them; else the
    listed ones. That rounding alone puts the pendulum's phi 1.9e-6 of its
    swing off a reference read at the listed instants, beyond its EPS.

    >>> asked_instants([0.0, 3.333333, 6.666667, 10.0])[1] == 10 / 3
    True
    >>> asked_instants([0.0, 1.0, 3.0])
    [0.0, 1.0, 3.0]
    """
    if len(times) < 3:
        return times
    first, last, spaces = times[0], times[-1], len(times) - 1
    grid = [first + (last - first) * k / spaces for k in range(spaces + 1)]

    def rounding(x):
        return 0.5e-6 * 10 ** math.floor(math.log10(abs(x))) if x else 0.0

    slack = 1e-12 * abs(last - first)
    if all(abs(t - g) <= 1.01 * max(rounding(t), rounding(g)) + slack for t, g in zip(times, grid)):
        return grid
    return times


def example_reference(name, times, folder, after):
    """Rows (t, values...) at times, from the example's equations or from
    the AFTER build's tight run; None where they cannot be made."""
    if EXAMPLE_REFERENCES[name] == "equations":
        try:
            import numpy as np
            from scipy.integrate import solve_ivp
        except ImportError:
            return None

        def motor(t, y):
            current, wm, torque, wf, _ = y
            return [(12.0 - 1.5 * current - 50e-3 * wm) / 5e-3, (50e-3 * current - 1e-6 * wm - torque) / 20e-6,
                    5.0 * (wm - wf), (torque - 2e-6 * wf * abs(wf)) / 80e-6, wf]

        def pendulum(t, y):
            return [y[1], -0.2 * y[1] - 9.81 / 0.5 * np.sin(y[0])]
        if name == "dc_motor":
            s = solve_ivp(motor, (0, 1), [0.0] * 5, method="DOP853", rtol=1e-13, atol=1e-12, t_eval=times)
            return [[t, s.y[0][k], s.y[1][k], s.y[3][k], s.y[4][k]] for k, t in enumerate(times)]
        s = solve_ivp(pendulum, (0, 10), [0.5, 0.0], method="DOP853", rtol=1e-13, atol=1e-14, t_eval=times)
        return [[t, s.y[0][k], s.y[1][k], 0.5 * (1 - np.cos(s.y[0][k]))] for k, t in enumerate(times)]
    text = open(os.path.join(EXAMPLES, name + ".prb")).read()
    tight = re.sub(r"^RUN\b[^;]*;", EXAMPLE_REFERENCES[name], text, count=1, flags=re.M)
    with open(os.path.join(folder, name + "_tight.prb"), "w") as f:
        f.write(tight)
    subprocess.run([after, name + "_tight.prb", "--hidden", "-m", SUBMODELS + ";" + EXAMPLES], cwd=folder,
                   capture_output=True)
    return first_transient(open(os.path.join(folder, name + "_tight.o")).read())


def first_transient(listing):
    """The first table with more than one row."""
    return next((t for t in listing_tables(listing) if len(t) > 1), [])


def relative_error(rows, reference):
    """Largest |value - reference| over the rows, relative to each column's
    largest reference value; inf where the rows do not match."""
    if not reference or len(rows) != len(reference):
        return float("inf")
    worst = 0.0
    for column in range(1, len(reference[0])):
        scale = max(abs(r[column]) for r in reference) or 1.0
        worst = max(worst, max(abs(a[column] - b[column]) for a, b in zip(rows, reference)) / scale)
    return worst


def examples(arguments, builds, folder):
    names = [x for x in arguments.examples.split(",") if x]
    if not names:
        return
    print("\nExamples; steps: all runs of the listing; error: the first transient table against the reference,"
          " relative to each column's largest value")
    print(f"{'example':<34} {'build':>6} | {'seconds':>8} {'instr. M':>10} {'steps':>7} {'MB':>6} {'error':>10}")
    for name in names:
        shutil.copy(os.path.join(EXAMPLES, name + ".prb"), os.path.join(folder, name + ".prb"))
        commands = [[solver, name + ".prb", "--hidden", "-o", f"{name}.{k}.o", "-m", SUBMODELS + ";" + EXAMPLES]
                    for k, solver in enumerate(builds)]
        seconds, memory = timed(commands, folder, arguments.pairs)
        listings = [open(os.path.join(folder, f"{name}.{k}.o")).read() for k in range(len(builds))]
        times = asked_instants([row[0] for row in first_transient(listings[-1])])
        reference = example_reference(name, times, folder, builds[-1])
        for k, command in enumerate(commands):
            counted = instructions(command, folder) if arguments.instructions else None
            error = relative_error(first_transient(listings[k]), reference) if reference is not None else None
            shown = f"{error:10.2e}" if error is not None else f"{'-':>10}"
            print(f"{name if k == 0 else '':<34} {('before', 'after')[k]:>6} | {seconds[k]:8.3f} {count(counted)}"
                  f" {listing_steps(listings[k]):>7} {memory[k] / 1024:6.1f} {shown}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--ladder", default="100,1000")
    parser.add_argument("--bridges", default="1,10")
    parser.add_argument("--circuits", default="clipper,tank,chain")
    parser.add_argument("--converters", default="buck,boost")
    parser.add_argument("--examples", default="dc_motor,pendulum,ce_amplifier,flyback")
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--cpu", type=int, help="the core the timed runs are pinned to (default: the last one)")
    parser.add_argument("--no-instructions", dest="instructions", action="store_false")
    arguments = parser.parse_args()
    unknown = {x for x in arguments.circuits.split(",") if x} - set(tv.SMALL_CIRCUITS)
    unknown |= {x for x in arguments.converters.split(",") if x} - set(CONVERTERS)
    unknown |= {x for x in arguments.examples.split(",") if x} - set(EXAMPLE_REFERENCES)
    if unknown:
        sys.exit("unknown circuit: " + ", ".join(sorted(unknown)))
    tv.pin_to_core(arguments.cpu)
    builds = [os.path.abspath(arguments.before), os.path.abspath(arguments.after)]
    folder = tempfile.mkdtemp(prefix="bench-classes-")
    classes(arguments, builds, folder)
    examples(arguments, builds, folder)
    converters(arguments, builds, folder)
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
