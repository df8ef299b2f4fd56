// Yardsticks for the parts of a whole 'segment' run, timed on this machine: how fast a minimal
// parser reads a window table, how fast one dense round of an S-state chain (forward, backward,
// posteriors and expected moves, in probabilities normalised at every window) runs per window
// and state pair, and how fast a writer without printf writes a windows table of the same
// rows. bench/speed_benchmark.R adds them into a near-optimal estimate of a run.
//
//   copyhmm_floor_probe TABLE OUT_FILE [STATES=9] [ROUND_WINDOWS=1000000]
//
// Prints "parse SECONDS", "round_ns_per_pair NANOSECONDS" and "write SECONDS", one a line.
// The round runs on min(ROUND_WINDOWS, the table's windows) windows of drawn emissions.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

struct Table {
    std::vector<std::string> chrom_names;
    std::vector<int32_t> chrom;   // index into chrom_names, per window
    std::vector<int64_t> start, end, sample, control;
};

std::string slurp(const char *path) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "copyhmm_floor_probe: cannot open %s\n", path);
        std::exit(1);
    }
    std::string text;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// One tab- or newline-terminated field as an integer; advances p past its terminator.
int64_t integer_field(const char *&p, const char *end) {
    int64_t v = 0;
    auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) {
        std::fprintf(stderr, "copyhmm_floor_probe: not a whole number in the table\n");
        std::exit(1);
    }
    p = r.ptr + (r.ptr < end ? 1 : 0);
    return v;
}

// chrom start end sample control [more columns ignored], a header line first.
Table parse(const std::string &text) {
    Table t;
    const char *p = text.data(), *end = p + text.size();
    p = std::find(p, end, '\n') + 1;
    while (p < end) {
        const char *tab = std::find(p, end, '\t');
        std::string_view name(p, tab - p);
        if (t.chrom_names.empty() || name != t.chrom_names.back()) t.chrom_names.emplace_back(name);
        t.chrom.push_back(static_cast<int32_t>(t.chrom_names.size() - 1));
        p = tab + 1;
        t.start.push_back(integer_field(p, end));
        t.end.push_back(integer_field(p, end));
        t.sample.push_back(integer_field(p, end));
        t.control.push_back(integer_field(p, end));
        if (p[-1] != '\n') p = std::find(p, end, '\n') + 1;
    }
    return t;
}

// The chain's working arrays, allocated and touched before the round is timed.
struct Round {
    Round(int S, int64_t T) : alpha(T * S), beta(T * S), scale(T), xi(S * S), post(S) {}
    std::vector<double> alpha, beta, scale, xi, post;
};

// One round over T windows: forward with a scale per window, backward with the same scales,
// posteriors, and the expected moves summed per state pair. Returns a checksum so that the
// work is kept.
double dense_round(int S, int64_t T, const std::vector<double> &emission,
                   const std::vector<double> &move, Round &w) {
    std::vector<double> &alpha = w.alpha, &beta = w.beta, &scale = w.scale, &xi = w.xi,
                        &post = w.post;
    double total = 0;
    for (int k = 0; k < S; ++k) total += alpha[k] = emission[k] / S;
    scale[0] = total;
    for (int k = 0; k < S; ++k) alpha[k] /= total;
    for (int64_t t = 1; t < T; ++t) {
        const double *prev = &alpha[(t - 1) * S];
        double *cur = &alpha[t * S];
        total = 0;
        for (int k = 0; k < S; ++k) {
            double s = 0;
            for (int j = 0; j < S; ++j) s += prev[j] * move[j * S + k];
            total += cur[k] = s * emission[t * S + k];
        }
        scale[t] = total;
        for (int k = 0; k < S; ++k) cur[k] /= total;
    }
    for (int k = 0; k < S; ++k) beta[(T - 1) * S + k] = 1;
    std::vector<double> weighted(S);
    for (int64_t t = T - 1; t > 0; --t) {
        const double *next = &beta[t * S];
        for (int k = 0; k < S; ++k) weighted[k] = emission[t * S + k] * next[k] / scale[t];
        const double *a = &alpha[(t - 1) * S];
        double *cur = &beta[(t - 1) * S];
        for (int j = 0; j < S; ++j) {
            double s = 0;
            for (int k = 0; k < S; ++k) {
                const double m = move[j * S + k] * weighted[k];
                s += m;
                xi[j * S + k] += a[j] * m;
            }
            cur[j] = s;
        }
    }
    for (int64_t t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) post[k] += alpha[t * S + k] * beta[t * S + k];
    double sum = 0;
    for (double v : xi) sum += v;
    for (double v : post) sum += v;
    return sum;
}

double time_round(int S, int64_t T) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> unit(0.01, 1.0);
    std::vector<double> emission(T * S), move(S * S);
    for (double &e : emission) e = unit(random);
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < S; ++k) move[j * S + k] = j == k ? 0.99 : 0.01 / (S - 1);
    Round work(S, T);
    const double t0 = now();
    const double sum = dense_round(S, T, emission, move, work);
    const double seconds = now() - t0;
    if (!std::isfinite(sum)) std::fprintf(stderr, "copyhmm_floor_probe: round not finite\n");
    return seconds * 1e9 / (static_cast<double>(T) * S * S);
}

template <typename V>
void put(std::string &out, V v) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

// The windows table's rows (chrom start end sample control state copy_ratio copy_number
// log2_ratio) with the normal state everywhere and each window's own log2 ratio.
void write_windows(const Table &t, const char *path) {
    std::FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "copyhmm_floor_probe: cannot write %s\n", path);
        std::exit(1);
    }
    std::string out = "chrom\tstart\tend\tsample\tcontrol\tstate\tcopy_ratio\tcopy_number\tlog2_ratio\n";
    for (std::size_t i = 0; i < t.chrom.size(); ++i) {
        out += t.chrom_names[t.chrom[i]];
        for (int64_t v : {t.start[i], t.end[i], t.sample[i], t.control[i]}) {
            out += '\t';
            put(out, v);
        }
        out += "\t1\t1\t2\t";
        put(out, std::log2((t.sample[i] + 0.5) / (t.control[i] + 0.5)));
        out += '\n';
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: copyhmm_floor_probe TABLE OUT_FILE [STATES] [ROUND_WINDOWS]\n");
        return 2;
    }
    const int S = argc > 3 ? std::atoi(argv[3]) : 9;
    const int64_t round_windows = argc > 4 ? std::atoll(argv[4]) : 1000000;
    if (S < 2 || round_windows < 2) {
        std::fprintf(stderr, "copyhmm_floor_probe: need STATES >= 2 and ROUND_WINDOWS >= 2\n");
        return 2;
    }
    double t0 = now();
    const Table table = parse(slurp(argv[1]));
    std::printf("parse %.4f\n", now() - t0);
    const int64_t T = std::max<int64_t>(2, std::min<int64_t>(round_windows, table.chrom.size()));
    std::printf("round_ns_per_pair %.4f\n", time_round(S, T));
    t0 = now();
    write_windows(table, argv[2]);
    std::printf("write %.4f\n", now() - t0);
    return 0;
}
