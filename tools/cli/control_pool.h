// The control of a count: one BAM file, or a panel of normals pooled per window by the library's
// rule (src/panel/pooled_control.h): their reads summed, or the median of the normals scaled to
// a common depth. Every file is read with the same filters and must list the sample's reference
// sequences.
#ifndef COPYHMM_CLI_CONTROL_POOL_H
#define COPYHMM_CLI_CONTROL_POOL_H

#include <memory>
#include <string>
#include <vector>

#include "bam_reads.h"
#include "panel/pooled_control.h"

namespace cli {

class ControlPool {
public:
    // Opens every file as BamReads does (role "control") and checks that each lists the
    // references of sample: names and lengths, in the same order. Throws WorkError otherwise.
    ControlPool(const std::vector<std::string> &paths, const BamReads &sample,
                int decompression_threads, bool use_index, copyhmm::PoolRule rule);

    // The median rule scales each normal by its depth over the whole genome, so before the
    // first count it counts every file in the windows of every sequence (8 bytes per window and
    // normal) and pools them; nothing is done here for one file or the sum rule.
    void count_genome(const RegionSet &regions, std::int64_t bin_size, int min_mapq);
    // Adds to counts[i] the pooled reads of the files in windows[i], windows being those of
    // count_genome's regions of tid when it pooled the genome. Throws WorkError for a pooled
    // count the window table cannot hold.
    void count(int tid, const std::vector<Interval> &regions, const std::vector<Interval> &windows,
               int min_mapq, std::vector<std::uint64_t> &counts);
    // Reads each file that could not be checked for its end-of-file marker to its end, as
    // BamReads::finish does.
    void finish();
    // The tallies of all files, summed.
    ReadTally tally() const;

private:
    // The refusal e of the pool, naming window i of tid's windows where it concerns one.
    WorkError refused(const copyhmm::PanelError &e, int tid, const std::vector<Interval> &windows,
                      std::size_t i) const;

    std::vector<std::unique_ptr<BamReads>> files_;
    copyhmm::PoolRule rule_;
    // Filled by count_genome: the pooled genome, and where each sequence's windows begin in it.
    std::vector<std::int32_t> genome_;
    std::vector<std::size_t> first_window_;
};

}  // namespace cli

#endif
