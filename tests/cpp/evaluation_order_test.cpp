// The building blocks of the model on the golden cases, to the bit: the emission and transition
// matrices, the transition logarithms, the forward and backward matrices, the state and pairwise
// posteriors, every objective at fixed points and every search. Each block is computed twice,
// through the exported functions and through the internal paths a whole call runs (the per-call
// model and working set, the per-gap tables, the batched objectives of the searches), and both
// must give the line of tests/testthat/fixtures/blocks/NAME.blocks. A changed order of any sum, or any
// other rewrite of the arithmetic, changes the last bits of some block, which the trace log
// (printed with %f) and the searches (discrete points) need not show.
//
// COPYHMM_WRITE_BLOCKS=DIR writes the exported functions' lines of every case into
// DIR/NAME.blocks instead of reading them (tests/testthat/fixtures/README.md says when).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "case_file.h"
#include "copyhmm.h"
#include "entry/call_state.h"
#include "fit/decay_rate_objective.h"
#include "fit/emission_objectives.h"
#include "fit/fits.h"
#include "fit/golden_section.h"
#include "fit/rate_row_objective.h"
#include "hmm/emission_model.h"
#include "hmm/posterior.h"
#include "hmm/transition_logs.h"
#include "linear_posteriors.h"

namespace {

// The point tables below list six values each. A smaller batch would not compile, and a larger one
// would leave the remaining points at zero.
constexpr int kPoints = copyhmm::kSearchBatch;

// ---- Lines: "name rest", the rest in hex floats.

std::string hex(double x) {
    // The %a format writes the binary value exactly, so two finite doubles give the same text only
    // if they have the same bits, and -0 stays distinct from 0. The longest double needs well
    // under 40 characters.
    char s[40];
    std::snprintf(s, sizeof s, "%a", x);
    return s;
}

std::string hex(eln_value e) { return hex(e.numval) + "/" + std::to_string(e.logind); }

// FNV-1a, 64 bits, over the bytes of each value from the lowest.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ULL;
    // Bytes are taken by shifting, lowest first, so the digest does not depend on the byte order
    // of the machine. Each byte is mixed in before the multiplication, which makes the result
    // depend on the order of the values.
    void bytes(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 0x100000001b3ULL;
        }
    }
    void add(double x) {
        // Copying the bits, rather than converting the value, keeps differences that == would
        // hide, such as 0.0 against -0.0.
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        bytes(b, 8);
    }
    void add(eln_value e) {
        // The two fields are added separately because hashing the struct as a whole would bring in
        // padding bytes, whose contents are not defined.
        add(e.numval);
        bytes(static_cast<uint32_t>(e.logind), 4);
    }
};

// A matrix block: its shape, the digest of every entry in row order and three entries in full
// (a third of the way, two thirds of the way and the last).
template <typename V>
std::string digest_line(const std::vector<V> &v, const std::string &shape) {
    Fnv f;
    for (const V &x : v) f.add(x);
    char h[24];
    std::snprintf(h, sizeof h, "%016llx", static_cast<unsigned long long>(f.h));
    std::string line = shape + " fnv1a=" + h;
    const std::size_t n = v.size();
    // With 12 entries this picks 4, 8 and 11. For an empty block, as with one observation and so
    // no gaps, n - 1 wraps around, and the test inside the loop keeps any index from being used.
    for (std::size_t i : {n / 3, 2 * n / 3, n - 1})
        if (n > 0) line += " [" + std::to_string(i) + "]=" + hex(v[i]);
    return line;
}

std::string shape(int a, int b) { return std::to_string(a) + "x" + std::to_string(b); }
std::string shape(int a, int b, int c) { return shape(a, b) + "x" + std::to_string(c); }

std::string list(const double *v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + hex(v[i]);
    return s;
}

// Values of an objective at points.
std::string at_points(const char *var, const double *x, const double *f, int n) {
    return std::string(var) + "=" + list(x, n) + " f=" + list(f, n);
}

std::string at_points(const double (&alpha)[kPoints], const double (&beta)[kPoints],
                      const double *f) {
    return "alpha=" + list(alpha, kPoints) + " beta=" + list(beta, kPoints) + " f=" +
           list(f, kPoints);
}

using Lines = std::map<std::string, std::string>;

// Copies a row-pointer matrix into one vector where entry (i, j) lands at i * cols + j. The flat
// arrays of the internal path use the same order, which is what makes the digests of the two paths
// comparable.
template <typename V>
std::vector<V> flat(V **m, int rows, int cols) {
    std::vector<V> v;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) v.push_back(m[i][j]);
    return v;
}

// The same for a stack of matrices, with the matrix index slowest: entry (t, i, j) lands at (t *
// rows + i) * cols + j. A count of 0 gives an empty vector.
template <typename V>
std::vector<V> flat(V ***a, int count, int rows, int cols) {
    std::vector<V> v;
    for (int t = 0; t < count; ++t)
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) v.push_back(a[t][i][j]);
    return v;
}

// Works for any log source whose at(t) returns something callable with (row, column), so the
// per-gap table and the entry-wise source go through the same loop. The order is that of flat on a
// stack of matrices.
template <class Logs>
std::vector<eln_value> logs_of(const Logs &logs, int gaps, int S) {
    std::vector<eln_value> v;
    for (int t = 0; t < gaps; ++t) {
        const auto at = logs.at(t);
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) v.push_back(at(j, k));
    }
    return v;
}

// ---- One case: its inputs, and the posteriors both paths' objectives are evaluated over.

struct GoldenCase {
    // Owns the case's vectors; the pointers returned by the accessors below point into them, so
    // the vectors must not be resized once the case has been read.
    case_file::Case c;
    double **p_mat = nullptr;  // row by row
    // Indexed by gap, then from-state, then to-state, although darray takes the number of gaps as
    // its last argument.
    double ***P_klt = nullptr;
    double **P_k = nullptr;

    int S() const { return c.S; }
    int T() const { return c.T; }
    int *sample() { return c.sample.data(); }
    int *control() { return c.control.data(); }
    double *pos() { return c.pos.data(); }
    double *K() { return c.K.data(); }

    // The objectives' fixed points.
    double decay_points[kPoints] = {1e-4, 0.003, 0.02, 0.1, 0.45, 0.93};
    double alpha_points[kPoints], beta_points[kPoints];

    // If the file cannot be read, the constructor returns with every pointer still null. That
    // makes ok() false and leaves the destructor nothing to free.
    explicit GoldenCase(const std::string &path) {
        if (!case_file::read(path.c_str(), c)) return;
        const int S = c.S;
        p_mat = dmatrix(S, S);
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) p_mat[k][l] = c.p_mat[k + static_cast<std::size_t>(l) * S];
        const double a = c.alpha, b = c.beta;
        // Four points follow the case's own parameter and two are fixed, so the objectives are
        // evaluated both near it and far from it. An alpha of 2 gives 2, 1, 4, 12, 0.7 and 120.
        const double alphas[kPoints] = {a, a * 0.5, a * 2.0, a + 10.0, 0.7, 120.0};
        const double betas[kPoints] = {b, b * 3.0, b * 0.5, b + 1.0, 0.05, 60.0};
        for (int i = 0; i < kPoints; ++i) {
            alpha_points[i] = alphas[i];
            beta_points[i] = betas[i];
        }
        // Linear posteriors from the exported passes under the case's own parameters.
        const int T = c.T;
        // The emission and transition matrices are needed only to form the posteriors and are
        // freed at the end of the constructor. Both paths later evaluate their objectives over
        // these same posteriors, so a differing objective line does not come from differing
        // posteriors.
        eln_value **emis = dstrmatrix(T, S);
        double ***trans = darray(S, S, T - 1);
        eln_emis_prob_func(T, S, a, b, sample(), control(), K(), c.c0, emis);
        trans_mat_func(S, T, c.r, p_mat, pos(), trans);
        P_klt = darray(S, S, T - 1);
        P_k = dmatrix(T, S);
        copyhmm_test::linear_posteriors(T, S, emis, trans, P_klt, P_k);
        free_darray(trans);
        free_dstrmatrix(emis);
    }
    ~GoldenCase() {
        if (P_k) free_dmatrix(P_k);
        if (P_klt) free_darray(P_klt);
        if (p_mat) free_dmatrix(p_mat);
    }
    // The object frees raw arrays in its destructor, so a copy would free them a second time.
    GoldenCase(const GoldenCase &) = delete;
    GoldenCase &operator=(const GoldenCase &) = delete;

    // p_mat is the first array allocated after a successful read, so it stands for the whole case.
    bool ok() const { return p_mat != nullptr; }

    // A rate row's points: above the lower end of its bracket, from near it to far out.
    void rate_points(double lo, double *x) const {
        // All points lie above lo when lo is not negative. A lower end of 2 gives 2.25, 4, 16,
        // 1002, 50002 and 10000002.
        const double v[kPoints] = {lo + 0.25, lo * 1.5 + 1.0, lo * 3.0 + 10.0,
                                   lo + 1000.0, lo + 50000.0, lo + 1.0e7};
        for (int i = 0; i < kPoints; ++i) x[i] = v[i];
    }
};

// ---- The blocks through the exported functions.

Lines exported_lines(GoldenCase &cs) {
    // The blocks are built in the order they depend on each other: emissions and transitions, then
    // the two passes, then the posteriors formed from the passes. The objectives and searches do
    // not use the posteriors computed here but the linear ones stored in the case. The keys must
    // match those of internal_lines, since both maps are held against one file.
    const int S = cs.S(), T = cs.T();
    const case_file::Case &c = cs.c;
    Lines out;
    eln_value **emis = dstrmatrix(T, S), **f = dstrmatrix(T, S), **b = dstrmatrix(T, S),
              **post = dstrmatrix(T, S);
    eln_value ***pair = dstrarray(S, S, T - 1);
    double ***trans = darray(S, S, T - 1);

    eln_emis_prob_func(T, S, c.alpha, c.beta, cs.sample(), cs.control(), cs.K(), c.c0, emis);
    out["emission"] = digest_line(flat(emis, T, S), shape(T, S));
    trans_mat_func(S, T, c.r, cs.p_mat, cs.pos(), trans);
    out["transitions"] = digest_line(flat(trans, T - 1, S, S), shape(T - 1, S, S));
    std::vector<eln_value> logs;
    // The exported functions hand out the transition probabilities only, so the logarithms are
    // formed here entry by entry. The internal path must reach the same bits from whichever log
    // source it uses.
    for (double v : flat(trans, T - 1, S, S)) logs.push_back(eln(v));
    out["transition_logs"] = digest_line(logs, shape(T - 1, S, S));
    elnfwd_mat_func(T, S, nullptr, emis, trans, f);
    out["forward"] = digest_line(flat(f, T, S), shape(T, S));
    elnbwd_mat_func(T, S, nullptr, emis, trans, b);
    out["backward"] = digest_line(flat(b, T, S), shape(T, S));
    elnP_k_mat_func(T, S, f, b, post);
    out["state_posteriors"] = digest_line(flat(post, T, S), shape(T, S));
    elnP_klt_mat_func(T, S, f, b, trans, emis, pair);
    out["pair_posteriors"] = digest_line(flat(pair, T - 1, S, S), shape(T - 1, S, S));

    double x[kPoints], v[kPoints], found[8];
    for (int row = 0; row < S; ++row) {
        const double w = c.weights[row];
        // The lower end differs from row to row, so the points do too; they are written into the
        // line next to the values.
        const double lo = p_find_llimit_func(S, T, cs.pos(), row, c.r, cs.P_klt);
        cs.rate_points(lo, x);
        // One point per call here, while internal_lines evaluates all points in one batch. Equal
        // lines therefore show that batching leaves each value's arithmetic unchanged.
        for (int i = 0; i < kPoints; ++i)
            v[i] = p_find_mat_func(S, T, x[i], cs.pos(), row, c.r, cs.P_klt, w);
        out["rate_row." + std::to_string(row)] = at_points("x", x, v, kPoints);
    }
    for (int i = 0; i < kPoints; ++i)
        v[i] = r_find_func(S, T, cs.decay_points[i], cs.p_mat, cs.pos(), cs.P_klt);
    out["decay_rate"] = at_points("r", cs.decay_points, v, kPoints);
    for (int col = 0; col < S; ++col) {
        for (int i = 0; i < kPoints; ++i)
            v[i] = lik_hood_func(T, S, col, cs.alpha_points[i], cs.beta_points[i], cs.sample(),
                                 cs.control(), cs.K(), c.c0);
        out["column." + std::to_string(col)] = at_points(cs.alpha_points, cs.beta_points, v);
    }
    for (int i = 0; i < kPoints; ++i)
        v[i] = alpha_beta_find_func(S, T, cs.alpha_points[i], cs.beta_points[i], cs.sample(),
                                    cs.control(), cs.K(), c.c0, cs.P_k);
    out["weighted"] = at_points(cs.alpha_points, cs.beta_points, v);

    std::vector<double> rows;
    for (int row = 0; row < S; ++row)
        rows.push_back(optimize_p(S, T, cs.pos(), row, c.r, cs.P_klt, c.weights[row]));
    out["search.rate_rows"] = list(rows.data(), S);
    found[0] = optimize_r(S, T, cs.p_mat, cs.pos(), cs.P_klt);
    out["search.decay_rate"] = list(found, 1);
    std::vector<double> columns;
    for (int col = 0; col < S; ++col) {
        // Each state adds two entries, alpha then beta, so state col sits at 2 * col and 2 * col +
        // 1. The beta search is given the case's alpha and not the one just found, so a changed
        // alpha search alters only its own entry.
        columns.push_back(optimize_lik_hood_alpha(T, S, col, c.beta, cs.sample(), cs.control(),
                                                  cs.K(), c.c0));
        columns.push_back(optimize_lik_hood_beta(T, S, col, c.alpha, cs.sample(), cs.control(),
                                                 cs.K(), c.c0));
    }
    out["search.columns"] = list(columns.data(), 2 * S);
    found[0] = optimize_alpha(S, T, c.beta, cs.sample(), cs.control(), cs.K(), c.c0, cs.P_k);
    // As with the columns, the beta search starts from the case's alpha, which keeps the two
    // results independent.
    found[1] = optimize_beta(S, T, c.alpha, cs.sample(), cs.control(), cs.K(), c.c0, cs.P_k);
    out["search.weighted"] = list(found, 2);

    // The map holds only text, so the arrays can go as soon as the last line is made.
    free_darray(trans);
    free_dstrarray(pair);
    free_dstrmatrix(post);
    free_dstrmatrix(b);
    free_dstrmatrix(f);
    free_dstrmatrix(emis);
    return out;
}

// ---- The same blocks through the paths of a whole call.

Lines internal_lines(GoldenCase &cs) {
    const int S = cs.S(), T = cs.T();
    const case_file::Case &c = cs.c;
    Lines out;
    const copyhmm::CallInputs in{S,           T,       c.alpha, c.beta, c.c0, c.r,
                              cs.sample(),  cs.control(), cs.pos(), cs.K(), cs.c.weights.data()};
    copyhmm::CallModel model(in);
    copyhmm::WorkingSet w(S, T);

    // The emission matrix as the passes read it, entry by entry from the call's terms.
    model.set_emission(c.alpha, c.beta);
    // The parameters must be set before the matrix is taken and read, because the entries are
    // formed from the terms of the current alpha and beta.
    const copyhmm::EmissionMatrix emis = model.emission_matrix();
    std::vector<eln_value> emission;
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) emission.push_back(emis[t][k]);
    out["emission"] = digest_line(emission, shape(T, S));
    // The rates and r have to be set before the matrices are written out or the logarithms are
    // read, and before the passes below, which run on this model.
    model.transitions.set(cs.p_mat, c.r);
    // The conversion comes first so that the whole product is computed in size_t. With one
    // observation the size is 0.
    std::vector<double> trans(static_cast<std::size_t>(T - 1) * S * S);
    model.transitions.write_first(T - 1, trans.data());
    out["transitions"] = digest_line(trans, shape(T - 1, S, S));
    // The logarithms the passes read: the per-gap table's when gaps repeat.
    out["transition_logs"] =
        digest_line(model.transitions.has_logs()
                        ? logs_of(copyhmm::LogsOfTable(model.transitions, S), T - 1, S)
                        : logs_of(copyhmm::LogsOfEntries(model.transitions), T - 1, S),
                    shape(T - 1, S, S));
    // Fills the working set from the model: the forward and backward matrices digested next, and
    // the pairwise probabilities P_klt compared further down.
    copyhmm::posterior_passes(in, model, w);
    const std::size_t TS = static_cast<std::size_t>(T) * S;
    out["forward"] = digest_line(std::vector<eln_value>(w.elnf, w.elnf + TS), shape(T, S));
    out["backward"] = digest_line(std::vector<eln_value>(w.elnb, w.elnb + TS), shape(T, S));
    // The state posteriors row by row, as the decoding and the trace log form them.
    std::vector<eln_value> post(TS);
    // Each row needs only the same row of the two pass matrices, so no complete posterior matrix
    // has to exist; this loop stores the rows just to digest them.
    for (int t = 0; t < T; ++t)
        copyhmm::state_posterior_row(S, &w.elnf[t * S], &w.elnb[t * S], &post[t * S]);
    out["state_posteriors"] = digest_line(post, shape(T, S));
    // The pairwise posteriors as the call forms them gap by gap; it keeps their probabilities.
    std::vector<eln_value> pair(static_cast<std::size_t>(T - 1) * S * S), term(S * S), tail(S);
    // The flat position of entry (j, k) of gap t, in the order flat uses. With S = 3, gap 2, row
    // 1, column 0 is (2 * 3 + 1) * 3 + 0 = 21.
    const auto at = [S](int t, int j, int k) { return (static_cast<std::size_t>(t) * S + j) * S + k; };
    // Generic because the two log sources have different types. The first callback hands out a
    // slot of a single S by S scratch matrix whatever the gap, so term is reused from gap to gap;
    // the second receives the final values, and storing them in pair is what keeps them.
    const auto pass = [&](const auto &logs) {
        copyhmm::pair_posteriors_by_gap(
            T, S, 0, w.elnf_mat(), w.elnb_mat(), logs, emis, tail.data(),
            [&term, S](int, int j, int k) -> eln_value & { return term[j * S + k]; },
            [&pair, at](int t, int j, int k, eln_value v) { pair[at(t, j, k)] = v; });
    };
    // The same choice as for the transition_logs line: the table when the model has one, otherwise
    // the entry-wise source. Cases of either kind must match the lines of the exported functions.
    if (model.transitions.has_logs())
        pass(copyhmm::LogsOfTable(model.transitions, S));
    else
        pass(copyhmm::LogsOfEntries(model.transitions));
    out["pair_posteriors"] = digest_line(pair, shape(T - 1, S, S));
    // The working set holds probabilities where pair holds logarithms, so each value goes through
    // eexp first. Comparing the hex text demands equal bits for finite values and, unlike ==, lets
    // a NaN match a NaN.
    for (std::size_t i = 0; i < pair.size(); ++i)
        EXPECT_EQ(hex(w.P_klt[i]), hex(eexp(pair[i]))) << "P_klt at " << i;

    // The objectives over the posteriors in the call's flat layouts.
    std::vector<double> P_klt(static_cast<std::size_t>(T - 1) * S * S), P_k(TS);
    // Copies the case's posteriors from row pointers into flat arrays, changing the layout but no
    // value. Writing the bound as t + 1 < T leaves the loop empty for a single observation.
    for (int t = 0; t + 1 < T; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) P_klt[at(t, j, k)] = cs.P_klt[t][j][k];
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) P_k[t * S + k] = cs.P_k[t][k];
    // Both views are built on the storage of the vectors above, which therefore have to stay in
    // place, at their size, until the last search is done.
    const copyhmm::FlatMatrices<const double> pairs(P_klt.data(), S, S);
    const copyhmm::FlatRows<const double> states(P_k.data(), S);

    // The batched objectives, all points in one evaluation as the searches make them.
    double x[kPoints], v[kPoints], found[8];
    for (int row = 0; row < S; ++row) {
        // The lower end comes from the exported function here too, so both paths evaluate at the
        // same points and any difference in the line lies in the objective values.
        const double lo = p_find_llimit_func(S, T, cs.pos(), row, c.r, cs.P_klt);
        cs.rate_points(lo, x);
        copyhmm::RateRowObjective objective(S, model.gaps, row, c.r, pairs, c.weights[row]);
        objective.values<kPoints>(x, v);
        out["rate_row." + std::to_string(row)] = at_points("x", x, v, kPoints);
    }
    copyhmm::DecayRateObjectiveOf<copyhmm::FlatMatrices<const double>> decay(S, model.gaps, cs.p_mat, pairs);
    decay.values<kPoints>(cs.decay_points, v);
    out["decay_rate"] = at_points("r", cs.decay_points, v, kPoints);
    // One object, sized for kPoints points, is passed to every column in turn and then to the
    // weighted objective. A value left over from one evaluation and read by the next would
    // therefore show up as a changed line.
    copyhmm::EmissionTerms terms(model.emission, kPoints);
    for (int col = 0; col < S; ++col) {
        // Point i pairs alpha_points[i] with beta_points[i]; the two arrays are walked together
        // and not combined into a grid.
        copyhmm::column_values<kPoints>(model.emission, terms, col, cs.alpha_points, cs.beta_points, v);
        out["column." + std::to_string(col)] = at_points(cs.alpha_points, cs.beta_points, v);
    }
    copyhmm::weighted_values<kPoints>(model.emission, terms, cs.alpha_points, cs.beta_points, states, v);
    out["weighted"] = at_points(cs.alpha_points, cs.beta_points, v);

    std::vector<double> rows;
    for (int row = 0; row < S; ++row)
        rows.push_back(copyhmm::fit_rate_row(S, model.gaps, row, c.r, pairs, c.weights[row]));
    out["search.rate_rows"] = list(rows.data(), S);
    found[0] = copyhmm::fit_decay_rate(S, model.gaps, cs.p_mat, pairs);
    out["search.decay_rate"] = list(found, 1);
    std::vector<double> columns;
    for (int col = 0; col < S; ++col) {
        // The pairing of exported_lines: the alpha search gets the case's beta and the beta search
        // the case's alpha, pushed in the same order.
        columns.push_back(copyhmm::fit_column_alpha(model.emission, col, c.beta));
        columns.push_back(copyhmm::fit_column_beta(model.emission, col, c.alpha));
    }
    out["search.columns"] = list(columns.data(), 2 * S);
    found[0] = copyhmm::fit_weighted_alpha(model.emission, c.beta, states);
    found[1] = copyhmm::fit_weighted_beta(model.emission, c.alpha, states);
    out["search.weighted"] = list(found, 2);
    return out;
}

// ---- The expected files.

const std::string kFixtures = std::string(COPYHMM_FIXTURES_DIR);

// A file that cannot be opened gives an empty map, which expect_lines reports as having no
// expected blocks.
Lines read_blocks(const std::string &path) {
    Lines out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first space separates, because the values contain spaces themselves:
        // "decay_rate r=... f=..." becomes the key decay_rate and the rest of the line.
        const std::size_t space = line.find(' ');
        out[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return out;
}

void write_blocks(const std::string &path, const std::string &name, const Lines &lines) {
    std::ofstream out(path);
    out << "# The building blocks of " << name << ".case, written by evaluation_order_tests with\n"
        << "# COPYHMM_WRITE_BLOCKS set. Hex floats; a matrix block is its shape, the FNV-1a\n"
        << "# 64-bit digest of every entry in row order (numval bits, then logind) and three\n"
        << "# entries at their flat index.\n";
    // The map iterates in key order, so the lines come out sorted by name whatever order the
    // blocks were computed in, and regenerated files can be compared line by line.
    for (const auto &l : lines) out << l.first << " " << l.second << "\n";
}

// Compares in both directions, so a block missing from either side is a failure and not silently
// skipped. The function must return void because ASSERT_FALSE leaves it with a plain return.
void expect_lines(const Lines &got, const Lines &want, const char *path_name) {
    ASSERT_FALSE(want.empty()) << "no expected blocks";
    for (const auto &w : want) {
        const auto g = got.find(w.first);
        if (g == got.end()) {
            ADD_FAILURE() << w.first << " is not computed through the " << path_name;
            // Goes on to the next block, so one run lists every block that differs, which helps to
            // tell the first changed step from those that merely inherit the change.
            continue;
        }
        EXPECT_EQ(g->second, w.second) << w.first << " through the " << path_name;
    }
    for (const auto &g : got)
        EXPECT_TRUE(want.count(g.first)) << g.first << " has no expected line";
}

// The parameter is a case name without its extension. A new fixture object is built for each test,
// so the case is read again and neither test sees anything the other changed.
class EvaluationOrder : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the line builders never
        // meet the null arrays of a case that was not read.
        ASSERT_TRUE(cs.ok()) << "cannot read " << case_path();
        const char *dir = std::getenv("COPYHMM_WRITE_BLOCKS");
        // An empty variable counts as unset. When it is set, the file is written before it is read
        // back from the same directory: the exported test then compares the functions with their
        // own fresh output, while the internal test still checks the whole-call paths against it.
        if (dir != nullptr && *dir != '\0')
            write_blocks(std::string(dir) + "/" + GetParam() + ".blocks", GetParam(),
                         exported_lines(cs));
        want = read_blocks(blocks_path(dir));
    }
    std::string case_path() const { return kFixtures + "/" + GetParam() + ".case"; }
    std::string blocks_path(const char *dir) const {
        const std::string d = dir != nullptr && *dir != '\0' ? dir : kFixtures + "/blocks";
        return d + "/" + GetParam() + ".blocks";
    }

    // Built before SetUp runs, so case_path may use only the parameter and the namespace constant,
    // not other members of the fixture.
    GoldenCase cs{case_path()};
    Lines want;
};

TEST_P(EvaluationOrder, ExportedFunctionsGiveTheExpectedBits) {
    expect_lines(exported_lines(cs), want, "exported functions");
}

TEST_P(EvaluationOrder, WholeCallPathsGiveTheExpectedBits) {
    // Read against the same lines as the exported functions, so when both tests pass the two paths
    // agree with each other as well as with the file.
    expect_lines(internal_lines(cs), want, "whole call's internal paths");
}

// The first three characters, g01 to g06, name the instances. They have to stay distinct, since
// the framework requires unique parameter names, so a new case needs a new number.
INSTANTIATE_TEST_SUITE_P(Golden, EvaluationOrder,
                         ::testing::Values("g01_two_states_short",
                                           "g02_three_states_t31_zero_counts",
                                           "g03_four_states_gaps_repeats_weights",
                                           "g04_five_states_caller_diagonal",
                                           "g05_six_states_low_depth_zero_multiplier",
                                           "g06_three_states_long_irregular"),
                         [](const auto &info) { return std::string(info.param).substr(0, 3); });

}  // namespace
