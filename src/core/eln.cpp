#include "core/eln_ops.h"

extern "C" {

eln_value eln(double x) { return chmm::eln(x); }
double eexp(eln_value a) { return chmm::eexp(a); }
eln_value elnsum(eln_value a, eln_value b) { return chmm::elnsum(a, b); }
eln_value elnproduct(eln_value a, eln_value b) { return chmm::elnproduct(a, b); }
eln_value elnadd(eln_value a, double c) { return chmm::elnadd(a, c); }
eln_value elntimes(eln_value a, double c) { return chmm::elntimes(a, c); }
eln_value elnpower(double x, double p) { return chmm::elnpower(x, p); }

}
