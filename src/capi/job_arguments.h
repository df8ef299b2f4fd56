// A chromosome's fit as the .C routines take it: the model by name, the plan's fit settings and
// GC curve in the caller's vectors, and the job's windows.
#ifndef COPYHMM_CAPI_JOB_ARGUMENTS_H
#define COPYHMM_CAPI_JOB_ARGUMENTS_H

#include <optional>
#include <stdexcept>
#include <string>

#include "models/model_table.h"
#include "pipeline/pipeline.h"

namespace copyhmm {

inline Model model_of(const char *name) {
    const std::optional<Model> m = model_named(name);
    if (!m)
        throw SettingsError("model", "must be " + model_names("\"") + ", not \"" + name + "\"");
    return *m;
}

// A GC curve of n_knots[0] knots as the caller holds it; none for 0 knots.
inline GcCurve gc_curve_of(const int *n_knots, const double *knot_gc, const double *knot_shift) {
    if (n_knots[0] < 0) throw std::runtime_error("a GC curve cannot have fewer than 0 knots");
    GcCurve curve;
    curve.gc.assign(knot_gc, knot_gc + n_knots[0]);
    curve.shift.assign(knot_shift, knot_shift + n_knots[0]);
    return curve;
}

// The fit settings of a plan as the caller holds them.
inline FitSettings fit_settings(const char *model, int S, const double *K, const double *levels,
                                const double *start, const double *p_mat,
                                const double *weights) {
    FitSettings s;
    s.model = model_of(model);
    s.K.assign(K, K + S);
    s.c0 = levels[0];
    s.purity = levels[1];
    s.dispersion = levels[2];
    s.deletion_level = levels[3];
    s.alpha = start[0];
    s.beta = start[1];
    s.r = start[2];
    s.p_mat.assign(p_mat, p_mat + static_cast<std::size_t>(S) * S);
    s.weights.assign(weights, weights + S);
    return s;
}

// One chromosome's windows as the fit routines take them: counts, coordinates and, where
// present[0] and present[1] say so, gc and mappability.
inline ChromosomeJob routine_job(int n, const int *sample, const int *control, const double *pos,
                                 const int *present, const double *gc,
                                 const double *mappability) {
    ChromosomeJob job;
    job.sample.assign(sample, sample + n);
    job.control.assign(control, control + n);
    job.pos.assign(pos, pos + n);
    if (present[0]) job.gc.assign(gc, gc + n);
    if (present[1]) job.mappability.assign(mappability, mappability + n);
    return job;
}

}  // namespace copyhmm

#endif
