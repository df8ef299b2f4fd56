// Calls every exported building block of the library on a case's data and prints what each
// returns and writes, doubles as hex floats, so that two builds of the library can be compared
// with cmp. It uses the public header alone and links against whichever library it is built
// with.
//
//   copyhmm_exported_probe CASE > OUT
#include <cstdio>
#include <vector>

#include "case_file.h"
#include "copyhmm.h"

namespace {

void put(const char *name, double v) { std::printf("%s %a\n", name, v); }

// Prints both fields of each element, numval and logind, so that a change in the flag shows even
// where the numbers agree.
void put_eln(const char *name, eln_value **m, int rows, int cols) {
    std::printf("%s", name);
    for (int t = 0; t < rows; ++t)
        for (int k = 0; k < cols; ++k) std::printf(" %a:%d", m[t][k].numval, m[t][k].logind);
    std::printf("\n");
}

// The first index runs over count, although darray is given that size last: darray(S, S, T - 1) is
// read as a[t][j][k] with t below T - 1.
void put_array(const char *name, double ***a, int count, int S) {
    std::printf("%s", name);
    for (int t = 0; t < count; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) std::printf(" %a", a[t][j][k]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: copyhmm_exported_probe CASE\n");
        return 2;
    }
    case_file::Case c;
    if (!case_file::read(argv[1], c)) return 1;
    const int S = c.S, T = c.T;
    // These pointers look into the vectors of c, so c must stay alive and keep its sizes until the
    // last library call.
    int *sample = c.sample.data(), *control = c.control.data();
    double *pos = c.pos.data(), *K = c.K.data();

    for (int n : {-3, 0, 1, 2, 7, 100, 1000}) put("factsum", factsum(n));
    // The gamma function has poles at -1 and 0, and its logarithm is 0 at 1 and 2; the other
    // points are ordinary values from small to large.
    for (double x : {-1.0, 0.0, 0.5, 1.0, 2.0, 3.5, 7.0, 7.5, 150.25, 1.0e6}) put("lgamma", lgamma(x));

    eln_value **emis = dstrmatrix(T, S);
    eln_emis_prob_func(T, S, c.alpha, c.beta, sample, control, K, c.c0, emis);
    put_eln("eln_emis_prob_func", emis, T, S);

    double **p_mat = dmatrix(S, S);
    // The case holds the rates column by column: with S = 5, p_mat[1][2] comes from element 1 + 2
    // * 5 = 11.
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l) p_mat[k][l] = c.p_mat[k + l * S];
    double ***trans = darray(S, S, T - 1);
    trans_mat_func(S, T, c.r, p_mat, pos, trans);
    put_array("trans_mat_func", trans, T - 1, S);

    // The order matters from here on: both passes read emis and trans, and the two posterior
    // functions read the finished f and b.
    eln_value **f = dstrmatrix(T, S), **b = dstrmatrix(T, S), **post = dstrmatrix(T, S);
    eln_value ***pair = dstrarray(S, S, T - 1);
    elnfwd_mat_func(T, S, nullptr, emis, trans, f);
    elnbwd_mat_func(T, S, nullptr, emis, trans, b);
    elnP_k_mat_func(T, S, f, b, post);
    elnP_klt_mat_func(T, S, f, b, trans, emis, pair);
    put_eln("elnfwd_mat_func", f, T, S);
    put_eln("elnbwd_mat_func", b, T, S);
    put_eln("elnP_k_mat_func", post, T, S);

    double ***P_klt = darray(S, S, T - 1);
    // The searches below take plain doubles, so the pair posteriors leave their eln_value form
    // here, as the state posteriors do for P_k.
    for (int t = 0; t < T - 1; ++t)
        for (int j = 0; j < S; ++j)
            for (int k = 0; k < S; ++k) P_klt[t][j][k] = eexp(pair[t][j][k]);
    put_array("P_klt", P_klt, T - 1, S);
    double **P_k = dmatrix(T, S);
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) P_k[t][k] = eexp(post[t][k]);

    double **p_new = dmatrix(S, S);
    for (int k = 0; k < S; ++k) {
        const double lo = p_find_llimit_func(S, T, pos, k, c.r, P_klt);
        put("p_find_llimit_func", lo);
        // Tries the function near its lower limit and far above it: lo = 2 gives 3.1, 12 and
        // 10002.
        for (double x : {lo * 1.5 + 0.1, lo + 10.0, lo + 1.0e4})
            put("p_find_mat_func", p_find_mat_func(S, T, x, pos, k, c.r, P_klt, c.weights[k]));
        const double x = optimize_p(S, T, pos, k, c.r, P_klt, c.weights[k]);
        put("optimize_p", x);
        // Builds row k of the refitted rates from the optimum x: pair posteriors that sum to 3
        // with x = 60 give 0.05, and the diagonal is 0. The sum runs in order of t because the
        // last bits of a floating-point sum depend on the order.
        for (int l = 0; l < S; ++l) {
            double sum = 0.0;
            for (int t = 0; t < T - 1; ++t) sum = sum + P_klt[t][k][l];
            p_new[k][l] = l == k ? 0.0 : sum / x;
        }
    }
    // Each r is tried with the refitted rates first and the case's own second, both under the same
    // name.
    for (double r : {0.01, 0.3, 0.9}) {
        put("r_find_func", r_find_func(S, T, r, p_new, pos, P_klt));
        put("r_find_func", r_find_func(S, T, r, p_mat, pos, P_klt));
    }
    put("optimize_r", optimize_r(S, T, p_new, pos, P_klt));

    const double points[][2] = {{c.alpha, c.beta}, {2 * c.alpha, 0.5 * c.beta}, {0.5, 3.0}};
    for (const auto &p : points) {
        for (int col = 0; col < S; ++col)
            put("lik_hood_func", lik_hood_func(T, S, col, p[0], p[1], sample, control, K, c.c0));
        put("alpha_beta_find_func",
            alpha_beta_find_func(S, T, p[0], p[1], sample, control, K, c.c0, P_k));
    }
    // The alpha found here goes into the search for beta, so a difference in the first line can
    // carry over to the second; the pair below, weighted by P_k, works the same way.
    const double alpha = optimize_lik_hood_alpha(T, S, 1, c.beta, sample, control, K, c.c0);
    put("optimize_lik_hood_alpha", alpha);
    put("optimize_lik_hood_beta", optimize_lik_hood_beta(T, S, 1, alpha, sample, control, K, c.c0));
    const double a = optimize_alpha(S, T, c.beta, sample, control, K, c.c0, P_k);
    put("optimize_alpha", a);
    put("optimize_beta", optimize_beta(S, T, a, sample, control, K, c.c0, P_k));

    free_dmatrix(p_new);
    free_dmatrix(P_k);
    free_darray(P_klt);
    free_dstrarray(pair);
    free_dstrmatrix(post);
    free_dstrmatrix(b);
    free_dstrmatrix(f);
    free_darray(trans);
    free_dmatrix(p_mat);
    free_dstrmatrix(emis);
    return 0;
}
