/*
 * Opens the control files and gives one pooled count per window, by one of two routes. With the
 * median rule and at least two files, count_genome reads every file over the whole genome, pools
 * once and keeps the result, and count then only adds slices of it. Otherwise count reads the
 * files itself, one sequence at a time, and pools there. A non-empty first_window_ marks the first
 * route, so count_genome has to run before the first count.
 */
#include "control_pool.h"

#include <algorithm>

#include "errors.h"

namespace cli {

namespace {

// Counts are matched between files by tid alone, so the same tid must mean the same sequence in
// both. The shared part is compared first, so that the message can name the first sequence that
// differs; the totals are compared only when that part agrees.
void check_same_references(const BamReads &sample, const BamReads &control) {
    const auto &a = sample.references();
    const auto &b = control.references();
    const std::string problem =
        "the sample and " + control.label() + " do not share their reference sequences: ";
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].name != b[i].name || a[i].length != b[i].length)
            throw WorkError(problem + "sequence " + std::to_string(i + 1) + " is " + a[i].name +
                            " (length " + std::to_string(a[i].length) + ") in the sample but " +
                            b[i].name + " (length " + std::to_string(b[i].length) +
                            ") in the control");
    }
    if (a.size() != b.size())
        throw WorkError(problem + "the sample has " + std::to_string(a.size()) +
                        " sequences, the control " + std::to_string(b.size()));
}

// The reads of file in the windows of tid, appended to counts.
void append_counts(BamReads &file, int tid, const std::vector<Interval> &regions,
                   const std::vector<Interval> &windows, int min_mapq,
                   std::vector<std::int64_t> &counts) {
    // BamReads::count indexes its result by window within one sequence, while counts may already
    // hold earlier sequences, so the reads go into a fresh vector first.
    std::vector<std::uint64_t> c(windows.size(), 0);
    file.count(tid, regions, windows, min_mapq, c);
    counts.insert(counts.end(), c.begin(), c.end());
}

}  // namespace

ControlPool::ControlPool(const std::vector<std::string> &paths, const BamReads &sample,
                         int decompression_threads, bool use_index, copyhmm::PoolRule rule)
    : rule_(rule) {
    for (const auto &path : paths) {
        files_.push_back(std::make_unique<BamReads>(path, "control", decompression_threads, use_index));
        check_same_references(sample, *files_.back());
    }
}

void ControlPool::count_genome(const RegionSet &regions, std::int64_t bin_size, int min_mapq) {
    if (files_.size() < 2 || rule_ != copyhmm::PoolRule::median) return;
    std::vector<std::vector<std::int64_t>> normals(files_.size());
    // Gets one entry more than there are sequences: with 3, 0 and 2 windows it becomes {0, 3, 3,
    // 5}, the last entry being the total.
    first_window_ = {0};
    for (std::size_t tid = 0; tid < regions.size(); ++tid) {
        // These windows must equal the ones later passed to count, which finds its slice by
        // position only.
        const std::vector<Interval> windows = windows_in(regions[tid], bin_size);
        for (std::size_t j = 0; j < files_.size(); ++j)
            append_counts(*files_[j], static_cast<int>(tid), regions[tid], windows, min_mapq,
                          normals[j]);
        first_window_.push_back(first_window_.back() + windows.size());
    }
    try {
        genome_ = copyhmm::pooled_control(normals, rule_);
    } catch (const copyhmm::PanelError &e) {
        const std::size_t w = e.window().value_or(0);
        // Finds the first start beyond w and steps back one. With {0, 3, 3, 5} and w = 3 that
        // gives sequence 2, window 0, passing over the empty sequence 1.
        const std::size_t tid = std::upper_bound(first_window_.begin(), first_window_.end(), w) -
                                first_window_.begin() - 1;
        throw refused(e, static_cast<int>(tid), windows_in(regions[tid], bin_size),
                      w - first_window_[tid]);
    }
}

void ControlPool::count(int tid, const std::vector<Interval> &regions,
                        const std::vector<Interval> &windows, int min_mapq,
                        std::vector<std::uint64_t> &counts) {
    // The files were already read in count_genome, so regions and min_mapq are not used again
    // here. With starts {0, 3, 3, 5}, window 1 of tid 2 is genome_[4].
    if (!first_window_.empty()) {
        for (std::size_t i = 0; i < windows.size(); ++i)
            counts[i] += genome_[first_window_[tid] + i];
        return;
    }
    std::vector<std::vector<std::int64_t>> normals(files_.size());
    for (std::size_t j = 0; j < files_.size(); ++j)
        append_counts(*files_[j], tid, regions, windows, min_mapq, normals[j]);
    try {
        const std::vector<std::int32_t> pooled = copyhmm::pooled_control(normals, rule_);
        for (std::size_t i = 0; i < windows.size(); ++i) counts[i] += pooled[i];
    } catch (const copyhmm::PanelError &e) {
        throw refused(e, tid, windows, e.window().value_or(0));
    }
}

WorkError ControlPool::refused(const copyhmm::PanelError &e, int tid,
                               const std::vector<Interval> &windows, std::size_t i) const {
    // e.normal() counts from 0 in the order of the control paths, and the message from 1.
    const std::string which = e.normal() ? " (normal " + std::to_string(*e.normal() + 1) + ": " +
                                               files_[*e.normal()]->label() + ")"
                                         : "";
    if (!e.window())
        return WorkError("the control BAM files cannot be pooled: " + e.reason() + which);
    // The names of the first file serve for all, as the constructor checked that every control
    // lists the sample's sequences.
    return WorkError("the pooled control of " + files_[0]->references()[tid].name + ":" +
                     std::to_string(windows[i].start) + "-" + std::to_string(windows[i].end) +
                     ": " + e.reason() + which);
}

void ControlPool::finish() {
    for (auto &f : files_) f->finish();
}

// Sums the reads as found in the files, before pooling, so under the median rule the total need
// not match the sum of the control column.
ReadTally ControlPool::tally() const {
    ReadTally sum;
    for (const auto &f : files_) {
        const ReadTally &t = f->tally();
        sum.counted += t.counted;
        for (int k = 0; k < kSkipKinds; ++k) sum.skipped[k] += t.skipped[k];
    }
    return sum;
}

}  // namespace cli
