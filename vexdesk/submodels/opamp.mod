:: Ideal operational amplifier
::: Drives its output so that its two inputs are at the same voltage; no
::: current flows into the inputs.
OPAMP inp,  :: non-inverting input
      inn,  :: inverting input
      out;  :: output
OA1 out = V.inp - V.inn;
EO@;
