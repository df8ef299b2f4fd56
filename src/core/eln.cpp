/*
 * Exports the inline extended-logarithm arithmetic with C linkage; the copyhmm:: qualifier keeps
 * each wrapper from calling itself.
 */
#include "core/eln_ops.h"

extern "C" {

eln_value eln(double x) { return copyhmm::eln(x); }
double eexp(eln_value a) { return copyhmm::eexp(a); }
eln_value elnsum(eln_value a, eln_value b) { return copyhmm::elnsum(a, b); }
eln_value elnproduct(eln_value a, eln_value b) { return copyhmm::elnproduct(a, b); }
eln_value elnadd(eln_value a, double c) { return copyhmm::elnadd(a, c); }
// A zero c gives ln 1 even when a is log zero.
eln_value elntimes(eln_value a, double c) { return copyhmm::elntimes(a, c); }
eln_value elnpower(double x, double p) { return copyhmm::elnpower(x, p); }

}
