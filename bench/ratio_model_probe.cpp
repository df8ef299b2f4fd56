// Runs the ratio model on a window table with known truth and prints how well it did.
//
//   copyhmm_ratio_model_probe TABLE.tsv [--params FILE] [--purity P] [--c0 C] [--verbose]
//       [--trace FILE] [--specified]
//
// TABLE.tsv: a header line, then chrom start end sample control [true_ratio ...] separated by
// tabs (the truth column is optional). FILE (default TABLE with .tsv replaced by .params) holds
// key<TAB>value lines; c0_true and purity are read from it when present. Prints one line:
// windows right, breakpoint recall and precision within 3 windows, segments called and true,
// c0 and purity found and true, seconds (levels, fits); --verbose adds a line per chromosome.
// --specified runs CNV_HMM_func_1 instead, with the segmentation layer's defaults (four states,
// copyhmm_estimate_c0_states, copyhmm_default_emission and _transitions), for comparison.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "copyhmm_segment.h"
#include "models/ratio/ratio_model.h"

namespace {

// Parallel vectors with one entry per accepted row. A row without a truth value holds NaN in
// truth, and has_truth is set as soon as one row has a value.
struct Table {
    std::vector<std::string> chrom;
    std::vector<double> start, end, truth;
    std::vector<std::int32_t> sample, control;
    bool has_truth = false;
};

Table read_table(const std::string &path) {
    Table t;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string chrom;
        double start, end, truth;
        long sample, control;
        // A row whose first five fields do not all parse, such as one with NA for a count, is
        // skipped before anything is stored, which keeps the vectors equally long.
        if (!(f >> chrom >> start >> end >> sample >> control)) continue;
        t.chrom.push_back(chrom);
        t.start.push_back(start);
        t.end.push_back(end);
        t.sample.push_back(static_cast<std::int32_t>(sample));
        t.control.push_back(static_cast<std::int32_t>(control));
        if (f >> truth) {
            t.truth.push_back(truth);
            t.has_truth = true;
        } else {
            t.truth.push_back(NAN);
        }
    }
    return t;
}

// A file that cannot be opened gives an empty map, and the summary then prints ? for the true
// values. Each line is split at its first tab, lines without a tab are ignored, and a repeated key
// keeps its last value.
std::map<std::string, std::string> read_params(const std::string &path) {
    std::map<std::string, std::string> p;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) p[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return p;
}

// Breakpoints of a series of labels: indices i with label[i] != label[i - 1].
template <typename T>
std::vector<int> breakpoints(const std::vector<T> &label) {
    std::vector<int> out;
    // Starts at 1, so the first window is never a breakpoint: labels 1 1 2 2 1 give 2 and 4.
    for (std::size_t i = 1; i < label.size(); ++i)
        if (label[i] != label[i - 1]) out.push_back(static_cast<int>(i));
    return out;
}

// How many of a lie within 3 of some element of b (both sorted).
int matched(const std::vector<int> &a, const std::vector<int> &b) {
    int hits = 0;
    // j only moves forward: an element of b more than 3 below x is also too low for every later x.
    // With a = 10, 20 and b = 12, 30, 10 matches 12, then 12 is passed over and 20 finds only 30,
    // so there is one hit. An element of b is not used up by a match and can serve several
    // elements of a.
    std::size_t j = 0;
    for (int x : a) {
        while (j < b.size() && b[j] < x - 3) ++j;
        if (j < b.size() && std::abs(b[j] - x) <= 3) ++hits;
    }
    return hits;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TABLE.tsv [--params FILE] [--purity P] [--c0 C] [--verbose] [--trace FILE]\n", argv[0]);
        return 2;
    }
    std::string table_path = argv[1], params_path, trace_path;
    // Both stay empty unless given on the command line; an empty c0 is what makes the --specified
    // path call its estimator.
    std::optional<double> purity, c0;
    bool verbose = false, specified = false;
    // An option with a value counts only when another word follows it, and unknown words are
    // passed over silently.
    for (int a = 2; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--params" && a + 1 < argc) params_path = argv[++a];
        else if (arg == "--purity" && a + 1 < argc) purity = std::atof(argv[++a]);
        else if (arg == "--c0" && a + 1 < argc) c0 = std::atof(argv[++a]);
        else if (arg == "--trace" && a + 1 < argc) trace_path = argv[++a];
        else if (arg == "--verbose") verbose = true;
        else if (arg == "--specified") specified = true;
    }
    // Cuts the last four characters whatever they are: sim.tsv becomes sim.params.
    if (params_path.empty() && table_path.size() > 4)
        params_path = table_path.substr(0, table_path.size() - 4) + ".params";
    const Table t = read_table(table_path);
    std::map<std::string, std::string> params = read_params(params_path);
    std::FILE *trace = trace_path.empty() ? nullptr : std::fopen(trace_path.c_str(), "w");

    // Informative windows only, chromosomes as contiguous runs.
    std::vector<int> keep;
    // Drops windows where both counts are 0. keep maps each packed index back to its table row,
    // which the chromosome names and the truth are looked up by later.
    for (std::size_t i = 0; i < t.sample.size(); ++i)
        if (t.sample[i] + static_cast<long>(t.control[i]) > 0) keep.push_back(static_cast<int>(i));
    const int n = static_cast<int>(keep.size());
    std::vector<int> code(n);
    std::vector<double> start(n), end(n);
    std::vector<std::int32_t> sample(n), control(n);
    for (int j = 0; j < n; ++j) {
        const int i = keep[j];
        // The code goes up by one wherever the name differs from that of the kept window before:
        // chr1 chr1 chr2 gives 0 0 1. A name that comes back later starts a new run.
        code[j] = j == 0 ? 0 : code[j - 1] + (t.chrom[i] != t.chrom[keep[j - 1]]);
        start[j] = t.start[i];
        end[j] = t.end[i];
        sample[j] = t.sample[i];
        control[j] = t.control[i];
    }
    // One unit is worked out from all kept windows and then used for every chromosome, so their
    // positions share a scale.
    double unit = 1.0;
    // The library takes its counts by address, hence this non-const copy of n.
    int n_obs = n;
    copyhmm_coordinate_unit(&n_obs, code.data(), start.data(), end.data(), &unit);

    std::vector<double> K = copyhmm::ratio_model_multipliers();
    if (specified) {
        K.resize(COPYHMM_DEFAULT_STATES);
        int S4 = COPYHMM_DEFAULT_STATES;
        copyhmm_default_multipliers(&S4, K.data());
    }
    // Read only after K has its final length, since S sizes the rate matrix and the weights below.
    int S = static_cast<int>(K.size());
    const auto t0 = std::chrono::steady_clock::now();
    copyhmm::RatioLevels levels{};
    if (specified) {
        // A given c0 takes precedence and the estimator is then not called; purity is fixed at 1
        // on this path.
        levels.c0 = c0.value_or(NAN);
        levels.purity = 1.0;
        if (!c0) copyhmm_estimate_c0_states(&n_obs, sample.data(), control.data(), &S, K.data(), &levels.c0);
    } else {
        levels = copyhmm::estimate_ratio_levels(static_cast<std::size_t>(n), sample.data(), control.data(), K, c0, purity);
    }
    const auto t1 = std::chrono::steady_clock::now();

    // The starting rates are set once for S states and handed to each chromosome's fit.
    double r0 = 0;
    std::vector<double> p_mat(static_cast<std::size_t>(S * S)), weights(static_cast<std::size_t>(S));
    copyhmm_default_transitions(&S, &r0, p_mat.data(), weights.data());
    long right = 0, called_segments = 0, true_segments = 0, true_bp = 0, called_bp = 0, recall_hits = 0,
         precision_hits = 0;
    // Each round handles the half-open range [from, to) of one run; from moves on at the end of
    // the body. The run holds at least the window at from, so m is never 0.
    for (int from = 0; from < n;) {
        int to = from;
        while (to < n && code[to] == code[from]) ++to;
        const int m = to - from;
        std::vector<double> pos(static_cast<std::size_t>(m));
        int m_obs = m;
        copyhmm_positions(&m_obs, start.data() + from, end.data() + from, &unit, pos.data());
        if (trace) std::fprintf(trace, "%s\n", t.chrom[keep[from]].c_str());
        copyhmm::RatioChromosomeFit fit;
        if (specified) {
            // r is a fresh copy of r0 for each chromosome, so no fit receives the address of r0
            // itself.
            double alpha = 0, beta = 0, r = r0, abd = 0, alpha_out = 0, beta_out = 0, r_out = 0;
            copyhmm_default_emission(&m_obs, control.data() + from, &alpha, &beta);
            fit.state.resize(static_cast<std::size_t>(m));
            // A writable array, because log_file needs a char * and a string literal is const. The
            // log itself is discarded.
            char log_path[] = "/dev/null";
            char *log_file[] = {log_path};
            copyhmm_fit_chromosome(&S, &m_obs, sample.data() + from, control.data() + from, start.data() + from,
                                   end.data() + from, &unit, K.data(), &levels.c0, &alpha, &beta, &r, p_mat.data(),
                                   weights.data(), log_file, fit.state.data(), &fit.n_iter, &abd, &alpha_out,
                                   &beta_out, &r_out);
            fit.r = r_out;
            // On this path 30 or more iterations are reported as having reached the cap.
            fit.at_cap = fit.n_iter >= 30;
        } else {
            fit = copyhmm::fit_ratio_chromosome(m, sample.data() + from, control.data() + from, pos.data(), K, levels,
                                                r0, p_mat, weights, trace);
        }
        std::vector<double> called(static_cast<std::size_t>(m)), truth(static_cast<std::size_t>(m));
        long chrom_right = 0;
        for (int j = 0; j < m; ++j) {
            // Calls are compared as multipliers, not state numbers, because the truth column holds
            // ratios. The equality is exact: a truth of 1.5 matches only a multiplier of exactly
            // 1.5, and a NaN truth never counts as right.
            called[j] = K[fit.state[j]];
            truth[j] = t.truth[keep[from + j]];
            chrom_right += called[j] == truth[j];
        }
        // Taken within one chromosome, so the border between two chromosomes is not a breakpoint.
        // Two breakpoints make three segments, hence the + 1 below.
        const std::vector<int> bc = breakpoints(called), bt = breakpoints(truth);
        right += chrom_right;
        called_segments += static_cast<long>(bc.size()) + 1;
        true_segments += static_cast<long>(bt.size()) + 1;
        called_bp += static_cast<long>(bc.size());
        true_bp += static_cast<long>(bt.size());
        // Recall asks which true breakpoints have a called one nearby, precision the reverse. With
        // a true one at 100 and called ones at 102 and 150, recall is 1/1 and precision 1/2.
        recall_hits += matched(bt, bc);
        precision_hits += matched(bc, bt);
        if (verbose)
            std::printf("  %-6s windows %6d right %.4f segments %4zu/%4zu r %.4f dispersion %.4g rounds %d%s\n",
                        t.chrom[keep[from]].c_str(), m, static_cast<double>(chrom_right) / m, bc.size() + 1,
                        bt.size() + 1, fit.r, fit.dispersion, fit.n_iter, fit.at_cap ? " at cap" : "");
        from = to;
    }
    const auto t2 = std::chrono::steady_clock::now();
    const double levels_s = std::chrono::duration<double>(t1 - t0).count();
    // This span also takes in the default transitions, the positions and the scoring, not the fits
    // alone.
    const double fit_s = std::chrono::duration<double>(t2 - t1).count();
    // Without a slash, find_last_of returns npos and npos + 1 wraps to 0, so the whole path is
    // kept as the name.
    const std::string name = table_path.substr(table_path.find_last_of('/') + 1) + (specified ? " specified" : " ratio");
    // With no breakpoints to divide by, recall or precision is printed as 1. count is asked before
    // each params lookup, so operator[] does not add an empty entry.
    std::printf("%-22s right %.4f  bp recall %.3f precision %.3f  segments %4ld/%4ld  c0 %.4f/%s  purity %.3f/%s  "
                "dispersion %.4g  s %.2f+%.2f (%.1f us/window levels)\n",
                name.c_str(), t.has_truth ? static_cast<double>(right) / n : NAN,
                true_bp ? static_cast<double>(recall_hits) / true_bp : 1.0,
                called_bp ? static_cast<double>(precision_hits) / called_bp : 1.0, called_segments, true_segments,
                levels.c0, params.count("c0_true") ? params["c0_true"].c_str() : "?", levels.purity,
                params.count("purity") ? params["purity"].c_str() : "?", levels.dispersion, levels_s, fit_s,
                1e6 * levels_s / n);
    if (verbose)
        std::printf("  other reading: log-likelihood %.2f vs %.2f, c0 %.4f purity %.3f\n", levels.other_log_likelihood,
                    levels.log_likelihood, levels.other_c0, levels.other_purity);
    if (trace) std::fclose(trace);
    return 0;
}
