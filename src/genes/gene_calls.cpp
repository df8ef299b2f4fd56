/*
 * Matches genes to segments by overlap length. call_genes first groups the segment indices by
 * chromosome, and that grouping step refuses segments out of order or overlapping; call_gene
 * depends on this order, since it finds its first candidate by binary search and then walks
 * forward. gene_coordinate and check_gene stand apart: call_genes runs neither, so whoever builds
 * the genes applies them first.
 */
#include "genes/gene_calls.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "table/messages.h"

namespace copyhmm {

namespace {

// The segments of each chromosome, in order, by index.
using SegmentsByChrom = std::unordered_map<std::string, std::vector<std::size_t>>;

SegmentsByChrom by_chromosome(const std::vector<CalledSegment> &segments) {
    SegmentsByChrom by_chrom;
    for (std::size_t j = 0; j < segments.size(); ++j) {
        const CalledSegment &s = segments[j];
        std::vector<std::size_t> &on = by_chrom[s.chrom];
        // Only the previous segment of the same chromosome is compared, so chromosomes may be
        // interleaved in the input. Touching segments pass: 100-200 may be followed by 200-300.
        if (!on.empty() && s.start < segments[on.back()].end)
            throw GeneError("segment " + std::to_string(j + 1) + " (" + s.chrom + ":" +
                            std::to_string(s.start) + "-" + std::to_string(s.end) +
                            ") starts before the end of segment " + std::to_string(on.back() + 1));
        on.push_back(j);
    }
    return by_chrom;
}

GeneCall call_gene(const Gene &gene, const std::vector<CalledSegment> &segments,
                   const std::vector<std::size_t> &on) {
    // The first segment ending after the gene's start; those before it cannot overlap.
    auto it = std::partition_point(on.begin(), on.end(), [&](std::size_t j) {
        // With half-open ends, a segment ending exactly at the gene's start shares no base with
        // it. The search needs ends that ascend along the chromosome.
        return segments[j].end <= gene.start;
    });
    GeneCall call;
    std::int64_t best = 0;
    int overlapping = 0;
    for (; it != on.end() && segments[*it].start < gene.end; ++it) {
        const CalledSegment &s = segments[*it];
        const std::int64_t overlap = std::min(s.end, gene.end) - std::max(s.start, gene.start);
        ++overlapping;
        // The strict comparison keeps the earlier segment on a tie: for gene 100-200 and segments
        // 50-150 and 150-300, both overlaps are 50 and the first wins, with spans_breakpoint true.
        if (overlap > best) {
            best = overlap;
            call.segment = *it;
        }
    }
    call.spans_breakpoint = overlapping > 1;
    return call;
}

}  // namespace

std::int64_t gene_coordinate(double v, const std::string &where, const char *column) {
    // Written as a negated conjunction so that NaN, which fails every comparison, is refused too;
    // the cast below then only sees values that fit.
    if (!(v >= 0 && v <= static_cast<double>(kGeneCoordinateMost) && v == std::floor(v)))
        throw GeneError(where + ", column '" + column + "': " +
                        (std::isnan(v) ? std::string("NA") : table::shown_number(v)) +
                        " is not a whole number from 0 to 2^53");
    return static_cast<std::int64_t>(v);
}

void check_gene(const Gene &gene, const std::string &where) {
    if (gene.start >= gene.end)
        throw GeneError(where + ": the start " + std::to_string(gene.start) +
                        " is not below the end " + std::to_string(gene.end));
}

std::vector<GeneCall> call_genes(const std::vector<CalledSegment> &segments,
                                 const std::vector<Gene> &genes) {
    const SegmentsByChrom by_chrom = by_chromosome(segments);
    std::vector<GeneCall> calls(genes.size());
    for (std::size_t g = 0; g < genes.size(); ++g) {
        const auto on = by_chrom.find(genes[g].chrom);
        // A gene on a chromosome without segments keeps its default call, kNoSegment and no
        // breakpoint.
        if (on != by_chrom.end()) calls[g] = call_gene(genes[g], segments, on->second);
    }
    return calls;
}

}  // namespace copyhmm
