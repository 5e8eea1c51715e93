:: Pulse voltage source
::: A trapezoidal pulse from V1 to V2, repeated every PER seconds.
VPULSE p,   :: positive pole
       n /  :: negative pole
       V1 = 0,    :: voltage outside the pulse in V
       V2 = 1,    :: voltage of the pulse in V
       TD = 0,    :: delay of the first pulse in s
       TR = 1u,   :: rise time in s
       PW = 1m,   :: width at V2 in s
       TF = 1u,   :: fall time in s
       PER = 2m;  :: period in s
wave / PULSE / L1 = V1, L2 = V2, TD = TD, TR = TR, TT = PW, TF = TF, P = PER;
E1 p, n = wave(time);
EO@;
