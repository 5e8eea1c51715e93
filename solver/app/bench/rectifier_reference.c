/* Fine fixed-step reference for the full-wave bridge of the transient bench:
 * classical Runge-Kutta on the load voltage u, the bridge's lower node found
 * at every stage by bisection of the current balance. Prints the ripple (peak
 * to peak of u over the last period).
 * Arguments: amplitude frequency R C end count v1 i1 v2 i2 ... [step]
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static int count;
static double table_v[64], table_i[64];
static double amplitude, frequency, load_r, load_c;

static double diode(double v)
{
    int k = 0;
    if (v <= table_v[0])
        k = 0;
    else if (v >= table_v[count - 1])
        k = count - 2;
    else
        while (k < count - 2 && v > table_v[k + 1])
            ++k;
    const double slope = (table_i[k + 1] - table_i[k]) / (table_v[k + 1] - table_v[k]);
    return table_i[k] + slope * (v - table_v[k]);
}

/* Current into the load for load voltage u at source voltage s. */
static double load_current(double u, double s)
{
    double low = -2.0 * fabs(s) - 50.0, high = 2.0 * fabs(s) + 50.0;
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
    if (argc < 7)
        return 1;
    amplitude = atof(argv[1]);
    frequency = atof(argv[2]);
    load_r = atof(argv[3]);
    load_c = atof(argv[4]);
    const double end = atof(argv[5]);
    count = atoi(argv[6]);
    if (count < 2 || count > 64 || argc < 7 + 2 * count)
        return 1;
    for (int k = 0; k < count; ++k) {
        table_v[k] = atof(argv[7 + 2 * k]);
        table_i[k] = atof(argv[8 + 2 * k]);
    }
    const double h = argc > 7 + 2 * count ? atof(argv[7 + 2 * count]) : 1e-6;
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
