// Segments that the genome's own noise does not tell apart from a neighbour: merged after the
// chromosome fits.
//
// The fits take windows as independent given their states, but the residual noise of real
// libraries is correlated along the genome (waves of depth that the two libraries do not share),
// so a run of windows displaced together reads as a change of state. The noise of the mean of
// a block of windows is measured here on the whole genome, block length by block length, and
// where the correlation inflates it, a change between two neighbouring segments whose means
// differ by less than RATIO_WEAK_SEGMENT_Z standard deviations of that noise is undone. The
// rule and its measurements are in docs/models.md.
#ifndef COPYHMM_MODELS_RATIO_WEAK_SEGMENTS_H
#define COPYHMM_MODELS_RATIO_WEAK_SEGMENTS_H

#include <cstddef>
#include <vector>

namespace copyhmm {

// The least difference of means, in standard deviations of the noise, that keeps a change.
constexpr double RATIO_WEAK_SEGMENT_Z = 3.0;
// A change is questioned only where the shorter segment's noise is inflated this much by the
// correlation; at less the fits' own reading, which knows the ladder of levels, stands.
constexpr double RATIO_NOISE_INFLATION_MIN = 1.2;
// The inflation is read against blocks of this many windows, whose means are close to normal
// where single windows' discrete log2 ratios at low depth are not.
constexpr int RATIO_NOISE_REFERENCE_BLOCK = 4;
// Block lengths 1, 2, 4, ... up to this many windows are measured.
constexpr int RATIO_NOISE_LONGEST_BLOCK = 1024;
// A block length is measured only over at least this many blocks.
constexpr int RATIO_NOISE_FEWEST_BLOCKS = 30;

// The variance of the mean of a block of windows' log2 ratios about their states' levels, by
// block length: measured at lengths 1, 2, 4, ..., interpolated between them on the log-log
// scale, falling as 1 / length beyond the longest one measured.
struct BlockNoise {
    std::vector<double> length, variance;  // the measured lengths, increasing
    bool empty() const { return length.empty(); }
    double of_mean(double windows) const;
    // How many times the variance of independent windows' mean, taken from the reference
    // block: windows of_mean(windows) / (R of_mean(R)), R = RATIO_NOISE_REFERENCE_BLOCK.
    double inflation(double windows) const;
};

// Over n fitted windows in genome order (chrom codes contiguous): each window's residual is its
// log2 ratio less the median log2 ratio of its state over the genome; blocks of each length
// tile each chromosome from its first window; a length's variance is the square of 1.4826
// times the median absolute deviation of its blocks' mean residuals. On up to threads threads;
// the same whatever it is.
BlockNoise measure_block_noise(std::size_t n, const int *chrom, const int *state,
                               const double *log2_ratio, int threads = 1);

// Among the changes of state whose shorter segment's noise is inflated by at least
// RATIO_NOISE_INFLATION_MIN, the weakest (the smallest difference of the two segments' means
// over the standard deviation of that difference under the genome's block noise) is undone, the
// shorter segment taking the longer one's state (the left one on a tie) and joining a further
// neighbour of that state, until every such change within a chromosome stands at
// RATIO_WEAK_SEGMENT_Z or more. state is revised in place; returns how many changes of state
// fewer there are. The noise is measured on up to threads threads.
std::size_t merge_weak_segments(std::size_t n, const int *chrom, const double *log2_ratio,
                                int *state, int threads = 1);

}  // namespace copyhmm

#endif
