/* Fine fixed-step reference for the RC ladder of the transient bench: the
 * trapezoidal rule on the node voltages with one tridiagonal solve a step,
 * the pulse's corners on the step grid. Prints one row a print point: the
 * time and the voltage of each probe.
 * Arguments: sections R C step end print_step td tr width tf probe...
 */
#include <stdio.h>
#include <stdlib.h>

static double td, tr, width, tf;

static double pulse(double t)
{
    if (t <= td)
        return 0.0;
    if (t < td + tr)
        return (t - td) / tr;
    if (t <= td + tr + width)
        return 1.0;
    if (t < td + tr + width + tf)
        return 1.0 - (t - td - tr - width) / tf;
    return 0.0;
}

int main(int argc, char** argv)
{
    if (argc < 11) {
        fprintf(stderr, "usage: sections R C step end print_step td tr width tf probe...\n");
        return 2;
    }
    const int n = atoi(argv[1]);
    const double r = atof(argv[2]), c = atof(argv[3]), h = atof(argv[4]), end = atof(argv[5]);
    const double print_step = atof(argv[6]);
    td = atof(argv[7]);
    tr = atof(argv[8]);
    width = atof(argv[9]);
    tf = atof(argv[10]);
    const int probes = argc - 11;
    int* probe = malloc(sizeof(int) * (size_t)(probes > 0 ? probes : 1));
    for (int k = 0; k < probes; ++k)
        probe[k] = atoi(argv[11 + k]);
    /* Unknowns v[1..n]; (2C/h - G) v' = (2C/h + G) v + g (u + u') e1. */
    double* v = calloc((size_t)n + 2, sizeof(double));
    double* rhs = calloc((size_t)n + 2, sizeof(double));
    double* w = calloc((size_t)n + 2, sizeof(double));
    const double g = 1.0 / r, a = 2.0 * c / h;
    /* Pivots of the constant tridiagonal matrix (off-diagonals -g). */
    for (int i = 1; i <= n; ++i) {
        const double d = a + (i < n ? 2.0 * g : g);
        w[i] = i == 1 ? d : d - g * g / w[i - 1];
    }
    const long steps = (long)(end / h + 0.5);
    const long per_print = (long)(print_step / h + 0.5);
    double u = pulse(0.0);
    for (long s = 0; s <= steps; ++s) {
        if (s % per_print == 0) {
            printf("%.9e", s * h);
            for (int k = 0; k < probes; ++k)
                printf(" %.12e", probe[k] <= n ? v[probe[k]] : 0.0);
            printf("\n");
        }
        if (s == steps)
            break;
        const double u_next = pulse((s + 1) * h);
        for (int i = 1; i <= n; ++i) {
            const double left = i == 1 ? u : v[i - 1];
            const double right = i < n ? v[i + 1] : v[i];
            /* (2C/h + G) v: G v = g (left - v) + g (right - v) */
            rhs[i] = a * v[i] + g * (left - v[i]) + g * (right - v[i]);
        }
        rhs[1] += g * u_next;
        /* Forward sweep and back substitution. */
        for (int i = 2; i <= n; ++i)
            rhs[i] += g * rhs[i - 1] / w[i - 1];
        v[n] = rhs[n] / w[n];
        for (int i = n - 1; i >= 1; --i)
            v[i] = (rhs[i] + g * v[i + 1]) / w[i];
        u = u_next;
    }
    return 0;
}
