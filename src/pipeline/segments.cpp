// Decoded states collapsed into segments: runs of one state within one chromosome.
#include "copyhmm_segment.h"

extern "C" void copyhmm_collapse_segments(int *n_obs, int *chrom, int *state,
                                          double *log2_ratio, int *n_segments, int *first,
                                          int *last, int *seg_state, double *seg_mean) {
    const int n = *n_obs;
    int m = 0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        if (i == 0 || chrom[i] != chrom[i - 1] || state[i] != state[i - 1]) {
            if (m > 0) seg_mean[m - 1] = sum / (last[m - 1] - first[m - 1] + 1);
            first[m] = i;
            seg_state[m] = state[i];
            sum = 0.0;
            ++m;
        }
        last[m - 1] = i;
        sum += log2_ratio[i];
    }
    if (m > 0) seg_mean[m - 1] = sum / (last[m - 1] - first[m - 1] + 1);
    n_segments[0] = m;
}
