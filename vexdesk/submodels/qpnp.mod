:: Bipolar PNP transistor, Ebers-Moll model
::: The NPN model with every junction voltage and current reversed: the current
::: out of the collector is IS (exp(Veb/VT) - exp(Vcb/VT)) - IS/BR (exp(Vcb/VT) - 1),
::: the current out of the base IS/BF (exp(Veb/VT) - 1) + IS/BR (exp(Vcb/VT) - 1).
::: A conductance GMIN (1E-12 S) lies across each junction, as circuit
::: simulators put it: a base between junctions that are both off stays held
::: by it rather than floating.
QPNP e,   :: emitter
     b,   :: base
     c /  :: collector
     BF = 100,    :: forward current gain
     BR = 1,      :: reverse current gain
     IS = 10f,    :: saturation current in A
     VT = 25.9m,  :: thermal voltage in V
     CJE = 10p,   :: emitter-base capacitance in F
     CJC = 2p,    :: collector-base capacitance in F
     GMIN = 1p;   :: conductance across each junction in S
Jeb e, b = IS / BF * (EXP((V.e - V.b) / VT) - 1);           : base current, forward part
Jcb c, b = IS / BR * (EXP((V.c - V.b) / VT) - 1);           : base current, reverse part
Jec e, c = IS * (EXP((V.e - V.b) / VT) - EXP((V.c - V.b) / VT));   : transport current
Ceb e, b = CJE;
Ccb c, b = CJC;
Geb e, b = GMIN;
Gcb c, b = GMIN;
EO@;
