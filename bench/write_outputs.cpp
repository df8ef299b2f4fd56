// Times the windows file's writer on a segmented table: the printf form it replaced beside the
// library's, on 1 and N threads, plain and BGZF-compressed. Each figure is the least of R runs.
//
//   copyhmm_write_outputs TABLE.tsv OUT_FOLDER THREADS [R]
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/formats.h"
#include "pipeline/pipeline.h"
#include "table/window_table.h"

namespace {

// The windows file as printf wrote it, value after value (no covariate columns).
void write_windows_printf(std::FILE *out, const copyhmm::WindowTable &t,
                          const copyhmm::Segmentation &g) {
    std::fputs("chrom\tstart\tend\tsample\tcontrol\tstate\tcopy_ratio\tcopy_number\tlog2_ratio\n",
               out);
    // Chromosome c owns the half-open range from chrom_first[c] to chrom_first[c + 1], so
    // chrom_first needs one entry more than chrom_names.
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c)
        for (std::size_t i = t.chrom_first[c]; i < t.chrom_first[c + 1]; ++i) {
            std::fprintf(out, "%s\t%" PRId64 "\t%" PRId64 "\t%" PRId32 "\t%" PRId32,
                         t.chrom_names[c].c_str(), t.start[i], t.end[i], t.sample[i],
                         t.control[i]);
            const int state = g.state[i];
            // A negative state marks a window without a call. Its four NA fields follow the five
            // already written, which keeps the row at the header's nine columns; copy_ratio and
            // copy_number are never asked about such a state.
            if (state < 0) {
                std::fputs("\tNA\tNA\tNA\tNA\n", out);
                continue;
            }
            // 17 significant digits are enough for a double to read back as the same value.
            std::fprintf(out, "\t%d\t%.17g\t%d\t", state, copyhmm::copy_ratio(g.plan.fit, state),
                         copyhmm::copy_number(g.plan.fit, state));
            // A window with a state can still lack a ratio; the test writes NA where printf would
            // print its own spelling of NaN.
            if (std::isnan(g.log2_ratio[i]))
                std::fputs("NA\n", out);
            else
                std::fprintf(out, "%.17g\n", g.log2_ratio[i]);
        }
}

// Runs write the given number of times and keeps the shortest time, the run least disturbed by
// other load on the machine. The start value of 1e300 lies above any real timing, so the first run
// replaces it.
template <class Write>
double least_seconds(int repeats, Write write) {
    double least = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        write();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
        least = std::min(least, took.count());
    }
    return least;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: copyhmm_write_outputs TABLE.tsv OUT_FOLDER THREADS [R]\n");
        return 2;
    }
    const std::string folder = argv[2];
    const int threads = std::atoi(argv[3]);
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 3;
    const copyhmm::WindowTable t = copyhmm::read_window_table(argv[1]);
    copyhmm::GenomePlan plan = plan_genome(t, copyhmm::Settings{});
    // One trace path per chromosome, all pointing at the null device, so the fits leave no trace
    // files behind.
    std::vector<std::string> traces(t.chrom_names.size(), "/dev/null");
    std::vector<copyhmm::ChromosomeFit> fits = fit_jobs(plan, threads, traces, nullptr);
    // The plan is moved in here, after fit_jobs has used it; later code must reach it through
    // g.plan. Segmenting is done once, before any timing starts.
    const copyhmm::Segmentation g = collect_segments(t, std::move(plan), std::move(fits));
    const copyhmm::OutputFormat &windows = *copyhmm::output_format("windows");

    // Opening the file and the commit are inside the timed span, and each repeat writes the same
    // path again.
    const double old_form = least_seconds(repeats, [&] {
        copyhmm::AtomicFile out(folder + "/printf.windows.tsv");
        write_windows_printf(out.stream(), t, g);
        out.commit();
    });
    std::printf("windows %zu rows\nprintf form       %.3f s\n", t.size(), old_form);
    for (const char *suffix : {".tsv", ".tsv.gz"})
        for (int n : {1, threads}) {
            // The thread count in the name keeps the results apart: THREADS of 4 leaves t1 and t4
            // files for each suffix. With THREADS of 1 both passes write the same path.
            const std::string path = folder + "/t" + std::to_string(n) + ".windows" + suffix;
            // Plain and compressed calls differ in nothing but the path, so its suffix is what
            // selects compression.
            const double s = least_seconds(repeats, [&] {
                copyhmm::write_output_file(windows, path, "s", t, g, nullptr, n);
            });
            // The width of 7 fits ".tsv.gz", and the blank in place of the plural s keeps the
            // times in one column.
            std::printf("library %-7s %2d thread%s %.3f s\n", suffix, n, n == 1 ? " " : "s", s);
        }
    return 0;
}
