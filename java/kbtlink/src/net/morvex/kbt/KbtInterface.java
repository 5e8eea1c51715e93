package net.morvex.kbt;

/**
 * The natives of the kbtlink library. A failure raises a RuntimeException with
 * its text; the method then answers null.
 */
public class KbtInterface {
    static {
        System.loadLibrary("kbtlink");
    }

    /** Runs the solver on the problem in vexdesk; returns once the run ended. Always false. */
    public native boolean solveFile(String path);

    /** Opens the file in vexdesk; nothing happens when none runs. */
    public native void openFile(String path);

    /** Reloads the file in vexdesk when it is open there. */
    public native void reloadFile(String path);

    public native String getDataWithoutDocumentation(String path);

    public native String getDataWithEmbeddedSubmodels(String path);

    public native void changeTitle(String path, String title);

    public native String buildProblemInfo0(String path);

    public native String buildSubmodelInfo0(String path, String name);

    public native String getUsedSubmodels(String path);
}
