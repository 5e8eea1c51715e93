:: #1
::: What #2 models, its connections and its parameters.
#2 in, :: input
    out / ; :: output
: elements
#0
EO@;
