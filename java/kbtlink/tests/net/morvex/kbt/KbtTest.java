package net.morvex.kbt;

public final class KbtTest {
    public static void main(String[] args) {
        System.out.println(new KbtInterface().buildProblemInfo0(args[1] + "/rc_lowpass.prb"));
    }
}
