/*
 * Counts the reads of a BAM file per window, one reference sequence at a time, and tallies those
 * it skips by reason. The constructor opens and checks the file, reads the header and, if asked,
 * loads an index. Each count() then queries that index region by region, or without one streams
 * the file forward. Streaming carries one unread record over between calls, so references must be
 * asked for in ascending order. finish() reads to the end where truncation could not be ruled out
 * at opening. Failures are thrown as WorkError.
 */
#include "bam_reads.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/sam.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "errors.h"

namespace cli {

namespace {

// The window holding each position of a non-decreasing sequence of positions.
class WindowCursor {
public:
    explicit WindowCursor(const std::vector<Interval> &windows) : windows_(windows) {}
    // Windows are half-open and must be sorted without overlap, as the index only moves forward.
    // With windows [0,100) and [200,300), position 50 gives 0, 150 moves on to the second window
    // but gives nothing, and 250 gives 1.
    std::optional<std::size_t> find(std::int64_t pos) {
        while (i_ < windows_.size() && windows_[i_].end <= pos) ++i_;
        if (i_ < windows_.size() && windows_[i_].start <= pos) return i_;
        return std::nullopt;
    }

private:
    // Held by reference, so the vector must outlive the cursor.
    const std::vector<Interval> &windows_;
    std::size_t i_ = 0;
};

// The first match wins, so a read is tallied under one reason: a secondary read also marked
// duplicate counts as secondary. A mapping quality equal to min_mapq passes.
std::optional<Skip> skip_reason(const bam1_t *rec, int min_mapq) {
    const std::uint16_t flag = rec->core.flag;
    if (flag & BAM_FUNMAP) return Skip::unmapped;
    if (flag & BAM_FSECONDARY) return Skip::secondary;
    if (flag & BAM_FSUPPLEMENTARY) return Skip::supplementary;
    if (flag & BAM_FDUP) return Skip::duplicate;
    if (flag & BAM_FQCFAIL) return Skip::qc_fail;
    if (rec->core.qual < min_mapq) return Skip::low_mapq;
    return std::nullopt;
}

// Counts rec in its window, or tallies why not; reads outside every window are passed over.
void place(const bam1_t *rec, int min_mapq, WindowCursor &cursor,
           std::vector<std::uint64_t> &counts, ReadTally &tally) {
    // Only the start position matters: a read that spans two windows counts once, in the one where
    // it starts. Looking this up before the filters keeps reads outside the windows out of the
    // tally too.
    const auto window = cursor.find(rec->core.pos);
    if (!window) return;
    if (const auto skip = skip_reason(rec, min_mapq)) {
        ++tally.skipped[static_cast<int>(*skip)];
        return;
    }
    ++counts[*window];
    ++tally.counted;
}

}  // namespace

const char *skip_name(Skip s) {
    switch (s) {
        case Skip::unmapped: return "unmapped";
        case Skip::secondary: return "secondary";
        case Skip::supplementary: return "supplementary";
        case Skip::duplicate: return "duplicate";
        case Skip::qc_fail: return "QC-failed";
        case Skip::low_mapq: return "below the mapping-quality threshold";
    }
    return "";
}

BamReads::BamReads(const std::string &path, std::string role, int decompression_threads,
                   bool use_index)
    : path_(path), role_(std::move(role)) {
    // Cleared so that an older error is not reported as the reason; if the open sets none, EINVAL
    // stands in.
    errno = 0;
    file_ = hts_open(path_.c_str(), "r");
    if (file_ == nullptr)
        throw WorkError("cannot open " + label() + ": " +
                        std::strerror(errno != 0 ? errno : EINVAL));
    // The destructor does not run for a constructor that throws; release by hand until done.
    try {
        const htsFormat *format = hts_get_format(file_);
        if (format->format != bam) {
            char *kind = hts_format_description(format);
            // Copied first, because the C string is freed before the message is built.
            const std::string detected = kind != nullptr ? kind : "unknown";
            std::free(kind);
            throw WorkError(label() + " is not a BAM file (it reads as: " + detected + ")");
        }
        // 1: the marker is there; 0: it is missing; 2: the file cannot seek (a pipe).
        const int eof = bgzf_check_EOF(file_->fp.bgzf);
        if (eof == 0) throw truncated();
        // Left false for a file that cannot seek, which makes finish() read to the end instead.
        eof_marker_checked_ = eof == 1;
        header_ = sam_hdr_read(file_);
        if (header_ == nullptr) throw WorkError(label() + " has a header that cannot be read");
        const int n = sam_hdr_nref(header_);
        if (n <= 0)
            throw WorkError(label() + " names no reference sequences (no @SQ header lines)");
        // Filled in header order, so that refs_ can be indexed by tid.
        for (int tid = 0; tid < n; ++tid)
            refs_.push_back({sam_hdr_tid2name(header_, tid), sam_hdr_tid2len(header_, tid)});
        if (decompression_threads > 1) hts_set_threads(file_, decompression_threads);
        if (use_index) {
            // A missing index is no error: index_ stays null and count() reads in order.
            index_ = sam_index_load3(file_, path_.c_str(), nullptr, HTS_IDX_SILENT_FAIL);
            if (index_ != nullptr) check_index_is_current();
        }
        record_ = bam_init1();
        if (record_ == nullptr) throw WorkError("out of memory reading " + label());
    } catch (...) {
        release();
        throw;
    }
}

BamReads::~BamReads() { release(); }

// Each pointer is tested, so this also works on a half-built object, and then cleared, so a second
// call does nothing.
void BamReads::release() {
    if (record_ != nullptr) bam_destroy1(record_);
    if (index_ != nullptr) hts_idx_destroy(index_);
    if (header_ != nullptr) sam_hdr_destroy(header_);
    if (file_ != nullptr) hts_close(file_);
    record_ = nullptr;
    index_ = nullptr;
    header_ = nullptr;
    file_ = nullptr;
}

std::string BamReads::label() const { return role_ + " BAM '" + path_ + "'"; }

// An index made before the file last changed points into the wrong places; htslib would report
// what it then reads as a corrupt file.
void BamReads::check_index_is_current() const {
    struct stat bam, index;
    if (::stat(path_.c_str(), &bam) != 0) return;
    const std::size_t dot = path_.find_last_of('.');
    std::vector<std::string> names = {path_ + ".bai", path_ + ".csi"};
    // Adds reads.bai for reads.bam. The search for a slash after the dot rejects a dot in a
    // directory name, as in runs.v1/reads.
    if (dot != std::string::npos && path_.find('/', dot) == std::string::npos)
        names.push_back(path_.substr(0, dot) + ".bai");
    for (const std::string &name : names) {
        if (::stat(name.c_str(), &index) != 0) continue;
        // The first index name that exists decides. Equal times pass.
        if (index.st_mtime >= bam.st_mtime) return;
        throw WorkError(label() + " has an index older than the file ('" + name +
                        "'); re-create it with 'samtools index " + path_ + "'");
    }
}

WorkError BamReads::truncated() const {
    return WorkError(label() + " is truncated: its end-of-file marker is missing");
}

void BamReads::finish() {
    // With an index or a verified marker there is nothing left to prove. Otherwise the remaining
    // records are read and dropped so that read_next() reaches its check at the end.
    if (eof_marker_checked_ || index_ != nullptr) return;
    while (pending_ || read_next()) pending_ = false;
}

void BamReads::count(int tid, const std::vector<Interval> &regions,
                     const std::vector<Interval> &windows, int min_mapq,
                     std::vector<std::uint64_t> &counts) {
    if (index_ != nullptr)
        count_by_index(tid, regions, windows, min_mapq, counts);
    else
        count_in_order(tid, windows, min_mapq, counts);
}

void BamReads::count_by_index(int tid, const std::vector<Interval> &regions,
                              const std::vector<Interval> &windows, int min_mapq,
                              std::vector<std::uint64_t> &counts) {
    // One cursor serves all regions, so they must ascend like the windows.
    WindowCursor cursor(windows);
    for (const auto &region : regions) {
        hts_itr_t *it = sam_itr_queryi(index_, tid, region.start, region.end);
        if (it == nullptr)
            throw WorkError(label() + ": its index cannot be queried for " + refs_[tid].name);
        int r;
        while ((r = sam_itr_next(file_, it, record_)) >= 0) {
            // The query also returns reads that start before the region and reach into it;
            // they belong to no window of this region.
            if (record_->core.pos < region.start) continue;
            place(record_, min_mapq, cursor, counts, tally_);
        }
        // Freed before the error check, so that the throw does not leak it. A result of -1 is the
        // normal end; anything lower is a failure.
        hts_itr_destroy(it);
        if (r < -1)
            throw WorkError(label() + ": a record in " + refs_[tid].name +
                            " cannot be read through its index; the file is corrupt or the "
                            "index is not its own (re-create it with 'samtools index')");
    }
}

void BamReads::count_in_order(int tid, const std::vector<Interval> &windows, int min_mapq,
                              std::vector<std::uint64_t> &counts) {
    WindowCursor cursor(windows);
    // Testing pending_ first handles the record left by the previous call before read_next()
    // overwrites it.
    while (pending_ || read_next()) {
        const std::int32_t rec_tid = record_->core.tid;
        // Records of earlier references (never visited) are passed over; unplaced reads
        // (tid -1) and later references wait for their call.
        if (rec_tid >= 0 && rec_tid < tid) {
            pending_ = false;
            continue;
        }
        // Returns with pending_ still true. If count(0) stops at a record of reference 2, count(1)
        // returns at once and count(2) counts it.
        if (rec_tid != tid) return;
        pending_ = false;
        place(record_, min_mapq, cursor, counts, tally_);
    }
}

bool BamReads::read_next() {
    const int r = sam_read1(file_, header_, record_);
    if (r == -1) {
        // A file cut between two compressed blocks also ends with -1; only the empty block that
        // closes a complete BAM tells them apart.
        if (!file_->fp.bgzf->last_block_eof) throw truncated();
        return false;
    }
    if (r < -1)
        throw WorkError(label() + " is truncated or corrupt: record " +
                        std::to_string(records_read_ + 1) + " cannot be read");
    ++records_read_;
    // Sorted by coordinate: by reference index, unplaced reads (tid -1) last, then position.
    const std::int64_t tid = record_->core.tid < 0 ? std::numeric_limits<std::int32_t>::max()
                                                   : record_->core.tid;
    const std::int64_t pos = record_->core.pos;
    // Equal positions are allowed. After 0:500, a record at 0:400 throws, while 1:10 is fine
    // because the reference went up.
    if (tid < last_tid_ || (tid == last_tid_ && pos < last_pos_)) {
        auto where = [this](std::int64_t t, std::int64_t p) {
            if (t >= static_cast<std::int64_t>(refs_.size())) return std::string("unplaced");
            // Positions are 0-based in the record and shown 1-based, as samtools shows them.
            return refs_[t].name + ":" + std::to_string(p + 1);
        };
        throw WorkError(label() + " is not sorted by coordinate: read '" +
                        bam_get_qname(record_) + "' at " + where(tid, pos) + " comes after " +
                        where(last_tid_, last_pos_) + " (record " +
                        std::to_string(records_read_) + "); sort it with 'samtools sort'");
    }
    last_tid_ = tid;
    last_pos_ = pos;
    pending_ = true;
    return true;
}

}  // namespace cli
