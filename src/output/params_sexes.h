// The params output's line for the libraries' sexes, after the chromosomes' rows:
//   # sexes: sample female (read: chrX 1.01, chrY 0.002), control male (given)
// written only when the table has chrX or chrY; a reader skips lines that start with '#'.
#ifndef COPYHMM_OUTPUT_PARAMS_SEXES_H
#define COPYHMM_OUTPUT_PARAMS_SEXES_H

#include <cstdio>

#include "pipeline/pipeline.h"

namespace copyhmm {

void write_params_sexes(std::FILE *out, const SexChromosomes &sex);

}  // namespace copyhmm

#endif
