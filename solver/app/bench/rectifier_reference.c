/* Fine fixed-step reference for the full-wave bridge of the transient bench:
 * classical Runge-Kutta on the load voltage u, the bridge's lower node found
 * at every stage by bisection of the current balance. The diodes are
 * exponential, each with a leak resistor beside it. Prints the ripple (peak
 * to peak of u over the last period) and the highest and lowest u there.
 * Arguments: amplitude frequency R C end saturation thermal leak [step]
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static double amplitude, frequency, load_r, load_c, saturation, thermal, leak;

static double diode(double v)
{
    /* Far beyond any voltage the bridge reaches: the bisection's first
     * guesses must compare, not overflow. */
    const double x = fmin(v / thermal, 600.0);
    return saturation * expm1(x) + v / leak;
}

/* Current into the load for load voltage u at source voltage s. */
static double load_current(double u, double s)
{
    double low = -2.0 * fabs(s) - fabs(u) - 2.0, high = 2.0 * fabs(s) + fabs(u) + 2.0;
    for (int i = 0; i < 200 && high - low > 1e-13; ++i) {
        const double q = 0.5 * (low + high);
        const double balance = diode(s - q - u) + diode(-q - u) - diode(q - s) - diode(q);
        if (balance > 0.0)
            low = q;
        else
            high = q;
    }
    const double q = 0.5 * (low + high);
    return diode(s - q - u) + diode(-q - u);
}

static double slope(double t, double u)
{
    const double s = amplitude * sin(2.0 * M_PI * frequency * t);
    return (load_current(u, s) - u / load_r) / load_c;
}

int main(int argc, char** argv)
{
    if (argc < 9)
        return 1;
    amplitude = atof(argv[1]);
    frequency = atof(argv[2]);
    load_r = atof(argv[3]);
    load_c = atof(argv[4]);
    const double end = atof(argv[5]);
    saturation = atof(argv[6]);
    thermal = atof(argv[7]);
    leak = atof(argv[8]);
    const double h = argc > 9 ? atof(argv[9]) : 1e-6;
    const long steps = lround(end / h);
    const double last_period = end - 1.0 / frequency;
    double u = 0.0, high = -1e300, low = 1e300;
    for (long n = 0; n < steps; ++n) {
        const double t = n * h;
        const double k1 = slope(t, u);
        const double k2 = slope(t + 0.5 * h, u + 0.5 * h * k1);
        const double k3 = slope(t + 0.5 * h, u + 0.5 * h * k2);
        const double k4 = slope(t + h, u + h * k3);
        u += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
        if ((n + 1) * h >= last_period - 1e-12) {
            high = fmax(high, u);
            low = fmin(low, u);
        }
    }
    printf("%.9g %.9g %.9g\n", high - low, high, low);
    return 0;
}
