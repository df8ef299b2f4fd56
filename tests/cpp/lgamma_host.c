/* A program that links the shared library and htslib, as a pipeline tool would: htslib's own
 * calls to lgamma must reach the math library's function. */
#include <htslib/hts.h>
#include <stdio.h>

#include "copyhmm.h"

int main(void) {
    double *v = dvector(1);
    free_dvector(v);
    puts(hts_version());
    return 0;
}
