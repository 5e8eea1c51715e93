package org.prenta.deskhook;

/**
 * The tray icons of the deskhook library, identified by a number the caller
 * chooses. Each tray method answers non-zero when the tray accepted the
 * request; without a tray it raises a RuntimeException and answers 0.
 * Tooltips keep 127 characters, balloon titles 63 and balloon texts 255.
 */
public final class Deskhook {
    static {
        System.loadLibrary("deskhook");
    }

    private Deskhook() {
    }

    public static native int createTrayIconImpl(int id, String tooltip, int icon);

    public static native int setTrayIcon(int id, int icon);

    public static native int setTrayTooltipImpl(int id, String tooltip);

    /** Shows the balloon for 10 seconds. */
    public static native int setBaloonTextImpl(int id, String title, String text);

    public static native int hideTrayIcon(int id);

    /**
     * An icon of width x height pixels (1 to 256 each) from the colour bytes
     * (blue, green, red, alpha per pixel, rows from the top) and the mask (one
     * bit per pixel, 1 = transparent, rows padded to 16 bits); the icon's
     * number, or 0 when the sizes and arrays do not agree.
     */
    public static native int createIcon(int width, int height, byte[] mask, byte[] colour);
}
