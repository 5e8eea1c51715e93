*:#1
*SYSTEM;
#0

*TR;
TR 0 1;
RUN;
*END;
