:: Junction diode
::: The exponential diode law with an emission coefficient, and a junction
::: capacitance across it. A conductance GMIN (1E-12 S) lies across the
::: junction, as circuit simulators put it: nodes between junctions that are
::: all off stay held by it rather than floating.
DIODE a,   :: anode
      k /  :: cathode
      IS = 10f,    :: saturation current in A
      N = 1,       :: emission coefficient
      VT = 25.9m,  :: thermal voltage in V
      CJ = 1p,     :: junction capacitance in F
      GMIN = 1p;   :: conductance across the junction in S
Jd a, k = IS * (EXP((V.a - V.k) / (N * VT)) - 1);   : diode current
Cj a, k = CJ;
Gj a, k = GMIN;
EO@;
