:: #1
#2 in, :: input
    out / ; :: output
#0
EO@;
