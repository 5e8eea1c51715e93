#!/usr/bin/env python3
"""Transient runs of the solver side by side with ngspice on the same circuits.

RC ladder: N sections of 10 ohm and 1 pF driven by a 1 V trapezoidal pulse,
1 us run, 1 ns print step. Full-wave bridges: M bridges of exponential diodes
with RC loads on one 50 Hz source over 200 ms, 10 us print step, written in
two statement orders: the source node that all bridges share first, as
circuits are usually written, and after every bridge's own nodes.

Fair by construction:
- timing: the two programs run in turn, one warm-up each and then five pairs
  (A B A B ...), every run pinned to the same core (taskset); the medians and
  the median of the pair ratios are printed, with each program's peak
  resident memory;
- the same models: ngspice's bridges use its own compiled diode model, the
  solver's the same exponential written as an expression, each diode with the
  same leak resistor beside it;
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
  (rectifier_reference.c, its own error printed likewise), never one program
  against the other;
- sizes up to N = 20000 and M = 300, with the exponent p of time ~ size^p
  fitted over the sizes run.

Inverter chains: N resistor-transistor inverters (the transistor written
as users write it, three exponential junction elements in a submodel, with
constant junction capacitances; ngspice's is its own compiled transistor
model with the same parameters and the capacitors beside it), both from
their operating point, with the Newton iterations and the time per
iteration.

Static solutions from rest beside ngspice's operating point: a chain of 5
op-amps of 21 transistors each (the shipped QNPN and QPNP submodels; ngspice
its own transistor model), a diode through 1 kohm from 50 V and the inverter
chain; and circuits with no static solution (N switches that flip at every
iteration), timed to the error.

Inverter chains from rest (--from-rest): the same chains' static solution
with no start given, the solver's continuation methods against ngspice's
own from rest (its gmin and source stepping), with the Newton iterations,
the time per iteration and the first and last stage's voltages.

Usage: transient_vs_ngspice.py SOLVER [--ladder 10,100,1000,5000,20000]
                               [--bridges 1,10,30,100,300] [--inverters 50,200,1000]
                               [--rest opamps,diode,inverters] [--rest-inverters 1000]
                               [--switches 500,2000] [--from-rest 200,400,1000]
                               [--pairs 5] [--cpu N]
ngspice is needed for the comparison only; it is no part of the build.
"""

import argparse
import collections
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

# The bridge diodes: saturation current (A), emission coefficient 1 and kT/q
# at 27 C (V), each with a leak resistor (ohm) beside it that ties a bridge's
# nodes while all four diodes are off.
DIODE = dict(saturation=1e-14, thermal=0.025864917, leak=1e9)
SOURCE_AMPLITUDE = 10.0
FREQUENCY = 50.0
LOAD_R = 1000.0
LOAD_C = 100e-6
RECTIFIER_END = 0.2
RECTIFIER_STEP = 10e-6
# Bridge counts up to which the solver also runs the shared-node-first
# bridges in the natural column order, to show its results agree.
NATURAL_CHECK_LIMIT = 30
LADDER_END = 1e-6
LADDER_STEP = 1e-9
# The pulse: delay, rise, width, fall (V from 0 to 1).
PULSE = (10e-9, 1e-9, 300e-9, 1e-9)
# Beyond this many sections the pulse has not arrived within the run (the
# voltage at section n falls like erfc(n / (2 sqrt(t / RC))), 2e-11 here):
# the reference runs this many and lists 0 further on.
REFERENCE_SECTIONS = 3000

# Diode clipper: a 5 V, 1 kHz source through 1 kohm onto 10 nF with two
# antiparallel diodes (Is 1e-14 A, emission coefficient 1, kT/q at 27 C);
# 2 ms, 1 us print step.
CLIPPER = dict(amplitude=5.0, frequency=1000.0, r=1000.0, c=10e-9, saturation=1e-14, thermal=0.025864917,
               end=2e-3, step=1e-6)
# Tank of 0.5 m2 fed 0.5 l/s and drained through a valve of flow
# 1e-3 sqrt(level) m3/s, from a level of 2 m towards 0.25 m; 2000 s, 1 s print
# step. The level is a node voltage, the flows currents.
TANK = dict(area=0.5, valve=1e-3, inflow=0.5e-3, start=2.0, end=2000.0, step=1.0)
# Stiff chain: seven first-order lags in cascade (each a transconductance of
# 1 mS into 1 kohm and a capacitor) with time constants 1 us, 10 us, ... 1 s,
# driven by a 1 V step rising in 1 us; 5 s, 1 ms print step.
CHAIN = dict(taus=[10.0 ** (k - 6) for k in range(7)], r=1000.0, rise=1e-6, end=5.0, step=1e-3)
# Inverter chain: N resistor-transistor inverters, each a 10 kohm base
# resistor from the stage before and a 1 kohm collector resistor to the 5 V
# supply; the transistor is three exponential junction elements (transport
# form: base-emitter and base-collector currents and the transfer current)
# with constant junction capacitances, the same on both sides. The first base
# is driven by a 0 to 5 V step after 10 ns; both programs start from their
# operating point, and the run lasts until the edge has passed the last stage
# (about 10 ns a stage).
INVERTER = dict(saturation=1e-15, bf=100.0, br=1.0, thermal=0.025864917, rb=10e3, rc=1e3, cje=1e-12, cjc=0.5e-12,
                supply=5.0, delay=10e-9, rise=1e-9, stage=12e-9, step=1e-9)


def inverter_end(n):
    """The run's end: past the edge's arrival at the last stage."""
    return INVERTER["delay"] + 50e-9 + INVERTER["stage"] * n


def run_timed(command, cwd, cpu=None):
    """Runs the command, pinned to the core when one is given; answers the
    seconds, the finished process and its peak resident memory in kB."""
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    launcher = os.path.join(cwd, "peak_memory")
    if not os.path.exists(launcher):
        subprocess.run(["cc", "-O2", "-o", launcher, os.path.join(HERE, "peak_memory.c")], check=True)
    peak = os.path.join(cwd, "peak_memory.txt")
    start = time.perf_counter()
    result = subprocess.run([launcher, peak] + command, cwd=cwd, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    with open(peak) as f:
        return seconds, result, int(f.read())


# What timed_pairs answers: the median seconds of each program, the median of
# the pair ratios, the last finished process of each, the largest peak
# resident memory of each in kB and the seconds of every timed run of each.
Timing = collections.namedtuple("Timing", "ours theirs ratio our_result their_result our_memory their_memory "
                                           "our_times their_times")

# The core every timed run is pinned to; None runs them unpinned.
CPU = None


def timed_pairs(ours, theirs, cwd, pairs):
    """Runs both commands in turn, one warm-up each, then the pairs."""
    run_timed(ours, cwd, CPU)
    run_timed(theirs, cwd, CPU)
    our_times, their_times, ratios = [], [], []
    our_result = their_result = None
    our_memory = their_memory = 0
    for _ in range(pairs):
        a, our_result, our_peak = run_timed(ours, cwd, CPU)
        b, their_result, their_peak = run_timed(theirs, cwd, CPU)
        our_times.append(a)
        their_times.append(b)
        ratios.append(a / b if b > 0 else float("inf"))
        our_memory = max(our_memory, our_peak)
        their_memory = max(their_memory, their_peak)
    return Timing(statistics.median(our_times), statistics.median(their_times), statistics.median(ratios),
                  our_result, their_result, our_memory, their_memory, our_times, their_times)


def pin_to_core(cpu):
    """Pins the timed runs to the core (default: the last one this process may
    use); without taskset they run unpinned."""
    global CPU
    if not shutil.which("taskset"):
        print("taskset is not installed: the runs are not pinned to a core")
        return
    CPU = cpu if cpu is not None else max(os.sched_getaffinity(0))


def exponent(sizes, times):
    """Least-squares slope of log(time) over log(size): time ~ size^p; None below two sizes."""
    points = [(math.log(s), math.log(t)) for s, t in zip(sizes, times) if s > 0 and t > 0]
    mx = sum(x for x, _ in points) / len(points) if points else 0.0
    my = sum(y for _, y in points) / len(points) if points else 0.0
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx if sxx > 0 else None


def print_exponents(symbol, sizes, our_times, their_times):
    """The fitted exponents, where the sizes allow a fit."""
    ours, theirs = exponent(sizes, our_times), exponent(sizes, their_times)
    if ours is None or theirs is None:
        print(f"time ~ {symbol}^p: needs two sizes or more")
        return
    print(f"time ~ {symbol}^p: solver p = {ours:.2f}, ngspice p = {theirs:.2f}")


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


def diode_current(voltage):
    """The bridge diode's current as a solver expression of a voltage expression."""
    d = DIODE
    return f"{d['saturation']:g} * (EXP(({voltage}) / {d['thermal']!r}) - 1)"


def bridge_statements(m, shared_first, own, shared, source):
    """The statements of m bridges in the chosen order. own(k) gives bridge
    k's statements that leave the source node alone, shared(k) those that
    name it, source() the source: first the source and each bridge whole, or
    every bridge's own statements, then the shared ones, then the source."""
    if shared_first:
        return source() + [line for k in range(1, m + 1) for line in shared(k) + own(k)]
    return ([line for k in range(1, m + 1) for line in own(k)] +
            [line for k in range(1, m + 1) for line in shared(k)] + source())


def rectifier_problem(m, shared_first):
    leak = DIODE["leak"]

    def own(k):
        p, q = f"p{k}", f"q{k}"
        return [f"JB{k} 0, {p} = {diode_current('-V.' + p)};", f"RB{k} 0, {p} = {leak:g};",
                f"JD{k} {q}, 0 = {diode_current('V.' + q)};", f"RD{k} {q}, 0 = {leak:g};",
                f"C{k} {p}, {q} = {LOAD_C};", f"R{k} {p}, {q} = {LOAD_R};"]

    def shared(k):
        p, q = f"p{k}", f"q{k}"
        return [f"JA{k} s, {p} = {diode_current(f'V.s - V.{p}')};", f"RA{k} s, {p} = {leak:g};",
                f"JC{k} {q}, s = {diode_current(f'V.{q} - V.s')};", f"RC{k} {q}, s = {leak:g};"]

    def source():
        return [f"E1 s = {SOURCE_AMPLITUDE} * SIN(2PI * {FREQUENCY} * time);"]

    # Nodes are numbered as they first appear.
    lines = [f"*:{m} full-wave bridge rectifiers", "*SYSTEM;"] + bridge_statements(m, shared_first, own, shared, source)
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
        if not rows and all(f.isdigit() for f in fields):
            continue  # the header's own continuation: column numbers
        try:
            values = [float(f) for f in fields]
        except ValueError:
            if rows:
                break
            continue
        # More than four values wrap onto lines indented past the x column.
        if rows and len(line) - len(line.lstrip()) > 8:
            rows[-1] += values
        else:
            rows.append(values)
    return rows


def clipper_problem():
    c = CLIPPER
    points = int(round(c["end"] / c["step"])) + 1
    diode = f"{c['saturation']:g} * (EXP({{}}V.out / {c['thermal']!r}) - 1)"
    return "\n".join([
        "*:Diode clipper", "*SYSTEM;",
        f"E1 in = {c['amplitude']:g} * SIN(2PI * {c['frequency']:g} * time);",
        f"R1 in, out = {c['r']:g};", f"C1 out = {c['c']:g};",
        f"JD1 out = {diode.format('')};", f"JD2 0, out = {diode.format('-')};",
        "*TR;", "INIT !XMAX = 1m;", f"TR 0 {c['end']:g};", f"PRINT ({points}) out;", "RUN;", "*END;"]) + "\n"


def tank_problem():
    t = TANK
    points = int(round(t["end"] / t["step"])) + 1
    return "\n".join([
        "*:Tank drained through a valve", "*SYSTEM;",
        f"J1 0, level = {t['inflow']:g};", f"C1 level = {t['area']:g};",
        f"J2 level = {t['valve']:g} * SQRT(V.level);",
        "*TR;", f"INIT level = {t['start']:g}, !XMAX = 1m;", f"TR 0 {t['end']:g};",
        f"PRINT ({points}) level;", "RUN;", "*END;"]) + "\n"


def chain_problem():
    c = CHAIN
    points = int(round(c["end"] / c["step"])) + 1
    lines = ["*:Stiff chain of first-order lags", "*SYSTEM;",
             f"pls / PULSE / L1 = 0, L2 = 1, TD = 0, TR = {c['rise']:g}, TT = 100, TF = {c['rise']:g}, P = 1000;",
             "E1 a0 = pls(time);"]
    for k, tau in enumerate(c["taus"], 1):
        lines += [f"J{k} 0, a{k} = V.a{k - 1} / {c['r']:g};", f"R{k} a{k} = {c['r']:g};",
                  f"C{k} a{k} = {tau / c['r']:g};"]
    probes = ", ".join(f"a{k}" for k in range(1, len(c["taus"]) + 1))
    lines += ["*TR;", "INIT !XMAX = 1m;", f"TR 0 {c['end']:g};", f"PRINT ({points}) {probes};", "RUN;", "*END;"]
    return "\n".join(lines) + "\n"


def inverter_probes(n):
    return sorted({1, max(1, n // 2), n})


def inverter_problem(n):
    c = INVERTER
    end = inverter_end(n)
    points = int(round(end / c["step"])) + 1
    lines = [f"*:Chain of {n} resistor-transistor inverters", "*SYSTEM;",
             f"DEFMAC NPN3 c, b, e / IS = {c['saturation']:g}, BF = {c['bf']:g}, BR = {c['br']:g},"
             f" VT = {c['thermal']!r}, CJE = {c['cje']:g}, CJC = {c['cjc']:g};",
             "Jbe b, e = IS / BF * (EXP((V.b - V.e) / VT) - 1);",
             "Jbc b, c = IS / BR * (EXP((V.b - V.c) / VT) - 1);",
             "Jce c, e = IS * (EXP((V.b - V.e) / VT) - EXP((V.b - V.c) / VT));",
             "Cbe b, e = CJE;", "Cbc b, c = CJC;", "EO@;",
             f"pls / PULSE / L1 = 0, L2 = {c['supply']:g}, TD = {c['delay']:g}, TR = {c['rise']:g},"
             f" TT = 1, TF = {c['rise']:g}, P = 10;",
             f"E1 x0 = pls(time);", f"E2 vcc = {c['supply']:g};"]
    for i in range(1, n + 1):
        lines += [f"RB{i} x{i - 1}, b{i} = {c['rb']:g};", f"Q{i} > @ NPN3 x{i}, b{i}, 0;",
                  f"RC{i} vcc, x{i} = {c['rc']:g};"]
    probes = ", ".join(f"x{p}" for p in inverter_probes(n))
    # Newton's start for the operating point: every other stage conducts.
    guesses = ", ".join(f"b{i} = {0.0 if i % 2 else 0.75:g}, x{i} = {c['supply'] if i % 2 else 0.1:g}"
                        for i in range(1, n + 1))
    lines += ["*TR;", f"INIT {guesses}, !XMAX = 1m;", f"DCTR 0 {end:g};", f"PRINT ({points}) {probes};", "RUN;",
              "*END;"]
    return "\n".join(lines) + "\n"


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


def rectifier_netlist(m, shared_first):
    leak = DIODE["leak"]

    def own(k):
        p, q = f"p{k}", f"q{k}"
        return [f"DB{k} 0 {p} dx", f"RB{k} 0 {p} {leak:g}", f"DD{k} {q} 0 dx", f"RD{k} {q} 0 {leak:g}",
                f"C{k} {p} {q} {LOAD_C}", f"R{k} {p} {q} {LOAD_R}"]

    def shared(k):
        p, q = f"p{k}", f"q{k}"
        return [f"DA{k} s {p} dx", f"RA{k} s {p} {leak:g}", f"DC{k} {q} s dx", f"RC{k} {q} s {leak:g}"]

    def source():
        return [f"V1 s 0 SIN(0 {SOURCE_AMPLITUDE} {FREQUENCY})"]

    # ngspice's own diode model: no series resistance or junction
    # capacitance, so the same exponential (beside ngspice's gmin of 1e-12 S).
    lines = ([f"* {m} full-wave bridge rectifiers"] + bridge_statements(m, shared_first, own, shared, source) +
             [f".model dx D(IS={DIODE['saturation']:g} N=1)", ".options noacct interp", ".save v(p1) v(q1)",
              ".control", f"tran {RECTIFIER_STEP:g} {RECTIFIER_END} 0 {RECTIFIER_STEP:g}", "rusage all",
              "wrdata rectifier.txt v(p1)-v(q1)", ".endc", ".end"])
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


def clipper_netlist():
    c = CLIPPER
    # ngspice's own diode model: no series resistance or junction capacitance,
    # so the same exponential (beside ngspice's gmin of 1e-12 S).
    return "\n".join([
        "* diode clipper", f"V1 in 0 SIN(0 {c['amplitude']:g} {c['frequency']:g})",
        f"R1 in out {c['r']:g}", f"C1 out 0 {c['c']:g}", "D1 out 0 dx", "D2 0 out dx",
        f".model dx D(IS={c['saturation']:g} N=1)",
        ".options noacct interp", ".save v(out)", ".control",
        f"tran {c['step']:g} {c['end']:g} 0 {c['step']:g}", "rusage all", "wrdata clipper.txt v(out)",
        ".endc", ".end"]) + "\n"


def tank_netlist():
    t = TANK
    return "\n".join([
        "* tank drained through a valve", f"I1 0 level {t['inflow']:g}", f"C1 level 0 {t['area']:g}",
        f"B1 level 0 I = {t['valve']:g} * sqrt(v(level))", f".ic v(level)={t['start']:g}",
        ".options noacct interp", ".save v(level)", ".control",
        f"tran {t['step']:g} {t['end']:g} 0 {t['step']:g}", "rusage all", "wrdata tank.txt v(level)",
        ".endc", ".end"]) + "\n"


def chain_netlist():
    c = CHAIN
    lines = ["* stiff chain of first-order lags", f"V1 a0 0 PULSE(0 1 0 {c['rise']:g} {c['rise']:g} 100 1000)"]
    for k, tau in enumerate(c["taus"], 1):
        lines += [f"G{k} 0 a{k} a{k - 1} 0 {1 / c['r']:g}", f"R{k} a{k} 0 {c['r']:g}",
                  f"C{k} a{k} 0 {tau / c['r']:g}"]
    saves = " ".join(f"v(a{k})" for k in range(1, len(c["taus"]) + 1))
    lines += [".options noacct interp", f".save {saves}", ".control",
              f"tran {c['step']:g} {c['end']:g} 0 {c['step']:g}", "rusage all", f"wrdata chain.txt {saves}",
              ".endc", ".end"]
    return "\n".join(lines) + "\n"


def inverter_from_rest(n):
    """The chain's static solution from rest: no INIT, and DC for the run."""
    lines = []
    for line in inverter_problem(n).splitlines():
        if line.startswith("INIT "):
            continue
        if line.startswith("DCTR "):
            line = "DC;"
        elif line.startswith("PRINT "):
            line = "PRINT " + ", ".join(f"x{p}" for p in inverter_probes(n)) + ";"
        lines.append(line)
    return "\n".join(lines) + "\n"


def inverter_netlist_from_rest(n):
    saves = " ".join(f"v(x{p})" for p in inverter_probes(n))
    lines = []
    for line in inverter_netlist(n).splitlines():
        if line.startswith("tran "):
            lines += ["op", f"print {saves}"]
        elif not line.startswith((".save", "wrdata")):
            lines.append(line)
    return "\n".join(lines) + "\n"


def inverter_netlist(n):
    c = INVERTER
    lines = [f"* chain of {n} resistor-transistor inverters",
             f"V1 x0 0 PULSE(0 {c['supply']:g} {c['delay']:g} {c['rise']:g} {c['rise']:g} 1 10)",
             f"V2 vcc 0 {c['supply']:g}"]
    for i in range(1, n + 1):
        lines += [f"RB{i} x{i - 1} b{i} {c['rb']:g}", f"Q{i} x{i} b{i} 0 qn", f"RC{i} vcc x{i} {c['rc']:g}",
                  f"CE{i} b{i} 0 {c['cje']:g}", f"CC{i} b{i} x{i} {c['cjc']:g}"]
    saves = " ".join(f"v(x{p})" for p in inverter_probes(n))
    # ngspice's own compiled transistor model with neither resistances, Early
    # voltages nor charges: the same three exponentials (beside its gmin).
    lines += [f".model qn NPN(IS={c['saturation']:g} BF={c['bf']:g} BR={c['br']:g})",
              ".options noacct interp", f".save {saves}", ".control",
              f"tran {c['step']:g} {inverter_end(n):g} 0 {c['step']:g}", "rusage all", f"wrdata inverters.txt {saves}",
              ".endc", ".end"]
    return "\n".join(lines) + "\n"


# ---- static solutions from rest ---------------------------------------------------

# The shipped transistor submodels (QNPN, QPNP: Ebers-Moll in the transport
# form, GMIN across each junction) that the op-amps are built of; the
# thermal voltage is set to ngspice's kT/q at 27 C on every transistor.
SUBMODELS = os.path.join(HERE, "..", "..", "..", "vexdesk", "submodels")
OPAMP = dict(stages=5, supply=15.0, input=0.1, feedback=10e3, ground=10e3, saturation=10e-15, bf=100.0, br=1.0,
             thermal=0.025864917)


def opamp(k, plus, minus, out):
    """Op-amp k of the chain, 21 transistors in the classic internally
    compensated topology without its capacitor (no part of a static
    solution): the input stage of NPN followers and common-base PNPs over a
    mirror load, its bias loop and Widlar source, a PNP mirror with
    two outputs (a quarter and three quarters), the Darlington gain stage
    and a class-AB output biased by two diode-connected transistors and
    driven by a PNP follower. Answers the transistors (type, name, collector,
    base, emitter, saturation current) and the resistors (name, a, b, ohm);
    every node but the supplies, the inputs and the output is its own."""
    def n(name):
        return f"s{k}{name}"
    i_s = OPAMP["saturation"]
    transistors = [
        ("N", "Q1", n("a1"), plus, n("a3"), i_s), ("N", "Q2", n("a1"), minus, n("a4"), i_s),
        ("P", "Q3", n("a5"), n("a10"), n("a3"), i_s), ("P", "Q4", n("a6"), n("a10"), n("a4"), i_s),
        ("N", "Q5", n("a5"), n("a7"), n("a8"), i_s), ("N", "Q6", n("a6"), n("a7"), n("a9"), i_s),
        ("N", "Q7", "vcc", n("a5"), n("a7"), i_s),
        ("P", "Q8", n("a1"), n("a1"), "vcc", i_s), ("P", "Q9", n("a10"), n("a1"), "vcc", i_s),
        ("N", "Q10", n("a10"), n("a11"), n("a12"), i_s), ("N", "Q11", n("a11"), n("a11"), "vee", i_s),
        ("P", "Q12", n("a13"), n("a13"), "vcc", i_s),
        ("P", "Q13a", n("a14"), n("a13"), "vcc", i_s / 4), ("P", "Q13b", n("a17"), n("a13"), "vcc", 3 * i_s / 4),
        ("N", "Q16", "vcc", n("a6"), n("a15"), i_s), ("N", "Q17", n("a17"), n("a15"), n("a16"), i_s),
        ("N", "Q18", n("a14"), n("a14"), n("a19"), i_s), ("N", "Q19", n("a19"), n("a19"), n("a22"), i_s),
        ("P", "Q23", "vee", n("a17"), n("a22"), i_s),
        ("N", "Q14", "vcc", n("a14"), n("a18"), i_s), ("P", "Q20", "vee", n("a22"), n("a20"), i_s)]
    resistors = [
        ("R1", n("a8"), "vee", 1e3), ("R2", n("a9"), "vee", 1e3), ("R3", n("a7"), "vee", 50e3),
        ("R4", n("a12"), "vee", 5e3), ("R5", n("a13"), n("a11"), 39e3), ("R8", n("a16"), "vee", 100.0),
        ("R9", n("a15"), "vee", 50e3), ("R6", n("a18"), out, 27.0), ("R7", n("a20"), out, 22.0)]
    return transistors, resistors


def opamp_chain():
    """The chain: each op-amp a non-inverting amplifier of gain 2 (10k from
    the output to the inverting input, 10k from there to ground) driven by
    the one before, the first by 0.1 V; answers the op-amps' parts and the
    probes (every output)."""
    c = OPAMP
    stages = []
    for k in range(1, c["stages"] + 1):
        transistors, resistors = opamp(k, f"o{k - 1}" if k > 1 else "in", f"s{k}fb", f"o{k}")
        resistors += [("Rf", f"o{k}", f"s{k}fb", c["feedback"]), ("Rg", f"s{k}fb", "0", c["ground"])]
        stages.append((k, transistors, resistors))
    return stages, [f"o{k}" for k in range(1, c["stages"] + 1)]


def opamp_chain_problem():
    c = OPAMP
    stages, probes = opamp_chain()
    count = sum(len(t) for _, t, _ in stages)
    lines = [f"*:Chain of {c['stages']} transistor op-amps ({count} transistors)", "*SYSTEM;",
             f"E1 vcc = {c['supply']:g};", f"E2 vee = {-c['supply']:g};", f"E3 in = {c['input']:g};"]
    for k, transistors, resistors in stages:
        for kind, name, col, base, emitter, i_s in transistors:
            pins = f"{col}, {base}, {emitter}" if kind == "N" else f"{emitter}, {base}, {col}"
            lines.append(f"{name}s{k} > @Q{'NPN' if kind == 'N' else 'PNP'} {pins} / IS = {i_s:g}, BF = {c['bf']:g},"
                         f" BR = {c['br']:g}, VT = {c['thermal']!r};")
        for name, a, b, ohm in resistors:
            lines.append(f"{name}s{k} {a} = {ohm:g};" if b == "0" else f"{name}s{k} {a}, {b} = {ohm:g};")
    lines += ["*TR;", "DC;", "PRINT " + ", ".join(probes) + ";", "RUN;", "*END;"]
    return "\n".join(lines) + "\n"


def opamp_chain_netlist(tight=False):
    c = OPAMP
    stages, probes = opamp_chain()
    lines = [f"* chain of {c['stages']} transistor op-amps", f"V1 vcc 0 {c['supply']:g}", f"V2 vee 0 {-c['supply']:g}",
             f"V3 in 0 {c['input']:g}"]
    models = {}
    for k, transistors, resistors in stages:
        for kind, name, col, base, emitter, i_s in transistors:
            model = f"q{kind.lower()}{len(models)}"
            model = models.setdefault((kind, i_s), model)
            lines.append(f"{name}s{k} {col} {base} {emitter} {model}")
        for name, a, b, ohm in resistors:
            lines.append(f"{name}s{k} {a} {b} {ohm:g}")
    # ngspice's own compiled transistor model with neither resistances, Early
    # voltages nor charges: the same three exponentials, its gmin across each
    # junction as the submodels' GMIN.
    for (kind, i_s), model in models.items():
        lines.append(f".model {model} {'NPN' if kind == 'N' else 'PNP'}(IS={i_s:g} BF={c['bf']:g} BR={c['br']:g})")
    lines += rest_control(probes, tight)
    return "\n".join(lines) + "\n"


def rest_control(probes, tight=False):
    """ngspice's operating point from rest, its values to 15 digits; tight:
    to tolerances far below the listed digits (its default reltol of 1e-3
    leaves the 50 V diode 4e-6 V from its point), for the values compared."""
    options = ".options noacct" + (" reltol=1e-8 vntol=1e-10 abstol=1e-14" if tight else "")
    return [options, ".control", "set numdgt=15", "op", "rusage all",
            "print " + " ".join(f"v({p})" for p in probes), ".endc", ".end"]


# A diode through 1 kohm from 50 V, the exponential with ngspice's kT/q at 27 C.
DIODE_50V = dict(volts=50.0, r=1e3, saturation=1e-14, thermal=0.025864917)


def diode_50v_problem():
    d = DIODE_50V
    return "\n".join([
        "*:Diode through 1 kohm from 50 V", "*SYSTEM;", f"E1 s = {d['volts']:g};", f"R1 s, a = {d['r']:g};",
        f"JD1 a = {d['saturation']:g} * (EXP(V.a / {d['thermal']!r}) - 1);",
        "*TR;", "DC;", "PRINT a;", "RUN;", "*END;"]) + "\n"


def diode_50v_netlist(tight=False):
    d = DIODE_50V
    return "\n".join([
        "* diode through 1 kohm from 50 V", f"V1 s 0 {d['volts']:g}", f"R1 s a {d['r']:g}", "D1 a 0 dx",
        f".model dx D(IS={d['saturation']:g} N=1)"] + rest_control(["a"], tight)) + "\n"


def inverter_rest_problem(n):
    """The inverter chain's static solution from rest (no INIT)."""
    lines = inverter_problem(n).splitlines()
    body = lines[:lines.index("*TR;")]
    probes = ", ".join(f"x{p}" for p in inverter_probes(n))
    return "\n".join(body + ["*TR;", "DC;", f"PRINT {probes};", "RUN;", "*END;"]) + "\n"


def inverter_rest_netlist(n, tight=False):
    lines = inverter_netlist(n).splitlines()
    body = [line for line in lines[:lines.index(".options noacct interp")]]
    return "\n".join(body + rest_control([f"x{p}" for p in inverter_probes(n)], tight)) + "\n"


def switches_problem(n):
    """N switches, each closed while its own node is below half the source
    and opening it: no static solution, every switch flips at each iteration."""
    lines = [f"*:{n} switches that flip at every iteration", "*SYSTEM;", "E1 a = 5;"]
    for i in range(1, n + 1):
        lines += [f"S{i} a, b{i} = V.b{i} < 2.5;", f"R{i} b{i} = 1k;"]
    return "\n".join(lines + ["*TR;", "DC;", "PRINT b1;", "RUN;", "*END;"]) + "\n"


def switches_netlist(n):
    """ngspice's voltage-controlled switch, on while V(0) - V(b) > -2.5,
    without hysteresis; 1 mohm on, 1 Tohm off."""
    lines = [f"* {n} switches that flip at every iteration", "V1 a 0 5"]
    for i in range(1, n + 1):
        lines += [f"S{i} a b{i} 0 b{i} sw", f"R{i} b{i} 0 1k"]
    lines += [".model sw SW(VT=-2.5 VH=0 RON=1m ROFF=1T)"] + rest_control(["b1"])
    return "\n".join(lines) + "\n"


# ---- comparison ------------------------------------------------------------------

def ripple(points):
    """Peak-to-peak of the last period of (t, v) points."""
    last = [v for t, v in points if t >= RECTIFIER_END - 1.0 / FREQUENCY - 1e-12]
    return max(last) - min(last)


def reference_ripple(folder, step):
    program = os.path.join(folder, "rectifier_reference")
    if not os.path.exists(program):
        subprocess.run(["cc", "-O2", "-o", program, os.path.join(HERE, "rectifier_reference.c"), "-lm"], check=True)
    arguments = [SOURCE_AMPLITUDE, FREQUENCY, LOAD_R, LOAD_C, RECTIFIER_END, DIODE["saturation"], DIODE["thermal"],
                 DIODE["leak"], step]
    output = subprocess.run([program] + [repr(a) for a in arguments], capture_output=True, text=True,
                            check=True).stdout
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


def largest_error(rows, reference, first_column=1, stride=1, print_step=LADDER_STEP):
    """Largest absolute difference over every print point and probe; rows
    whose time is not on the reference's grid count as failures."""
    by_time = {round(r[0] / print_step): r for r in reference}
    worst, far = 0.0, 0.0
    if not rows:
        return float("inf"), float("inf")
    for row in rows:
        exact = by_time.get(round(row[0] / print_step))
        if exact is None or abs(exact[0] - row[0]) > 1e-3 * print_step:
            return float("inf"), float("inf")
        values = [row[first_column + stride * k] for k in range(len(exact) - 1)]
        errors = [abs(v - e) for v, e in zip(values, exact[1:])]
        worst = max(worst, max(errors))
        far = max(far, errors[-1])
    return worst, far


def clipper_reference(folder, step):
    """Rows (t, v) of the fine Runge-Kutta reference of the clipper."""
    program = os.path.join(folder, "clipper_reference")
    if not os.path.exists(program):
        subprocess.run(["cc", "-O2", "-o", program, os.path.join(HERE, "clipper_reference.c"), "-lm"], check=True)
    c = CLIPPER
    arguments = [repr(c[k]) for k in ("amplitude", "frequency", "r", "c", "saturation", "thermal", "end", "step")]
    output = subprocess.run([program] + arguments + [repr(step)], capture_output=True, text=True, check=True).stdout
    return [[float(x) for x in line.split()] for line in output.splitlines() if line.strip()]


def tank_reference():
    """Rows (t, level) of the closed form: with s = sqrt(level) and
    se = inflow / valve, t = 2 area / valve ((s0 - s) + se ln((s0 - se) / (s - se)));
    solved for s by bisection to the last bit."""
    t = TANK
    se = t["inflow"] / t["valve"]
    s0 = math.sqrt(t["start"])
    scale = 2.0 * t["area"] / t["valve"]

    def level(time):
        if time <= 0.0:
            return t["start"]
        low, high = 0.0, s0 - se  # bounds of s - se
        for _ in range(200):
            u = 0.5 * (low + high)
            if u in (low, high):
                break
            if scale * ((s0 - se - u) + se * math.log((s0 - se) / u)) > time:
                low = u
            else:
                high = u
        return (se + 0.5 * (low + high)) ** 2

    points = int(round(t["end"] / t["step"])) + 1
    return [[k * t["step"], level(k * t["step"])] for k in range(points)]


def chain_reference():
    """Rows (t, a1 ... an) of the closed form: the cascade of the first i lags
    answers a unit step with 1 - sum c_k exp(-t / tau_k), c_k = prod over
    j != k of tau_k / (tau_k - tau_j); the input's ramp of length tr averages
    that over [t - tr, t]."""
    c = CHAIN
    rise = c["rise"]

    def output(taus, time):
        if time <= 0.0:
            return 0.0
        weights = []
        for k, tk in enumerate(taus):
            w = 1.0
            for j, tj in enumerate(taus):
                if j != k:
                    w *= tk / (tk - tj)
            weights.append(w)
        if time <= rise:
            # integral of the step response up to t, over tr
            return (time + sum(w * tk * math.expm1(-time / tk) for w, tk in zip(weights, taus))) / rise
        return 1.0 - sum(w * tk / rise * math.exp(-time / tk) * math.expm1(rise / tk) for w, tk in zip(weights, taus))

    points = int(round(c["end"] / c["step"])) + 1
    rows = []
    for k in range(points):
        time = k * c["step"]
        rows.append([time] + [output(c["taus"][:i], time) for i in range(1, len(c["taus"]) + 1)])
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("solver")
    parser.add_argument("--ladder", default="10,100,1000,5000,20000")
    parser.add_argument("--bridges", default="1,10,30,100,300")
    parser.add_argument("--circuits", default="clipper,tank,chain")
    parser.add_argument("--inverters", default="50,200,1000")
    parser.add_argument("--rest", default="opamps,diode,inverters",
                        help="static solutions from rest: opamps, diode, inverters")
    parser.add_argument("--rest-inverters", type=int, default=1000, help="the inverter chain's length from rest")
    parser.add_argument("--switches", default="500,2000", help="counts of switches with no static solution")
    parser.add_argument("--from-rest", default="")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--cpu", type=int, help="the core the timed runs are pinned to (default: the last one)")
    arguments = parser.parse_args()
    pin_to_core(arguments.cpu)
    solver = os.path.abspath(arguments.solver)
    ngspice = shutil.which("ngspice")
    if not ngspice:
        sys.exit("ngspice is not installed")
    folder = tempfile.mkdtemp(prefix="bench-transient-")
    pairs = arguments.pairs

    circuits = [x for x in arguments.circuits.split(",") if x]
    unknown = set(circuits) - set(SMALL_CIRCUITS)
    if unknown:
        sys.exit("unknown circuit: " + ", ".join(sorted(unknown)))
    if circuits:
        small_circuits(solver, ngspice, folder, pairs, circuits)

    ladder_sizes = [int(x) for x in arguments.ladder.split(",") if x]
    bridge_sizes = [int(x) for x in arguments.bridges.split(",") if x]
    if ladder_sizes:
        ladders(solver, ngspice, folder, pairs, ladder_sizes)
    if bridge_sizes:
        bridges(solver, ngspice, folder, pairs, bridge_sizes)
    inverter_sizes = [int(x) for x in arguments.inverters.split(",") if x]
    if inverter_sizes:
        inverters(solver, ngspice, folder, pairs, inverter_sizes)
    rest = [x for x in arguments.rest.split(",") if x]
    unknown = set(rest) - {"opamps", "diode", "inverters"}
    if unknown:
        sys.exit("unknown static solution: " + ", ".join(sorted(unknown)))
    if rest:
        from_rest(solver, ngspice, folder, pairs, rest, arguments.rest_inverters)
    switch_counts = [int(x) for x in arguments.switches.split(",") if x]
    if switch_counts:
        switches(solver, ngspice, folder, switch_counts)
    rest_sizes = [int(x) for x in arguments.from_rest.split(",") if x]
    if rest_sizes:
        inverters_from_rest(solver, ngspice, folder, pairs, rest_sizes)
    shutil.rmtree(folder, ignore_errors=True)


def ladders(solver, ngspice, folder, pairs, ladder_sizes):
    print(f"\nRC ladder, 1 us, 1 ns print step and step bound; medians of {pairs} interleaved pairs;")
    print("errors: largest |v - reference| over every print point and probe (far: the last section)")
    print(f"{'N':>6} | {'solver s':>9} {'steps':>6} {'MB':>5} {'error':>9} {'far':>9} | {'ngspice s':>9} {'steps':>6}"
          f" {'MB':>5} {'error':>9} {'far':>9} | {'time ratio':>10} | {'ref. own':>9}")
    sizes, our_times, their_times = [], [], []
    for n in ladder_sizes:
        with open(os.path.join(folder, "ladder.prb"), "w") as f:
            f.write(ladder_problem(n))
        with open(os.path.join(folder, "ladder.cir"), "w") as f:
            f.write(ladder_netlist(n))
        timing = timed_pairs([solver, "ladder.prb", "--hidden"], [ngspice, "-b", "ladder.cir"], folder, pairs)
        ours, theirs, spice = timing.ours, timing.theirs, timing.their_result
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
        print(f"{n:>6} | {ours:9.3f} {steps!s:>6} {timing.our_memory / 1024:5.1f} {our_error:9.2e} {our_far:9.2e} |"
              f" {theirs:9.3f} {spice_steps!s:>6} {timing.their_memory / 1024:5.1f} {their_error:9.2e}"
              f" {their_far:9.2e} | {timing.ratio:10.2f} | {own:9.2e}", flush=True)
    print_exponents("N", sizes, our_times, their_times)


def bridges(solver, ngspice, folder, pairs, bridge_sizes):
    # The ripple is read at the steps: halving the step shows the error of
    # that sampling as well as the integration's.
    reference = reference_ripple(folder, 5e-7)
    own = abs(reference_ripple(folder, 1e-6) - reference)
    print(f"\nFull-wave bridges, 200 ms, {RECTIFIER_STEP * 1e6:g} us print step and step bound; reference ripple of "
          f"load 1: {reference:.6f} V (its own error {own:.1e} V); medians of {pairs} interleaved pairs")
    print("natural: the largest difference of the listed values from a run in the natural column order"
          f" (M <= {NATURAL_CHECK_LIMIT})")
    for shared_first in (True, False):
        print("\nsource node written " + ("first, as circuits are usually written" if shared_first else
                                          "last, after every bridge's own nodes"))
        print(f"{'M':>6} | {'solver s':>9} {'steps':>6} {'iter':>6} {'MB':>5} {'ripple err':>10} {'natural':>8} |"
              f" {'ngspice s':>9} {'steps':>6} {'iter':>6} {'MB':>5} {'ripple err':>10} | {'time ratio':>10}")
        sizes, our_times, their_times = [], [], []
        for m in bridge_sizes:
            with open(os.path.join(folder, "bridge.prb"), "w") as f:
                f.write(rectifier_problem(m, shared_first))
            with open(os.path.join(folder, "bridge.cir"), "w") as f:
                f.write(rectifier_netlist(m, shared_first))
            timing = timed_pairs([solver, "bridge.prb", "--hidden"], [ngspice, "-b", "bridge.cir"], folder, pairs)
            listing = open(os.path.join(folder, "bridge.o")).read()
            steps, iterations = solver_statistics(listing)
            rows = solver_table(listing)
            ours = ripple([(row[0], row[1]) for row in rows])
            natural = "-"
            if shared_first and m <= NATURAL_CHECK_LIMIT:
                subprocess.run([solver, "bridge.prb", "--hidden", "--column-order", "natural", "-o", "natural.o"],
                               cwd=folder, capture_output=True)
                natural_rows = solver_table(open(os.path.join(folder, "natural.o")).read())
                differences = [abs(a - b) for row, other in zip(rows, natural_rows) for a, b in zip(row, other)]
                natural = f"{max(differences):8.1e}" if len(natural_rows) == len(rows) else "failed"
            spice = timing.their_result
            spice_steps, spice_iterations = ngspice_statistics(spice.stdout + spice.stderr)
            theirs = ripple([(row[0], row[1]) for row in ngspice_rows(os.path.join(folder, "rectifier.txt"))])
            sizes.append(m)
            our_times.append(timing.ours)
            their_times.append(timing.theirs)
            print(f"{m:>6} | {timing.ours:9.3f} {steps!s:>6} {iterations!s:>6} {timing.our_memory / 1024:5.1f}"
                  f" {abs(ours - reference) / reference:10.2e} {natural:>8} | {timing.theirs:9.3f}"
                  f" {spice_steps!s:>6} {spice_iterations!s:>6} {timing.their_memory / 1024:5.1f}"
                  f" {abs(theirs - reference) / reference:10.2e} | {timing.ratio:10.2f}", flush=True)
        print_exponents("M", sizes, our_times, their_times)


def crossing(rows, column, level):
    """The first time the column crosses the level, linearly interpolated; None without one."""
    for before, after in zip(rows, rows[1:]):
        a, b = before[column] - level, after[column] - level
        if a == 0:
            return before[0]
        if a * b < 0:
            return before[0] + (after[0] - before[0]) * a / (a - b)
    return None


def chain_pair(solver, ngspice, folder, pairs, name, problem, netlist):
    """Times the problem against the netlist; the timing, the solver's
    listing and what ngspice printed."""
    with open(os.path.join(folder, name + ".prb"), "w") as f:
        f.write(problem)
    with open(os.path.join(folder, name + ".cir"), "w") as f:
        f.write(netlist)
    timing = timed_pairs([solver, name + ".prb", "--hidden"], [ngspice, "-b", name + ".cir"], folder, pairs)
    listing = open(os.path.join(folder, name + ".o")).read()
    return timing, listing, timing.their_result.stdout + timing.their_result.stderr


def per_iteration(seconds, count, digits):
    """Microseconds an iteration, in a column of 8."""
    return f"{seconds / count * 1e6:8.{digits}f}" if count else f"{'-':>8}"


def spread(values):
    return f"{statistics.median(values):.3f} ({min(values):.2f}-{max(values):.2f})"


def inverters(solver, ngspice, folder, pairs, sizes):
    c = INVERTER
    print(f"\nInverter chains, {c['step'] * 1e9:g} ns print step and step bound, run until the edge has passed the"
          f" last stage; medians of {pairs} interleaved pairs (min-max)")
    print("per iteration: the whole run's time over the transient's Newton iterations;"
          " edge: when the last stage crosses half the supply")
    print(f"{'N':>6} | {'solver s':>19} {'steps':>6} {'iter':>6} {'us/iter':>8} {'MB':>5} {'edge ns':>8} |"
          f" {'ngspice s':>19} {'steps':>6} {'iter':>6} {'us/iter':>8} {'MB':>5} {'edge ns':>8} |"
          f" {'time ratio':>10} {'iter ratio':>10}")
    for n in sizes:
        timing, listing, spice = chain_pair(solver, ngspice, folder, pairs, "inverters", inverter_problem(n),
                                            inverter_netlist(n))
        steps, iterations = solver_statistics(listing)
        spice_steps, spice_iterations = ngspice_statistics(spice)
        ours = crossing(solver_table(listing), 3, c["supply"] / 2)
        # wrdata writes a time column before each vector.
        theirs = crossing(ngspice_rows(os.path.join(folder, "inverters.txt")), 5, c["supply"] / 2)

        def edge(time):
            return f"{time * 1e9:8.2f}" if time is not None else f"{'-':>8}"

        ratio = f"{'-':>10}"
        if iterations and spice_iterations:
            ratio = f"{(timing.ours / iterations) / (timing.theirs / spice_iterations):10.2f}"
        print(f"{n:>6} | {spread(timing.our_times):>19} {steps!s:>6} {iterations!s:>6}"
              f" {per_iteration(timing.ours, iterations, 1)} {timing.our_memory / 1024:5.1f} {edge(ours)} |"
              f" {spread(timing.their_times):>19} {spice_steps!s:>6} {spice_iterations!s:>6}"
              f" {per_iteration(timing.theirs, spice_iterations, 1)} {timing.their_memory / 1024:5.1f} {edge(theirs)} |"
              f" {timing.ratio:10.2f} {ratio}", flush=True)


def listed_point(listing, probes):
    """The static solution's listed values of the probes, in order."""
    table = listing.split("$", 1)[1] if "$" in listing else ""
    numbers = [float(x) for x in re.findall(r"-?\d\.\d+e[+-]\d+", table)]
    return numbers[-len(probes):] if len(numbers) >= len(probes) else None


def ngspice_point(text, probes):
    values = {n.lower(): float(v) for n, v in re.findall(r"^v\((\w+)\) = (\S+)$", text, re.M)}
    return [values.get(p.lower()) for p in probes]


def ngspice_op_iterations(text):
    found = re.search(r"Total iterations\s*=\s*(\d+)", text)
    return int(found.group(1)) if found else None


def from_rest(solver, ngspice, folder, pairs, names, inverter_count):
    """Static solutions from rest beside ngspice's operating point (its own
    devices): the time, the Newton iterations, how the solver found it and
    the largest difference of the listed values from ngspice's, in units of
    the listing's last digit (7 significant digits)."""
    cases = {
        "opamps": ("op-amp chain, 105 transistors", opamp_chain_problem, opamp_chain_netlist,
                   opamp_chain()[1]),
        "diode": ("diode from 50 V", diode_50v_problem, diode_50v_netlist, ["a"]),
        "inverters": (f"{inverter_count} inverters", lambda: inverter_rest_problem(inverter_count),
                      lambda tight=False: inverter_rest_netlist(inverter_count, tight),
                      [f"x{p}" for p in inverter_probes(inverter_count)]),
    }
    print(f"\nStatic solutions from rest; medians of {pairs} interleaved pairs; last digits: the largest difference of"
          " the listed values from ngspice's point to tight tolerances, in units of the listing's 7th digit")
    print(f"{'circuit':<30} | {'solver s':>9} {'iter':>6} {'MB':>5} {'found by':<45} | {'ngspice s':>9} {'iter':>6}"
          f" {'MB':>5} | {'time ratio':>10} | {'last digits':>11}")
    for name in names:
        title, problem, netlist, probes = cases[name]
        with open(os.path.join(folder, "rest.prb"), "w") as f:
            f.write(problem())
        with open(os.path.join(folder, "rest.cir"), "w") as f:
            f.write(netlist())
        timing = timed_pairs([solver, "rest.prb", "--hidden", "-m", os.path.abspath(SUBMODELS)],
                             [ngspice, "-b", "rest.cir"], folder, pairs)
        listing = open(os.path.join(folder, "rest.o")).read()
        _, iterations = solver_statistics(listing)
        method = re.search(r"was found by ([^,]+),", listing)
        method = method.group(1) if method else ("Newton" if timing.our_result.returncode == 0 else "FAILED")
        spice = timing.their_result.stdout + timing.their_result.stderr
        with open(os.path.join(folder, "tight.cir"), "w") as f:
            f.write(netlist(tight=True))
        exact = subprocess.run([ngspice, "-b", "tight.cir"], cwd=folder, capture_output=True, text=True)
        ours, theirs = listed_point(listing, probes), ngspice_point(exact.stdout + exact.stderr, probes)
        digits = "-"
        if ours and None not in theirs:
            units = [abs(a - b) / 10.0 ** (math.floor(math.log10(abs(b))) - 6) for a, b in zip(ours, theirs) if b]
            digits = f"{max(units):.2f}"
        print(f"{title:<30} | {timing.ours:9.3f} {iterations!s:>6} {timing.our_memory / 1024:5.1f} {method:<45} |"
              f" {timing.theirs:9.3f} {ngspice_op_iterations(spice)!s:>6} {timing.their_memory / 1024:5.1f} |"
              f" {timing.ratio:10.2f} | {digits:>11}", flush=True)


def switches(solver, ngspice, folder, counts):
    """The time to the error where no static solution exists: N switches that
    each flip at every iteration; one run of each program."""
    print("\nSwitches that flip at every iteration, no static solution: the time to the error, one run each")
    print(f"{'N':>6} | {'solver s':>9} {'exit':>4} {'MB':>5} | {'ngspice s':>9} {'exit':>4} {'iter':>6} {'MB':>5}")
    for n in counts:
        with open(os.path.join(folder, "switches.prb"), "w") as f:
            f.write(switches_problem(n))
        with open(os.path.join(folder, "switches.cir"), "w") as f:
            f.write(switches_netlist(n))
        ours, our_result, our_memory = run_timed([solver, "switches.prb", "--hidden"], folder, CPU)
        theirs, their_result, their_memory = run_timed([ngspice, "-b", "switches.cir"], folder, CPU)
        spice = their_result.stdout + their_result.stderr
        print(f"{n:>6} | {ours:9.2f} {our_result.returncode:>4} {our_memory / 1024:5.1f} | {theirs:9.2f}"
              f" {their_result.returncode:>4} {ngspice_op_iterations(spice)!s:>6} {their_memory / 1024:5.1f}",
              flush=True)


def inverters_from_rest(solver, ngspice, folder, pairs, sizes):
    print(f"\nInverter chains' static solution from rest; medians of {pairs} interleaved pairs (min-max);"
          " per iteration: the whole run's time over its Newton iterations")
    print(f"{'N':>6} | {'solver s':>19} {'iter':>6} {'us/iter':>8} {'MB':>6} | {'ngspice s':>19} {'iter':>6}"
          f" {'us/iter':>8} {'MB':>6} | {'time ratio':>10} | first and last stage, solver / ngspice (V)")
    for n in sizes:
        timing, listing, spice = chain_pair(solver, ngspice, folder, pairs, "rest", inverter_from_rest(n),
                                            inverter_netlist_from_rest(n))
        _, iterations = solver_statistics(listing)
        found = re.search(r"Total iterations\s*=\s*(\d+)", spice)
        spice_iterations = int(found.group(1)) if found else None
        values = []
        for line in listing.split("$", 1)[-1].splitlines():
            fields = line.split()
            if fields and all(re.fullmatch(r"-?\d\.\d+e[+-]\d+", f) for f in fields):
                values = [float(f) for f in fields]
                break
        ours = f"{values[0]:.6g} {values[-1]:.6g}" if values else "-"
        voltages = [float(x) for x in re.findall(r"v\(x\d+\)\s*=\s*([0-9.eE+-]+)", spice)]
        theirs = f"{voltages[0]:.6g} {voltages[-1]:.6g}" if voltages else "-"


        print(f"{n:>6} | {spread(timing.our_times):>19} {iterations!s:>6} {per_iteration(timing.ours, iterations, 0)}"
              f" {timing.our_memory / 1024:6.1f} | {spread(timing.their_times):>19} {spice_iterations!s:>6}"
              f" {per_iteration(timing.theirs, spice_iterations, 0)} {timing.their_memory / 1024:6.1f} |"
              f" {timing.ratio:10.2f} | {ours} / {theirs}", flush=True)


# name: (title, parameters, solver problem, ngspice netlist, reference rows)
SMALL_CIRCUITS = {
    "clipper": ("diode clipper", CLIPPER, clipper_problem, clipper_netlist, None),
    "tank": ("tank through a valve", TANK, tank_problem, tank_netlist, tank_reference),
    "chain": ("stiff chain", CHAIN, chain_problem, chain_netlist, chain_reference),
}


def small_circuits(solver, ngspice, folder, pairs, names):
    print(f"Small circuits; the print step is the step bound on both sides; medians of {pairs} interleaved pairs;")
    print("error: largest |v - reference| over every print point and probe; the solver lists 7 digits, so")
    print("its error holds up to 5e-7 of the value's own rounding")
    print(f"{'circuit':<22} | {'solver s':>9} {'steps':>6} {'MB':>5} {'error':>9} | {'ngspice s':>9} {'steps':>6}"
          f" {'MB':>5} {'error':>9} | {'time ratio':>10} | {'ref. own':>9}")
    for name in names:
        title, parameters, problem, netlist, exact = SMALL_CIRCUITS[name]
        with open(os.path.join(folder, name + ".prb"), "w") as f:
            f.write(problem())
        with open(os.path.join(folder, name + ".cir"), "w") as f:
            f.write(netlist())
        timing = timed_pairs([solver, name + ".prb", "--hidden"], [ngspice, "-b", name + ".cir"], folder, pairs)
        ours, theirs, spice = timing.ours, timing.theirs, timing.their_result
        if exact is None:
            # The Runge-Kutta reference's own error, from halving its step.
            reference = clipper_reference(folder, 1e-9)
            own, _ = largest_error(clipper_reference(folder, 2e-9), reference, print_step=parameters["step"])
            own_text = f"{own:9.2e}"
        else:
            reference = exact()
            own_text = f"{'exact':>9}"
        listing = open(os.path.join(folder, name + ".o")).read()
        steps, _ = solver_statistics(listing)
        spice_steps, _ = ngspice_statistics(spice.stdout + spice.stderr)
        our_rows = solver_table(listing)
        their_rows = ngspice_rows(os.path.join(folder, name + ".txt"))
        our_error, _ = largest_error(our_rows, reference, print_step=parameters["step"])
        # wrdata writes a time column before each vector.
        their_error, _ = largest_error(their_rows, reference, 1, 2, print_step=parameters["step"])
        # A listing that stops short counts as a failure, not as a smaller error.
        if len(our_rows) != len(reference):
            our_error = float("inf")
        if len(their_rows) != len(reference):
            their_error = float("inf")
        print(f"{title:<22} | {ours:9.3f} {steps!s:>6} {timing.our_memory / 1024:5.1f} {our_error:9.2e} |"
              f" {theirs:9.3f} {spice_steps!s:>6} {timing.their_memory / 1024:5.1f} {their_error:9.2e} |"
              f" {timing.ratio:10.2f} | {own_text}", flush=True)


if __name__ == "__main__":
    main()
