// Coordinates handed to the fits: window midpoints, restarted per chromosome, in a unit of
// typical gaps.
#ifndef COPYHMM_PIPELINE_COORDINATES_H
#define COPYHMM_PIPELINE_COORDINATES_H

#include <cstddef>

namespace copyhmm {

// The median positive gap between neighbouring midpoints within chromosomes (equal chrom codes
// contiguous), times COPYHMM_UNIT_GAPS; 1 when there is no positive gap. On up to threads
// threads; the same value whatever it is.
double coordinate_unit(std::size_t n, const int *chrom, const double *start, const double *end,
                       int threads = 1);

// pos[i] = (midpoint i - midpoint 0) / unit over one chromosome's n windows; each on its own,
// on up to threads threads.
void window_positions(std::size_t n, const double *start, const double *end, double unit,
                      double *pos, int threads = 1);

}  // namespace copyhmm

#endif
