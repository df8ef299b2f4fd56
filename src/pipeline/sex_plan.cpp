/*
 * Records what each chromosome is expected to hold, then uses it to drop windows from the fits and
 * to choose those that set the genome-wide levels. plan_sex_chromosomes has to run first, because
 * the other two look up plan.sex.chromosomes by the chromosome indices in the informative rows.
 */
#include "pipeline/sex_plan.h"

#include <utility>

namespace copyhmm {

void plan_sex_chromosomes(const WindowTable &t, const Informative &in, const Settings &settings,
                          GenomePlan &plan, int threads) {
    std::vector<ChromosomeKind> kinds;
    for (const std::string &name : t.chrom_names) kinds.push_back(chromosome_kind(name));
    plan.sex = read_sex_chromosomes(kinds, in.chrom, in.sample, in.control, settings.sample_sex,
                                    settings.control_sex, threads);
}

// Compacts the rows in place: i walks the whole table, row the informative windows, kept the next
// slot to fill. With flags 1, 0, 1, 1 and the second informative row unfitted, rows 0 and 2 end up
// in slots 0 and 1, the flags become 1, 0, 0, 1 and n_informative is 2.
void leave_out_unfitted(Informative &in, GenomePlan &plan) {
    const std::vector<ChromosomeExpectation> &e = plan.sex.chromosomes;
    bool any = false;
    for (const ChromosomeExpectation &c : e) any = any || !c.fitted;
    if (!any) return;
    std::size_t kept = 0, row = 0;
    for (std::size_t i = 0; i < plan.informative.size(); ++i) {
        if (!plan.informative[i]) continue;
        const int c = in.chrom[row];
        if (e[static_cast<std::size_t>(c)].fitted) {
            // kept never passes row, so no row is overwritten before it is read.
            in.chrom[kept] = c;
            in.sample[kept] = in.sample[row];
            in.control[kept] = in.control[row];
            in.start[kept] = in.start[row];
            in.end[kept] = in.end[row];
            ++kept;
        } else {
            plan.informative[i] = 0;
        }
        ++row;
    }
    for (auto *v : {&in.chrom, &in.sample, &in.control}) v->resize(kept);
    for (auto *v : {&in.start, &in.end}) v->resize(kept);
    plan.n_informative = kept;
}

namespace {

std::vector<double> kept_values(const std::vector<double> &v, const std::vector<bool> &keep) {
    std::vector<double> out;
    // An absent covariate stays empty; otherwise its values must line up with the rows of in.
    if (v.empty()) return out;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (keep[i]) out.push_back(v[i]);
    return out;
}

}  // namespace

LevelWindows level_windows(const Informative &in, const GenomePlan &plan,
                           WindowCovariates covariates) {
    LevelWindows w;
    std::vector<bool> keep(in.chrom.size(), true);
    bool any_autosome = false;
    if (plan.sex.present)
        for (std::size_t i = 0; i < in.chrom.size(); ++i) {
            keep[i] = plan.sex.chromosomes[static_cast<std::size_t>(in.chrom[i])].kind ==
                      ChromosomeKind::autosome;
            any_autosome = any_autosome || keep[i];
        }
    // Also taken when there are no sex chromosomes, since the flag is then never set.
    if (!any_autosome) {
        w.sample = in.sample;
        w.control = in.control;
        w.covariates = std::move(covariates);
        return w;
    }
    for (std::size_t i = 0; i < keep.size(); ++i)
        if (keep[i]) {
            w.sample.push_back(in.sample[i]);
            w.control.push_back(in.control[i]);
        }
    w.covariates.gc = kept_values(covariates.gc, keep);
    w.covariates.mappability = kept_values(covariates.mappability, keep);
    return w;
}

}  // namespace copyhmm
