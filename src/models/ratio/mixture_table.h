// The emission table of the genome-wide mixture (models/ratio/mixture.h) over one set of pairs,
// a column per state. A state's column depends on c0, its level and the dispersion alone, and
// the fits come back to the same ones: a fit that holds c0 and purity moves only the deletion's
// level from round to round, and every search of the dispersion starts from the same bracket,
// so its first points recur. Columns are kept by those three values (their bits), the least
// recently used given way once the columns kept reach a budget of doubles. A column kept is the
// one forming it again would give, so the tables are the same as without keeping any.
#ifndef COPYHMM_MODELS_RATIO_MIXTURE_TABLE_H
#define COPYHMM_MODELS_RATIO_MIXTURE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/ratio/ratio_model.h"

namespace copyhmm {

class MixtureTable {
public:
    // pairs is read, not copied: it must outlive the table. states: the columns of one call.
    MixtureTable(const RatioPairs &pairs, std::size_t states);

    // The columns of the states at level under c0 and v: column[k][i] is ratio_log_emission's
    // out[i * S + k]. Returns, when regular_state < S, that state's regular shares
    // (ratio_log_emission's regular[i * S + regular_state]), else null. Columns and shares stay
    // valid until the next call. On up to threads threads; the same values whatever it is.
    const double *columns(const std::vector<double> &level, double c0, double v,
                          std::size_t regular_state, int threads,
                          std::vector<const double *> &column);

private:
    struct Kept {
        std::uint64_t c0, level, v;
        std::vector<double> column, regular;  // regular empty unless it was asked for
        std::uint64_t used;                   // the call that last read it
    };
    Kept *find(std::uint64_t c0, std::uint64_t level, std::uint64_t v);
    // A free entry, or the least recently used one not read by this call (kept_ never grows
    // past its reserve, so the entries stay where they are).
    Kept &slot();

    const RatioPairs &pairs_;
    std::vector<double> spread_;  // the outlier part's ln share per total (formed on first use)
    std::size_t capacity_;        // columns kept at most
    std::vector<Kept> kept_;
    std::uint64_t call_ = 0;
};

}  // namespace copyhmm

#endif
