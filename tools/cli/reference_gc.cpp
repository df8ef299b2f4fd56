/*
 * Measures the G+C share and the share of other bases in windows of an indexed FASTA. The
 * constructor does all the checking: both files exist, the index is not older, and names and
 * lengths agree with refs_ in both directions. composition() relies on those checks and looks
 * sequences up by the names in refs_. It walks the windows in order and keeps one piece of
 * sequence in memory, fetching the next when a window reaches outside it.
 */
#include "reference_gc.h"

#include <htslib/faidx.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "errors.h"
#include "numbers.h"
#include "text_lines.h"

namespace cli {

namespace {

// Windows are read from the file in pieces of at least this many bases, not one by one.
constexpr std::int64_t kPieceBases = std::int64_t(1) << 20;

// The values are positions in the counts array of composition_of(), so they must stay 0 to 2.
// kOther must be 0 because base_classes() starts from a zeroed table and sets just the eight known
// letters.
enum BaseClass : unsigned char { kOther = 0, kAt = 1, kGc = 2 };

constexpr std::array<unsigned char, 256> base_classes() {
    std::array<unsigned char, 256> c{};
    for (const char b : {'A', 'T', 'a', 't'}) c[static_cast<unsigned char>(b)] = kAt;
    for (const char b : {'C', 'G', 'c', 'g'}) c[static_cast<unsigned char>(b)] = kGc;
    return c;
}
constexpr std::array<unsigned char, 256> kBaseClass = base_classes();

// For "ACGTNN" the counts are 2 A/T, 2 G/C and 2 others, giving gc 2/4 = 0.5 and n_fraction 2/6. A
// window of N alone gives gc NaN and n_fraction 1. n must be above 0, as it is a divisor.
BaseComposition composition_of(const char *bases, std::int64_t n) {
    std::int64_t counts[3] = {0, 0, 0};
    for (std::int64_t i = 0; i < n; ++i) ++counts[kBaseClass[static_cast<unsigned char>(bases[i])]];
    const std::int64_t acgt = counts[kAt] + counts[kGc];
    return {acgt > 0 ? double(counts[kGc]) / double(acgt) : std::nan(""),
            double(n - acgt) / double(n)};
}

// htslib hands over the fetched sequence as malloc'd memory, so it must go back through free(),
// not delete.
struct FreeBases {
    void operator()(char *p) const { std::free(p); }
};

}  // namespace

std::vector<std::string> reference_index_paths(const std::string &path) {
    return {path + ".fai", path + ".gzi"};
}

ReferenceGc::ReferenceGc(const std::string &path, const std::vector<Reference> &refs)
    : path_(path), refs_(refs) {
    struct stat fasta, index;
    if (::stat(path.c_str(), &fasta) != 0)
        throw WorkError("cannot open reference '" + path + "': " + std::strerror(errno));
    const std::string fai = path + ".fai";
    if (::stat(fai.c_str(), &index) != 0)
        throw WorkError("reference '" + path + "' has no index ('" + fai +
                        "'); make it with 'samtools faidx " + path + "'");
    // Equal times pass: an index made within the same second as the FASTA is accepted.
    if (index.st_mtime < fasta.st_mtime)
        throw WorkError("reference '" + path + "' has an index older than the file ('" + fai +
                        "'); re-create it with 'samtools faidx " + path + "'");
    fai_ = fai_load3(path.c_str(), nullptr, nullptr, 0);  // 0: never build an index
    if (fai_ == nullptr)
        throw WorkError("cannot read reference '" + path + "' with its index (a compressed "
                        "FASTA must be compressed with bgzip and indexed by 'samtools faidx')");
    // A constructor that throws never gets its destructor run, so the open index has to be
    // released here before the error goes on.
    try {
        check_sequences();
    } catch (...) {
        fai_destroy(fai_);
        throw;
    }
}

ReferenceGc::~ReferenceGc() { fai_destroy(fai_); }

// The sequences the index lists, as the BAM files list theirs. Read from the index's text
// (name, length, then where the bases lie): htslib before 1.17 reports lengths only as int.
std::vector<Reference> ReferenceGc::indexed_sequences() const {
    std::vector<Reference> out;
    LineReader in(path_ + ".fai", "reference index");
    std::string line;
    while (in.next(line)) {
        const auto fields = split_tabs(line);
        const auto length = fields.size() >= 2 ? to_integer(fields[1]) : std::nullopt;
        if (!length || *length < 0)
            throw WorkError(in.at_line("not a line of a FASTA index (name, length, ...); "
                                       "re-create it with 'samtools faidx " + path_ + "'"));
        out.push_back({std::string(fields[0]), *length});
    }
    return out;
}

void ReferenceGc::check_sequences() const {
    const std::string differs = "reference '" + path_ + "' does not match the BAM files: ";
    const std::vector<Reference> indexed = indexed_sequences();
    std::map<std::string, std::int64_t> length_of;
    // Keyed by name, so the index and the BAM files may list their sequences in different orders.
    for (const Reference &r : indexed) length_of.emplace(r.name, r.length);
    std::set<std::string> in_bam;
    for (const Reference &r : refs_) {
        const auto found = length_of.find(r.name);
        if (found == length_of.end()) throw WorkError(differs + "it has no sequence " + r.name);
        if (found->second != r.length)
            throw WorkError(differs + r.name + " has " + std::to_string(found->second) +
                            " bases in the reference, " + std::to_string(r.length) +
                            " in the BAM files");
        in_bam.insert(r.name);
    }
    // The loop above proves that each BAM sequence is in the index with the same length; this one
    // finds the extra sequences of the index, so no lengths need comparing again.
    for (const Reference &r : indexed)
        if (in_bam.count(r.name) == 0)
            throw WorkError(differs + "the BAM files have no sequence " + r.name);
}

std::vector<BaseComposition> ReferenceGc::composition(std::size_t tid,
                                                      const std::vector<Interval> &windows) const {
    const Reference &ref = refs_[tid];
    std::vector<BaseComposition> out;
    out.reserve(windows.size());
    std::unique_ptr<char, FreeBases> piece;
    std::int64_t piece_start = 0, piece_end = 0;
    for (const Interval &w : windows) {
        // With 1000-base windows from 0, the first piece is 0 to 1048576. The window
        // 1048000-1049000 ends past it, so the next piece starts at 1048000 and no window is ever
        // split. A window longer than kPieceBases gets a piece of its own length.
        if (w.start < piece_start || w.end > piece_end) {
            piece_start = w.start;
            piece_end = std::min(ref.length, std::max(w.end, w.start + kPieceBases));
            hts_pos_t got = 0;
            // faidx takes an inclusive end, hence piece_end - 1. The old piece is freed after the
            // new one has been fetched, so two can be in memory for a moment.
            piece.reset(
                faidx_fetch_seq64(fai_, ref.name.c_str(), piece_start, piece_end - 1, &got));
            if (piece == nullptr || got != piece_end - piece_start)
                throw WorkError("cannot read " + ref.name + ":" + std::to_string(piece_start + 1) +
                                "-" + std::to_string(piece_end) + " from reference '" + path_ +
                                "' (is its index current?)");
        }
        out.push_back(composition_of(piece.get() + (w.start - piece_start), w.end - w.start));
    }
    return out;
}

}  // namespace cli
