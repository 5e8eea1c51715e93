package net.morvex.kbt;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;

/**
 * The natives against the real vexdesk on a virtual display, driven through
 * its test hook. Arguments: the vexdesk program, a scratch folder (where
 * XDG_CONFIG_HOME and XDG_RUNTIME_DIR point), the examples folder and the
 * program that runs a program on a display of its own. vexdesk serves the
 * hand-over on its display only, so the test runs itself again on that
 * display and starts vexdesk there. Exits 77 (skipped) without Xvfb,
 * non-zero when a check fails.
 */
public final class KbtEndToEnd {
    private static int failures;
    // Set in the run on the virtual display.
    private static final String ON_DISPLAY = "KBT_E2E_ON_DISPLAY";

    private KbtEndToEnd() {
    }

    private static void check(String what, boolean condition, String detail) {
        if (!condition) {
            ++failures;
            System.out.println("FAILED " + what + ": " + detail);
        }
    }

    private static String findOnPath(String program) {
        for (String folder : System.getenv().getOrDefault("PATH", "").split(File.pathSeparator)) {
            Path candidate = Paths.get(folder, program);
            if (Files.isExecutable(candidate))
                return candidate.toString();
        }
        return null;
    }

    /** vexdesk with its test hook on standard input and output. */
    private static final class Vexdesk implements AutoCloseable {
        private final Process process;
        private final OutputStream input;
        private final BlockingQueue<String> lines = new LinkedBlockingQueue<>();

        Vexdesk(String program) throws IOException {
            ProcessBuilder builder = new ProcessBuilder(program);
            builder.environment().put("VEXDESK_TEST_HOOKS", "1");
            builder.environment().remove("QT_QPA_PLATFORM");
            builder.redirectError(ProcessBuilder.Redirect.INHERIT);
            process = builder.start();
            input = process.getOutputStream();
            Thread reader = new Thread(() -> {
                try (BufferedReader output = new BufferedReader(
                        new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                    for (String line; (line = output.readLine()) != null;)
                        lines.add(line);
                } catch (IOException ended) {
                    // the program ended
                }
            });
            reader.setDaemon(true);
            reader.start();
        }

        String ask(String line) throws IOException, InterruptedException {
            input.write((line + "\n").getBytes(StandardCharsets.UTF_8));
            input.flush();
            String answer = lines.poll(60, TimeUnit.SECONDS);
            return answer == null ? "" : answer;
        }

        /** The state once it holds the part, or the last one asked for. */
        String askUntil(String part) throws IOException, InterruptedException {
            String state = "";
            for (int i = 0; i < 300 && !state.contains(part); ++i) {
                if (i > 0)
                    Thread.sleep(100);
                state = ask("state");
            }
            return state;
        }

        int waitForExit() throws InterruptedException {
            return process.waitFor(30, TimeUnit.SECONDS) ? process.exitValue() : -1;
        }

        @Override
        public void close() {
            if (process.isAlive()) {
                process.descendants().forEach(ProcessHandle::destroy);
                process.destroy();
            }
        }
    }

    /** This test again, in a JVM of its own on a virtual display; its exit code. */
    private static int runOnVirtualDisplay(String[] args) throws IOException, InterruptedException {
        List<String> command = new ArrayList<>(List.of(args[3],
                Paths.get(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("java.class.path"), KbtEndToEnd.class.getName()));
        command.addAll(List.of(args));
        ProcessBuilder builder = new ProcessBuilder(command).inheritIO();
        builder.environment().put(ON_DISPLAY, "1");
        return builder.start().waitFor();
    }

    public static void main(String[] args) throws Exception {
        if (findOnPath("Xvfb") == null) {
            System.out.println("skipped: Xvfb is not installed (scripts/setup.sh installs the xvfb package)");
            System.exit(77);
        }
        if (System.getenv(ON_DISPLAY) == null)
            System.exit(runOnVirtualDisplay(args));
        Path scratch = Paths.get(args[1]).toAbsolutePath();
        Path examples = Paths.get(args[2]).toAbsolutePath();
        if (Files.exists(scratch)) {
            try (var walk = Files.walk(scratch)) {
                for (Path path : walk.sorted(Comparator.reverseOrder()).toList())
                    Files.delete(path);
            }
        }
        Files.createDirectories(scratch.resolve("config"));
        Files.createDirectories(scratch.resolve("runtime"));
        Files.setPosixFilePermissions(scratch.resolve("runtime"), PosixFilePermissions.fromString("rwx------"));
        Path work = Files.createDirectories(scratch.resolve("work"));
        Path problem = Files.copy(examples.resolve("rc_lowpass.prb"), work.resolve("rc_lowpass.prb"));
        Path listing = work.resolve("rc_lowpass.o");

        KbtInterface kbt = new KbtInterface();
        try (Vexdesk vexdesk = new Vexdesk(args[0])) {
            String state = vexdesk.ask("state");
            check("vexdesk answers", state.startsWith("{"), state);

            boolean result = kbt.solveFile(problem.toString());
            check("solveFile returns after the listing exists", Files.isRegularFile(listing), "no " + listing);
            check("solveFile answers false", !result, "true");

            kbt.openFile(problem.toString());
            // The file opens on the turn of vexdesk's loop after its answer.
            String window = "{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}";
            state = vexdesk.askUntil(window);
            check("openFile opens the problem's window", state.contains(window), state);

            // A file vexdesk cannot read is named there, and openFile has
            // returned while that box is still open.
            check("hold", "ok".equals(vexdesk.ask("hold")), "no ok");
            String missing = work.resolve("missing.prb").toString();
            AtomicReference<RuntimeException> failure = new AtomicReference<>();
            Thread opener = new Thread(() -> {
                try {
                    kbt.openFile(missing);
                } catch (RuntimeException error) {
                    failure.set(error);
                }
            });
            opener.start();
            // The limit only ends a wait: unanswered, openFile waits 60 s.
            opener.join(45000);
            check("openFile returns before the box is closed", !opener.isAlive(), "still waiting");
            check("openFile of an unreadable file raises nothing", failure.get() == null, String.valueOf(failure.get()));
            String held = vexdesk.askUntil("\"open\":true");
            check("the box names the file",
                    held.contains("{\"text\":\"" + missing + "\\nNo such file or directory\"")
                            && held.contains("\"open\":true}]"), held);
            check("release", "ok".equals(vexdesk.ask("release")), "no ok");

            // vexdesk checks the path and the caller learns why it refused.
            Path model = Files.writeString(work.resolve("stage.mod"), "model");
            String[][] refused = {
                {"solve", work.resolve("missing.prb").toString(), "no such file"},
                {"solve", model.toString(), "not a problem file (.prb)"},
                {"solve", "/dev/null", "not a regular file"},
                {"solve", work.toString(), "not a regular file"},
                {"reload", work.resolve("missing.mod").toString(), "no such file"},
                {"reload", work.toString(), "not a regular file"},
            };
            for (String[] row : refused) {
                String what = row[0] + "File(" + row[1] + ")";
                try {
                    if (row[0].equals("solve"))
                        kbt.solveFile(row[1]);
                    else
                        kbt.reloadFile(row[1]);
                    check(what, false, "no exception");
                } catch (RuntimeException expected) {
                    String message = String.valueOf(expected.getMessage());
                    check(what, message.contains(row[1]) && message.endsWith(": " + row[2] + "."), message);
                }
            }

            check("close", "ok".equals(vexdesk.ask("close")), "no ok");
            check("vexdesk ends", vexdesk.waitForExit() == 0, "exit code");
        }
        try {
            kbt.solveFile(problem.toString());
            check("solveFile after vexdesk ended", false, "no exception");
        } catch (RuntimeException expected) {
            check("solveFile after vexdesk ended", "Cannot run solver: Morvex Shell is not running."
                    .equals(expected.getMessage()), expected.getMessage());
        }
        System.out.println(failures == 0 ? "passed" : failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
