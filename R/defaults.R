# The default model and starting values; every rule is the library's own (copyhmm_segment.h).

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
                             control = NULL, K = default_multipliers(4L)) {
  windows <- as_windows(x, chrom, start, end, sample, control)
  check_multipliers(K)
  defaults_for(windows[native_informative(windows$sample, windows$control), ], K)
}

defaults_for <- function(windows, K) {
  S <- length(K)
  transitions <- native_default_transitions(S)
  c(list(K = as.double(K), c0 = native_estimate_c0_states(windows$sample, windows$control, K)),
    as.list(native_default_emission(windows$control)), transitions,
    list(unit = native_coordinate_unit(chrom_codes(windows$chrom), windows$start, windows$end)))
}

chrom_codes <- function(chrom) match(chrom, unique(chrom))
