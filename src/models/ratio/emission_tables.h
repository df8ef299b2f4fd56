// The ratio model's emission tables of one chromosome's fit (ratio_log_emission), at the
// dispersions its rounds and searches ask for. Every search of the dispersion runs over the same
// bracket, so on a short chromosome the rounds come back to the same dispersions: a table is
// formed once per dispersion (by its bits) and kept while the tables kept stay small. Tables
// are formed on blocks of pairs over the fit's threads; each is the same, bit for bit, as
// ratio_log_emission's.
#ifndef COPYHMM_MODELS_RATIO_EMISSION_TABLES_H
#define COPYHMM_MODELS_RATIO_EMISSION_TABLES_H

#include <cstdint>
#include <functional>
#include <vector>

#include "models/ratio/ratio_model.h"

namespace copyhmm {

// Per state, the terms of the emission that do not depend on a pair (emission.cpp).
struct RatioStateTerms;

class RatioEmissionTables {
public:
    // pairs and level are read, not copied: they must outlive the tables.
    RatioEmissionTables(const RatioPairs &pairs, const std::vector<double> &level, double c0, int threads);
    ~RatioEmissionTables();
    RatioEmissionTables(const RatioEmissionTables &) = delete;
    RatioEmissionTables &operator=(const RatioEmissionTables &) = delete;

    // The table at dispersion v, [i * S + k]; valid until the next call.
    const std::vector<double> &at(double v);
    // The tables at dispersions v[0] and v[1], formed side by side (each as at() forms it), and
    // read(j, table j) for each of them once its table is there, the two reads side by side
    // too. The tables are valid until the next call.
    void at_both(const double v[2], const std::function<void(int, const std::vector<double> &)> &read);

private:
    struct Kept {
        std::uint64_t v_bits;
        std::vector<double> table;
    };
    const RatioPairs &pairs_;
    const std::vector<double> &level_;
    const double c0_;
    const int threads_;
    std::size_t capacity_;  // tables kept at most
    std::vector<double> spread_;    // per total, the outlier part's ln share
    // The kept table of v, or a slot for it (not `keep`, when given) and whether it is to be formed.
    Kept *slot_of(double v, const Kept *keep, bool &form);
    std::vector<RatioStateTerms> terms_[2]; // scratch: one per state when formed on threads
    std::vector<Kept> kept_;
    std::size_t next_ = 0;  // the kept table to replace next once full
};

}  // namespace copyhmm

#endif
