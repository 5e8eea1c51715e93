package org.prenta.deskhook;

/**
 * Prints vexdesk's installation folder from the settings and shows a tray
 * icon with a balloon for 10 seconds.
 */
public final class Demo {
    private static final int ID = 1;
    private static final int SIDE = 16;

    private Demo() {
    }

    public static void main(String[] args) throws InterruptedException {
        String folder = WindowsRegistry.getRegString(WindowsRegistry.HKEY_CURRENT_USER,
            "Software\\QOR\\vexdesk\\Runtime", "Path", "");
        System.out.println("Installation folder: " + (folder.isEmpty() ? "(not set)" : folder));
        try {
            if (Deskhook.createTrayIconImpl(ID, "Morvex", Deskhook.createIcon(SIDE, SIDE, mask(), colour())) == 0) {
                System.out.println("The desktop shows no tray icons.");
                return;
            }
            Deskhook.setBaloonTextImpl(ID, "Morvex",
                "The installation folder is " + (folder.isEmpty() ? "not set" : folder));
            Thread.sleep(10_000);
            Deskhook.hideTrayIcon(ID);
        } catch (RuntimeException error) {
            System.out.println(error.getMessage());
        }
    }

    // A filled circle: opaque inside, transparent outside.
    private static byte[] mask() {
        byte[] mask = new byte[SIDE * 2];
        for (int y = 0; y < SIDE; ++y) {
            for (int x = 0; x < SIDE; ++x) {
                if (!inside(x, y)) {
                    mask[y * 2 + x / 8] |= (byte) (0x80 >> (x % 8));
                }
            }
        }
        return mask;
    }

    private static byte[] colour() {
        byte[] colour = new byte[SIDE * SIDE * 4];
        for (int i = 0; i < SIDE * SIDE; ++i) {
            colour[i * 4] = (byte) 0xC0;
            colour[i * 4 + 1] = (byte) 0x60;
            colour[i * 4 + 2] = (byte) 0x20;
            colour[i * 4 + 3] = (byte) 0xFF;
        }
        return colour;
    }

    private static boolean inside(int x, int y) {
        double dx = x - 7.5;
        double dy = y - 7.5;
        return dx * dx + dy * dy <= 7.5 * 7.5;
    }
}
