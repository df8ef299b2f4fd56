// The control of a count: one BAM file, or a panel of normals pooled by summing their reads
// per window. Every file is read with the same filters and must list the sample's reference
// sequences.
#ifndef COPYHMM_CLI_CONTROL_POOL_H
#define COPYHMM_CLI_CONTROL_POOL_H

#include <memory>
#include <string>
#include <vector>

#include "bam_reads.h"

namespace cli {

class ControlPool {
public:
    // Opens every file as BamReads does (role "control") and checks that each lists the
    // references of sample: names and lengths, in the same order. Throws WorkError otherwise.
    ControlPool(const std::vector<std::string> &paths, const BamReads &sample,
                int decompression_threads, bool use_index);

    // Adds to counts[i] the reads of every file in windows[i], as BamReads::count does.
    void count(int tid, const std::vector<Interval> &regions, const std::vector<Interval> &windows,
               int min_mapq, std::vector<std::uint64_t> &counts);
    // Reads each file that could not be checked for its end-of-file marker to its end, as
    // BamReads::finish does.
    void finish();
    // The tallies of all files, summed.
    ReadTally tally() const;

private:
    std::vector<std::unique_ptr<BamReads>> files_;
};

}  // namespace cli

#endif
