/*
 * Draws a synthetic case from one seeded generator. The parameters and multipliers are fixed
 * first, one pass over the windows then draws state, coordinate and counts, and the rates and
 * weights follow without any draws. parse_feature sets the flags that generate reads. All draws
 * share one stream, so adding, dropping or reordering one changes the later values for the same
 * seed; the zeros, repeats and irregular features make draws of their own and so alter more than
 * their own part.
 */
#include "series.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace series {

namespace {

// splitmix64: a small generator whose stream depends on the seed alone.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The added 0.5 keeps the result above 0, so its logarithm is finite.
    double uniform() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }
    double normal() {
        return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
    }
    // Marsaglia and Tsang, for shape >= 1.
    double gamma(double shape, double rate) {
        const double d = shape - 1.0 / 3.0;
        const double c = 1.0 / std::sqrt(9.0 * d);
        while (true) {
            const double x = normal();
            double v = 1.0 + c * x;
            // Rejected before the cube, since the test below takes log(v).
            if (v <= 0) continue;
            v = v * v * v;
            if (std::log(uniform()) < 0.5 * x * x + d - d * v + d * std::log(v)) return d * v / rate;
        }
    }
    // Knuth's product of uniforms; a rounded normal for large means.
    int poisson(double mean) {
        // For large means exp(-mean) underflows to 0, near 745, and the loop takes about mean
        // steps. The maximum stops a low normal draw from giving a negative count.
        if (mean > 500) return std::max(0, static_cast<int>(std::lround(mean + std::sqrt(mean) * normal())));
        const double limit = std::exp(-mean);
        int k = 0;
        double p = uniform();
        // A mean of 0 makes the limit 1, so the loop never runs and the count is 0.
        while (p > limit) {
            p *= uniform();
            ++k;
        }
        return k;
    }

private:
    uint64_t state_;
};

}  // namespace

bool parse_feature(const char *word, Features &f) {
    const struct {
        const char *name;
        bool Features::*flag;
    } table[] = {{"zeros", &Features::zeros},     {"repeats", &Features::repeats},
                 {"weights", &Features::weights}, {"zero-state", &Features::zero_state},
                 {"diagonal", &Features::diagonal}, {"irregular", &Features::irregular}};
    for (const auto &row : table) {
        if (std::strcmp(word, row.name) == 0) {
            f.*row.flag = true;
            return true;
        }
    }
    return false;
}

case_file::Case generate(int T, int S, double depth, uint64_t seed, const Features &f) {
    Random rng(seed);
    case_file::Case c;
    c.S = S;
    c.T = T;
    c.alpha = 5.0;
    c.beta = c.alpha / depth;
    c.c0 = 1.05;
    c.r = 0.05;
    c.K.resize(S);
    for (int k = 0; k < S; ++k) c.K[k] = 0.5 * (k + 1);
    if (f.zero_state) c.K[0] = 0.0;

    const double shape = 20.0;
    const double gap_sizes[] = {5, 20, 100, 1000};
    c.sample.resize(T);
    c.control.resize(T);
    c.pos.resize(T);
    int state = 1;
    double coordinate = 10000;
    for (int t = 0; t < T; ++t) {
        // Half of these changes go to state 1 and the rest to a random state, which may be the
        // current one.
        if (rng.uniform() < 1.0 / 400) state = rng.uniform() < 0.5 ? 1 : static_cast<int>(rng.next() % S);
        const bool repeated = f.repeats && rng.uniform() < 0.03;
        if (t > 0 && !repeated) {
            coordinate += rng.uniform() < 1.0 / 200 ? gap_sizes[rng.next() % 4] : 1.0;
            if (f.irregular) coordinate += 0.5 * rng.uniform();
        }
        c.pos[t] = coordinate;
        // Both counts share lambda, whose mean is shape / (shape / depth) = depth.
        const double lambda = rng.gamma(shape, shape / depth);
        c.control[t] = rng.poisson(lambda);
        c.sample[t] = rng.poisson(c.c0 * c.K[state] * lambda);
        if (f.zeros) {
            // One draw decides both: below 0.02 both counts become 0, from 0.02 to 0.04 only the
            // sample's.
            const double u = rng.uniform();
            if (u < 0.04) c.sample[t] = 0;
            if (u < 0.02) c.control[t] = 0;
        }
    }

    // Column by column: the rate from k to l at k + l S.
    c.p_mat.resize(static_cast<std::size_t>(S) * S);
    // For example, the rate from 0 to 1 is 0.01 + 0.005 * 2 = 0.02.
    for (int k = 0; k < S; ++k)
        for (int l = 0; l < S; ++l)
            c.p_mat[k + l * S] = (k == l) ? (f.diagonal ? 0.01 : 0.0) : 0.01 + 0.005 * ((k + 2 * l) % 3);
    c.weights.assign(S, 0.0);
    if (f.weights)
        for (int k = 0; k < S; ++k) c.weights[k] = 0.25 * (k % 3) + 0.5;
    return c;
}

}  // namespace series
