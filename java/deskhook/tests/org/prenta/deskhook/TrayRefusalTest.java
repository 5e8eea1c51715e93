package org.prenta.deskhook;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.stream.Stream;

/**
 * The tray where it cannot show icons. Argument "no-display": every tray
 * call raises "failed to create window: no display". Argument
 * "no-tray-host": the Qt tray runs (loaded only by the first tray call) and
 * refuses every request, and the program ends normally while its GUI thread
 * still runs; an unreachable display refuses as well. Exits non-zero when a case fails.
 */
public final class TrayRefusalTest {
    private static int failures;

    private TrayRefusalTest() {
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        boolean display = args.length > 0 && args[0].equals("no-tray-host");
        WindowsRegistry.getRegString(WindowsRegistry.HKEY_CURRENT_USER, "Software\\QOR\\vexdesk", "x", "");
        check(!qtLoaded(), "settings reads load no Qt");
        int icon = Deskhook.createIcon(1, 1, new byte[2], new byte[4]);
        check(icon > 0, "an icon is made without a tray");
        if (display) {
            // Several threads make their first tray call at once: one GUI thread.
            Thread[] threads = new Thread[8];
            int[] answers = new int[threads.length];
            for (int i = 0; i < threads.length; ++i) {
                int id = i + 10;
                threads[i] = new Thread(() -> answers[id - 10] = Deskhook.createTrayIconImpl(id, "tip", icon));
            }
            for (Thread thread : threads) {
                thread.start();
            }
            for (Thread thread : threads) {
                thread.join();
            }
            for (int answer : answers) {
                check(answer == 0, "add from a thread is refused");
            }
            check(guiThreads() == 1, "one GUI thread, not " + guiThreads());
            check(Deskhook.createTrayIconImpl(1, "tip", icon) == 0, "add is refused");
            check(Deskhook.setTrayIcon(1, icon) == 0, "icon change is refused");
            check(Deskhook.setTrayTooltipImpl(1, "tip") == 0, "tooltip change is refused");
            check(Deskhook.setBaloonTextImpl(1, "title", "text") == 0, "balloon is refused");
            check(Deskhook.hideTrayIcon(1) == 0, "delete is refused");
            check(qtLoaded(), "the first tray call loads Qt");
            check(guiThreads() == 1, "the GUI thread runs");
        } else {
            // A second call tries again and fails the same way.
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    Deskhook.createTrayIconImpl(1, "tip", icon);
                    check(false, "add without a display raises");
                } catch (RuntimeException error) {
                    check("failed to create window: no display".equals(error.getMessage()),
                        "message: " + error.getMessage());
                }
            }
            check(!qtLoaded(), "no Qt without a display");
        }
        System.out.println(failures == 0 ? "passed" : failures + " failed");
        if (failures != 0) {
            System.exit(1);
        }
    }

    private static void check(boolean condition, String what) {
        if (!condition) {
            ++failures;
            System.out.println("FAILED " + what);
        }
    }

    private static boolean qtLoaded() throws IOException {
        return Files.readString(Paths.get("/proc/self/maps")).contains("libQt6Widgets");
    }

    private static long guiThreads() throws IOException {
        try (Stream<Path> tasks = Files.list(Paths.get("/proc/self/task"))) {
            return tasks.filter(task -> {
                try {
                    return Files.readString(task.resolve("comm")).trim().equals("deskhook-gui");
                } catch (IOException gone) {
                    return false;
                }
            }).count();
        }
    }
}
