:: Bipolar NPN transistor, Ebers-Moll model
::: Both junctions in the transport form: the collector current is
::: IS (exp(Vbe/VT) - exp(Vbc/VT)) - IS/BR (exp(Vbc/VT) - 1), the base current
::: IS/BF (exp(Vbe/VT) - 1) + IS/BR (exp(Vbc/VT) - 1), so the transistor
::: saturates and works reversed as well. A conductance GMIN (1E-12 S) lies
::: across each junction, as circuit simulators put it: a base between
::: junctions that are both off stays held by it rather than floating.
QNPN c,   :: collector
     b,   :: base
     e /  :: emitter
     BF = 100,    :: forward current gain
     BR = 1,      :: reverse current gain
     IS = 10f,    :: saturation current in A
     VT = 25.9m,  :: thermal voltage in V
     CJE = 10p,   :: base-emitter capacitance in F
     CJC = 2p,    :: base-collector capacitance in F
     GMIN = 1p;   :: conductance across each junction in S
Jbe b, e = IS / BF * (EXP((V.b - V.e) / VT) - 1);           : base current, forward part
Jbc b, c = IS / BR * (EXP((V.b - V.c) / VT) - 1);           : base current, reverse part
Jce c, e = IS * (EXP((V.b - V.e) / VT) - EXP((V.b - V.c) / VT));   : transport current
Cbe b, e = CJE;
Cbc b, c = CJC;
Gbe b, e = GMIN;
Gbc b, c = GMIN;
EO@;
