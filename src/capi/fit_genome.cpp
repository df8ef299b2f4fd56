// Every chromosome of a plan fitted in one call, on the library's own threads: the R package's
// way to run a genome's fits without a call, or a process, per chromosome. Each fit's console
// notes are held back and handed to the caller per fit; its trace goes to a part file of the
// thread that ran it, and the parts are appended to the trace log in genomic order once every
// fit has succeeded, so the log is the same whatever the threads.
#include <sys/stat.h>

#include <thread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "capi/guarded.h"
#include "capi/job_arguments.h"
#include "capi/r_routines.h"
#include "core/console.h"
#include "core/console_capture.h"
#include "core/out_of_memory.h"
#include "core/parallel_for.h"
#include "core/thread_pool.h"
#include "pipeline/pipeline.h"

namespace copyhmm {

namespace {

// The size of the file at path in bytes; 0 when there is none (a fit that wrote no trace).
std::size_t file_bytes(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where each job's trace lies: the part file of the thread that fitted it, and its bytes there.
struct TraceSlice {
    std::size_t part = 0, from = 0, to = 0;
};

// The part files, removed whatever happens.
struct PartFiles {
    std::vector<std::string> paths;
    ~PartFiles() {
        for (const std::string &p : paths) std::remove(p.c_str());
    }
};

// The jobs' indices in the order they start: genomic order on one thread; on more, the most
// windows first (ties in genomic order), so that the threads finish together.
std::vector<std::size_t> start_order(const std::vector<int> &windows, int workers) {
    std::vector<std::size_t> order(windows.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
    if (workers > 1)
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return windows[a] > windows[b]; });
    return order;
}

int (*interrupt_pending)(void) = nullptr;

}  // namespace

}  // namespace copyhmm

using namespace copyhmm;

extern "C" {

void copyhmm_set_interrupt_check(int (*pending)(void)) { interrupt_pending = pending; }

void copyhmm_fit_genome(char **model, int *n_states, double *K, double *levels,
                        double *start_values, double *p_mat, double *weights, int *n_jobs,
                        int *job_windows, double *job_c0, int *sample, int *control, double *pos,
                        int *present, double *gc, double *mappability, int *n_knots,
                        double *knot_gc, double *knot_shift, char **trace_path,
                        char **part_prefix, int *threads, int *state, int *n_iter, int *at_cap,
                        double *fitted, double *posterior, double *fit_p_mat, double *seconds,
                        int *note_bytes, char **notes_path, int *failed_job,
                        int *interrupted, unsigned char *error) {
    failed_job[0] = 0;
    interrupted[0] = 0;
    guarded(error, nullptr, [&] {
        if (threads[0] < 1) throw std::runtime_error("'threads' must be at least 1");
        FitSettings base =
            fit_settings(model[0], n_states[0], K, levels, start_values, p_mat, weights);
        base.gc_curve = gc_curve_of(n_knots, knot_gc, knot_shift);
        const std::size_t J = static_cast<std::size_t>(std::max(n_jobs[0], 0));
        const std::size_t cells = base.p_mat.size();
        std::vector<int> sizes(job_windows, job_windows + J);
        std::vector<std::size_t> first(J + 1, 0);
        for (std::size_t j = 0; j < J; ++j) {
            if (sizes[j] < 1) throw std::runtime_error("a job holds no windows");
            first[j + 1] = first[j] + static_cast<std::size_t>(sizes[j]);
        }
        // The call's threads, started once for all its fits and their passes.
        const ThreadPool pool(threads[0]);
        const int workers = static_cast<int>(std::min<std::size_t>(threads[0], J));
        const int per_fit = threads_per_fit(threads[0], J);
        const std::vector<std::size_t> order = start_order(sizes, workers);

        PartFiles parts;
        for (int w = 0; w < std::max(workers, 1); ++w)
            parts.paths.push_back(std::string(part_prefix[0]) + "-" + std::to_string(w));
        std::vector<TraceSlice> traces(J);
        std::vector<std::string> notes(J), errors(J);
        std::vector<std::string> failure(J);
        std::vector<char> failed(J, 0);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};

        const auto fit_one = [&](std::size_t j, int w) {
            const double *gc_j = present[0] ? gc + first[j] : nullptr;
            const double *map_j = present[1] ? mappability + first[j] : nullptr;
            FitSettings s = base;
            s.c0 = job_c0[j];
            const ChromosomeJob job = routine_job(sizes[j], sample + first[j], control + first[j],
                                                  pos + first[j], present, gc_j, map_j);
            const std::string &part = parts.paths[static_cast<std::size_t>(w)];
            traces[j].part = static_cast<std::size_t>(w);
            traces[j].from = file_bytes(part);
            const auto t0 = std::chrono::steady_clock::now();
            ChromosomeFit fit;
            {
                ConsoleCapture capture;
                try {
                    fit = fit_job(s, job, part, per_fit);
                } catch (const AllocationFailure &e) {
                    failure[j] = e.what();
                } catch (const std::bad_alloc &) {
                    failure[j] = "out of memory";
                } catch (const std::exception &e) {
                    failure[j] = e.what();
                }
                notes[j] = std::move(capture.output);
                errors[j] = std::move(capture.errors);
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
            traces[j].to = file_bytes(part);
            if (!failure[j].empty() || fit.state.size() != job.sample.size()) {
                if (failure[j].empty()) failure[j] = "the fit gave no state for some windows";
                failed[j] = 1;
                stop = true;
                return;
            }
            const std::size_t at = first[j];
            for (std::size_t i = 0; i < fit.state.size(); ++i) {
                state[at + i] = fit.state[i];
                posterior[at + i] = fit.posterior.empty() ? std::nan("") : fit.posterior[i];
            }
            for (std::size_t c = 0; c < cells; ++c)
                fit_p_mat[j * cells + c] = fit.p_mat.empty() ? std::nan("") : fit.p_mat[c];
            n_iter[j] = fit.n_iter;
            at_cap[j] = fit.at_cap;
            const double values[5] = {fit.alpha, fit.beta, fit.r, fit.dispersion,
                                      fit.alpha_beta_diff};
            std::copy(values, values + 5, fitted + 5 * j);
            seconds[j] = took.count();
        };
        // Each worker takes the next job in start order until none is left, a fit failed or,
        // polled on the caller's thread (the only one that may ask the host), the user
        // interrupted.
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> asked{false};
        const auto go_on = [&] {
            if (interrupt_pending && std::this_thread::get_id() == caller && interrupt_pending()) {
                asked = true;
                stop = true;
            }
            return !stop;
        };
        parallel_for(std::max(workers, 1), std::max(workers, 1), [&](int w) {
            for (std::size_t k; go_on() && (k = next++) < J;) fit_one(order[k], w);
        });
        if (asked) {
            interrupted[0] = 1;
            return;
        }

        // The refusals the fits wrote to the console, in genomic order; then the first failure.
        for (std::size_t j = 0; j < J; ++j)
            if (!errors[j].empty()) console_error(errors[j].c_str());
        for (std::size_t j = 0; j < J; ++j)
            if (failed[j]) {
                failed_job[0] = static_cast<int>(j) + 1;
                throw std::runtime_error(failure[j]);
            }
        // Every fit's notes, in genomic order.
        std::string all_notes;
        for (std::size_t j = 0; j < J; ++j) {
            note_bytes[j] = static_cast<int>(notes[j].size());
            all_notes += notes[j];
        }
        if (!all_notes.empty()) {
            std::ofstream out(notes_path[0], std::ios::binary);
            out << all_notes;
            if (!out) throw std::runtime_error("cannot write the fits' notes");
        }

        std::vector<std::string> part_text;
        for (const std::string &p : parts.paths) part_text.push_back(file_text(p));
        std::ofstream log(trace_path[0], std::ios::binary | std::ios::app);
        if (!log) throw std::runtime_error(std::string("cannot open the trace log ") + trace_path[0]);
        for (std::size_t j = 0; j < J; ++j) {
            const std::string &text = part_text[traces[j].part];
            const std::size_t to = std::min(traces[j].to, text.size());
            const std::size_t from = std::min(traces[j].from, to);
            log.write(text.data() + from, static_cast<std::streamsize>(to - from));
        }
        log.flush();
        if (!log) throw std::runtime_error(std::string("cannot write the trace log ") + trace_path[0]);
    });
}

}  // extern "C"
