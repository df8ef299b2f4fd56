// The base composition of windows, read from an indexed FASTA reference through htslib's faidx:
// the G+C share of a window's A, C, G and T bases and the share of its other bases (N and any
// other letter), case-insensitive.
#ifndef COPYHMM_CLI_REFERENCE_GC_H
#define COPYHMM_CLI_REFERENCE_GC_H

#include <string>
#include <vector>

#include "windows.h"

struct faidx_t;

namespace cli {

struct BaseComposition {
    double gc;          // NaN when the window holds no A, C, G or T
    double n_fraction;  // of all the window's bases
};

class ReferenceGc {
public:
    // Opens the FASTA file at path with its index PATH.fai (and PATH.gzi when bgzip-compressed).
    // Throws WorkError when the file cannot be opened, when the index is missing or older than
    // the file (naming the samtools command that makes it; nothing is written beside a user's
    // reference), and when its sequences are not those of refs, the same names with the same
    // lengths (in any order), naming the first that differs.
    ReferenceGc(const std::string &path, const std::vector<Reference> &refs);
    ~ReferenceGc();
    ReferenceGc(const ReferenceGc &) = delete;
    ReferenceGc &operator=(const ReferenceGc &) = delete;

    // The composition of each of the sorted, disjoint windows of refs[tid].
    std::vector<BaseComposition> composition(std::size_t tid,
                                             const std::vector<Interval> &windows) const;

private:
    std::vector<Reference> indexed_sequences() const;
    void check_sequences() const;

    std::string path_;
    std::vector<Reference> refs_;
    faidx_t *fai_ = nullptr;
};

// The index files of the reference at path, for the check that no output replaces an input.
std::vector<std::string> reference_index_paths(const std::string &path);

}  // namespace cli

#endif
