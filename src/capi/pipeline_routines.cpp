// The genome pipeline as R's .C reaches it: each routine converts the caller's vectors into the
// pipeline's types, runs one step and converts the result back. No exception leaves a routine:
// a refusal is written into the caller's error buffer (and the setting it concerns into
// error_setting), and the outputs are then unspecified.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "capi/guarded.h"
#include "capi/job_arguments.h"
#include "capi/r_routines.h"
#include "copyhmm_segment.h"
#include "core/out_of_memory.h"
#include "output/cohort_seg.h"
#include "output/distinct_paths.h"
#include "models/model_table.h"
#include "output/formats.h"
#include "pipeline/pipeline.h"
#include "pipeline/segment_levels.h"
#include "table/gzip.h"
#include "table/window_table.h"

namespace copyhmm {

namespace {

// Turns flat vectors of ints, doubles and characters into window tables, plans and fits, and
// writes the results back into vectors that the caller has allocated. Column data becomes a
// WindowTable first, then a GenomePlan with its ChromosomeFits, and a Segmentation where segments
// or files are wanted. Nothing is kept between calls, so the caller carries the plan's settings,
// sex codes, states and fitted values from planning to fitting, collecting and writing, in layouts
// that the storing and reading helpers must share. Several shorter entry points forward to a
// longer one with null pointers or zero counts for what they lack. NaN stands for a number not
// given, and -1 for the state of a window left out of the fit.
std::optional<double> given(double v) {
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}


// A table whose chromosomes are coded 1, 2, ... in runs; names are not needed by the steps.
WindowTable coded_table(int n, const int *chrom, const double *start, const double *end,
                        const int *sample, const int *control) {
    // A chromosome opens wherever a code differs from the one before it, so codes need not ascend,
    // but a code that comes back opens a second chromosome. Codes 1, 1, 2, 1 give chrom_first 0,
    // 2, 3, 4 and the names "1", "2", "1".
    WindowTable t;
    const std::size_t size = static_cast<std::size_t>(std::max(n, 0));
    t.start.reserve(size);
    t.end.reserve(size);
    t.sample.reserve(size);
    t.control.reserve(size);
    for (int i = 0; i < n; ++i) {
        if (i == 0 || chrom[i] != chrom[i - 1]) {
            t.chrom_first.push_back(static_cast<std::size_t>(i));
            t.chrom_names.push_back(std::to_string(chrom[i]));
        }
        // R passes coordinates as doubles; the cast drops any fraction.
        t.start.push_back(static_cast<std::int64_t>(start[i]));
        t.end.push_back(static_cast<std::int64_t>(end[i]));
        t.sample.push_back(sample[i]);
        t.control.push_back(control[i]);
    }
    // The closing entry lets chromosome c be read as the windows from chrom_first[c] up to, but
    // not including, chrom_first[c + 1], the last chromosome included. An empty table has this
    // entry alone, 0, and so no chromosomes.
    t.chrom_first.push_back(static_cast<std::size_t>(n));
    return t;
}

// Gives the sizes a caller needs to allocate the vectors that fill_table writes. Each name counts
// one byte extra for its tab, so "chr1" and "chrX" need 10 bytes.
void table_sizes(const WindowTable &t, int *n_windows, int *n_chrom, int *name_bytes) {
    n_windows[0] = static_cast<int>(t.size());
    n_chrom[0] = static_cast<int>(t.chrom_names.size());
    std::size_t bytes = 0;
    for (const std::string &name : t.chrom_names) bytes += name.size() + 1;
    name_bytes[0] = static_cast<int>(bytes);
}

// Writes every window and every name without checking room, so the vectors must be at least as
// large as table_sizes reports for the same table. The names come out as one run of tab-ended
// strings, the form assign_names reads back.
void fill_table(const WindowTable &t, int *chrom, double *start, double *end, int *sample,
                int *control, unsigned char *names) {
    for (std::size_t c = 0; c + 1 < t.chrom_first.size(); ++c)
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) {
            // Codes count from 1 in table order, as an R index into the names does. With
            // chrom_first 0, 3, 5, windows 0 to 2 get code 1 and windows 3 and 4 get code 2.
            chrom[i] = static_cast<int>(c) + 1;
            start[i] = static_cast<double>(t.start[i]);
            end[i] = static_cast<double>(t.end[i]);
            sample[i] = t.sample[i];
            control[i] = t.control[i];
        }
    for (const std::string &name : t.chrom_names) {
        // The bytes are copied without a terminating zero, and none is added after the last tab; a
        // reader has to go by the tabs or by name_bytes.
        std::memcpy(names, name.data(), name.size());
        names += name.size();
        *names++ = '\t';
    }
}

// The caller's vectors of the optional columns, by their place in kCovariateNames.
struct CovariateColumns {
    // Borrowed pointers, which may be null for a column that is absent. Callers fill them by
    // position as gc, n_fraction, mappability, so that order has to agree with the index that
    // WindowTable::covariate takes.
    double *column[kCovariateCount];
};

// Which optional columns the table has (present[k] 1 or 0) and their values, NaN for NA.
void fill_covariates(const WindowTable &t, int *present, CovariateColumns out) {
    // An empty vector is how the table says that a column is absent. Its flag becomes 0 and the
    // caller's vector keeps whatever it held, so the flag must be looked at before the values.
    for (std::size_t k = 0; k < kCovariateCount; ++k) {
        const std::vector<double> &v = t.covariate(k);
        present[k] = !v.empty();
        std::copy(v.begin(), v.end(), out.column[k]);
    }
}

// The caller's columns that present[] marks, each of n values; null for the others.
void given_covariates(const int *present, CovariateColumns in, const double *out[]) {
    // Null is the mark of absence that both users of this array go by, so a pointer the caller
    // passed for an unmarked column is never followed.
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        out[k] = present[k] ? in.column[k] : nullptr;
}

// The caller's optional columns, each of t.size() values, into the table.
void add_covariates(WindowTable &t, const int *present, CovariateColumns in) {
    // The length copied is t.size(), so the windows must already be in the table when this is
    // called; that is why each routine runs coded_table first.
    const double *covariates[kCovariateCount];
    given_covariates(present, in, covariates);
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (covariates[k]) t.covariate(k).assign(covariates[k], covariates[k] + t.size());
}


// The curve into the caller's vectors of `room` elements.
void store_gc_curve(const GcCurve &curve, std::size_t room, int *n_knots, double *knot_gc,
                    double *knot_shift) {
    // The check comes before any output is written. A room of 0 goes with null knot vectors: an
    // empty curve passes and copies nothing, while a curve with knots is refused rather than
    // written through a null pointer.
    if (curve.gc.size() > room) throw std::runtime_error("the GC curve has too many knots");
    n_knots[0] = static_cast<int>(curve.gc.size());
    std::copy(curve.gc.begin(), curve.gc.end(), knot_gc);
    std::copy(curve.shift.begin(), curve.shift.end(), knot_shift);
}
// The solutions as the caller holds them: COPYHMM_SOLUTION_VALUES values each, in the order of
// copyhmm_segment.h, at most COPYHMM_MAX_SOLUTIONS.
void store_solutions(const std::vector<LevelSolution> &from, int *n_solutions, double *out) {
    // Solutions beyond the maximum are dropped from the end without an error, and the count
    // reported is the number kept. The cap matches the one solutions_of enforces, so what is
    // stored here can be read there.
    const std::size_t n = std::min<std::size_t>(from.size(), COPYHMM_MAX_SOLUTIONS);
    n_solutions[0] = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const LevelSolution &s = from[i];
        // The position of each value is the contract with solutions_of, which reads the same eight
        // in the same order; the two flags travel as 1.0 and 0.0. A change here has to be made
        // there too.
        const double values[COPYHMM_SOLUTION_VALUES] = {
            s.c0, s.purity, s.ploidy, s.zero_share, s.normal_share, s.log_likelihood,
            s.plausible ? 1.0 : 0.0, s.chosen ? 1.0 : 0.0};
        // Solution i occupies one contiguous block, so with 8 values each, solution 2 would start
        // at element 16.
        std::copy(values, values + COPYHMM_SOLUTION_VALUES, out + i * COPYHMM_SOLUTION_VALUES);
    }
}

// Reads back what store_solutions wrote, in the same block layout. The count is checked before it
// is used as a size, because a negative one would turn into a huge std::size_t.
std::vector<LevelSolution> solutions_of(int n_solutions, const double *values) {
    if (n_solutions < 0 || n_solutions > COPYHMM_MAX_SOLUTIONS)
        throw std::runtime_error("the solutions must number 0 to " +
                                 std::to_string(COPYHMM_MAX_SOLUTIONS));
    std::vector<LevelSolution> out(static_cast<std::size_t>(n_solutions));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double *v = values + i * COPYHMM_SOLUTION_VALUES;
        // Values go to members by position, not by name, so reordering the members of
        // LevelSolution would put numbers in the wrong places while still compiling. Any nonzero
        // flag counts as true.
        out[i] = LevelSolution{v[0], v[1], v[2], v[3], v[4], v[5], v[6] != 0.0, v[7] != 0.0};
    }
    return out;
}

// The warnings, one per line, into a buffer of COPYHMM_WARNING_BYTES; cut at the buffer's end.
void store_warnings(const std::vector<std::string> &warnings, unsigned char *out) {
    // With no warnings the buffer receives an empty string, so the caller can read it without a
    // separate count.
    std::string text;
    for (const std::string &w : warnings) text += w + "\n";
    // One byte is held back for the terminating zero. A text that is too long is cut by bytes, so
    // the last warning may end in the middle of a word and without its line break.
    const std::size_t n = std::min<std::size_t>(text.size(), COPYHMM_WARNING_BYTES - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}


// The same values back into the caller's vectors, in the layout fit_settings reads.
void store_fit_settings(const FitSettings &s, double *levels, double *start, double *p_mat,
                        double *weights) {
    // The four levels and three start values sit at the indices from which fit_settings takes
    // them, so a plan's output can be handed to a fit routine unchanged.
    levels[0] = s.c0;
    levels[1] = s.purity;
    levels[2] = s.dispersion;
    levels[3] = s.deletion_level;
    start[0] = s.alpha;
    start[1] = s.beta;
    start[2] = s.r;
    // The lengths come from the plan, not from the caller: p_mat needs room for the square of the
    // planned number of states and weights for that number. Where planning extends the states,
    // that is more than the n_states passed in would suggest.
    for (std::size_t i = 0; i < s.p_mat.size(); ++i) p_mat[i] = s.p_mat[i];
    for (std::size_t k = 0; k < s.weights.size(); ++k) weights[k] = s.weights[k];
}

// The chromosome names of names (each followed by a tab) into t.
void assign_names(WindowTable &t, const unsigned char *names) {
    // The buffer must hold a tab-ended name for every chromosome already in t, in the same order.
    // Only the number of chromosomes in t ends the loop, so further names in the buffer are
    // ignored.
    const char *name = reinterpret_cast<const char *>(names);
    for (std::string &chrom_name : t.chrom_names) {
        const char *tab = std::strchr(name, '\t');
        chrom_name.assign(name, tab);
        // Steps past the tab to the start of the next name. For "chr1", a tab, "chr2" and a tab,
        // the second round starts at "chr2".
        name = tab + 1;
    }
}

// The sex chromosomes between the routines: sex_codes[0..4] the sample's sex (0 unknown, 1
// female, 2 male), whether it was read, the control's two, whether the table has chrX or chrY;
// sex_depths[0..3] the sample's chrX and chrY depths, the control's; per chromosome c,
// chrom_sex[6c..6c+5] its kind (0 autosome, 1 X, 2 Y), ratio shift, copies per ratio, normal
// copies, fitted (0 or 1) and c0 on it.
constexpr int kChromSexValues = 6;

// Flattens the plan's sex information into the three vectors that sex_of reads. The summary codes
// and depths are written in every case, but chrom_sex is touched only for the entries of
// sex.chromosomes, so it keeps its old contents when that list is empty.
void store_sex(const GenomePlan &plan, int *codes, double *depths, double *chrom_sex) {
    const SexChromosomes &sex = plan.sex;
    codes[0] = static_cast<int>(sex.sample.sex);
    codes[1] = sex.sample.inferred;
    codes[2] = static_cast<int>(sex.control.sex);
    codes[3] = sex.control.inferred;
    codes[4] = sex.present;
    depths[0] = sex.sample.x_depth;
    depths[1] = sex.sample.y_depth;
    depths[2] = sex.control.x_depth;
    depths[3] = sex.control.y_depth;
    for (std::size_t c = 0; c < sex.chromosomes.size(); ++c) {
        const ChromosomeExpectation &e = sex.chromosomes[c];
        // Each chromosome takes six consecutive values, so chromosome 2 fills chrom_sex[12] to
        // chrom_sex[17].
        double *v = chrom_sex + kChromSexValues * c;
        v[0] = static_cast<double>(e.kind);
        v[1] = e.ratio_shift;
        v[2] = e.copies_per_ratio;
        v[3] = e.normal_copies;
        v[4] = e.fitted;
        // Derived from the whole plan and meant for the caller alone: sex_of does not read this
        // sixth value back.
        v[5] = chromosome_c0(plan, c);
    }
}

// Rebuilds what store_sex flattened. Null codes, or a zero in codes[4], give the default object
// with no chromosome entries, and the other two vectors are then not looked at, so they may be
// null as well.
SexChromosomes sex_of(std::size_t n_chrom, const int *codes, const double *depths,
                      const double *chrom_sex) {
    SexChromosomes sex;
    if (!codes || !codes[4]) return sex;
    sex.present = true;
    sex.sample = {static_cast<Sex>(codes[0]), codes[1] != 0, depths[0], depths[1]};
    sex.control = {static_cast<Sex>(codes[2]), codes[3] != 0, depths[2], depths[3]};
    // One entry is read per chromosome of the caller's table, so chrom_sex must have been stored
    // for that same table. With n_chrom 0 the loop does not run and chrom_sex may be null.
    for (std::size_t c = 0; c < n_chrom; ++c) {
        const double *v = chrom_sex + kChromSexValues * c;
        // The codes were stored as doubles, so the kind goes through int before it becomes the
        // enum. No range check is made: the values are expected to be the ones store_sex wrote.
        sex.chromosomes.push_back({static_cast<ChromosomeKind>(static_cast<int>(v[0])), v[1],
                                   v[2], static_cast<int>(v[3]), v[4] != 0.0});
    }
    return sex;
}

// Only 1 and 2 state a sex. Code 0 and any other value give no sex, which leaves the setting empty
// for the planner.
std::optional<Sex> given_sex(int code) {
    if (code == 1) return Sex::female;
    if (code == 2) return Sex::male;
    return std::nullopt;
}


// The plan of a table whose windows carry their states (-1 for a dropped window) and, when
// given, their posteriors, and its jobs' fits: one job per chromosome of its fitted windows, as
// collect_segments and revise_states take them.
GenomePlan fitted_plan(const WindowTable &t, const int *state, const char *model, int S,
                       const double *K, const double *levels, GcCurve curve, SexChromosomes sex,
                       std::vector<ChromosomeFit> &fits, const double *posterior = nullptr) {
    // plan.jobs and fits are paired by index alone, so fits must arrive empty. Only the model,
    // states, first three levels, GC curve and sex chromosomes are set here; a caller that needs
    // start values, the unit or solutions in the plan has to add them afterwards.
    GenomePlan plan;
    plan.sex = std::move(sex);
    plan.fit.gc_curve = std::move(curve);
    plan.fit.model = model_of(model);
    plan.fit.K.assign(K, K + S);
    plan.fit.c0 = levels[0];
    plan.fit.purity = levels[1];
    plan.fit.dispersion = levels[2];
    for (std::size_t c = 0; c + 1 < t.chrom_first.size(); ++c) {
        ChromosomeJob job;
        job.chrom = c;
        ChromosomeFit fit;
        const std::size_t size = t.chrom_first[c + 1] - t.chrom_first[c];
        job.window.reserve(size);
        job.sample.reserve(size);
        job.control.reserve(size);
        fit.state.reserve(size);
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) {
            // A dropped window enters neither the job nor the fit, which keeps the job's vectors
            // and the fit's states and posteriors aligned element by element.
            if (state[i] < 0) continue;
            // States index K, so S itself is already too large: with 5 states the highest accepted
            // is 4.
            if (state[i] >= S) throw std::runtime_error("a state is out of range");
            // The index is into the whole table, not into the chromosome. It is the way back from
            // a job's element to the caller's window, which copyhmm_revise_states uses to write
            // states into place.
            job.window.push_back(i);
            job.sample.push_back(t.sample[i]);
            job.control.push_back(t.control[i]);
            fit.state.push_back(state[i]);
            if (posterior) fit.posterior.push_back(posterior[i]);
        }
        // A chromosome whose windows were all dropped gets no job, so job j need not be chromosome
        // j and job.chrom must be used instead. With states 0, 2 on the first chromosome, -1, -1
        // on the second and 1 on the third, there are two jobs, for chromosomes 0 and 2.
        if (job.window.empty()) continue;
        // The covariates are gathered at the kept windows, so this has to follow the loop that
        // fills job.window and come before the job is moved away.
        job.gc = covariate_at(t.gc, job.window);
        job.mappability = covariate_at(t.mappability, job.window);
        plan.jobs.push_back(std::move(job));
        fits.push_back(std::move(fit));
    }
    return plan;
}

// The segmentation of a table whose windows carry their states (-1 for a dropped window) and,
// when given, their posteriors (NaN where not known). With a GC curve, the log2 ratios are
// corrected by it at the table's gc.
Segmentation segmentation_of(const WindowTable &t, const int *state, const char *model, int S,
                             const double *K, const double *levels, GcCurve curve,
                             SexChromosomes sex = {}, const double *posterior = nullptr) {
    std::vector<ChromosomeFit> fits;
    // fits is filled as a side effect of building the plan, so this call must be complete before
    // both are moved into collect_segments.
    GenomePlan plan = fitted_plan(t, state, model, S, K, levels, std::move(curve),
                                  std::move(sex), fits, posterior);
    return collect_segments(t, std::move(plan), std::move(fits));
}

// The table rules applied to the caller's columns, the table's coded columns into the outputs.
void check_columns(const std::vector<std::string> &names, const double *start,
                   const double *end, const double *sample, const double *control,
                   const int *present, CovariateColumns in, int *chrom, double *start_out,
                   double *end_out, int *sample_out, int *control_out, int *n_chrom) {
    // Absent columns become null pointers here, so a caller without covariates may pass null
    // vectors with all flags 0.
    const double *covariates[kCovariateCount];
    given_covariates(present, in, covariates);
    const WindowTable t =
        window_table_from_columns(names, start, end, sample, control, names.size(), covariates);
    int n_windows = 0, name_bytes = 0;
    table_sizes(t, &n_windows, n_chrom, &name_bytes);
    // fill_table always writes the names, but this caller supplied them itself, so they go into a
    // scratch buffer of exactly the size table_sizes gave and are thrown away.
    std::vector<unsigned char> ignored(name_bytes);
    fill_table(t, chrom, start_out, end_out, sample_out, control_out, ignored.data());
}

// Each window's chromosome name from its code (1 for the first of n_names names).
std::vector<std::string> names_of_codes(int n, const int *code, int n_names, char **names) {
    // Expands the short list of names to one string per window, the form check_columns takes. With
    // names "chr1" and "chr2", codes 1, 1, 2 become "chr1", "chr1", "chr2".
    std::vector<std::string> of_window;
    of_window.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        // The test has to precede the lookup, since the code minus 1 indexes the caller's array
        // directly. The message counts windows from 1, so a bad code at i = 4 is reported as
        // window 5.
        if (code[i] < 1 || code[i] > n_names)
            throw std::runtime_error("window " + std::to_string(i + 1) +
                                     ": chromosome code out of range");
        of_window.emplace_back(names[code[i] - 1]);
    }
    return of_window;
}

// The line ends in the text of the file at path (plain or gzip-compressed); throws when it
// cannot be read. A plain file is counted in blocks, never held whole.
std::size_t line_ends(const char *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open");
    // The buffer is one mebibyte and is reused for each block, so memory use for a plain file does
    // not grow with the file.
    std::string block(std::size_t(1) << 20, '\0');
    std::size_t ends = 0;
    bool first = true;
    while (in) {
        in.read(&block[0], static_cast<std::streamsize>(block.size()));
        // The last read usually ends short and sets the stream's fail state, yet its bytes are
        // valid. gcount tells how many arrived, and counting only those keeps leftovers of the
        // previous block out of the total.
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        // Only the start of the file can mark it as gzip; the same bytes further in would be
        // ordinary content, hence the flag first.
        if (first && table::is_gzip(block.data(), got)) {
            std::string bytes(block, 0, got);
            // Decompression needs the compressed data in one piece, so the rest of the stream is
            // added to the block already read. If the first read reached the end of the file,
            // nothing more is added.
            bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            const std::string text = table::gunzip(bytes.data(), bytes.size(), path);
            return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        }
        first = false;
        ends += static_cast<std::size_t>(std::count(block.data(), block.data() + got, '\n'));
    }
    // The loop ends on any failed read. Reaching the end of the file is the normal case; a stop
    // without it is an input error, and the count so far would be too low to return.
    if (!in.eof()) throw std::runtime_error("cannot read");
    return ends;
}

}  // namespace

}  // namespace copyhmm

using namespace copyhmm;

extern "C" {

// First half of a two-call read: the table is parsed only for its sizes and then discarded, and
// copyhmm_table_read parses it again to fill the vectors. The file must not change in between,
// because the second call is not told how much room the vectors have.
void copyhmm_table_size(char **path, int *n_windows, int *n_chrom, int *name_bytes,
                        unsigned char *error) {
    guarded(error, nullptr, [&] {
        table_sizes(read_window_table(path[0]), n_windows, n_chrom, name_bytes);
    });
}

// Expects vectors allocated from the sizes that copyhmm_table_size returned for the same path.
// Optional columns are not passed on; copyhmm_table_read_covariates does that.
void copyhmm_table_read(char **path, int *chrom, double *start, double *end, int *sample,
                        int *control, unsigned char *names, unsigned char *error) {
    guarded(error, nullptr, [&] {
        fill_table(read_window_table(path[0]), chrom, start, end, sample, control, names);
    });
}

// The optional columns need vectors of one value per window even though they may turn out to be
// absent, since which ones the table has is known only after reading. present tells which of the
// three were filled.
void copyhmm_table_read_covariates(char **path, int *chrom, double *start, double *end,
                                   int *sample, int *control, unsigned char *names, int *present,
                                   double *gc, double *n_fraction, double *mappability,
                                   unsigned char *error) {
    guarded(error, nullptr, [&] {
        const WindowTable t = read_window_table(path[0]);
        fill_table(t, chrom, start, end, sample, control, names);
        fill_covariates(t, present, {{gc, n_fraction, mappability}});
    });
}

// Returns the number of line ends plus one, which counts a last line that has no line end: "a\nb"
// gives 2. Text that does end in one is counted one too high, so "a\nb\n" gives 3. A readable file
// thus gives at least 1, and 0 is left to mean that it could not be read; there is no error text.
void copyhmm_table_lines(char **path, double *lines) {
    lines[0] = 0;
    try {
        lines[0] = static_cast<double>(line_ends(path[0])) + 1.0;
    } catch (const std::exception &) {
        lines[0] = 0;
    }
}

// Reads in one pass into vectors whose size the caller had to guess, room for the windows and
// name_room for the name bytes.
void copyhmm_table_read_into(char **path, int *room, int *name_room, int *n_windows,
                             int *n_chrom, int *name_bytes, int *chrom, double *start,
                             double *end, int *sample, int *control, unsigned char *names,
                             int *present, double *gc, double *n_fraction, double *mappability,
                             unsigned char *error) {
    guarded(error, nullptr, [&] {
        const WindowTable t = read_window_table(path[0]);
        // The sizes are stored before the room is checked, so they are valid even when nothing
        // else is.
        table_sizes(t, n_windows, n_chrom, name_bytes);
        // Too little room is not reported as an error: the routine returns with an empty error
        // buffer and untouched columns. The caller must compare the returned sizes with its own
        // room, and can call again with vectors of those sizes.
        if (n_windows[0] > room[0] || name_bytes[0] > name_room[0]) return;
        fill_table(t, chrom, start, end, sample, control, names);
        fill_covariates(t, present, {{gc, n_fraction, mappability}});
    });
}

// Puts columns held in memory through window_table_from_columns instead of reading a file. Counts
// arrive as doubles and leave as ints, and chromosomes leave as codes from 1. The name strings are
// copied inside guarded, so running out of memory there is reported as well.
void copyhmm_table_check_covariates(int *n, char **chrom_name, double *start, double *end,
                                    double *sample, double *control, int *present, double *gc,
                                    double *n_fraction, double *mappability, int *chrom,
                                    double *start_out, double *end_out, int *sample_out,
                                    int *control_out, int *n_chrom, unsigned char *error) {
    guarded(error, nullptr, [&] {
        check_columns(std::vector<std::string>(chrom_name, chrom_name + n[0]), start, end,
                      sample, control, present, {{gc, n_fraction, mappability}}, chrom,
                      start_out, end_out, sample_out, control_out, n_chrom);
    });
}

// Same check as copyhmm_table_check_covariates, but the caller passes each chromosome name once,
// with a code per window. The codes in chrom_code follow the caller's list of names, while those
// returned in chrom follow the order of the chromosomes in the checked table, so the two may
// differ.
void copyhmm_table_check_codes(int *n, int *chrom_code, int *n_names, char **chrom_names,
                               double *start, double *end, double *sample, double *control,
                               int *present, double *gc, double *n_fraction, double *mappability,
                               int *chrom, double *start_out, double *end_out, int *sample_out,
                               int *control_out, int *n_chrom, unsigned char *error) {
    guarded(error, nullptr, [&] {
        check_columns(names_of_codes(n[0], chrom_code, n_names[0], chrom_names), start, end,
                      sample, control, present, {{gc, n_fraction, mappability}}, chrom,
                      start_out, end_out, sample_out, control_out, n_chrom);
    });
}

// All flags are 0, so the three null column pointers are never followed.
void copyhmm_table_check(int *n, char **chrom_name, double *start, double *end, double *sample,
                         double *control, int *chrom, double *start_out, double *end_out,
                         int *sample_out, int *control_out, int *n_chrom, unsigned char *error) {
    int none[kCovariateCount] = {};
    copyhmm_table_check_covariates(n, chrom_name, start, end, sample, control, none, nullptr,
                                   nullptr, nullptr, chrom, start_out, end_out, sample_out,
                                   control_out, n_chrom, error);
}

// K must have room for COPYHMM_MAX_STATES values, because the caller learns the number only from
// this call. The size is checked before anything is written, so a refusal leaves n_states and K as
// they were.
void copyhmm_model_states(char **model, int *n_states, double *K, unsigned char *error) {
    guarded(error, nullptr, [&] {
        const std::vector<double> defaults = model_contract(model_of(model[0])).default_states();
        if (static_cast<int>(defaults.size()) > COPYHMM_MAX_STATES)
            throw std::runtime_error("too many default states");
        n_states[0] = static_cast<int>(defaults.size());
        for (std::size_t k = 0; k < defaults.size(); ++k) K[k] = defaults[k];
    });
}

namespace {

using StateList = const std::vector<double> &(*)();

// The states a model may add, by which of its lists (none without one) into n_states and K.
void added_states(char **model, StateList ModelContract::*list, int *n_states, double *K,
                  unsigned char *error) {
    guarded(error, nullptr, [&] {
        // list selects a member of the contract that is itself a function pointer, hence the two
        // steps: m.*list fetches the pointer, and the call gets the states. A null pointer means
        // that the model has no such list, and the result is then 0 states without an error.
        const ModelContract &m = model_contract(model_of(model[0]));
        const std::vector<double> none;
        // Both branches are const lvalues of the same type, so added is a reference to the model's
        // own list or to none, and no copy is made. none must therefore be a named variable that
        // lives as long as added does.
        const std::vector<double> &added = m.*list != nullptr ? (m.*list)() : none;
        if (static_cast<int>(added.size()) > COPYHMM_MAX_STATES)
            throw std::runtime_error("too many added states");
        n_states[0] = static_cast<int>(added.size());
        for (std::size_t k = 0; k < added.size(); ++k) K[k] = added[k];
    });
}

}  // namespace

// Leaves n_states at 0 when the model has no list of high states; K then stays untouched.
void copyhmm_model_high_states(char **model, int *n_states, double *K, unsigned char *error) {
    added_states(model, &ModelContract::high_states, n_states, K, error);
}

// Differs from copyhmm_model_high_states only in the list of the contract it reads.
void copyhmm_model_subclonal_states(char **model, int *n_states, double *K, unsigned char *error) {
    added_states(model, &ModelContract::subclonal_states, n_states, K, error);
}

// Plans from counts alone. No optional column is marked present, and since there are no knot
// vectors, a plan that came with a GC curve would be refused by store_gc_curve. n_states and K are
// only read on this path.
void copyhmm_plan(int *n, int *chrom, double *start, double *end, int *sample, int *control,
                         char **model, int *n_states, double *K, double *levels,
                         double *start_values,
                  double *p_mat, double *weights, int *estimated, double *unit,
                  int *informative, double *pos, unsigned char *error,
                  unsigned char *error_setting) {
    int none[kCovariateCount] = {};
    int n_knots = 0;
    copyhmm_plan_covariates(n, chrom, start, end, sample, control, model, n_states, K, levels,
                            start_values, p_mat, weights, none, nullptr, nullptr, nullptr,
                            estimated, unit, informative, pos, &n_knots, nullptr, nullptr, error,
                            error_setting);
}

// The plan of a genome. With states_planned, n_states[0] 0 asks for the model's default
// states (extended as the data need) and n_states, K, p_mat and weights receive the planned
// ones. Null sex_codes, ploidy, solutions or warnings: that part is neither read nor returned.
static void plan_routine(int *n, int *chrom, double *start, double *end, int *sample,
                         int *control, char **model, int *n_states, double *K, double *levels,
                         double *start_values, double *p_mat, double *weights, int *present,
                         double *gc, double *n_fraction, double *mappability, int *estimated,
                         double *unit, int *informative, double *pos, int *n_knots,
                         double *knot_gc, double *knot_shift, unsigned char *names,
                         int *sex_codes, double *sex_depths, double *chrom_sex, double *ploidy,
                         int *n_solutions, double *solutions, unsigned char *warnings,
                         unsigned char *error, unsigned char *error_setting, bool states_planned,
                         int threads = 1) {
    guarded(error, error_setting, [&] {
        // Taken before planning because n_states may be overwritten further down. It gives the
        // length of the caller's K and weights and the side of p_mat on input, not the planned
        // number.
        const int S = n_states[0];
        Settings s;
        s.model = model_of(model[0]);
        s.multipliers.assign(K, K + S);
        // NaN in any of these asks the planner to find the value itself. The same vectors are
        // overwritten with the planned values at the end, so a caller that reuses them for a
        // second plan passes fixed numbers, not requests.
        s.c0 = given(levels[0]);
        s.purity = given(levels[1]);
        s.alpha = given(start_values[0]);
        s.beta = given(start_values[1]);
        s.r = given(start_values[2]);
        if (ploidy) s.ploidy = given(ploidy[0]);
        // Only the first element decides whether the whole matrix is given. It is read even when S
        // is 0, so p_mat needs at least one element, and so does weights on the next line.
        if (!std::isnan(p_mat[0])) s.p_mat.assign(p_mat, p_mat + static_cast<std::size_t>(S) * S);
        if (!std::isnan(weights[0])) s.weights.assign(weights, weights + S);
        if (sex_codes) {
            // On input only the two sex codes, at 0 and 2, mean anything. They must be read here,
            // since store_sex later overwrites all five elements with the plan's findings.
            s.sample_sex = given_sex(sex_codes[0]);
            s.control_sex = given_sex(sex_codes[2]);
        }
        WindowTable t = coded_table(n[0], chrom, start, end, sample, control);
        // Without this step the chromosomes are called by their codes, "1", "2" and so on, and the
        // planner cannot see the caller's own names.
        if (names) assign_names(t, names);
        add_covariates(t, present, {{gc, n_fraction, mappability}});
        const GenomePlan plan = plan_genome(t, s, threads);
        if (states_planned) {
            // K, p_mat and weights must have room for the planned states, which may outnumber
            // those passed in. Callers that do not ask for planned states get no new count or K.
            n_states[0] = static_cast<int>(plan.fit.K.size());
            for (std::size_t k = 0; k < plan.fit.K.size(); ++k) K[k] = plan.fit.K[k];
        }
        if (sex_codes) store_sex(plan, sex_codes, sex_depths, chrom_sex);
        if (solutions) store_solutions(plan.solutions, n_solutions, solutions);
        if (warnings) store_warnings(plan.warnings, warnings);
        store_fit_settings(plan.fit, levels, start_values, p_mat, weights);
        // A plan that returns a curve may use up to one knot per window, so the knot vectors must
        // be n long. Null vectors count as no room, which makes an unexpected curve an error.
        store_gc_curve(plan.fit.gc_curve, knot_gc ? static_cast<std::size_t>(n[0]) : 0, n_knots,
                       knot_gc, knot_shift);
        estimated[0] = plan.c0_estimated;
        estimated[1] = plan.purity_estimated;
        unit[0] = plan.unit;
        for (int i = 0; i < n[0]; ++i) {
            informative[i] = plan.informative[i];
            // Every position starts as NaN and the jobs then fill in theirs, so a window that
            // belongs to no job is recognisable by NaN afterwards. Doing this after the jobs' loop
            // would wipe their positions.
            pos[i] = std::nan("");
        }
        for (const ChromosomeJob &job : plan.jobs)
            for (std::size_t i = 0; i < job.window.size(); ++i) pos[job.window[i]] = job.pos[i];
    });
}

// Passes null for names, sex chromosomes, ploidy, solutions and warnings, so none of these reaches
// the caller, warnings included. The states stay the ones the caller gave, and planning runs on
// one thread.
void copyhmm_plan_covariates(int *n, int *chrom, double *start, double *end, int *sample,
                             int *control, char **model, int *n_states, double *K,
                             double *levels, double *start_values, double *p_mat,
                             double *weights, int *present, double *gc, double *n_fraction,
                             double *mappability, int *estimated, double *unit,
                             int *informative, double *pos, int *n_knots, double *knot_gc,
                             double *knot_shift, unsigned char *error,
                             unsigned char *error_setting) {
    plan_routine(n, chrom, start, end, sample, control, model, n_states, K, levels,
                 start_values, p_mat, weights, present, gc, n_fraction, mappability, estimated,
                 unit, informative, pos, n_knots, knot_gc, knot_shift, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, error, error_setting, false);
}

// Returns everything the plan holds and lets it choose the states, so K, p_mat and weights have to
// be allocated for more states than n_states may say. It runs on one thread;
// copyhmm_plan_genome_threads does the same with several.
void copyhmm_plan_genome(int *n, int *chrom, double *start, double *end, int *sample,
                         int *control, char **model, int *n_states, double *K, double *levels,
                         double *start_values, double *p_mat, double *weights, int *present,
                         double *gc, double *n_fraction, double *mappability, int *estimated,
                         double *unit, int *informative, double *pos, int *n_knots,
                         double *knot_gc, double *knot_shift, unsigned char *names,
                         int *sex_codes, double *sex_depths, double *chrom_sex, double *ploidy,
                         int *n_solutions, double *solutions, unsigned char *warnings,
                         unsigned char *error, unsigned char *error_setting) {
    plan_routine(n, chrom, start, end, sample, control, model, n_states, K, levels,
                 start_values, p_mat, weights, present, gc, n_fraction, mappability, estimated,
                 unit, informative, pos, n_knots, knot_gc, knot_shift, names, sex_codes,
                 sex_depths, chrom_sex, ploidy, n_solutions, solutions, warnings, error,
                 error_setting, true);
}

// Thread counts below 1 are raised to 1, so 0 plans on a single thread instead of being refused.
// No upper limit is applied here.
void copyhmm_plan_genome_threads(int *n, int *chrom, double *start, double *end, int *sample,
                                 int *control, char **model, int *n_states, double *K,
                                 double *levels, double *start_values, double *p_mat,
                                 double *weights, int *present, double *gc, double *n_fraction,
                                 double *mappability, int *estimated, double *unit,
                                 int *informative, double *pos, int *n_knots, double *knot_gc,
                                 double *knot_shift, unsigned char *names, int *sex_codes,
                                 double *sex_depths, double *chrom_sex, double *ploidy,
                                 int *n_solutions, double *solutions, unsigned char *warnings,
                                 unsigned char *error, unsigned char *error_setting,
                                 int *threads) {
    plan_routine(n, chrom, start, end, sample, control, model, n_states, K, levels,
                 start_values, p_mat, weights, present, gc, n_fraction, mappability, estimated,
                 unit, informative, pos, n_knots, knot_gc, knot_shift, names, sex_codes,
                 sex_depths, chrom_sex, ploidy, n_solutions, solutions, warnings, error,
                 error_setting, true, std::max(1, threads[0]));
}

// Reads only the control's part of the codes and depths that a plan returned. Asking sex_of for 0
// chromosomes is what allows the null chrom_sex. There is no error buffer, so the call does not go
// through guarded.
void copyhmm_control_pool(int *sex_codes, double *sex_depths, int *mixed, double *x_copies) {
    const SexChromosomes sex = sex_of(0, sex_codes, sex_depths, nullptr);
    mixed[0] = mixed_pool(sex.control);
    // The qualified name is needed because the parameter x_copies hides the function of that name.
    // NaN tells the caller that the pool is not mixed and that no such number applies.
    x_copies[0] = mixed[0] ? copyhmm::x_copies(sex.control) : std::nan("");
}

// Fits one chromosome without covariates. The two flags are those routine_job reads, for gc and
// mappability only, not the three of the table routines; with both 0 and no knots, the null
// pointers stand for empty ranges.
void copyhmm_fit_job(char **model, int *n_states, double *K, double *levels,
                     double *start_values, double *p_mat, double *weights, int *n, int *sample,
                     int *control, double *pos, char **trace_path, int *threads, int *state,
                     int *n_iter, int *at_cap, double *fitted, unsigned char *error) {
    int none[2] = {};
    int n_knots = 0;
    copyhmm_fit_job_covariates(model, n_states, K, levels, start_values, p_mat, weights, n,
                               sample, control, pos, none, nullptr, nullptr, &n_knots, nullptr,
                               nullptr, trace_path, threads, state, n_iter, at_cap, fitted,
                               error);
}

// Null for the last two outputs makes the full routine skip the posteriors and the fitted matrix,
// while the fit itself gets the same settings.
void copyhmm_fit_job_covariates(char **model, int *n_states, double *K, double *levels,
                                double *start_values, double *p_mat, double *weights, int *n,
                                int *sample, int *control, double *pos, int *present,
                                double *gc, double *mappability, int *n_knots, double *knot_gc,
                                double *knot_shift, char **trace_path, int *threads, int *state,
                                int *n_iter, int *at_cap, double *fitted, unsigned char *error) {
    copyhmm_fit_job_posterior(model, n_states, K, levels, start_values, p_mat, weights, n, sample,
                              control, pos, present, gc, mappability, n_knots, knot_gc,
                              knot_shift, trace_path, threads, state, n_iter, at_cap, fitted,
                              nullptr, nullptr, error);
}

// Carries out the fit for the shorter fit routines. Settings are taken as given, so levels and
// start values must already be numbers, normally those a plan returned. The windows are those of
// one job, without the dropped ones, and pos holds their positions from the plan.
void copyhmm_fit_job_posterior(char **model, int *n_states, double *K, double *levels,
                               double *start_values, double *p_mat, double *weights, int *n,
                               int *sample, int *control, double *pos, int *present, double *gc,
                               double *mappability, int *n_knots, double *knot_gc,
                               double *knot_shift, char **trace_path, int *threads, int *state,
                               int *n_iter, int *at_cap, double *fitted, double *posterior,
                               double *fit_p_mat, unsigned char *error) {
    guarded(error, nullptr, [&] {
        FitSettings s =
            fit_settings(model[0], n_states[0], K, levels, start_values, p_mat, weights);
        s.gc_curve = gc_curve_of(n_knots, knot_gc, knot_shift);
        const ChromosomeJob job = routine_job(n[0], sample, control, pos, present, gc, mappability);
        const ChromosomeFit fit = fit_job(s, job, trace_path[0], threads[0]);
        for (int i = 0; i < n[0]; ++i) state[i] = fit.state[i];
        n_iter[0] = fit.n_iter;
        at_cap[0] = fit.at_cap;
        // This order of five is shared: copyhmm_write_posterior expects the same layout for each
        // chromosome in fit_values, and copyhmm_job_posteriors takes r and dispersion from places
        // 2 and 3.
        fitted[0] = fit.alpha;
        fitted[1] = fit.beta;
        fitted[2] = fit.r;
        fitted[3] = fit.dispersion;
        fitted[4] = fit.alpha_beta_diff;
        if (posterior)
            for (int i = 0; i < n[0]; ++i)
                posterior[i] = fit.posterior.empty() ? std::nan("") : fit.posterior[i];
        if (fit_p_mat)
            for (std::size_t c = 0; c < s.p_mat.size(); ++c)
                fit_p_mat[c] = fit.p_mat.empty() ? std::nan("") : fit.p_mat[c];
    });
}

// Computes posteriors for a fit made earlier, from its states and fitted values, so that the fit
// need not be repeated. The settings, windows and curve must be the ones that the fit was given.
void copyhmm_job_posteriors(char **model, int *n_states, double *K, double *levels,
                            double *start_values, double *p_mat, double *weights, int *n,
                            int *sample, int *control, double *pos, int *present, double *gc,
                            double *mappability, int *n_knots, double *knot_gc,
                            double *knot_shift, int *threads, double *fitted, double *fit_p_mat,
                            int *state, double *posterior, unsigned char *error) {
    guarded(error, nullptr, [&] {
        // Refused before any vector is converted. Unlike copyhmm_plan_genome_threads, which raises
        // a low count to 1, this routine reports it as an error.
        if (threads[0] < 1 || threads[0] > kMaxFitThreads)
            throw std::runtime_error("'threads' must be an integer from 1 to " +
                                     std::to_string(kMaxFitThreads));
        FitSettings s =
            fit_settings(model[0], n_states[0], K, levels, start_values, p_mat, weights);
        s.gc_curve = gc_curve_of(n_knots, knot_gc, knot_shift);
        const ChromosomeJob job = routine_job(n[0], sample, control, pos, present, gc, mappability);
        ChromosomeFit fit;
        // Only r, dispersion and the matrix are restored from the earlier fit. Its alpha and beta,
        // in fitted[0] and fitted[1], are not passed on.
        fit.r = fitted[2];
        fit.dispersion = fitted[3];
        fit.p_mat.assign(fit_p_mat, fit_p_mat + s.p_mat.size());
        for (int i = 0; i < n[0]; ++i) {
            if (state[i] >= n_states[0]) throw std::runtime_error("a state is out of range");
            // Every negative state is reduced to -1, the one mark for a window without a state,
            // and the window keeps its place so that states and windows stay aligned.
            fit.state.push_back(state[i] < 0 ? -1 : state[i]);
        }
        // The vector gets its full length before the call, so the copy after it can read one value
        // per window; an entry that job_posteriors leaves alone reaches the caller as NaN.
        fit.posterior.assign(fit.state.size(), std::nan(""));
        job_posteriors(s, job, fit, threads[0]);
        for (int i = 0; i < n[0]; ++i) posterior[i] = fit.posterior[i];
    });
}

// Start of a chain of collect routines, each adding arguments and ending in
// copyhmm_collect_levels. No covariates and 0 knots mean that the log2 ratios are not corrected
// for GC.
void copyhmm_collect(int *n, int *chrom, double *start, double *end, int *sample, int *control,
                     int *state, char **model, int *n_states, double *K, double *levels,
                     double *log2_ratio, double *copy_ratio_out, int *copy_number_out,
                     int *state_copy_number, int *n_segments, int *seg_first, int *seg_last, int *seg_windows,
                     int *seg_state, double *seg_mean, unsigned char *error) {
    int none[kCovariateCount] = {};
    int n_knots = 0;
    copyhmm_collect_covariates(n, chrom, start, end, sample, control, state, model, n_states, K,
                               levels, none, nullptr, nullptr, nullptr, &n_knots, nullptr,
                               nullptr, log2_ratio, copy_ratio_out, copy_number_out,
                               state_copy_number, n_segments, seg_first, seg_last, seg_windows,
                               seg_state, seg_mean, error);
}

// Adds the optional columns and the GC curve. Null sex vectors make sex_of return its default, so
// no chromosome gets an expectation of its own.
void copyhmm_collect_covariates(int *n, int *chrom, double *start, double *end, int *sample,
                                int *control, int *state, char **model, int *n_states,
                                double *K, double *levels, int *present, double *gc,
                                double *n_fraction, double *mappability, int *n_knots,
                                double *knot_gc, double *knot_shift, double *log2_ratio,
                                double *copy_ratio_out, int *copy_number_out,
                                int *state_copy_number, int *n_segments, int *seg_first,
                                int *seg_last, int *seg_windows, int *seg_state,
                                double *seg_mean, unsigned char *error) {
    copyhmm_collect_sexes(n, chrom, start, end, sample, control, state, model, n_states, K,
                          levels, present, gc, n_fraction, mappability, n_knots, knot_gc,
                          knot_shift, nullptr, nullptr, nullptr, log2_ratio, copy_ratio_out,
                          copy_number_out, state_copy_number, n_segments, seg_first, seg_last,
                          seg_windows, seg_state, seg_mean, error);
}

// Adds the sex chromosomes, whose three vectors must come from the plan of the same table. The
// five null pointers leave out posteriors, confidence and the per-segment copy levels.
void copyhmm_collect_sexes(int *n, int *chrom, double *start, double *end, int *sample,
                           int *control, int *state, char **model, int *n_states, double *K,
                           double *levels, int *present, double *gc, double *n_fraction,
                           double *mappability, int *n_knots, double *knot_gc,
                           double *knot_shift, int *sex_codes, double *sex_depths,
                           double *chrom_sex, double *log2_ratio, double *copy_ratio_out,
                           int *copy_number_out, int *state_copy_number, int *n_segments,
                           int *seg_first, int *seg_last, int *seg_windows, int *seg_state,
                           double *seg_mean, unsigned char *error) {
    copyhmm_collect_levels(n, chrom, start, end, sample, control, state, model, n_states, K,
                           levels, present, gc, n_fraction, mappability, n_knots, knot_gc,
                           knot_shift, sex_codes, sex_depths, chrom_sex, log2_ratio,
                           copy_ratio_out, copy_number_out, state_copy_number, n_segments,
                           seg_first, seg_last, seg_windows, seg_state, seg_mean, nullptr,
                           nullptr, nullptr, nullptr, nullptr, error);
}

// Does the work for the whole chain: it rebuilds a segmentation from the states per window and
// spreads it over vectors per window, per state and per segment.
void copyhmm_collect_levels(int *n, int *chrom, double *start, double *end, int *sample,
                            int *control, int *state, char **model, int *n_states, double *K,
                            double *levels, int *present, double *gc, double *n_fraction,
                            double *mappability, int *n_knots, double *knot_gc,
                            double *knot_shift, int *sex_codes, double *sex_depths,
                            double *chrom_sex, double *log2_ratio, double *copy_ratio_out,
                            int *copy_number_out, int *state_copy_number, int *n_segments,
                            int *seg_first, int *seg_last, int *seg_windows, int *seg_state,
                            double *seg_mean, double *posterior, double *seg_confidence,
                            double *seg_copies, int *seg_subclonal, double *seg_fraction,
                            unsigned char *error) {
    guarded(error, nullptr, [&] {
        WindowTable t = coded_table(n[0], chrom, start, end, sample, control);
        add_covariates(t, present, {{gc, n_fraction, mappability}});
        const Segmentation g = segmentation_of(
            t, state, model[0], n_states[0], K, levels, gc_curve_of(n_knots, knot_gc, knot_shift),
            sex_of(t.chrom_names.size(), sex_codes, sex_depths, chrom_sex), posterior);
        for (std::size_t c = 0; c < t.chrom_names.size(); ++c)
            for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) {
                log2_ratio[i] = g.log2_ratio[i];
                const bool fitted = g.state[i] >= 0;
                // Windows without a state still get their log2 ratio, but NaN as copy ratio and -1
                // as copy number, since both of these are looked up by state.
                copy_ratio_out[i] = fitted ? copy_ratio(g.plan.fit, g.state[i]) : std::nan("");
                // This overload takes the chromosome, so the same state may mean another copy
                // number on a sex chromosome. The list per state below uses the overload without
                // one and cannot show that difference.
                copy_number_out[i] = fitted ? copy_number(g.plan, c, g.state[i]) : -1;
            }
        for (int k = 0; k < n_states[0]; ++k) state_copy_number[k] = copy_number(g.plan.fit, k);
        n_segments[0] = static_cast<int>(g.segments.size());
        for (std::size_t j = 0; j < g.segments.size(); ++j) {
            const Segment &s = g.segments[j];
            // Table indices count from 0 and R's from 1, so a segment with first 0 and last 4 is
            // returned as 1 and 5.
            seg_first[j] = static_cast<int>(s.first) + 1;
            seg_last[j] = static_cast<int>(s.last) + 1;
            seg_windows[j] = s.n_windows;
            seg_state[j] = s.state;
            seg_mean[j] = s.mean_log2_ratio;
            // Tested on its own, because confidence can be asked for without the copy levels
            // below.
            if (seg_confidence) seg_confidence[j] = s.confidence;
        }
        // seg_copies speaks for three outputs: when it is given, seg_subclonal and seg_fraction
        // must be given too, as they are written without a test. Returning here also spares the
        // work of segment_levels.
        if (seg_copies == nullptr) return;
        const std::vector<SegmentLevel> read = segment_levels(g);
        for (std::size_t j = 0; j < read.size(); ++j) {
            seg_copies[j] = read[j].copies;
            seg_subclonal[j] = read[j].subclonal ? 1 : 0;
            seg_fraction[j] = read[j].cellular_fraction;
        }
    });
}

// Changes state in place and returns in undone the count that revise_states reports. It should run
// before collecting or writing, as those routines derive their segments from the states they are
// handed.
void copyhmm_revise_states(int *n, int *chrom, double *start, double *end, int *sample,
                           int *control, int *state, char **model, int *n_states, double *K,
                           double *levels, int *present, double *gc, double *n_fraction,
                           double *mappability, int *n_knots, double *knot_gc,
                           double *knot_shift, int *sex_codes, double *sex_depths,
                           double *chrom_sex, int *undone, unsigned char *error) {
    guarded(error, nullptr, [&] {
        WindowTable t = coded_table(n[0], chrom, start, end, sample, control);
        add_covariates(t, present, {{gc, n_fraction, mappability}});
        std::vector<ChromosomeFit> fits;
        const GenomePlan plan =
            fitted_plan(t, state, model[0], n_states[0], K, levels,
                        gc_curve_of(n_knots, knot_gc, knot_shift),
                        sex_of(t.chrom_names.size(), sex_codes, sex_depths, chrom_sex), fits);
        // The fits are changed directly while the plan stays const, so the new states are found in
        // fits and nowhere else.
        undone[0] = static_cast<int>(revise_states(plan, fits));
        for (std::size_t j = 0; j < plan.jobs.size(); ++j)
            for (std::size_t i = 0; i < plan.jobs[j].window.size(); ++i)
                state[plan.jobs[j].window[i]] = fits[j].state[i];
    });
}

// Start of a chain of write routines that ends in copyhmm_write_posterior, each passing zero
// flags, zero counts or null for what it lacks.
void copyhmm_write(char **format, char **path, char **id, int *n, unsigned char *names,
                   int *chrom, double *start, double *end, int *sample, int *control, int *state,
                   char **model, int *n_states, double *K, double *levels, double *start_values,
                   double *unit, int *fit_counts, double *fit_values, unsigned char *error) {
    int none[kCovariateCount] = {};
    copyhmm_write_covariates(format, path, id, n, names, chrom, start, end, sample, control,
                             state, model, n_states, K, levels, start_values, unit, fit_counts,
                             fit_values, none, nullptr, nullptr, nullptr, error);
}

// Adds the optional columns; the knot count of 0 means that no GC correction is applied to the
// ratios written.
void copyhmm_write_covariates(char **format, char **path, char **id, int *n,
                              unsigned char *names, int *chrom, double *start, double *end,
                              int *sample, int *control, int *state, char **model, int *n_states,
                              double *K, double *levels, double *start_values, double *unit,
                              int *fit_counts, double *fit_values, int *present, double *gc,
                              double *n_fraction, double *mappability, unsigned char *error) {
    int n_knots = 0;
    copyhmm_write_gc_curve(format, path, id, n, names, chrom, start, end, sample, control, state,
                           model, n_states, K, levels, start_values, unit, fit_counts,
                           fit_values, present, gc, n_fraction, mappability, &n_knots, nullptr,
                           nullptr, error);
}

// Adds the GC curve. With a null solution count the plan's solutions stay as they are, and null
// sex vectors leave the table without sex chromosomes.
void copyhmm_write_gc_curve(char **format, char **path, char **id, int *n, unsigned char *names,
                            int *chrom, double *start, double *end, int *sample, int *control,
                            int *state, char **model, int *n_states, double *K, double *levels,
                            double *start_values, double *unit, int *fit_counts,
                            double *fit_values, int *present, double *gc, double *n_fraction,
                            double *mappability, int *n_knots, double *knot_gc,
                            double *knot_shift, unsigned char *error) {
    copyhmm_write_genome(format, path, id, n, names, chrom, start, end, sample, control, state,
                         model, n_states, K, levels, start_values, unit, fit_counts, fit_values,
                         present, gc, n_fraction, mappability, n_knots, knot_gc, knot_shift,
                         nullptr, nullptr, nullptr, nullptr, nullptr, error);
}

// Adds sex chromosomes and solutions, both in the layouts that the genome planning routines
// return. Posteriors are passed as null, so the fits carry none.
void copyhmm_write_genome(char **format, char **path, char **id, int *n, unsigned char *names,
                          int *chrom, double *start, double *end, int *sample, int *control,
                          int *state, char **model, int *n_states, double *K, double *levels,
                          double *start_values, double *unit, int *fit_counts, double *fit_values,
                          int *present, double *gc, double *n_fraction, double *mappability,
                          int *n_knots, double *knot_gc, double *knot_shift, int *sex_codes,
                          double *sex_depths, double *chrom_sex, int *n_solutions,
                          double *solutions, unsigned char *error) {
    copyhmm_write_posterior(format, path, id, n, names, chrom, start, end, sample, control, state,
                            model, n_states, K, levels, start_values, unit, fit_counts,
                            fit_values, present, gc, n_fraction, mappability, n_knots, knot_gc,
                            knot_shift, sex_codes, sex_depths, chrom_sex, n_solutions, solutions,
                            nullptr, error);
}

// Rebuilds the full segmentation from the caller's vectors and writes it in one format. Nothing is
// remembered from an earlier write, so a second format means a second call with the same
// arguments.
void copyhmm_write_posterior(char **format, char **path, char **id, int *n, unsigned char *names,
                             int *chrom, double *start, double *end, int *sample, int *control,
                             int *state, char **model, int *n_states, double *K, double *levels,
                             double *start_values, double *unit, int *fit_counts,
                             double *fit_values, int *present, double *gc, double *n_fraction,
                             double *mappability, int *n_knots, double *knot_gc,
                             double *knot_shift, int *sex_codes, double *sex_depths,
                             double *chrom_sex, int *n_solutions, double *solutions,
                             double *posterior, unsigned char *error) {
    guarded(error, nullptr, [&] {
        // Format and id are checked before the table is built, so a wrong argument is refused
        // without that work and before the output file is written.
        const OutputFormat *f = output_format(format[0]);
        if (!f) throw std::runtime_error(std::string("no output format \"") + format[0] + "\"");
        // The routine has no setting buffer, so a refused id names itself in the message.
        try {
            check_output_id(id[0]);
        } catch (const SettingsError &e) {
            // Thrown again as a runtime_error because guarded would otherwise copy only the
            // message of a SettingsError and, with no setting buffer, lose which argument it was
            // about.
            throw std::runtime_error("'" + e.setting() + "' " + e.what());
        }
        WindowTable t = coded_table(n[0], chrom, start, end, sample, control);
        // The names replace the codes that coded_table used, one for each run of equal codes, so
        // they must be in the order in which the chromosomes appear.
        assign_names(t, names);
        add_covariates(t, present, {{gc, n_fraction, mappability}});
        Segmentation g = segmentation_of(
            t, state, model[0], n_states[0], K, levels, gc_curve_of(n_knots, knot_gc, knot_shift),
            sex_of(t.chrom_names.size(), sex_codes, sex_depths, chrom_sex), posterior);
        // The plan rebuilt from states has no start values, unit or solutions. They are added
        // here, after segmentation and before writing, so that they reach the writer with the rest
        // of the plan.
        g.plan.fit.alpha = start_values[0];
        g.plan.fit.beta = start_values[1];
        g.plan.fit.r = start_values[2];
        g.plan.unit = unit[0];
        if (n_solutions) g.plan.solutions = solutions_of(n_solutions[0], solutions);
        for (std::size_t c = 0; c < g.chromosomes.size(); ++c) {
            ChromosomeFit &fit = g.chromosomes[c].fit;
            // fit_counts holds two values and fit_values five for each entry of g.chromosomes, in
            // its order. The entry with c = 2 reads fit_counts[4] and [5] and fit_values[10] to
            // [14], the five in the order that copyhmm_fit_job_posterior returns them.
            fit.n_iter = fit_counts[2 * c];
            fit.at_cap = fit_counts[2 * c + 1] != 0;
            fit.alpha = fit_values[5 * c];
            fit.beta = fit_values[5 * c + 1];
            fit.r = fit_values[5 * c + 2];
            fit.dispersion = fit_values[5 * c + 3];
            fit.alpha_beta_diff = fit_values[5 * c + 4];
        }
        // Comes last, so an error while rebuilding the segmentation is reported before the path is
        // used.
        write_output_file(*f, path[0], id[0], t, g);
    });
}

// Lets a caller test an id before doing any longer work. It does have a setting buffer, so guarded
// returns the setting's name apart from the message, unlike the write routines, which join the
// two.
void copyhmm_check_id(char **id, unsigned char *error, unsigned char *error_setting) {
    guarded(error, error_setting, [&] { check_output_id(id[0]); });
}

// Merges n seg files into the one at path. The paths are copied into strings inside guarded, so a
// failure there also ends up in the error buffer.
void copyhmm_cohort_seg(int *n, char **inputs, char **path, unsigned char *error) {
    guarded(error, nullptr, [&] {
        merge_seg_files(std::vector<std::string>(inputs, inputs + n[0]), path[0]);
    });
}

// Compares paths before a run, so that a clash is refused ahead of any writing. Each path is
// paired with the name of the argument it came from, so that the refusal can be put in terms of
// the caller's arguments.
void copyhmm_check_outputs_apart(int *n_inputs, char **input_arguments, char **input_paths,
                                 int *n_outputs, char **output_arguments, char **output_paths,
                                 unsigned char *error) {
    guarded(error, nullptr, [&] {
        const auto named = [](int n, char **arguments, char **paths) {
            std::vector<NamedFile> files;
            // The two arrays are parallel: element i of the arguments names element i of the
            // paths. A count of 0 gives an empty list.
            for (int i = 0; i < n; ++i) files.push_back({arguments[i], paths[i]});
            return files;
        };
        refuse_clashing_outputs(named(n_inputs[0], input_arguments, input_paths),
                                named(n_outputs[0], output_arguments, output_paths));
    });
}

}  // extern "C"
