package net.morvex.kbt;

/** Prints the XML description of each problem file named on the command line. */
public final class Demo {
    private Demo() {
    }

    public static void main(String[] args) {
        if (args.length == 0) {
            System.err.println("usage: Demo <problem file>...");
            System.exit(2);
        }
        KbtInterface kbt = new KbtInterface();
        int failures = 0;
        for (String path : args) {
            try {
                System.out.println(kbt.buildProblemInfo0(path));
            } catch (RuntimeException error) {
                System.err.println(error.getMessage());
                ++failures;
            }
        }
        System.exit(failures == 0 ? 0 : 1);
    }
}
