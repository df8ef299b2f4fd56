// Each segment's own level, read as a copy number: the copy-number estimate of its mean, and
// whether that lies between the clonal copy numbers, beyond the noise, as a change carried by
// part of the tumour's cells (a subclonal segment) with the share of cells that carry it.
//
// The states give each segment an integer copy number; a segment whose level lies between two
// of them (a change in 40-60% of the tumour's cells, or a deep loss at low purity that is
// neither one copy nor none) is still given one of them. Its own level tells it apart.
#ifndef COPYHMM_PIPELINE_SEGMENT_LEVELS_H
#define COPYHMM_PIPELINE_SEGMENT_LEVELS_H

#include "pipeline/pipeline.h"

namespace copyhmm {

// The fewest windows of a segment whose level is read.
constexpr int SEGMENT_LEVEL_MIN_WINDOWS = 10;
// A segment is subclonal when its copy-number estimate lies at least this far from the nearest
// integer...
constexpr double SUBCLONAL_MIN_OFFSET = 0.25;
// ...by at least this many standard errors of the estimate.
constexpr double SUBCLONAL_MIN_Z = 4.0;

struct SegmentLevel {
    double copies = 0;             // the copy-number estimate; NaN when not read
    bool subclonal = false;
    double cellular_fraction = 0;  // of a subclonal segment; NaN otherwise
};

// A segment of n windows whose log2 ratios have mean `mean` and standard deviation `sd`, on a
// chromosome whose sample holds `normal` copies, at tumour purity `purity`; not read on a
// chromosome the sample has none of.
SegmentLevel read_segment_level(double mean, double sd, int n, int normal, double purity);

// The levels of g's segments from its windows' log2 ratios; every level NaN (not read) for a
// model without a purity.
std::vector<SegmentLevel> segment_levels(const Segmentation &g);

}  // namespace copyhmm

#endif
