// Fuzz target: the exported building blocks, one family per input. The first byte picks the
// family; the rest decodes its arguments: S from 1 to 6, T from 0 to kMaxT, every real drawn
// from all doubles, counts as in fuzz_input.h. Array arguments are made with the library's
// allocators at the sizes passed, except that a size may also be passed as a count of 0 or
// below (down to INT32_MIN), which every function serves as an empty series. Beyond the
// sanitizers' own checks, each family checks the properties its header states.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "copyhmm.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using copyhmm_fuzz::FuzzInput;
using copyhmm_fuzz::same_bits;

// S is drawn from 1, not 2, so the one-state case that the inference family returns early on does
// come up.
constexpr int kMaxS = 6;
constexpr int kMaxT = 64;
// ln n! and n! cost n steps; counts that feed an objective evaluated many times stay smaller.
constexpr int32_t kMaxFactorialArg = 1 << 20;
constexpr int32_t kMaxEmissionCount = 1 << 16;

// A size as passed: n most of the time, else a count of 0 or below.
int size_arg(FuzzInput &in, int n) {
    // One byte is taken whichever size results, so the fields after it keep their place. Selectors
    // 232 to 255 divide evenly over the four edges, six each: 235 % 4 = 3 passes INT_MIN. An
    // exhausted input reads 0 and so passes n.
    const uint8_t selector = in.byte();
    if (selector < 232) return n;
    const int edges[] = {0, -1, -2, std::numeric_limits<int>::min()};
    return edges[selector % 4];
}

// The stored bits must be the canonical 0.1, so a zero flag left with some other numval fails the
// check.
bool is_log_zero(eln_value v) { return v.logind == 1 && same_bits(v.numval, 0.1); }
// With logind 0 every numval passes, NaN and infinities included; a logind other than 0 or 1
// fails.
bool well_formed(eln_value v) { return v.logind == 0 || is_log_zero(v); }

// Marks a value as zero while keeping an arbitrary numval, so an operation that copied such an
// operand straight to its result would fail well_formed.
eln_value any_eln(FuzzInput &in) {
    const double numval = in.real();
    const uint8_t selector = in.byte();
    return eln_value{numval, selector < 200 ? 0 : 1};
}

// The arrays of one model of S states over T windows, made by the library's allocators.
struct Model {
    // Members are initialised in declaration order, which is therefore the order in which S, T and
    // the reals are read from the input. Moving a field changes how existing inputs decode.
    int S, T;
    double alpha, beta, c0, r, weight;
    std::vector<int> sample, control;
    std::vector<double> pos, K;
    double **p_mat;
    double ***trans;       // T-1 of S x S
    double ***P_klt;       // T-1 of S x S
    double **P_k;          // T x S
    eln_value **emis;      // T x S
    eln_value **fwd, **bwd, **post;
    eln_value ***pair_post;

    // Fills the arguments a caller would supply, including P_klt and P_k, which get arbitrary
    // doubles rather than probabilities. The arrays that library calls fill are allocated but not
    // written, so a family must run the producing call before it reads them.
    Model(FuzzInput &in, int max_t)
        : S(in.small(1, kMaxS)), T(in.small(0, max_t)), alpha(in.real()), beta(in.real()),
          c0(in.real()), r(in.real()), weight(in.real()) {
        for (int t = 0; t < T; ++t) {
            sample.push_back(in.count(kMaxEmissionCount));
            control.push_back(in.count(kMaxEmissionCount));
            pos.push_back(in.real());
        }
        for (int k = 0; k < S; ++k) K.push_back(in.real());
        p_mat = dmatrix(S, S);
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) p_mat[k][l] = in.real();
        // T may be 0, which makes this count -1; the allocators treat a negative count as 0, and
        // the array then holds just its null terminator.
        trans = darray(S, S, T - 1);
        P_klt = darray(S, S, T - 1);
        for (int t = 0; t + 1 < T; ++t)
            for (int k = 0; k < S; ++k)
                for (int l = 0; l < S; ++l) P_klt[t][k][l] = in.real();
        P_k = dmatrix(T, S);
        for (int t = 0; t < T; ++t)
            for (int k = 0; k < S; ++k) P_k[t][k] = in.real();
        emis = dstrmatrix(T, S);
        fwd = dstrmatrix(T, S);
        bwd = dstrmatrix(T, S);
        post = dstrmatrix(T, S);
        pair_post = dstrarray(S, S, T - 1);
    }
    // The release functions take no sizes, so the row and matrix terminators must still be in
    // place here.
    ~Model() {
        free_dmatrix(p_mat);
        free_darray(trans);
        free_darray(P_klt);
        free_dmatrix(P_k);
        free_dstrmatrix(emis);
        free_dstrmatrix(fwd);
        free_dstrmatrix(bwd);
        free_dstrmatrix(post);
        free_dstrarray(pair_post);
    }
    // The arrays are owned through raw pointers, so a copied Model would release each of them
    // twice.
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;
};

void eln_ops(FuzzInput &in) {
    const double x = in.real();
    const double c = in.real();
    const eln_value a = any_eln(in);
    const eln_value b = any_eln(in);

    const eln_value e = eln(x);
    // Both 0.0 and -0.0 compare equal to 0 and must give log-zero. Negative and NaN inputs must
    // come back with logind 0, whatever their numval.
    FUZZ_CHECK(x == 0 ? is_log_zero(e) : e.logind == 0);
    FUZZ_CHECK(eexp(eln_value{0.1, 1}) == 0.0);
    const eln_value results[] = {elnsum(a, b), elnproduct(a, b), elnadd(a, c), elntimes(a, c),
                                 elnpower(x, c)};
    for (const eln_value &v : results) FUZZ_CHECK(well_formed(v));
    if (a.logind == 1 || b.logind == 1) FUZZ_CHECK(is_log_zero(elnproduct(a, b)));
    // Adding zero must return the other operand's numval bit for bit, which also holds a NaN
    // payload to being preserved.
    if (b.logind == 1 && a.logind == 0) FUZZ_CHECK(same_bits(elnsum(a, b).numval, a.numval));
    // A power of 0 must give ln 1 = 0 even when a is log-zero, so 0 to the power 0 counts as 1
    // here.
    if (c == 0) FUZZ_CHECK(elntimes(a, c).logind == 0 && elntimes(a, c).numval == 0.0);
    (void)eexp(a);
}

void counting_functions(FuzzInput &in) {
    const double x = in.real();
    const int32_t n = in.count(kMaxFactorialArg);
    // This must resolve to the library's lgamma: the C library's returns infinity at x = 0, which
    // would fail the next check. A NaN x meets neither condition and is just evaluated.
    const double g = lgamma(x);
    if (x <= 0) FUZZ_CHECK(g == 1.0e308);
    if (x == 1.0 || x == 2.0) FUZZ_CHECK(g == 0.0);
    const double f = factsum(n);
    FUZZ_CHECK(n <= 1 ? f == 0.0 : f > 0.0);
    // Beyond n = 1 the value is not checked, since the product wraps modulo 2^32: 13! no longer
    // fits, and 34! contains 2^32 as a factor and wraps to 0, so not even its sign or being
    // nonzero could be required.
    const int32_t fact = factorial(n);
    if (n <= 1) FUZZ_CHECK(fact == 1);
}

void vector_helpers(FuzzInput &in) {
    const int len = in.small(0, kMaxT);
    double *a = dvector(len);
    double *b = dvector(len);
    for (int i = 0; i < len; ++i) a[i] = in.real();
    for (int i = 0; i < len; ++i) b[i] = in.real();
    // n is either len or at most 0, so it never exceeds what was allocated.
    const int n = size_arg(in, len);
    (void)sum_vec(n, a);
    (void)a_multi_b(n, a, b);
    // The search starts from -32000.0, so this bound holds for an empty vector and for elements
    // that are all smaller.
    FUZZ_CHECK(max_array(a, n) >= -32000.0);
    const int which = max_which(a, n);
    FUZZ_CHECK(n <= 0 ? which == 0 : which >= 0 && which < n);
    free_dvector(a);
    free_dvector(b);
}

void matrix_helpers(FuzzInput &in) {
    const int rows = in.small(0, 8), inner = in.small(0, 8), cols = in.small(0, 8);
    double **a = dmatrix(rows, inner);
    double **b = dmatrix(inner, cols);
    double **c = dmatrix(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < inner; ++k) a[i][k] = in.real();
    for (int k = 0; k < inner; ++k)
        for (int j = 0; j < cols; ++j) b[k][j] = in.real();
    // Each dimension gets its own size_arg, so one can be zero or negative while the others keep
    // their real size.
    a_multi_b_mat(size_arg(in, rows), size_arg(in, inner), size_arg(in, cols), a, b, c);
    FUZZ_CHECK(max_2Darray(a, size_arg(in, rows), size_arg(in, inner)) >= -32000.0);
    free_dmatrix(a);
    free_dmatrix(b);
    free_dmatrix(c);
}

// Every element of every allocator's result is written, and its terminator is where it belongs.
void allocators(FuzzInput &in) {
    const int edges[] = {0, -1, std::numeric_limits<int>::min(), 1};
    // Draws -2 to 12, where -2 stands for a further byte that picks an edge. A plain -1 or 0 is
    // passed on as drawn.
    const auto count = [&in, &edges]() {
        const int v = in.small(-2, 12);
        return v == -2 ? edges[in.byte() % 4] : v;
    };
    // Mirrors the allocators' rule that a negative count means 0, giving the number of elements
    // that may be touched.
    const auto valid = [](int n) { return n < 0 ? 0 : n; };
    const int n = count(), rows = count(), cols = count(), depth = count();

    double *dv = dvector(n);
    int32_t *iv = dintvector(n);
    eln_value *ev = dstrvector(n);
    for (int i = 0; i < valid(n); ++i) {
        dv[i] = i;
        iv[i] = i;
        ev[i] = eln_value{0.0, 0};
    }
    free_dvector(dv);
    free_dintvector(iv);
    free_dstrvector(ev);

    // The extra slot keeps slot 0 writable when n is 0 or negative.
    double **pv = dpvector(valid(n) + 1);
    eln_value **epv = dpstrvector(valid(n) + 1);
    pv[0] = dvector(cols);
    epv[0] = dstrvector(cols);
    // This releases just the block in slot 0, so it has to run before the pointer vector itself
    // goes to std::free below.
    free_dpvector(pv);
    free_dpstrvector(epv);
    std::free(pv);
    std::free(epv);

    double **m = dmatrix(rows, cols);
    eln_value **em = dstrmatrix(rows, cols);
    FUZZ_CHECK(m[valid(rows)] == nullptr && em[valid(rows)] == nullptr);
    for (int i = 0; i < valid(rows); ++i)
        for (int j = 0; j < valid(cols); ++j) {
            m[i][j] = j;
            em[i][j] = eln_value{0.1, 1};
        }
    free_dmatrix(m);
    free_dstrmatrix(em);

    double ***a = darray(rows, cols, depth);
    eln_value ***ea = dstrarray(rows, cols, depth);
    FUZZ_CHECK(a[valid(depth)] == nullptr && ea[valid(depth)] == nullptr);
    for (int t = 0; t < valid(depth); ++t) {
        // Every matrix in the array carries its own row terminator, separate from the one that
        // ends the array.
        FUZZ_CHECK(a[t][valid(rows)] == nullptr && ea[t][valid(rows)] == nullptr);
        for (int i = 0; i < valid(rows); ++i)
            for (int j = 0; j < valid(cols); ++j) {
                a[t][i][j] = t;
                ea[t][i][j] = eln_value{0.0, 0};
            }
    }
    free_darray(a);
    free_dstrarray(ea);
}

void transitions(FuzzInput &in) {
    Model m(in, kMaxT);
    FUZZ_CHECK(trans_mat_func(size_arg(in, m.S), size_arg(in, m.T), m.r, m.p_mat, m.pos.data(),
                              m.trans) == 0.0);
}

void emissions(FuzzInput &in) {
    Model m(in, kMaxT);
    const int T = size_arg(in, m.T), S = size_arg(in, m.S);
    const eln_value v = eln_emis_prob_func(T, S, m.alpha, m.beta, m.sample.data(), m.control.data(),
                                           m.K.data(), m.c0, m.emis);
    FUZZ_CHECK(v.logind == 0 && v.numval == 0.0);
    if (T <= 0 || S <= 0) return;  // nothing written
    // Past the return above, T and S equal m.T and m.S, because size_arg yields either the full
    // size or a count of 0 or below. The whole matrix has therefore been written.
    for (int t = 0; t < m.T; ++t)
        for (int k = 0; k < m.S; ++k) FUZZ_CHECK(well_formed(m.emis[t][k]));
}

// The inference pass as the entry runs it, on the model's own transitions and emissions.
void inference(FuzzInput &in) {
    Model m(in, kMaxT);
    // Transitions and emissions are built at full size, so the passes below read written data
    // whichever sizes they are given.
    trans_mat_func(m.S, m.T, m.r, m.p_mat, m.pos.data(), m.trans);
    eln_emis_prob_func(m.T, m.S, m.alpha, m.beta, m.sample.data(), m.control.data(), m.K.data(),
                       m.c0, m.emis);
    const int S = size_arg(in, m.S), T = size_arg(in, m.T);
    FUZZ_CHECK(elnfwd_mat_func(T, S, nullptr, m.emis, m.trans, m.fwd) == 0);
    FUZZ_CHECK(elnbwd_mat_func(T, S, nullptr, m.emis, m.trans, m.bwd) == 0);
    if (S < 2 || T < 1) return;  // the forward pass leaves its matrix unwritten
    FUZZ_CHECK(elnP_k_mat_func(T, S, m.fwd, m.bwd, m.post) == 0);
    FUZZ_CHECK(elnP_klt_mat_func(T, S, m.fwd, m.bwd, m.trans, m.emis, m.pair_post) == 0);
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) FUZZ_CHECK(well_formed(m.post[t][k]));
    // T windows have T - 1 gaps, so a single window leaves no pair matrix to check.
    for (int t = 0; t + 1 < T; ++t)
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) FUZZ_CHECK(well_formed(m.pair_post[t][k][l]));
}

// S is passed unaltered because k must name an existing row; only T takes edge values. The results
// are discarded, as arbitrary doubles allow no bound on them, which leaves this family to the
// sanitizers.
void transition_objectives(FuzzInput &in) {
    Model m(in, kMaxT);
    const int k = in.small(0, m.S - 1);
    const double x = in.real();
    const int T = size_arg(in, m.T);
    (void)p_find_llimit_func(m.S, T, m.pos.data(), k, m.r, m.P_klt);
    (void)p_find_mat_func(m.S, T, x, m.pos.data(), k, m.r, m.P_klt, m.weight);
    (void)r_find_func(m.S, T, m.r, m.p_mat, m.pos.data(), m.P_klt);
}

void emission_objectives(FuzzInput &in) {
    Model m(in, kMaxT);
    const int col = in.small(0, m.S - 1);
    const int T = size_arg(in, m.T);
    (void)lik_hood_func(T, m.S, col, m.alpha, m.beta, m.sample.data(), m.control.data(),
                        m.K.data(), m.c0);
    (void)alpha_beta_find_func(m.S, T, m.alpha, m.beta, m.sample.data(), m.control.data(),
                               m.K.data(), m.c0, m.P_k);
}

// A search returns a point of its bracket.
void transition_searches(FuzzInput &in) {
    Model m(in, kMaxT);
    const int k = in.small(0, m.S - 1);
    const int T = size_arg(in, m.T);
    (void)optimize_p(m.S, T, m.pos.data(), k, m.r, m.P_klt, m.weight);
    const double r = optimize_r(m.S, T, m.p_mat, m.pos.data(), m.P_klt);
    // The ends are accepted, while a NaN fails both comparisons. The result of optimize_p goes
    // unchecked because the lower end of its bracket depends on the data.
    FUZZ_CHECK(r >= 0.0 && r <= 1.0);
}

void emission_searches(FuzzInput &in) {
    // Each search evaluates its objective many times over all windows, so T is capped at 24 here
    // instead of kMaxT to bound the cost of an input.
    Model m(in, 24);
    const int col = in.small(0, m.S - 1);
    const int T = size_arg(in, m.T);
    // The two alpha searches come first and the two beta searches last; the checks below rely on
    // that order, with brackets up to 150 and 100.
    const double found[] = {
        optimize_alpha(m.S, T, m.beta, m.sample.data(), m.control.data(), m.K.data(), m.c0, m.P_k),
        optimize_lik_hood_alpha(T, m.S, col, m.beta, m.sample.data(), m.control.data(), m.K.data(),
                                m.c0),
        optimize_beta(m.S, T, m.alpha, m.sample.data(), m.control.data(), m.K.data(), m.c0, m.P_k),
        optimize_lik_hood_beta(T, m.S, col, m.alpha, m.sample.data(), m.control.data(), m.K.data(),
                               m.c0)};
    FUZZ_CHECK(found[0] >= 0.0 && found[0] <= 150.0 && found[1] >= 0.0 && found[1] <= 150.0);
    FUZZ_CHECK(found[2] >= 0.0 && found[2] <= 100.0 && found[3] >= 0.0 && found[3] <= 100.0);
}

using family_fn = void (*)(FuzzInput &);
// The position in this table is part of the input format: a first byte of 19 gives 19 % 12 = 7,
// which is inference. Adding, removing or reordering entries makes stored inputs run a different
// family.
constexpr family_fn kFamilies[] = {
    eln_ops,     counting_functions,    vector_helpers,      matrix_helpers,
    allocators,  transitions,           emissions,           inference,
    transition_objectives, emission_objectives, transition_searches, emission_searches,
};

}  // namespace

// C linkage gives the unmangled name that libFuzzer links against. An empty input reads a first
// byte of 0 and runs eln_ops on zeros.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    FuzzInput in(data, size);
    const std::size_t n = sizeof kFamilies / sizeof kFamilies[0];
    kFamilies[in.byte() % n](in);
    return 0;
}
