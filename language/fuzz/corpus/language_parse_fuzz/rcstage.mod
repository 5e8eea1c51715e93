:: One RC section of a ladder filter
::: A series resistor followed by a capacitor to ground.
RCSTAGE in, :: input
        out / :: output
        R = 1k,  :: series resistance
        C = 100n; :: capacitance to ground
R1 in, out = R;
C1 out = C;
EO@;
