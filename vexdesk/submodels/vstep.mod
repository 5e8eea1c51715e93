:: Step voltage source
::: V0 before the time T0, V1 from T0 on.
VSTEP p,   :: positive pole
      n /  :: negative pole
      V0 = 0,  :: voltage before the step in V
      V1 = 1,  :: voltage after the step in V
      T0 = 0;  :: time of the step in s
E1 p, n = V0 + (V1 - V0) * (time >= T0);
EO@;
