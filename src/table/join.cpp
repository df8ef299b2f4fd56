/*
 * Works in two passes: a sequential one merges chromosome names and offsets and checks the seams
 * between pieces, then a parallel one concatenates the columns. The first must end before the
 * second starts, since it reads the pieces' starts and ends, which the second frees.
 */
#include "table/join.h"

#include <string>
#include <type_traits>
#include <unordered_set>

#include "core/parallel_for.h"

namespace copyhmm::table {

namespace {

// Appends one column of every piece to the joined table's, freeing the pieces' copies.
template <class T>
void join_column(std::vector<WindowTable> &pieces, std::size_t total, WindowTable &joined,
                 std::vector<T> WindowTable::*column) {
    std::vector<T> &to = joined.*column;
    to.reserve(total);
    for (WindowTable &p : pieces) {
        std::vector<T> &from = p.*column;
        to.insert(to.end(), from.begin(), from.end());
        // Swapping with an empty temporary releases the storage at once; clear() would keep the
        // capacity.
        std::vector<T>().swap(from);
    }
}

// Indexed like `present`, so the order here must match its flags.
constexpr std::vector<double> WindowTable::*kCovariateColumns[kCovariateCount] = {
    &WindowTable::gc, &WindowTable::n_fraction, &WindowTable::mappability};

}  // namespace

bool join_pieces(std::vector<WindowTable> &pieces, const CovariatesPresent &present, int threads,
                 WindowTable &joined) {
    joined = WindowTable();
    joined.chrom_first.push_back(0);
    std::unordered_set<std::string> named;
    std::size_t total = 0;
    bool any = false;
    std::int64_t last_end = 0;  // of the last window in the pieces before
    for (WindowTable &p : pieces) {
        for (std::size_t c = 0; c < p.chrom_names.size(); ++c) {
            std::string &name = p.chrom_names[c];
            // The chromosome runs on across the seam, so it gets no new name or offset. A start
            // equal to last_end is accepted.
            if (c == 0 && any && name == joined.chrom_names.back()) {
                if (p.start[0] < last_end) return false;
                continue;
            }
            if (!named.insert(name).second) return false;
            // Offsets within a piece shift by the windows before it: 5 earlier windows and a local
            // offset of 3 give 8. The very first chromosome already has its 0.
            if (any) joined.chrom_first.push_back(total + p.chrom_first[c]);
            joined.chrom_names.push_back(std::move(name));
            any = true;
        }
        total += p.size();
        // An empty piece leaves last_end as it was, so the next seam is still checked.
        if (p.size() != 0) last_end = p.end.back();
    }
    joined.chrom_first.push_back(total);
    // The columns one per task, each copied in one pass into memory not touched before.
    std::vector<int> columns = {0, 1, 2, 3};
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (present[k]) columns.push_back(4 + static_cast<int>(k));
    // Tasks share no vector, as each handles a different column of the pieces and of the result.
    parallel_for(static_cast<int>(columns.size()), threads, [&](int i) {
        switch (columns[static_cast<std::size_t>(i)]) {
            case 0: return join_column(pieces, total, joined, &WindowTable::start);
            case 1: return join_column(pieces, total, joined, &WindowTable::end);
            case 2: return join_column(pieces, total, joined, &WindowTable::sample);
            case 3: return join_column(pieces, total, joined, &WindowTable::control);
            default:
                return join_column(pieces, total, joined,
                                   kCovariateColumns[columns[static_cast<std::size_t>(i)] - 4]);
        }
    });
    return true;
}

}  // namespace copyhmm::table
