// The genome scheduler's rule for sharing threads between fits, as R's .C reaches it.
#include "copyhmm_segment.h"
#include "pipeline/pipeline.h"

extern "C" void copyhmm_threads_per_fit(int *threads, int *jobs, int *per_fit) {
    const std::size_t n_jobs = jobs[0] > 0 ? static_cast<std::size_t>(jobs[0]) : 0;
    per_fit[0] = copyhmm::threads_per_fit(threads[0], n_jobs);
}
