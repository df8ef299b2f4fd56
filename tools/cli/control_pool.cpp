#include "control_pool.h"

#include "errors.h"

namespace cli {

namespace {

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

}  // namespace

ControlPool::ControlPool(const std::vector<std::string> &paths, const BamReads &sample,
                         int decompression_threads, bool use_index) {
    for (const auto &path : paths) {
        files_.push_back(std::make_unique<BamReads>(path, "control", decompression_threads, use_index));
        check_same_references(sample, *files_.back());
    }
}

void ControlPool::count(int tid, const std::vector<Interval> &regions,
                        const std::vector<Interval> &windows, int min_mapq,
                        std::vector<std::uint64_t> &counts) {
    for (auto &f : files_) f->count(tid, regions, windows, min_mapq, counts);
}

void ControlPool::finish() {
    for (auto &f : files_) f->finish();
}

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
