// The plan's part for the sex chromosomes: the libraries' sexes, the windows the fits leave out
// where a library is expected to hold no copy, and the windows the genome-wide levels read.
#ifndef COPYHMM_PIPELINE_SEX_PLAN_H
#define COPYHMM_PIPELINE_SEX_PLAN_H

#include <vector>

#include "pipeline/pipeline.h"

namespace copyhmm {

// The windows with reads in table order: chromosome index, sample and control counts, and
// their coordinates.
struct Informative {
    std::vector<int> chrom, sample, control;
    std::vector<double> start, end;
};

// The sexes of the libraries (given or read) and every chromosome's expectation, into plan.sex;
// on up to threads threads.
void plan_sex_chromosomes(const WindowTable &t, const Informative &in, const Settings &settings,
                          GenomePlan &plan, int threads);

// The windows of chromosomes that are not fitted (chrY of a female) left out of in and of
// plan.informative.
void leave_out_unfitted(Informative &in, GenomePlan &plan);

// The windows the genome-wide levels are read from: the autosomes' when the table has sex
// chromosomes and autosomal windows, every window otherwise.
struct LevelWindows {
    std::vector<int> sample, control;
    WindowCovariates covariates;
};
LevelWindows level_windows(const Informative &in, const GenomePlan &plan,
                           WindowCovariates covariates);

}  // namespace copyhmm

#endif
