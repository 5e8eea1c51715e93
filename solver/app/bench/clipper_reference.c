/* Fine fixed-step reference for the diode clipper of the transient bench:
 * classical Runge-Kutta on the output voltage v of
 *   C dv/dt = (A sin(2 pi f t) - v) / R - 2 Is sinh(v / Vt)
 * (two antiparallel ideal-exponential diodes across the capacitor). Prints
 * one row a print point: the time and v.
 * Arguments: amplitude frequency R C Is Vt end print_step step
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static double amplitude, frequency, load_r, load_c, saturation, thermal;

static double slope(double t, double v)
{
    const double source = amplitude * sin(2.0 * M_PI * frequency * t);
    return ((source - v) / load_r - 2.0 * saturation * sinh(v / thermal)) / load_c;
}

int main(int argc, char** argv)
{
    if (argc != 10) {
        fprintf(stderr, "usage: amplitude frequency R C Is Vt end print_step step\n");
        return 2;
    }
    amplitude = atof(argv[1]);
    frequency = atof(argv[2]);
    load_r = atof(argv[3]);
    load_c = atof(argv[4]);
    saturation = atof(argv[5]);
    thermal = atof(argv[6]);
    const double end = atof(argv[7]), print_step = atof(argv[8]), h = atof(argv[9]);
    const long steps = lround(end / h);
    const long per_print = lround(print_step / h);
    double v = 0.0;
    for (long n = 0; n <= steps; ++n) {
        const double t = n * h;
        if (n % per_print == 0)
            printf("%.9e %.15e\n", t, v);
        if (n == steps)
            break;
        const double k1 = slope(t, v);
        const double k2 = slope(t + 0.5 * h, v + 0.5 * h * k1);
        const double k3 = slope(t + 0.5 * h, v + 0.5 * h * k2);
        const double k4 = slope(t + h, v + h * k3);
        v += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
    }
    return 0;
}
