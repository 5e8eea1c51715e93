:: Two-section RC ladder
::: Both sections use the same component values.
LADDER in, :: input
       out / :: output
       R = 1k,  :: series resistance of each section
       C = 100n; :: capacitance of each section
S1 > @ RCSTAGE in, mid / R = R, C = C;
S2 > @ RCSTAGE mid, out / R, C;
EO@;
