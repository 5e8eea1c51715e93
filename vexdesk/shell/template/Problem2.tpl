*:#1
:: What the problem #2 shows, its sources and its results.
:: 
*SYSTEM;
: parameters
#0
: circuit

*TR;
TR 0 1;
RUN;
*END;
