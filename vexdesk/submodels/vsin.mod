:: Sine voltage source
::: VO + VA sin(2 pi F (time - TD)) from the time TD on, VO before it.
VSIN p,   :: positive pole
     n /  :: negative pole
     VO = 0,     :: offset in V
     VA = 1,     :: amplitude in V
     F = 1k,     :: frequency in Hz
     TD = 0;     :: delay in s
E1 p, n = VO + VA * SIN(2PI * F * (time - TD)) * (time >= TD);
EO@;
