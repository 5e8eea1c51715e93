#!/usr/bin/env python3
"""The suite of device circuits whose operating points are found from rest.

Each circuit is written twice with the same equations: as a problem for the
solver (junctions as exponential elements, as users write them) and as an
ngspice netlist whose junctions are behavioural current sources (B elements)
with the same expressions, not ngspice's own device models.

Usage:
  operating_point_suite.py circuits FOLDER   writes NAME.prb and NAME.cir
  operating_point_suite.py fixtures SOLVER FOLDER   runs ngspice on every
      NAME.cir and writes NAME.op beside it (SOLVER gives the nodeset where
      ngspice's iteration from rest settles on no point of the equations)
  operating_point_suite.py rate SOLVER FOLDER  runs the solver on every
      circuit and prints, for each, whether its point was found from rest
      and by what, with the count found and the time per circuit.

The fixtures need ngspice (run by hand); the tests read the stored .op files.
An .op file holds one line per node: the name and its voltage to 16 digits.
ngspice runs with tolerances far below the comparison's 1e-6 so that its
point is exact to the digits compared.
"""

import os
import re
import subprocess
import sys
import time

VT = 0.026

# An element: (kind, name, a, b, value). Kinds: V source from a to b, R
# resistor, I current from a through the source to b, B the current of an
# expression from a to b. Node "0" is ground. Expressions name node voltages
# as {x}.


def diode(name, a, b, saturation):
    return ("B", name, a, b, f"{saturation!r}*(exp(({{{a}}}-{{{b}}})/{VT!r})-1)")


def npn(name, c, b, e, saturation=1e-16, forward=100.0, reverse=1.0):
    """Ebers-Moll transistor: three junction currents."""
    vbe = f"({{{b}}}-{{{e}}})/{VT!r}"
    vbc = f"({{{b}}}-{{{c}}})/{VT!r}"
    return [
        ("B", name + "be", b, e, f"{saturation / forward!r}*(exp({vbe})-1)"),
        ("B", name + "bc", b, c, f"{saturation / reverse!r}*(exp({vbc})-1)"),
        ("B", name + "ce", c, e, f"{saturation!r}*(exp({vbe})-exp({vbc}))"),
    ]


def injection(name, c, b, e, saturation, forward):
    """The examples' transistor: a base junction and the collector current
    forward times its current."""
    vbe = f"({{{b}}}-{{{e}}})/{VT!r}"
    return [
        ("B", name + "be", b, e, f"{saturation / forward!r}*(exp({vbe})-1)"),
        ("B", name + "ce", c, e, f"{saturation!r}*(exp({vbe})-1)"),
    ]


def circuits():
    suite = {}
    for volts in (5, 10, 24, 30, 50, 100, 200, 1000):
        suite[f"diode_1k_{volts}v"] = [("V", "E1", "s", "0", volts), ("R", "R1", "s", "a", 1e3),
                                       diode("J1", "a", "0", 1e-14)]
    suite["diode_1meg_1000v"] = [("V", "E1", "s", "0", 1000), ("R", "R1", "s", "a", 1e6),
                                 diode("J1", "a", "0", 1e-14)]
    for label, amps, saturation in (("1p", 1e-12, 1e-16), ("1n", 1e-9, 1e-16), ("1u", 1e-6, 1e-14),
                                    ("1m", 1e-3, 1e-14), ("1", 1.0, 1e-14), ("1k", 1e3, 1e-14)):
        suite[f"current_into_diode_{label}a"] = [("I", "J0", "0", "a", amps), diode("J1", "a", "0", saturation)]
    # The textbook stage: divider bias from 12 V.
    stage = [("V", "E1", "vcc", "0", 12), ("R", "R1", "vcc", "b", 100e3), ("R", "R2", "b", "0", 22e3),
             ("R", "Rc", "vcc", "c", 4.7e3), ("R", "Re", "e", "0", 1e3)]
    suite["ce_stage_ebers_moll"] = stage + npn("Q1", "c", "b", "e", 10e-15, 200.0, 1.0)
    suite["ce_stage_injection"] = stage + injection("Q1", "c", "b", "e", 10e-15, 200.0)
    # The example's stage: 56k/12k divider, the injection model.
    suite["ce_stage_example"] = [("V", "E1", "vcc", "0", 12), ("R", "R1", "vcc", "b", 56e3),
                                 ("R", "R2", "b", "0", 12e3), ("R", "Rc", "vcc", "c", 4.7e3),
                                 ("R", "Re", "e", "0", 1e3)] + injection("Q1", "c", "b", "e", 7e-15, 290.0)
    for label, difference in (("balanced", 0.0), ("10mv", 0.01), ("100mv", 0.1)):
        suite[f"differential_pair_{label}"] = [
            ("V", "E1", "vcc", "0", 12), ("V", "E2", "vee", "0", -12), ("V", "E3", "i1", "0", difference),
            ("R", "Rb1", "i1", "b1", 1e3), ("R", "Rb2", "b2", "0", 1e3), ("R", "Rc1", "vcc", "c1", 10e3),
            ("R", "Rc2", "vcc", "c2", 10e3), ("R", "Rt", "tail", "vee", 10e3)
        ] + npn("Q1", "c1", "b1", "tail", 1e-15, 100.0, 1.0) + npn("Q2", "c2", "b2", "tail", 1e-15, 100.0, 1.0)
    for count in (1, 2, 3, 5, 8):
        chain = [("V", "E1", "vcc", "0", 5), ("V", "E2", "c0", "0", 5)]
        for i in range(1, count + 1):
            chain += [("R", f"Rb{i}", f"c{i - 1}", f"b{i}", 10e3), ("R", f"Rc{i}", "vcc", f"c{i}", 1e3)]
            chain += npn(f"Q{i}", f"c{i}", f"b{i}", "0")
        suite[f"inverter_chain_{count}"] = chain
    for label, volts in (("low", 0.5), ("high", 2.5)):
        suite[f"schmitt_trigger_{label}"] = [
            ("V", "E1", "vcc", "0", 5), ("V", "E2", "in", "0", volts), ("R", "Rin", "in", "b1", 1e3),
            ("R", "Rc1", "vcc", "c1", 2e3), ("R", "Rf", "c1", "b2", 10e3), ("R", "Rg", "b2", "0", 20e3),
            ("R", "Rc2", "vcc", "c2", 1e3), ("R", "Re", "e", "0", 500)
        ] + npn("Q1", "c1", "b1", "e", 1e-15) + npn("Q2", "c2", "b2", "e", 1e-15)
    for label, reference in (("10k", 10e3), ("1k", 1e3)):
        suite[f"current_mirror_{label}"] = [
            ("V", "E1", "vcc", "0", 10), ("R", "Rref", "vcc", "b", reference), ("R", "Rl", "vcc", "c", 2e3)
        ] + npn("Q1", "b", "b", "0", 1e-15) + npn("Q2", "c", "b", "0", 1e-15)
    suite["diode_bridge"] = [("V", "E1", "p", "n", 10), ("R", "R0", "n", "0", 1e6),
                             diode("JD1", "p", "x", 1e-14), diode("JD2", "n", "x", 1e-14),
                             diode("JD3", "y", "p", 1e-14), diode("JD4", "y", "n", 1e-14),
                             ("R", "RL", "x", "y", 1e3)]
    return suite


def nodes_of(elements):
    found = set()
    for _, _, a, b, _ in elements:
        found.update({a, b})
    found.discard("0")
    return sorted(found)


def number(value):
    return repr(float(value)) if not isinstance(value, int) else str(value)


def solver_expression(text):
    text = re.sub(r"\{0\}", "0", text)
    return re.sub(r"\{(\w+)\}", r"V.\1", text).replace("exp(", "EXP(")


def ngspice_expression(text):
    return re.sub(r"\{(\w+)\}", r"V(\1)", text)


def problem(name, elements):
    lines = [f":: {name}: operating point from rest (written by operating_point_suite.py)", "*SYSTEM;"]
    for kind, label, a, b, value in elements:
        if kind == "I" and a == "0":
            # Into b: the current from b to ground reversed.
            a, b, value = b, "0", -value
        pins = a if b == "0" else f"{a}, {b}"
        value = solver_expression(value) if kind == "B" else number(value)
        if kind in ("B", "I") and not label.startswith("J"):
            label = "J" + label
        lines.append(f"{label} {pins} = {value};")
    lines += ["*TR;", "DC;", "PRINT " + ", ".join(nodes_of(elements)) + ";", "RUN;", "*END;", ""]
    return "\n".join(lines)


def netlist(name, elements, nodeset=None):
    lines = [f"{name}"]
    for kind, label, a, b, value in elements:
        if kind == "V":
            lines.append(f"V{label} {a} {b} {number(value)}")
        elif kind == "R":
            lines.append(f"R{label} {a} {b} {number(value)}")
        elif kind == "I":
            lines.append(f"I{label} {a} {b} {number(value)}")
        else:
            lines.append(f"B{label} {a} {b} I={ngspice_expression(value)}")
    probes = " ".join(f"v({n})" for n in nodes_of(elements))
    if nodeset:
        lines.append(".nodeset " + " ".join(f"v({n})={v!r}" for n, v in nodeset.items()))
    lines += [".options reltol=1e-10 vntol=1e-12 abstol=1e-15", ".control", "set numdgt=15", "op",
              f"print {probes}", ".endc", ".end", ""]
    return "\n".join(lines)


def write_circuits(folder):
    os.makedirs(folder, exist_ok=True)
    for name, elements in circuits().items():
        with open(os.path.join(folder, name + ".prb"), "w") as f:
            f.write(problem(name, elements))
        with open(os.path.join(folder, name + ".cir"), "w") as f:
            f.write(netlist(name, elements))


def ngspice_point(path, elements):
    out = subprocess.run(["ngspice", "-b", path], capture_output=True, text=True, timeout=120).stdout
    values = {n: float(v) for n, v in re.findall(r"^v\((\w+)\) = (\S+)$", out, re.M)}
    return values if all(n in values for n in nodes_of(elements)) else None


def plausible(values, elements):
    """No node beyond every source's reach: ngspice's behavioural EXP grows
    linearly far out, where its iteration from rest may settle."""
    reach = max([abs(v) for k, _, _, _, v in elements if k == "V"] + [10.0])
    return values is not None and all(abs(v) <= 2 * reach for v in values.values())


def solver_point(solver, problem_path, elements):
    listing = problem_path + ".lst"
    subprocess.run([solver, problem_path, "-o", listing], capture_output=True)
    text = open(listing, encoding="utf-8", errors="replace").read()
    os.remove(listing)
    numbers = [float(x) for x in re.findall(r"-?\d\.\d+e[+-]\d+", text.split("$", 1)[1])]
    return dict(zip(nodes_of(elements), numbers))


def write_fixtures(folder, solver):
    """ngspice's point from rest where it finds one; otherwise its point from
    a nodeset at the solver's listed values, which its own iteration to
    tight tolerances then settles, and the .op file says so."""
    for name, elements in circuits().items():
        cir = os.path.join(folder, name + ".cir")
        values = ngspice_point(cir, elements)
        note = "# ngspice from rest"
        if not plausible(values, elements):
            guess = solver_point(solver, os.path.join(folder, name + ".prb"), elements)
            seeded = os.path.join("/tmp", f"ops_{os.getpid()}_{name}.cir")
            with open(seeded, "w") as f:
                f.write(netlist(name, elements, guess))
            values = ngspice_point(seeded, elements)
            os.remove(seeded)
            note = "# ngspice from a nodeset: from rest it settles on its behavioural EXP's linear extension"
            if not plausible(values, elements):
                sys.exit(f"{name}: ngspice gave no point")
        with open(os.path.join(folder, name + ".op"), "w") as f:
            f.write(note + "\n")
            for n in nodes_of(elements):
                f.write(f"{n} {values[n]:.16e}\n")


def rate(solver, folder):
    found = 0
    names = sorted(circuits())
    for name in names:
        listing = os.path.join("/tmp", f"ops_{os.getpid()}_{name}.lst")
        begin = time.perf_counter()
        code = subprocess.run([solver, os.path.join(folder, name + ".prb"), "-o", listing],
                              capture_output=True).returncode
        seconds = time.perf_counter() - begin
        text = open(listing, encoding="utf-8", errors="replace").read()
        os.remove(listing)
        method = re.search(r"was found by ([^,]+),", text)
        iterations = re.search(r"Statistics: .* (\d+) iterations", text)
        found += code == 0
        print(f"{name:32s} {'found' if code == 0 else 'FAILED':7s} "
              f"{method.group(1) if method else ('Newton' if code == 0 else '-'):50s} "
              f"{iterations.group(1) if iterations else '-':>6s} it {seconds * 1e3:8.2f} ms")
    print(f"found from rest: {found} of {len(names)}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "circuits":
        write_circuits(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "fixtures":
        write_fixtures(sys.argv[3], sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "rate":
        rate(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
