// Reads per window from one coordinate-sorted BAM file, through htslib.
#ifndef COPYHMM_CLI_BAM_READS_H
#define COPYHMM_CLI_BAM_READS_H

#include <cstdint>
#include <string>
#include <vector>

#include "errors.h"
#include "windows.h"

struct htsFile;
struct sam_hdr_t;
struct hts_idx_t;
struct bam1_t;

namespace cli {

// Why a read that starts in a window was not counted: the first reason that applies, in this
// order. Reads that start outside every window are neither counted nor tallied.
enum class Skip { unmapped, secondary, supplementary, duplicate, qc_fail, low_mapq };
constexpr int kSkipKinds = 6;
const char *skip_name(Skip s);

struct ReadTally {
    std::uint64_t counted = 0;
    std::uint64_t skipped[kSkipKinds] = {};
};

class BamReads {
public:
    // role names the file in messages ("sample", "control"). Opens the file, and with
    // use_index its index when there is one (PATH.bai or PATH.csi); throws WorkError when the
    // file cannot be opened, is not BAM, is truncated, or names no reference sequence.
    BamReads(const std::string &path, std::string role, int decompression_threads,
             bool use_index);
    ~BamReads();
    BamReads(const BamReads &) = delete;
    BamReads &operator=(const BamReads &) = delete;

    const std::vector<Reference> &references() const { return refs_; }
    bool indexed() const { return index_ != nullptr; }
    const ReadTally &tally() const { return tally_; }
    // "<role> BAM '<path>'", for messages.
    std::string label() const;

    // Adds to counts[i] the reads of reference tid whose leftmost aligned base lies in
    // windows[i] and that pass the filters. windows are sorted and disjoint and lie inside
    // regions, the sorted disjoint regions of tid. Without an index the file is read in
    // order, so tid must ascend from call to call; every reference must be visited (with
    // empty windows if nothing is counted there). Throws WorkError when the file is corrupt
    // or not sorted by coordinate.
    void count(int tid, const std::vector<Interval> &regions, const std::vector<Interval> &windows,
               int min_mapq, std::vector<std::uint64_t> &counts);

    // After the last count: a file that could not be checked for its end-of-file marker when
    // it was opened (a pipe) is read to its end, where the marker must be; throws WorkError
    // when it is missing.
    void finish();

private:
    void release();
    void count_by_index(int tid, const std::vector<Interval> &regions,
                        const std::vector<Interval> &windows, int min_mapq,
                        std::vector<std::uint64_t> &counts);
    void count_in_order(int tid, const std::vector<Interval> &windows, int min_mapq,
                        std::vector<std::uint64_t> &counts);
    // Reads the next record into record_ and checks the coordinate order; false at the end.
    bool read_next();
    WorkError truncated() const;
    void check_index_is_current() const;

    std::string path_, role_;
    htsFile *file_ = nullptr;
    sam_hdr_t *header_ = nullptr;
    hts_idx_t *index_ = nullptr;
    bam1_t *record_ = nullptr;
    std::vector<Reference> refs_;
    ReadTally tally_;
    // Streaming state: a record read but not yet consumed, and the order key of the last one.
    bool pending_ = false;
    bool eof_marker_checked_ = false;  // at opening; a pipe is checked at its end
    std::uint64_t records_read_ = 0;
    std::int64_t last_tid_ = -1, last_pos_ = -1;
};

}  // namespace cli

#endif
