/* Calls the installed library through its public header: the header's version is the package's,
   and a few exported functions give their documented results. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "copyhmm.h"

static int failures = 0;

static void expect(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "consumer: %s\n", what);
        ++failures;
    }
}

int main(void) {
    expect(strcmp(COPYHMM_VERSION, COPYHMM_PACKAGE_VERSION) == 0,
           "the header's version is not the package's");
    /* ln 4! as the sum ln 2 + ln 3 + ln 4, in that order (volatile: libm's log at run time, as
       the library calls it, not a value folded by the compiler). */
    volatile double two = 2.0, three = 3.0, four = 4.0;
    expect(factsum(4) == (log(two) + log(three)) + log(four), "factsum(4) is not ln 2 + ln 3 + ln 4");
    double **m = dmatrix(2, 3);
    m[1][2] = 0.5;
    expect(m[1][2] == 0.5, "dmatrix cell not writable");
    free_dmatrix(m);
    if (failures == 0) printf("consumer: copyhmm %s works\n", COPYHMM_VERSION);
    return failures == 0 ? 0 : 1;
}
