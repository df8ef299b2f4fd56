/*
 * Builds one '#' line from left to right straight in the stream: each helper is handed the text
 * that must follow its own, so the separators and the line end are chosen in one place, at the top
 * call.
 */
#include "output/params_sexes.h"

#include <cmath>

namespace copyhmm {

namespace {

void put_depth(std::FILE *out, const char *name, double depth, const char *after) {
    // NA stands for a depth that is NaN; others keep three significant digits, so 1.0149 prints as
    // 1.01.
    if (std::isnan(depth))
        std::fprintf(out, "%s NA%s", name, after);
    else
        std::fprintf(out, "%s %.3g%s", name, depth, after);
}

void put_reading(std::FILE *out, const char *library, const SexReading &r, const char *after) {
    std::fprintf(out, "%s %s (", library, sex_name(r.sex));
    // This path writes after itself, since it leaves before the shared ending below.
    if (!r.inferred) {
        std::fprintf(out, "given)%s", after);
        return;
    }
    std::fputs("read: ", out);
    put_depth(out, "chrX", r.x_depth, ", ");
    put_depth(out, "chrY", r.y_depth, "");
    if (mixed_pool(r)) std::fprintf(out, "; a pool with males: chrX %.3g copies", x_copies(r));
    std::fputs(")", out);
    std::fputs(after, out);
}

}  // namespace

void write_params_sexes(std::FILE *out, const SexChromosomes &sex) {
    if (!sex.present) return;
    std::fputs("# sexes: ", out);
    put_reading(out, "sample", sex.sample, ", ");
    put_reading(out, "control", sex.control, "\n");
}

}  // namespace copyhmm
