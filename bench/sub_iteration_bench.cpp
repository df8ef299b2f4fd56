// One sub-iteration of the fitting schedule against the forward, backward and posterior passes
// that it contains, on a generated series of S = 5 states at mean depth 100. A sub-iteration
// adds to those passes the transition matrices, the linear posteriors, the refit of every
// transition-rate row and the refit of the decay rate; the ratio of the two times is its
// overhead. Time per window at two lengths shows how the cost grows with T.
#include <benchmark/benchmark.h>

#include <vector>

#include "entry/call_state.h"
#include "series.h"

namespace {

constexpr int kStates = 5;
constexpr double kDepth = 100;

// A call's inputs and working set after its first sub-iteration: realistic posteriors and rates.
struct Prepared {
    case_file::Case data;
    copyhmm::CallInputs in;
    copyhmm::WorkingSet w;
    copyhmm::CallModel model;
    copyhmm::TraceLog log;
    double r;

    explicit Prepared(int T)
        : data(series::generate(T, kStates, kDepth, 7, series::Features{})),
          in{data.S,           data.T,          data.alpha,    data.beta,
             data.c0,          data.r,          data.sample.data(), data.control.data(),
             data.pos.data(),  data.K.data(),   data.weights.data()},
          w(data.S, data.T),
          model(in),
          log("/dev/null"),
          r(data.r) {
        const int S = data.S;
        for (int k = 0; k < S; ++k)
            for (int l = 0; l < S; ++l) w.p_mat_star[k][l] = data.p_mat[k + l * S];
        model.set_emission(in.alpha, in.beta);
        r = copyhmm::sub_iteration(in, model, w, r, log).r_star;
    }
};

void set_counters(benchmark::State &state, int T) {
    state.counters["per_window"] =
        benchmark::Counter(T, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Passes(benchmark::State &state) {
    const int T = static_cast<int>(state.range(0));
    Prepared p(T);
    copyhmm::inference_pass(p.in, p.model, p.w, p.r, p.log);
    for (auto _ : state) copyhmm::posterior_passes(p.in, p.model, p.w);
    set_counters(state, T);
}

void BM_SubIteration(benchmark::State &state) {
    const int T = static_cast<int>(state.range(0));
    Prepared p(T);
    std::vector<double> start(static_cast<std::size_t>(kStates) * kStates);
    for (int k = 0; k < kStates; ++k)
        for (int l = 0; l < kStates; ++l) start[k * kStates + l] = p.w.p_mat_star[k][l];
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyhmm::sub_iteration(p.in, p.model, p.w, p.r, p.log));
        state.PauseTiming();
        for (int k = 0; k < kStates; ++k)
            for (int l = 0; l < kStates; ++l) p.w.p_mat_star[k][l] = start[k * kStates + l];
        state.ResumeTiming();
    }
    set_counters(state, T);
}

BENCHMARK(BM_Passes)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubIteration)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
