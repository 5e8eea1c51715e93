:: Bipolar NPN transistor, simple injection model
::: The base-emitter junction follows the exponential diode law; the
::: collector current is the base current times the forward gain.
NPN c,   :: collector
    b,   :: base
    e /  :: emitter
    BF = 100,    :: forward current gain
    IS = 10f,    :: saturation current in A
    VT = 25.9m;  :: thermal voltage in V
Jbe b, e = IS / BF * (EXP((V.b - V.e) / VT) - 1);   : base current
Jce c, e = BF * I.Jbe;                                : collector current
Cbe b, e = 10p;                                       : diffusion capacitance
EO@;
