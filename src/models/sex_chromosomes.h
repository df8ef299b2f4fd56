// The sex chromosomes: which chromosomes they are, each library's sex read from their depth,
// and what a normal chrX or chrY is expected to show against the control.
//
// Names: chrX and X are chromosome X, chrY and Y chromosome Y (exactly so); every other
// chromosome is an autosome.
//
// A library's sex is read from its own counts: its depth on chrX (and chrY) relative to its
// autosomes, the median count of the chromosome's windows over the median count of the
// autosomal windows (windows with reads in either library). A female shows X about 1 and Y
// about 0, a male X about 0.5 and Y about 0.5. chrX decides: X below kMaleXDepth is male, at
// or above it female; a female reading with Y at or above kFemaleYDepthMost (two X and a Y:
// XXY, or a mixed pool) is unknown. chrY alone does not decide, since tumours of males often
// lose it. With fewer than kSexWindowsLeast windows on chrX, or on the autosomes, the sex is
// unknown.
//
// A female reading with Y at or above kMixedYDepthLeast, a tenth of a male's, is a pool of
// female and male normals (summed panels): its chrX holds fewer than two copies, and a normal
// chrX is expected against the copies its depth shows (2 x its chrX depth) rather than two.
// A female's mismapped chrY reads stay well below it; a pool with one male in ten or fewer
// is taken as female, which puts chrX at most 5% off.
#ifndef COPYHMM_MODELS_SEX_CHROMOSOMES_H
#define COPYHMM_MODELS_SEX_CHROMOSOMES_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace copyhmm {

enum class Sex { unknown, female, male };
enum class ChromosomeKind { autosome, x, y };

constexpr double kMaleXDepth = 0.75;          // midway between a male's 0.5 and a female's 1
constexpr double kFemaleYDepthMost = 0.25;    // midway between a female's 0 and a male's 0.5
constexpr double kMixedYDepthLeast = 0.05;    // a tenth of a male's 0.5
constexpr std::size_t kSexWindowsLeast = 20;  // on chrX and on the autosomes

ChromosomeKind chromosome_kind(const std::string &name);
const char *sex_name(Sex sex);  // "unknown", "female", "male"
// A setting's text: "female" or "male" set it, "auto" leaves it to be read (none); false for
// any other text.
bool sex_setting(const std::string &text, std::optional<Sex> &sex);

// The sex read from depths relative to the autosomes (NaN for an absent or too sparse
// chromosome), as the rule above says.
Sex sex_from_depths(double x_depth, double y_depth);

// Copies of a chromosome of this kind in a normal cell of that sex; -1 when the sex is unknown.
int expected_copies(Sex sex, ChromosomeKind kind);

// One library's reading: its sex, whether it was read from the counts or given, and its chrX
// and chrY depths relative to its autosomes (NaN when not measured).
struct SexReading {
    Sex sex = Sex::unknown;
    bool inferred = true;
    double x_depth = 0, y_depth = 0;
};

// Whether the reading is a pool holding males: read (not given) female with chrY at or above
// kMixedYDepthLeast. It follows from the reading alone, so that the routines that pass a
// reading between them need nothing more.
bool mixed_pool(const SexReading &r);

// The copies of chrX a normal cell of the library holds: 2 x its chrX depth for a mixed pool
// (within 1 and 2), otherwise as its sex says (-1 unknown).
double x_copies(const SexReading &r);

// What a normal chromosome shows in the sample against the control. ratio_shift multiplies c0
// on it (the sample's expected copies over the control's); a state's copy number is
// round(copies_per_ratio * K) for its copy ratio K; normal_copies is the sample's normal.
// fitted is false where either library is expected to hold no copy (chrY of a female): its
// windows are left out of the fits.
struct ChromosomeExpectation {
    ChromosomeKind kind = ChromosomeKind::autosome;
    double ratio_shift = 1.0, copies_per_ratio = 2.0;
    int normal_copies = 2;
    bool fitted = true;
};

struct SexChromosomes {
    bool present = false;  // the table has chrX or chrY
    SexReading sample, control;
    std::vector<ChromosomeExpectation> chromosomes;  // per chromosome; empty when not present
};

// The windows as the reading takes them (those with reads): each window's chromosome index
// and its two counts; kinds per chromosome. A given sex is kept (inferred false); none given: read.
// On up to threads threads; the same reading whatever it is.
SexChromosomes read_sex_chromosomes(const std::vector<ChromosomeKind> &kinds,
                                    const std::vector<int> &chrom, const std::vector<int> &sample,
                                    const std::vector<int> &control, std::optional<Sex> sample_sex,
                                    std::optional<Sex> control_sex, int threads = 1);

// The expectation on a chromosome of that kind for these two sexes; a mixed control's chrX
// by its copies.
ChromosomeExpectation chromosome_expectation(ChromosomeKind kind, Sex sample, Sex control);
ChromosomeExpectation chromosome_expectation(ChromosomeKind kind, Sex sample,
                                             const SexReading &control);

}  // namespace copyhmm

#endif
