package org.prenta.deskhook;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.Objects;
import java.util.stream.Stream;

/**
 * The deskhook natives over settings stores in a scratch folder (the user's
 * in user/, the system's in system/, as XDG_CONFIG_HOME and XDG_CONFIG_DIRS
 * say) and a tray that records its requests (DESKHOOK_TRAY_RECORD names
 * tray.txt there). Argument: the scratch folder. Exits non-zero when a case
 * fails.
 */
public final class DeskhookTest {
    private static final int USER = WindowsRegistry.HKEY_CURRENT_USER;
    private static final int SYSTEM = WindowsRegistry.HKEY_LOCAL_MACHINE;
    private static final String APP = "Software\\QOR\\app";
    private static final String MISSING = "No such file or directory";
    private static final String LONG_TEXT = "x".repeat(300);
    private static final String WIDE = "Grüße Ωμέγα 漢字 \uD834\uDD1E";

    private final Path scratch;
    private int failures;
    private int cases;

    private DeskhookTest(Path scratch) {
        this.scratch = scratch;
    }

    public static void main(String[] args) throws Exception {
        DeskhookTest test = new DeskhookTest(Paths.get(args[0]).toAbsolutePath());
        test.run();
        System.out.println(test.cases + " cases, " + test.failures + " failed");
        System.exit(test.failures == 0 ? 0 : 1);
    }

    private void run() throws Exception {
        deleteTree(scratch);
        write("user/QOR/app.ini",
            "\"text\"=\"C:\\\\Program Files\\\\QOR\"\n"
            + "\"number\"=dword:0000007b\n"
            + "\"all bits\"=dword:ffffffff\n"
            + "\"long\"=\"" + LONG_TEXT + "\"\n"
            + "\"" + WIDE + "\"=\"" + WIDE + "\"\n"
            + "\"\"=\"unnamed\"\n"
            + "[Sub\\" + WIDE + "]\n"
            + "\"deep\"=\"below\"\n");
        write("system/QOR/app.ini", "\"system only\"=\"from the system\"\n");
        write("user/QOR/locked.ini", "\"text\"=\"secret\"\n");
        Files.setPosixFilePermissions(scratch.resolve("user/QOR/locked.ini"),
            PosixFilePermissions.fromString("---------"));
        registryTexts();
        registryNumbers();
        tray();
        icons();
    }

    // ---- settings reads ----------------------------------------------------

    private static String openFailure(String key) {
        return "Failure (00000002): Open key '" + key + "': " + MISSING;
    }

    private static final String QUERY_FAILURE = "Failure (00000002): RegQueryValueEx: " + MISSING;

    /** One read: the text it answers, or the message it raises. */
    private record TextCase(int root, String key, String value, String expected, String message) {
    }

    private void registryTexts() {
        String locked = "Software\\QOR\\locked";
        List<TextCase> rows = new ArrayList<>(List.of(
            new TextCase(USER, APP, "text", "C:\\Program Files\\QOR", null),
            new TextCase(USER, APP, "TEXT", "C:\\Program Files\\QOR", null),
            new TextCase(USER, APP, "long", LONG_TEXT, null),
            new TextCase(USER, APP, WIDE, WIDE, null),
            new TextCase(USER, APP + "\\Sub\\" + WIDE, "deep", "below", null),
            new TextCase(USER, APP, "", "unnamed", null),
            new TextCase(USER, APP, null, "unnamed", null),
            new TextCase(SYSTEM, APP, "system only", "from the system", null),
            new TextCase(USER, APP, "system only", null, QUERY_FAILURE),
            new TextCase(USER, "Software\\QOR\\missing", "text", null, openFailure("Software\\QOR\\missing")),
            new TextCase(USER, APP + "\\Sub\\Other", "deep", null, openFailure(APP + "\\Sub\\Other")),
            new TextCase(USER, APP, "missing", null, QUERY_FAILURE),
            new TextCase(USER, APP, "number", null, "RegQueryValueEx returned not a string; type is 4"),
            new TextCase(USER, "Software\\QOR\\..\\QOR\\app", "text", null, openFailure("Software\\QOR\\..\\QOR\\app")),
            new TextCase(USER, APP + "\\..\\app", "text", null, openFailure(APP + "\\..\\app")),
            new TextCase(USER, "QOR\\app", "text", null, openFailure("QOR\\app")),
            new TextCase(USER, "Software/QOR/app", "text", null, openFailure("Software/QOR/app")),
            new TextCase(USER, "Software\\QOR\u0000x\\app", "text", null, openFailure("Software\\QOR\u0000x\\app")),
            new TextCase(USER, "Software\\QOR", "text", null, openFailure("Software\\QOR")),
            new TextCase(0x80000000, APP, "text", null, openFailure(APP)),
            new TextCase(SYSTEM, "Software\\QOR\\missing", "text", null, openFailure("Software\\QOR\\missing")),
            new TextCase(USER, null, "text", null, openFailure(""))));
        if (!"root".equals(System.getProperty("user.name"))) {
            rows.add(new TextCase(USER, locked, "text", null,
                "Failure (0000000D): Open key '" + locked + "': Permission denied"));
        }
        for (TextCase row : rows) {
            String where = "getRegString(" + Integer.toHexString(row.root) + ", " + row.key + ", " + row.value + ")";
            String answer = null;
            String message = null;
            try {
                answer = WindowsRegistry.getRegString(row.root, row.key, row.value);
            } catch (RuntimeException error) {
                message = error.getMessage();
            }
            expect(where, row.message == null ? row.expected : null, answer);
            expect(where + " raises", row.message, message);
            String fallback = WindowsRegistry.getRegString(row.root, row.key, row.value, "default " + WIDE);
            expect(where + " with a default", row.message == null ? row.expected : "default " + WIDE, fallback);
        }
        expect("a null default reads as empty", "", WindowsRegistry.getRegString(USER, APP, "missing", null));
    }

    private record NumberCase(String key, String value, int expected, String message) {
    }

    private void registryNumbers() {
        List<NumberCase> rows = List.of(
            new NumberCase(APP, "number", 123, null),
            new NumberCase(APP, "all bits", -1, null),
            new NumberCase(APP, "text", 0, "RegQueryValueEx returned not a REG_DWORD; type is 1"),
            new NumberCase(APP, "missing", 0, QUERY_FAILURE),
            new NumberCase("Software\\QOR\\missing", "number", 0, openFailure("Software\\QOR\\missing")));
        for (NumberCase row : rows) {
            String where = "getRegInt(" + row.key + ", " + row.value + ")";
            int answer = 0;
            String message = null;
            try {
                answer = WindowsRegistry.getRegInt(USER, row.key, row.value);
            } catch (RuntimeException error) {
                message = error.getMessage();
            }
            expect(where, row.expected, answer);
            expect(where + " raises", row.message, message);
            expect(where + " with a default", row.message == null ? row.expected : -1,
                WindowsRegistry.getRegInt(USER, row.key, row.value, -1));
        }
    }

    // ---- tray --------------------------------------------------------------

    private void tray() throws IOException {
        Path record = scratch.resolve("tray.txt");
        String tip127 = "t".repeat(127);
        String pairAcross = "p".repeat(126) + "\uD834\uDD1E";
        expect("add", 1, Deskhook.createTrayIconImpl(7, "Hello \"you\"\nthere", 1));
        expect("icon", 1, Deskhook.setTrayIcon(7, 2));
        expect("tooltip of 127", 1, Deskhook.setTrayTooltipImpl(7, tip127));
        Deskhook.setTrayTooltipImpl(7, tip127 + "cut");
        Deskhook.setTrayTooltipImpl(7, pairAcross);
        Deskhook.setTrayTooltipImpl(7, WIDE);
        Deskhook.setTrayTooltipImpl(7, null);
        expect("balloon", 1, Deskhook.setBaloonTextImpl(7, "h".repeat(70), "b".repeat(300)));
        Deskhook.setBaloonTextImpl(7, null, null);
        Deskhook.createTrayIconImpl(8, null, 0);
        expect("delete", 1, Deskhook.hideTrayIcon(7));
        List<String> expected = List.of(
            "add 7 icon=1 tip=\"Hello \\\"you\\\"\\nthere\"",
            "icon 7 icon=2",
            "tip 7 tip=\"" + tip127 + "\"",
            "tip 7 tip=\"" + tip127 + "\"",
            "tip 7 tip=\"" + "p".repeat(126) + "\"",
            "tip 7 tip=\"" + WIDE + "\"",
            "tip 7 tip=\"\"",
            "balloon 7 title=\"" + "h".repeat(63) + "\" text=\"" + "b".repeat(255) + "\"",
            "balloon 7 title=\"\" text=\"\"",
            "add 8 icon=0 tip=\"\"",
            "delete 7");
        expect("recorded requests", expected, Files.readAllLines(record, StandardCharsets.UTF_8));
    }

    private record IconCase(int width, int height, int maskLength, int colourLength, boolean made) {
    }

    private void icons() {
        List<IconCase> rows = List.of(
            new IconCase(16, 16, 32, 1024, true),
            new IconCase(16, 16, 31, 1024, false),
            new IconCase(16, 16, 32, 1023, false),
            new IconCase(17, 3, 12, 17 * 3 * 4, true),
            new IconCase(17, 3, 11, 17 * 3 * 4, false),
            new IconCase(1, 1, 2, 4, true),
            new IconCase(256, 256, 32 * 256, 256 * 256 * 4, true),
            new IconCase(257, 1, 34, 257 * 4, false),
            new IconCase(0, 16, 32, 1024, false),
            new IconCase(16, -1, 32, 1024, false),
            new IconCase(-65536, -65536, 32, 1024, false),
            new IconCase(16, 16, -1, 1024, false),
            new IconCase(16, 16, 32, -1, false));
        int last = 0;
        for (IconCase row : rows) {
            byte[] mask = row.maskLength < 0 ? null : new byte[row.maskLength];
            byte[] colour = row.colourLength < 0 ? null : new byte[row.colourLength];
            int icon = Deskhook.createIcon(row.width, row.height, mask, colour);
            String where = "createIcon(" + row.width + ", " + row.height + ", " + row.maskLength + ", "
                + row.colourLength + ")";
            if (row.made) {
                expect(where + " numbers icons from 1 up", ++last, icon);
            } else {
                expect(where, 0, icon);
            }
        }
    }

    // ---- checks ------------------------------------------------------------

    private void expect(String what, Object expected, Object actual) {
        ++cases;
        if (!Objects.equals(expected, actual)) {
            ++failures;
            System.out.println("FAILED " + what + ": expected <" + expected + "> but got <" + actual + ">");
        }
    }

    private void write(String name, String text) throws IOException {
        Path file = scratch.resolve(name);
        Files.createDirectories(file.getParent());
        Files.writeString(file, text, StandardCharsets.UTF_8);
    }

    private static void deleteTree(Path folder) throws IOException {
        if (!Files.exists(folder)) {
            return;
        }
        try (Stream<Path> paths = Files.walk(folder)) {
            for (Path path : paths.sorted(Comparator.reverseOrder()).toList()) {
                path.toFile().setReadable(true);
                Files.delete(path);
            }
        }
    }
}
