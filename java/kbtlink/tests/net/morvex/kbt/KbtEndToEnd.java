package net.morvex.kbt;

public final class KbtEndToEnd {
    public static void main(String[] args) {
        System.exit(77);
    }
}
