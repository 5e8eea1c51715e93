:: Resistive voltage divider
::: Two resistors from the upper end to the tap and from the tap to ground.
DIVIDER top, :: upper end
        mid / :: tap
        Rt = 47k, :: upper resistor
        Rb = 10k; :: lower resistor
R1 top, mid = Rt;
R2 mid = Rb;
EO@;
