:: Current sensor with a voltage output
::: The sensed current flows through the branch m, which the user connects
::: to the through variable of an element; the output is r volts per ampere.
SENSOR I.m,   :: sensed branch
       out /  :: output voltage
       r = 1;  :: transresistance in V/A
E1 out = r * I.m;
EO@;
