:: Junction diode
::: The exponential diode law with an emission coefficient, and a junction
::: capacitance across it.
DIODE a,   :: anode
      k /  :: cathode
      IS = 10f,    :: saturation current in A
      N = 1,       :: emission coefficient
      VT = 25.9m,  :: thermal voltage in V
      CJ = 1p;     :: junction capacitance in F
Jd a, k = IS * (EXP((V.a - V.k) / (N * VT)) - 1);   : diode current
Cj a, k = CJ;
EO@;
