// The whole pipeline on a table in one call, as the program runs it on one thread.
#ifndef COPYHMM_TESTS_PIPELINE_SUPPORT_H
#define COPYHMM_TESTS_PIPELINE_SUPPORT_H

#include <utility>
#include <vector>

#include "pipeline/pipeline.h"

inline copyhmm::Segmentation segment(const copyhmm::WindowTable &t, const copyhmm::Settings &s) {
    copyhmm::GenomePlan plan = copyhmm::plan_genome(t, s);
    std::vector<copyhmm::ChromosomeFit> fits;
    for (const copyhmm::ChromosomeJob &job : plan.jobs)
        fits.push_back(copyhmm::fit_job(plan.fit, job, "/dev/null"));
    return copyhmm::collect_segments(t, std::move(plan), std::move(fits));
}

#endif
