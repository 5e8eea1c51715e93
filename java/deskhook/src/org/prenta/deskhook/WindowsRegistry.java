package org.prenta.deskhook;

/**
 * Settings reads of the deskhook library. A root is HKEY_CURRENT_USER (the
 * user's settings) or HKEY_LOCAL_MACHINE (the system's, read only); a key is
 * "Software\vendor\program" with optional sub-keys. Without a default a
 * failure raises a RuntimeException and the method answers null or 0; with
 * one, a failure answers the default.
 */
public final class WindowsRegistry {
    public static final int HKEY_CURRENT_USER = 0x80000001;
    public static final int HKEY_LOCAL_MACHINE = 0x80000002;

    static {
        System.loadLibrary("deskhook");
    }

    private WindowsRegistry() {
    }

    public static native String getRegString(int root, String key, String value);

    public static native String getRegString(int root, String key, String value, String defaultValue);

    public static native int getRegInt(int root, String key, String value);

    public static native int getRegInt(int root, String key, String value, int defaultValue);
}
