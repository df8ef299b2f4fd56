# The default model and starting values; every rule is the library's own (docs/models.md).

#' @export
default_multipliers <- function(n_states = 4L) {
  if (!is.numeric(n_states) || length(n_states) != 1L || !is.finite(n_states) ||
      n_states != round(n_states) || n_states < 2) {
    fail("'n_states' must be a whole number of at least 2")
  }
  native_default_multipliers(as.integer(n_states))
}

#' @export
copyhmm_defaults <- function(x = NULL, chrom = NULL, start = NULL, end = NULL, sample = NULL,
                             control = NULL, model = c("ratio", "specified"), K = NULL) {
  windows <- as_windows(x, chrom, start, end, sample, control)
  plan <- native_plan(coded_windows(windows), plan_settings(model, K))
  plan[c("model", "K", "c0", "purity", "dispersion", "alpha", "beta", "r", "p_mat", "weights",
         "unit")]
}
