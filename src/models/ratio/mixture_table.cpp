// The genome-wide mixture's emission columns, kept by c0, level and dispersion (see
// models/ratio/mixture_table.h).
#include <algorithm>
#include <cstring>

#include "models/ratio/emission_columns.h"
#include "models/ratio/mixture_table.h"

namespace copyhmm {

namespace {

// The doubles the kept columns of one table may hold together (a fit of its own has one, and
// fits run side by side on threads), and the columns a table keeps at most; it keeps room for
// two calls' columns whatever the pairs, so that a call never gives way a column it reads.
constexpr std::size_t kKeptDoubles = std::size_t(1) << 20;
constexpr std::size_t kMostColumns = 1024;

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

}  // namespace

MixtureTable::MixtureTable(const RatioPairs &pairs, std::size_t states)
    : pairs_(pairs),
      capacity_(std::max(2 * states, std::min(kKeptDoubles / std::max<std::size_t>(1, pairs.s.size()),
                                              kMostColumns))) {
    kept_.reserve(capacity_);
}

MixtureTable::Kept *MixtureTable::find(std::uint64_t c0, std::uint64_t level, std::uint64_t v) {
    for (Kept &k : kept_)
        if (k.c0 == c0 && k.level == level && k.v == v) return &k;
    return nullptr;
}

MixtureTable::Kept &MixtureTable::slot() {
    if (kept_.size() < capacity_) {
        kept_.emplace_back();
        return kept_.back();
    }
    Kept *oldest = nullptr;
    for (Kept &k : kept_)
        if (k.used != call_ && (!oldest || k.used < oldest->used)) oldest = &k;
    return *oldest;
}

const double *MixtureTable::columns(const std::vector<double> &level, double c0, double v,
                                   std::size_t regular_state, int threads,
                                   std::vector<const double *> &column) {
    const std::size_t S = level.size(), D = pairs_.s.size();
    if (spread_.empty() && D > 0) spread_ = ratio_outlier_spread(pairs_);
    ++call_;
    // The columns found are marked read before any is formed, so that none of them gives way.
    std::vector<Kept *> found(S);
    for (std::size_t k = 0; k < S; ++k) {
        Kept *e = find(bits(c0), bits(level[k]), bits(v));
        if (e && (k != regular_state || e->regular.size() == D)) {
            e->used = call_;
            found[k] = e;
        }
    }
    std::vector<double> new_level;
    std::vector<Kept *> formed;
    for (std::size_t k = 0; k < S; ++k) {
        if (found[k]) continue;
        // A column kept without the regular shares asked for now is formed again in place.
        Kept *e = find(bits(c0), bits(level[k]), bits(v));
        if (!e) {
            e = &slot();
            e->c0 = bits(c0);
            e->level = bits(level[k]);
            e->v = bits(v);
            e->regular.clear();
        }
        e->used = call_;
        e->column.resize(D);
        if (k == regular_state) e->regular.resize(D);
        found[k] = e;
        if (std::find(formed.begin(), formed.end(), e) == formed.end()) {
            formed.push_back(e);
            new_level.push_back(level[k]);
        }
    }
    if (!formed.empty()) {
        std::vector<double *> out, shares;
        for (Kept *e : formed) {
            out.push_back(e->column.data());
            shares.push_back(e->regular.empty() ? nullptr : e->regular.data());
        }
        ratio_log_emission_columns(pairs_, new_level, c0, v, spread_, out, shares, threads);
    }
    column.resize(S);
    for (std::size_t k = 0; k < S; ++k) column[k] = found[k]->column.data();
    return regular_state < S ? found[regular_state]->regular.data() : nullptr;
}

}  // namespace copyhmm
