package net.morvex.kbt;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.channels.Channels;
import java.nio.channels.ServerSocketChannel;
import java.nio.channels.SocketChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicReference;

/**
 * The kbtlink natives through their Java interface, on fixtures in a scratch
 * folder that also holds the settings store and the hand-over socket folder
 * (XDG_CONFIG_HOME and XDG_RUNTIME_DIR point there). Arguments: the scratch
 * folder and the examples folder. Exits non-zero when a case fails.
 */
public final class KbtTest {
    private static final String NOT_RUNNING = "Cannot run solver: Morvex Shell is not running.";

    private final Path scratch;
    private final Path examples;
    private final KbtInterface kbt = new KbtInterface();
    private int failures;
    private int cases;

    private KbtTest(Path scratch, Path examples) {
        this.scratch = scratch;
        this.examples = examples;
    }

    public static void main(String[] args) throws Exception {
        KbtTest test = new KbtTest(Paths.get(args[0]).toAbsolutePath(), Paths.get(args[1]).toAbsolutePath());
        test.run();
        System.out.println(test.cases + " cases, " + test.failures + " failed");
        System.exit(test.failures == 0 ? 0 : 1);
    }

    private interface Group {
        void run() throws Exception;
    }

    private void group(String name, Group group) {
        try {
            group.run();
        } catch (Throwable error) {
            fail(name + ": " + error);
            error.printStackTrace();
        }
    }

    private void run() throws Exception {
        deleteTree(scratch);
        Files.createDirectories(scratch.resolve("config/QOR"));
        Files.createDirectories(scratch.resolve("runtime"));
        Files.setPosixFilePermissions(scratch.resolve("runtime"), PosixFilePermissions.fromString("rwx------"));
        group("descriptions", this::descriptions);
        group("used submodels", this::usedSubmodels);
        group("model folders", this::modelFolders);
        group("embedding", this::embedding);
        group("documentation", this::documentation);
        group("titles", this::titles);
        group("texts beyond ASCII", this::unicode);
        group("failures", this::failures);
        group("threads", this::threads);
        group("hand-over", this::handOver);
    }

    // ---- checks -------------------------------------------------------------

    private void fail(String message) {
        ++failures;
        System.out.println("FAILED " + message);
    }

    private void expectEqual(String what, String expected, String actual) {
        ++cases;
        if (expected == null ? actual != null : !expected.equals(actual))
            fail(what + "\n  expected: " + show(expected) + "\n  actual:   " + show(actual));
    }

    private void expectTrue(String what, boolean condition) {
        ++cases;
        if (!condition)
            fail(what);
    }

    private interface Call {
        Object run() throws Exception;
    }

    // The call raises a RuntimeException with exactly that message.
    private void expectThrows(String what, String message, Call call) {
        ++cases;
        try {
            Object result = call.run();
            fail(what + ": no exception, answered " + show(String.valueOf(result)));
        } catch (RuntimeException error) {
            if (error.getClass() != RuntimeException.class || !message.equals(error.getMessage()))
                fail(what + ": " + error.getClass().getName() + " " + show(error.getMessage()) + ", expected "
                        + show(message));
        } catch (Exception error) {
            fail(what + ": " + error);
        }
    }

    private static String show(String text) {
        return text == null ? "null"
                : "\"" + text.replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t") + "\"";
    }

    // ---- fixtures -----------------------------------------------------------

    private Path write(String relative, String text) throws IOException {
        Path path = scratch.resolve(relative);
        Files.createDirectories(path.getParent());
        Files.write(path, text.getBytes(StandardCharsets.UTF_8));
        return path;
    }

    private String read(Path path) throws IOException {
        return new String(Files.readAllBytes(path), StandardCharsets.UTF_8);
    }

    // The settings store's text for the installation folder and the model
    // folder values (name=value pairs, a value "dword:n" stored as a number).
    private void store(String installFolder, String... values) throws IOException {
        StringBuilder text = new StringBuilder();
        if (installFolder != null)
            text.append("[Runtime]\n\"Path\"=\"").append(installFolder).append("\"\n");
        text.append("[Settings\\Dirs]\n");
        for (String value : values) {
            int equals = value.indexOf('=');
            String name = value.substring(0, equals);
            String stored = value.substring(equals + 1);
            text.append('"').append(name).append("\"=");
            if (stored.startsWith("dword:"))
                text.append(String.format("dword:%08x", Integer.parseInt(stored.substring(6))));
            else
                text.append('"').append(stored).append('"');
            text.append('\n');
        }
        Files.write(scratch.resolve("config/QOR/vexdesk.ini"), text.toString().getBytes(StandardCharsets.UTF_8));
    }

    private static String submodel(String name, String uses) {
        return ":: " + name + " title\n" + name + " a, b;\n" + uses + "R1 a, b = 1k;\nEO@;\n";
    }

    // ---- XML descriptions ---------------------------------------------------

    private void descriptions() throws Exception {
        Path minimal = write("xml/minimal.prb", "*: Minimal\n*SYSTEM;\nE1 in = 1;\nR1 in = 1k;\n*END;\n");
        expectEqual("a problem without lists, messages or descriptions is one line",
                "<problem><system title=\"Minimal\" modelDesc=\"\"><entity name=\"E1\" comment=\"\"/>"
                        + "<entity name=\"R1\" comment=\"\"/></system></problem>",
                kbt.buildProblemInfo0(minimal.toString()));

        Path escaped = write("xml/esc.mod",
                ":: Escaped <T> & co\n::: says \"hi\" <b>\nESC :: node <a> & 'b'\n  p, :: pin & <p>\n  q /\n"
                        + "  K = 2; :: gain \"K\"\nD = K * 2; :: a <double> & 'D'\nR1 p, q = D;\nEO@;\n");
        expectEqual("formal lists, entities and escaped comments and descriptions",
                "<system title=\"Escaped &lt;T&gt; &amp; co\" modelDesc=\"node &lt;a&gt; &amp; 'b'\">"
                        + "<formalNodes from=\"62\" to=\"81\" /><formalParameters from=\"86\" to=\"91\" />"
                        + "<entity name=\"D\" comment=\"a &lt;double&gt; &amp; 'D'\"/><entity name=\"R1\" comment=\"\"/>"
                        + "<formalEntity name=\"p\" comment=\"pin &amp; &lt;p&gt;\" from=\"62\" to=\"63\" />"
                        + "<formalEntity name=\"q\" comment=\"\" from=\"80\" to=\"81\" />"
                        + "<formalParameter name=\"K\" value=\"2\" comment=\"gain &quot;K&quot;\" from=\"86\" to=\"91\" />"
                        + "<systemParameter name=\"D\" value=\"K * 2\" comment=\"a &lt;double&gt; &amp; 'D'\""
                        + " from=\"105\" to=\"115\" />"
                        + "<systemDescription>says &quot;hi&quot; &lt;b&gt;</systemDescription></system>",
                kbt.buildSubmodelInfo0(escaped.toString(), "ESC"));

        Files.copy(examples.resolve("ladder.mod"), scratch.resolve("xml/ladder.mod"));
        Files.copy(examples.resolve("rcstage.mod"), scratch.resolve("xml/rcstage.mod"));
        expectEqual("submodel uses with their parameters",
                "<system title=\"Two-section RC ladder\" modelDesc=\"\">"
                        + "<formalNodes from=\"81\" to=\"104\" /><formalParameters from=\"124\" to=\"185\" />"
                        + "<entity name=\"S1\" comment=\"\"/><entity name=\"S2\" comment=\"\"/>"
                        + "<formalEntity name=\"in\" comment=\"input\" from=\"81\" to=\"83\" />"
                        + "<formalEntity name=\"out\" comment=\"output\" from=\"101\" to=\"104\" />"
                        + "<formalParameter name=\"R\" value=\"1k\" comment=\"series resistance of each section\" from=\"124\" to=\"130\" />"
                        + "<formalParameter name=\"C\" value=\"100n\" comment=\"capacitance of each section\" from=\"177\" to=\"185\" />"
                        + "<module name=\"S1\" from=\"218\" to=\"256\" submodel=\"RCSTAGE\">"
                        + "<parameter index=\"0\" value=\"R\" /><parameter index=\"1\" value=\"C\" /></module>"
                        + "<module name=\"S2\" from=\"257\" to=\"288\" submodel=\"RCSTAGE\">"
                        + "<parameter index=\"0\" value=\"R\" /><parameter index=\"1\" value=\"C\" /></module>"
                        + "<systemDescription>Both sections use the same component values.</systemDescription></system>",
                kbt.buildSubmodelInfo0(scratch.resolve("xml/ladder.mod").toString(), "LADDER"));

        Path warned = write("xml/warned.prb", "*: Warned\n*SYSTEM;\nR1 in = 1k;\nSYSVAR in;\n*END;\n");
        expectEqual("a system with warnings only lists them as errors",
                "<problem><system title=\"Warned\" modelDesc=\"\"><entity name=\"R1\" comment=\"\"/>"
                        + "<error>The solved variable 'in' has been declared already, the repeated declaration is"
                        + " ignored</error></system></problem>",
                kbt.buildProblemInfo0(warned.toString()));

        Path described = write("xml/described.prb",
                "*: Described\n::: system text\n*SYSTEM;\n::: model text\nR1 a = 1k;\n*END;\n::: result text\n");
        expectEqual("the three description texts",
                "<problem><system title=\"Described\" modelDesc=\"\"><entity name=\"R1\" comment=\"\"/>"
                        + "<systemDescription>system text</systemDescription>"
                        + "<modelDescription>model text</modelDescription>"
                        + "<resultDescription>result text</resultDescription></system></problem>",
                kbt.buildProblemInfo0(described.toString()));
    }

    private void usedSubmodels() throws Exception {
        store(null, "ModelCount=dword:0");
        write("used/r1.mod", submodel("R1", ""));
        write("used/r2.mod", submodel("R2", ""));
        Path problem = write("used/uses.prb", "*: Uses\n*SYSTEM;\nA > @ R1 x, y;\nB > @ r1 x, z;\n"
                + "C > @ R2 y, z;\nD > @ R1 z, 0;\nE > @ MISSING x, 0;\n*END;\n");
        String folder = scratch.resolve("used").toString();
        expectEqual("each used submodel file once, names ignoring case; a missing one skipped",
                "<submodels><submodel path=\"" + folder + "/r1.mod\" title=\"R1 title\" />"
                        + "<submodel path=\"" + folder + "/r2.mod\" title=\"R2 title\" /></submodels>",
                kbt.getUsedSubmodels(problem.toString()));
    }

    // ---- model folders ------------------------------------------------------

    // The folder of the submodel file that a problem in its own folder finds.
    private String foundIn(String submodelName) throws IOException {
        Path problem = write("lookup/problem/p.prb", "*: P\n*SYSTEM;\nX1 > @ " + submodelName + " n, 0;\n*END;\n");
        String xml = kbt.getUsedSubmodels(problem.toString());
        int at = xml.indexOf("path=\"");
        if (at < 0)
            return "none";
        String path = xml.substring(at + 6, xml.indexOf('"', at + 6));
        return scratch.resolve("lookup").relativize(Paths.get(path).getParent()).toString();
    }

    private void modelFolders() throws Exception {
        Path lookup = scratch.resolve("lookup");
        String install = lookup.resolve("install").toString();
        write("lookup/install/submodels/deep/inner/onlyinstall.mod", submodel("ONLYINSTALL", ""));
        write("lookup/m1/both.mod", submodel("BOTH", ""));
        write("lookup/m2/both.mod", submodel("BOTH", ""));
        write("lookup/m2/MixedCase.MOD", submodel("MIXEDCASE", ""));
        write("lookup/m3/third.mod", submodel("THIRD", ""));
        write("lookup/problem/local.mod", submodel("LOCAL", ""));
        write("lookup/m1/local.mod", submodel("LOCAL", ""));
        write("lookup/linked/target/linked.mod", submodel("LINKED", ""));
        Files.createSymbolicLink(lookup.resolve("m1/link"), lookup.resolve("linked/target"));
        String m1 = lookup.resolve("m1").toString();
        String m2 = lookup.resolve("m2").toString();
        String m3 = lookup.resolve("m3").toString();

        // {store values..., submodel, expected folder}
        String[][] table = {
            {"", "ONLYINSTALL", "install/submodels/deep/inner"},
            {"ModelCount=dword:0", "ONLYINSTALL", "none"},
            {"ModelCount=dword:-1", "ONLYINSTALL", "none"},
            {"ModelCount=3|Model1=" + m1, "ONLYINSTALL", "install/submodels/deep/inner"},
            {"ModelCount=dword:3|Model1=" + m1 + "|Model2=" + m2 + "|Model3=" + m3, "BOTH", "m1"},
            {"ModelCount=dword:3|Model1=" + m1 + "|Model2=" + m2 + "|Model3=" + m3, "THIRD", "none"},
            {"ModelCount=dword:3|Model1=|Model2=" + m2, "BOTH", "m2"},
            {"ModelCount=dword:3|Model2=" + m2, "mixedcase", "m2"},
            {"ModelCount=dword:2|Model1=" + m1, "LOCAL", "problem"},
            {"ModelCount=dword:2|Model1=" + m1, "LINKED", "none"},
        };
        for (String[] row : table) {
            String[] values = row[0].isEmpty() ? new String[0] : row[0].split("\\|");
            store(install, values);
            expectEqual("model folders " + row[0] + ": " + row[1], row[2], foundIn(row[1]));
        }
        // Function files are read beside the file only, never from the model folders.
        Files.copy(examples.resolve("diode_iv.ftn"), lookup.resolve("m1/diode_iv.ftn"));
        store(install, "ModelCount=dword:2", "Model1=" + m1);
        Path tabled = write("lookup/tabled/t.prb",
                "*: T\n*SYSTEM;\nidiode / TAB / FILE = diode_iv;\nx = idiode(0.5);\n*END;\n");
        String xml = kbt.buildProblemInfo0(tabled.toString());
        expectTrue("a function file only in a model folder is not found: " + xml,
                xml.contains("<error>External function specification file 'diode_iv' not found</error>"));
        Files.copy(examples.resolve("diode_iv.ftn"), lookup.resolve("tabled/diode_iv.ftn"));
        xml = kbt.buildProblemInfo0(tabled.toString());
        expectTrue("a function file beside the problem is found: " + xml, !xml.contains("<error>"));

        // A ModelCount stored as text counts as absent.
        store(install, "ModelCount=3", "Model1=" + m1);
        expectEqual("ModelCount as text", "none", foundIn("BOTH"));
    }

    // ---- embedding ----------------------------------------------------------

    private void embedding() throws Exception {
        store(null, "ModelCount=dword:0");
        write("embed/a.mod", ":: A\r\nA p;\r\nX1 > @ C p;\r\nEO@;\r\n");
        write("embed/b.mod", ":: B\nB p;\nR1 p = 1;\nEO@;");
        write("embed/c.mod", ":: C\r\nC p;\r\nR1 p = 2;\r\nEO@;\r\n");
        Path problem = write("embed/ab.prb",
                "*: AB\r\n*SYSTEM;\r\nX1 > @ A n;\r\nX2 > @ B n;\r\nX3 > @ A m;\r\n*END;\r\n::: notes\r\n");
        expectEqual("A with C inside, then B closed by CR LF, at the system section's start",
                "*: AB\r\n*SYSTEM;\r\n"
                        + "DEFMAC\r\n:: A\r\nA p;\r\nDEFMAC\r\n:: C\r\nC p;\r\nR1 p = 2;\r\nEO@;\r\nX1 > @ C p;\r\nEO@;\r\n"
                        + "DEFMAC\r\n:: B\nB p;\nR1 p = 1;\nEO@;\r\n"
                        + "X1 > @ A n;\r\nX2 > @ B n;\r\nX3 > @ A m;\r\n*END;",
                kbt.getDataWithEmbeddedSubmodels(problem.toString()));

        Path plain = write("embed/plain.prb", "*: Plain\n*SYSTEM;\nR1 a = 1k; ::: note\n*END;\n\n");
        expectEqual("a text that loads no submodel file", "*: Plain\n*SYSTEM;\nR1 a = 1k; \n*END;",
                kbt.getDataWithEmbeddedSubmodels(plain.toString()));

        write("embed/cyc1.mod", ":: one\nCYC1 p;\nX1 > @ CYC2 p;\nEO@;\n");
        write("embed/cyc2.mod", ":: two\nCYC2 p;\nX1 > @ CYC1 p;\nEO@;\n");
        Path cycle = write("embed/cycle.prb", "*: Cycle\n*SYSTEM;\nX1 > @ CYC1 n;\n*END;\n");
        expectEqual("a cycle of submodel files ends",
                "*: Cycle\n*SYSTEM;\nDEFMAC\r\n:: one\nCYC1 p;\nDEFMAC\r\n:: two\nCYC2 p;\nX1 > @ CYC1 p;\nEO@;\n"
                        + "X1 > @ CYC2 p;\nEO@;\nX1 > @ CYC1 n;\n*END;",
                kbt.getDataWithEmbeddedSubmodels(cycle.toString()));
    }

    // ---- documentation and titles --------------------------------------------

    private void documentation() throws Exception {
        String[][] table = {
            {"a\r\n::: word\r\nb", "a\r\nb"},
            {"x :::note\r\nnext", "x \r\nnext"},
            {"a\n\r::: lf cr\n\rb", "a\n\rb"},
            {"a\r::: cr\rb\n::: lf\nc", "a\rb\nc"},
            {"::: first\n::: second\nkept ::: gone", "kept"},
            {"::::\n", ""},
            {"a\n \n\t ", "a"},
            {"   ", " "},
            {"", ""},
            {"r\n::: at the end", "r"},
        };
        int i = 0;
        for (String[] row : table) {
            Path path = write("doc/case" + i++ + ".txt", row[0]);
            expectEqual("without documentation " + show(row[0]), row[1],
                    kbt.getDataWithoutDocumentation(path.toString()));
        }
    }

    private void titles() throws Exception {
        Path problem = write("title/upper.PRB", "*: Old title\r\n*SYSTEM;\r\nR1 a = 1k;\r\n*END;\r\n");
        Files.setPosixFilePermissions(problem, PosixFilePermissions.fromString("rw-r-----"));
        kbt.changeTitle(problem.toString(), "New title");
        expectEqual("a problem's title line, line ends kept", "*: New title\r\n*SYSTEM;\r\nR1 a = 1k;\r\n*END;\r\n",
                read(problem));
        expectEqual("permissions kept", "rw-r-----",
                PosixFilePermissions.toString(Files.getPosixFilePermissions(problem)));

        Path model = write("title/sub.mod", ":: Old\nSUB a;\nR1 a = 1k;\nEO@;\n");
        kbt.changeTitle(model.toString(), "New");
        expectEqual("a submodel's title line", ":: New\nSUB a;\nR1 a = 1k;\nEO@;\n", read(model));
        for (String broken : new String[] {"New\n*SYSTEM;", "Two\rlines", "Ends\r\n"}) {
            expectThrows("a title of more than one line " + show(broken), "the title holds a line break", () -> {
                kbt.changeTitle(model.toString(), broken);
                return null;
            });
        }
        expectEqual("the file keeps its title", ":: New\nSUB a;\nR1 a = 1k;\nEO@;\n", read(model));

        String untitled = "*SYSTEM;\nR1 a = 1k;\n*END;\n";
        Path none = write("title/none.prb", untitled);
        expectThrows("no title line", none + " has no title line", () -> {
            kbt.changeTitle(none.toString(), "T");
            return null;
        });
        expectEqual("the file without a title line is left alone", untitled, read(none));
        try (var listing = Files.list(none.getParent())) {
            expectEqual("no temporary file left", "[none.prb, sub.mod, upper.PRB]",
                    listing.map(p -> p.getFileName().toString()).sorted().toList().toString());
        }
    }

    // ---- texts beyond ASCII -------------------------------------------------

    private void unicode() throws Exception {
        store(null, "ModelCount=dword:0");
        String text = "*: Grüße 😀 Ωmega\n*SYSTEM;\nK = 1k; :: Widerstand für 😀\n*END;\n";
        Path path = write("unicode/Übung😀.prb", text);
        expectEqual("contents beyond the basic plane arrive intact", text.substring(0, text.length() - 1),
                kbt.getDataWithoutDocumentation(path.toString()));
        expectEqual("description beyond ASCII",
                "<problem><system title=\"Grüße 😀 Ωmega\" modelDesc=\"\">"
                        + "<entity name=\"K\" comment=\"Widerstand für 😀\"/><systemParameter name=\"K\" value=\"1k\""
                        + " comment=\"Widerstand für 😀\" from=\"32\" to=\"39\" /></system></problem>",
                kbt.buildProblemInfo0(path.toString()));
        kbt.changeTitle(path.toString(), "Wärme 😀 ∑");
        expectEqual("a title beyond ASCII is written as UTF-8",
                "*: Wärme 😀 ∑\n*SYSTEM;\nK = 1k; :: Widerstand für 😀\n*END;\n", read(path));

        Path bad = scratch.resolve("unicode/latin1.prb");
        Files.write(bad, new byte[] {'*', ':', ' ', 'T', '\n', '*', 'S', '\n', 'x', (byte) 0xe9, '\n'});
        expectThrows("a file that is not UTF-8", bad + " is not UTF-8 text (line 3)",
                () -> kbt.getDataWithoutDocumentation(bad.toString()));
        expectThrows("nor as a description", bad + " is not UTF-8 text (line 3)",
                () -> kbt.buildProblemInfo0(bad.toString()));
    }

    // ---- failures -----------------------------------------------------------

    private void failures() throws Exception {
        String missing = scratch.resolve("missing.prb").toString();
        String reason = "failed to open " + missing + "\nNo such file or directory";
        expectThrows("getDataWithoutDocumentation", reason, () -> kbt.getDataWithoutDocumentation(missing));
        expectThrows("getDataWithEmbeddedSubmodels", reason, () -> kbt.getDataWithEmbeddedSubmodels(missing));
        expectThrows("buildProblemInfo0", reason, () -> kbt.buildProblemInfo0(missing));
        expectThrows("buildSubmodelInfo0", reason, () -> kbt.buildSubmodelInfo0(missing, "X"));
        expectThrows("getUsedSubmodels", reason, () -> kbt.getUsedSubmodels(missing));
        expectThrows("changeTitle", reason, () -> {
            kbt.changeTitle(missing, "T");
            return null;
        });
        expectThrows("a folder", "failed to open " + scratch + "\nIs a directory",
                () -> kbt.buildProblemInfo0(scratch.toString()));
        expectThrows("a null path", "path is null", () -> kbt.buildProblemInfo0(null));
        expectThrows("a null title", "title is null", () -> {
            kbt.changeTitle(missing, null);
            return null;
        });

        Path model = write("fail/cut.mod", ":: Cut\nCUT a;\nR1 a = 1k;\nEO@;\n");
        String cut = model + "\u0000.prb";
        expectThrows("a path with a NUL", "path holds a NUL character", () -> kbt.buildProblemInfo0(cut));
        expectThrows("a title with a NUL", "title holds a NUL character", () -> {
            kbt.changeTitle(model.toString(), "A\u0000B");
            return null;
        });
        expectThrows("a path with a NUL is not written", "path holds a NUL character", () -> {
            kbt.changeTitle(cut, "T");
            return null;
        });
        expectEqual("the file behind the NUL is left alone", ":: Cut\nCUT a;\nR1 a = 1k;\nEO@;\n", read(model));

        // A submodel file that cannot be found is the parse's message.
        store(null, "ModelCount=dword:0");
        Path unset = write("fail/noplace.prb", "*: No place\n*SYSTEM;\nX1 > @ GONE n;\n*END;\n");
        String xml = kbt.buildProblemInfo0(unset.toString());
        expectTrue("an unknown submodel is a message: " + xml, xml.contains("<error>Cannot find the text file of submodel 'GONE.mod'</error>"));
    }

    // ---- threads ------------------------------------------------------------

    private void threads() throws Exception {
        store(null, "ModelCount=dword:0");
        Path problem = scratch.resolve("embed/ab.prb");
        Path ladder = scratch.resolve("xml/ladder.mod");
        String embedded = kbt.getDataWithEmbeddedSubmodels(problem.toString());
        String described = kbt.buildSubmodelInfo0(ladder.toString(), "LADDER");
        List<Thread> threads = new ArrayList<>();
        AtomicReference<String> wrong = new AtomicReference<>();
        for (int t = 0; t < 4; ++t) {
            Thread thread = new Thread(() -> {
                for (int i = 0; i < 100 && wrong.get() == null; ++i) {
                    if (!embedded.equals(kbt.getDataWithEmbeddedSubmodels(problem.toString())))
                        wrong.set("embedded text");
                    if (!described.equals(kbt.buildSubmodelInfo0(ladder.toString(), "LADDER")))
                        wrong.set("description");
                }
            });
            threads.add(thread);
            thread.start();
        }
        for (Thread thread : threads)
            thread.join();
        expectEqual("four threads parsing at once answer as one does", null, wrong.get());
    }

    // ---- hand-over ----------------------------------------------------------

    /**
     * The hand-over socket's name on this process's display, as vexdesk
     * names it: DISPLAY without its screen number ("unix:0" is ":0"), else
     * WAYLAND_DISPLAY, other characters than letters, digits and ".:_-"
     * as '_', at most 64 of them.
     */
    static String socketName() {
        String display = System.getenv().getOrDefault("DISPLAY", "");
        if (!display.isEmpty()) {
            int colon = display.lastIndexOf(':');
            if (colon >= 0) {
                int screen = display.indexOf('.', colon);
                if (screen >= 0)
                    display = display.substring(0, screen);
                if (display.substring(0, colon).equals("unix"))
                    display = display.substring(colon);
            }
        } else {
            display = System.getenv().getOrDefault("WAYLAND_DISPLAY", "");
        }
        StringBuilder name = new StringBuilder();
        for (byte b : display.getBytes(StandardCharsets.UTF_8)) {
            char c = (char) (b & 0xff);
            boolean kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || ".:_-".indexOf(c) >= 0;
            name.append(kept ? c : '_');
        }
        if (name.length() > 64)
            name.setLength(64);
        return name.length() == 0 ? "Morvex Shell" : "Morvex Shell " + name;
    }

    // A stand-in for vexdesk's hand-over socket: takes one request line per
    // connection, waits a moment, then answers "0".
    private final class FakeShell implements AutoCloseable {
        final ServerSocketChannel server;
        final List<String> lines = new ArrayList<>();
        final AtomicBoolean answered = new AtomicBoolean();
        final Thread thread;

        FakeShell() throws IOException {
            Path folder = scratch.resolve("runtime/QOR");
            Files.createDirectories(folder);
            Files.setPosixFilePermissions(folder, PosixFilePermissions.fromString("rwx------"));
            Path socket = folder.resolve(socketName());
            Files.deleteIfExists(socket);
            server = ServerSocketChannel.open(java.net.StandardProtocolFamily.UNIX);
            server.bind(java.net.UnixDomainSocketAddress.of(socket));
            thread = new Thread(this::serve);
            thread.start();
        }

        private void serve() {
            try {
                while (true) {
                    try (SocketChannel client = server.accept()) {
                        InputStream in = Channels.newInputStream(client);
                        StringBuilder line = new StringBuilder();
                        int c;
                        while ((c = in.read()) >= 0 && c != '\n')
                            line.append((char) c);
                        if (c < 0) {
                            synchronized (lines) {
                                lines.add("(nothing)");
                            }
                            continue;
                        }
                        synchronized (lines) {
                            lines.add(new String(line.toString().getBytes(StandardCharsets.ISO_8859_1),
                                    StandardCharsets.UTF_8));
                        }
                        Thread.sleep(300);
                        answered.set(true);
                        OutputStream out = Channels.newOutputStream(client);
                        out.write("0\n".getBytes(StandardCharsets.US_ASCII));
                        out.flush();
                    }
                }
            } catch (IOException | InterruptedException ended) {
                // closed by the test
            }
        }

        List<String> takeLines() {
            synchronized (lines) {
                List<String> taken = new ArrayList<>(lines);
                lines.clear();
                return taken;
            }
        }

        @Override
        public void close() throws IOException {
            server.close();
            try {
                thread.join();
            } catch (InterruptedException interrupted) {
                Thread.currentThread().interrupt();
            }
            Files.deleteIfExists(scratch.resolve("runtime/QOR").resolve(socketName()));
        }
    }

    private void handOver() throws Exception {
        Path problem = write("handover/Lösung 1.prb", "*: H\n*SYSTEM;\nR1 a = 1k;\n*END;\n");
        expectThrows("solveFile without vexdesk", NOT_RUNNING, () -> kbt.solveFile(problem.toString()));
        kbt.openFile(problem.toString());
        kbt.reloadFile(problem.toString());
        expectTrue("openFile and reloadFile without vexdesk are silent", true);

        try (FakeShell shell = new FakeShell()) {
            boolean result = kbt.solveFile(problem.toString());
            expectTrue("solveFile returns after vexdesk answered", shell.answered.get());
            expectTrue("solveFile answers false", !result);
            kbt.openFile(problem.toString());
            kbt.reloadFile(problem.toString());
            String relative = Paths.get("").toAbsolutePath().relativize(problem).toString();
            kbt.openFile(relative);
            kbt.openFile("x".repeat(20000));
            expectEqual("the requests, paths made absolute; a path too long for a request is not sent",
                    "[UWM_MORVEX_SOLVE_FILE " + problem + ", UWM_MORVEX_OPEN_DOCUMENT " + problem
                            + ", UWM_MORVEX_REFRESH_DOCUMENT " + problem + ", UWM_MORVEX_OPEN_DOCUMENT " + problem
                            + ", (nothing)]",
                    shell.takeLines().toString());
        }
    }

    // ---- helpers ------------------------------------------------------------

    private static void deleteTree(Path root) throws IOException {
        if (!Files.exists(root, java.nio.file.LinkOption.NOFOLLOW_LINKS))
            return;
        try (var walk = Files.walk(root)) {
            for (Path path : walk.sorted(java.util.Comparator.reverseOrder()).toList())
                Files.delete(path);
        }
    }
}
