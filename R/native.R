# Thin wrappers over the library's shared rules (include/copyhmm_segment.h), reached through .C.
# Arguments are coerced here, once, to the types the C side reads.

native_version <- function() {
  .C("copyhmm_version", version = character(1), PACKAGE = "copyhmm")$version
}

native_default_multipliers <- function(n_states) {
  .C("copyhmm_default_multipliers", as.integer(n_states), K = double(n_states),
     PACKAGE = "copyhmm")$K
}

native_estimate_c0 <- function(sample, control) {
  .C("copyhmm_estimate_c0", length(sample), as.integer(sample), as.integer(control),
     c0 = double(1), PACKAGE = "copyhmm")$c0
}

native_estimate_c0_states <- function(sample, control, K) {
  .C("copyhmm_estimate_c0_states", length(sample), as.integer(sample), as.integer(control),
     length(K), as.double(K), c0 = double(1), PACKAGE = "copyhmm")$c0
}

native_default_emission <- function(control) {
  res <- .C("copyhmm_default_emission", length(control), as.integer(control),
            alpha = double(1), beta = double(1), PACKAGE = "copyhmm")
  c(alpha = res$alpha, beta = res$beta)
}

native_default_transitions <- function(n_states) {
  res <- .C("copyhmm_default_transitions", as.integer(n_states), r = double(1),
            p_mat = double(n_states * n_states), weights = double(n_states), PACKAGE = "copyhmm")
  list(r = res$r, p_mat = matrix(res$p_mat, n_states, n_states), weights = res$weights)
}

native_coordinate_unit <- function(chrom_code, start, end) {
  .C("copyhmm_coordinate_unit", length(start), as.integer(chrom_code), as.double(start),
     as.double(end), unit = double(1), PACKAGE = "copyhmm")$unit
}

native_informative <- function(sample, control) {
  .C("copyhmm_informative_windows", length(sample), as.integer(sample), as.integer(control),
     keep = integer(length(sample)), n_keep = integer(1), PACKAGE = "copyhmm")$keep == 1L
}

native_log2_ratio <- function(sample, control, c0) {
  .C("copyhmm_log2_ratio", length(sample), as.integer(sample), as.integer(control),
     as.double(c0), log2_ratio = double(length(sample)), PACKAGE = "copyhmm")$log2_ratio
}

native_collapse_segments <- function(chrom_code, state, log2_ratio) {
  n <- length(state)
  res <- .C("copyhmm_collapse_segments", n, as.integer(chrom_code), as.integer(state),
            as.double(log2_ratio), n_segments = integer(1), first = integer(n),
            last = integer(n), state = integer(n), mean = double(n), PACKAGE = "copyhmm")
  keep <- seq_len(res$n_segments)
  list(first = res$first[keep] + 1L, last = res$last[keep] + 1L, state = res$state[keep],
       mean = res$mean[keep])
}

# One chromosome's fit; job holds its informative windows and every starting value.
native_fit_chromosome <- function(job) {
  n <- length(job$sample)
  S <- length(job$K)
  .C("copyhmm_fit_chromosome", as.integer(S), as.integer(n), as.integer(job$sample),
     as.integer(job$control), as.double(job$start), as.double(job$end), as.double(job$unit),
     as.double(job$K), as.double(job$c0), as.double(job$alpha), as.double(job$beta),
     as.double(job$r), as.double(job$p_mat), as.double(job$weights),
     as.character(job$log_file), state = integer(n), n_iter = integer(1),
     alpha_beta_diff = double(1), alpha = double(1), beta = double(1), r = double(1),
     PACKAGE = "copyhmm")[c("state", "n_iter", "alpha_beta_diff", "alpha", "beta", "r")]
}
