// A table through the whole pipeline, its jobs fitted one after another.
#ifndef COPYHMM_TESTS_SEGMENTED_TABLE_H
#define COPYHMM_TESTS_SEGMENTED_TABLE_H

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
