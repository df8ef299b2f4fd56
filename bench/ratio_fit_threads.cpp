// The ratio model's fit of one chromosome on 1 thread and on THREADS, side by side in one run
// (not a test): the table's first chromosome, its levels estimated once, then REPEATS rounds
// of both fits in turn; prints the median seconds of each and their ratio, and whether the two
// fits agree to the bit.
//
//   copyhmm_ratio_fit_threads TABLE.tsv [THREADS=4] [REPEATS=5]
//
// TABLE.tsv: a header line, then chrom start end sample control separated by tabs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "copyhmm_segment.h"
#include "models/ratio/ratio_model.h"

namespace {

struct Chromosome {
    std::vector<std::int32_t> sample, control;
    std::vector<double> start, end;
};

// The first chromosome's windows with reads.
bool read_first_chromosome(const char *path, Chromosome &c) {
    std::ifstream in(path);
    std::string line, first;
    if (!std::getline(in, line)) return false;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string chrom;
        double start = 0, end = 0;
        long s = 0, k = 0;
        if (!(f >> chrom >> start >> end >> s >> k)) return false;
        if (first.empty()) first = chrom;
        if (chrom != first) break;
        if (s + k == 0) continue;
        c.sample.push_back(static_cast<std::int32_t>(s));
        c.control.push_back(static_cast<std::int32_t>(k));
        c.start.push_back(start);
        c.end.push_back(end);
    }
    return !c.sample.empty();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool same_fit(const copyhmm::RatioChromosomeFit &a, const copyhmm::RatioChromosomeFit &b) {
    const double x[3] = {a.r, a.dispersion, a.log_likelihood}, y[3] = {b.r, b.dispersion, b.log_likelihood};
    return a.state == b.state && a.n_iter == b.n_iter && std::memcmp(x, y, sizeof x) == 0 &&
           a.p_mat.size() == b.p_mat.size() &&
           std::memcmp(a.p_mat.data(), b.p_mat.data(), a.p_mat.size() * sizeof(double)) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    Chromosome c;
    if (argc < 2 || !read_first_chromosome(argv[1], c)) {
        std::fprintf(stderr, "usage: copyhmm_ratio_fit_threads TABLE.tsv [THREADS] [REPEATS]\n");
        return 2;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : 4, repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    int n = static_cast<int>(c.sample.size());
    std::vector<int> code(n, 0);
    double unit = 1.0;
    copyhmm_coordinate_unit(&n, code.data(), c.start.data(), c.end.data(), &unit);
    std::vector<double> pos(n);
    copyhmm_positions(&n, c.start.data(), c.end.data(), &unit, pos.data());
    const std::vector<double> K = copyhmm::ratio_model_multipliers();
    int S = static_cast<int>(K.size());
    const copyhmm::RatioLevels levels =
        copyhmm::estimate_ratio_levels(c.sample.size(), c.sample.data(), c.control.data(), K, std::nullopt, std::nullopt);
    double r0 = 0;
    std::vector<double> p_mat(static_cast<std::size_t>(S) * S), weights(S);
    copyhmm_default_transitions(&S, &r0, p_mat.data(), weights.data());
    std::vector<double> took[2];
    bool agree = true;
    for (int r = 0; r < repeats; ++r) {
        copyhmm::RatioChromosomeFit fits[2];
        for (int i = 0; i < 2; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            fits[i] = copyhmm::fit_ratio_chromosome(n, c.sample.data(), c.control.data(), pos.data(), K, levels, r0,
                                                    p_mat, weights, nullptr, i == 0 ? 1 : threads);
            took[i].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        agree = agree && same_fit(fits[0], fits[1]);
    }
    const double one = median(took[0]), many = median(took[1]);
    std::printf("%d windows: fit %.3f s on 1 thread, %.3f s on %d (%.2fx); %s\n", n, one, many, threads, many / one,
                agree ? "same bits" : "BITS DIFFER");
    return agree ? 0 : 1;
}
