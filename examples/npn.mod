:: Bipolar NPN transistor, Ebers-Moll injection model
::: Both junctions follow the exponential diode law. The base-emitter
::: junction injects the forward current, the base-collector junction the
::: reverse current; each junction's base current is its injected current
::: divided by its gain. With both junctions forward biased the transistor
::: saturates: its collector sits tens of millivolts above its emitter. A
::: conductance GMIN (1E-12 S) lies across each junction, as circuit
::: simulators put it: a base between junctions that are both off stays held
::: by it rather than floating.
NPN c,   :: collector
    b,   :: base
    e /  :: emitter
    BF = 100,    :: forward current gain
    BR = 1,      :: reverse current gain
    IS = 10f,    :: saturation current in A
    VT = 25.9m,  :: thermal voltage in V
    GMIN = 1p;   :: conductance across each junction in S
Jbe b, e = IS / BF * (EXP((V.b - V.e) / VT) - 1);   : base current, forward
Jbc b, c = IS / BR * (EXP((V.b - V.c) / VT) - 1);   : base current, reverse
Jce c, e = BF * I.Jbe - BR * I.Jbc;                   : transfer current
Cbe b, e = 10p;                                       : diffusion capacitance
Gbe b, e = GMIN;                                      : minimal conductances
Gbc b, c = GMIN;
EO@;
