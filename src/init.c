/* Registration of the native routines for R's .C interface. */
#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinternals.h>

#include "copyhmm.h"

/* .C wrappers for R's tests and the version handshake. */
static void copyhmm_lgamma_c(double *x, int *n, double *out) {
    for (int i = 0; i < *n; ++i) out[i] = lgamma(x[i]);
}

static void copyhmm_version_c(char **version) { version[0] = (char *)COPYHMM_VERSION; }

static R_NativePrimitiveArgType lgamma_types[3] = {REALSXP, INTSXP, REALSXP};
static R_NativePrimitiveArgType version_types[1] = {STRSXP};

static const R_CMethodDef c_methods[] = {
    /* Untyped: arguments 7, 8 and 13 are never read and accept a vector of any type and
     * length; R's callers coerce the other arguments before the call. */
    {"CNV_HMM_func_1", (DL_FUNC)&CNV_HMM_func_1, 22, NULL},
    {"copyhmm_lgamma", (DL_FUNC)&copyhmm_lgamma_c, 3, lgamma_types},
    {"copyhmm_version", (DL_FUNC)&copyhmm_version_c, 1, version_types},
    {NULL, NULL, 0, NULL}};

void R_init_copyhmm(DllInfo *dll) {
    R_registerRoutines(dll, c_methods, NULL, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
}
