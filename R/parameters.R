# Checks of the model and starting values given by the caller, each naming its argument.

is_number <- function(v) is.numeric(v) && length(v) == 1L && is.finite(v)

check_multipliers <- function(K) {
  if (!is.numeric(K) || length(K) < 2L) {
    fail("'K' must hold a copy-ratio multiplier for each of at least 2 states")
  }
  if (any(!is.finite(K)) || any(K < 0)) {
    fail("'K' must hold non-negative finite multipliers%s", first_at(!is.finite(K) | K < 0, K, "element"))
  }
  if (K[2] != 1) {
    fail("'K'[2] is state 1, the normal state: its multiplier must be 1, got %s", format(K[2]))
  }
}

check_positive <- function(value, name) {
  if (!is_number(value) || value <= 0) fail("'%s' must be a single positive finite number", name)
}

check_rate_matrix <- function(p_mat, S) {
  if (!is.numeric(p_mat) || !is.matrix(p_mat) || any(dim(p_mat) != S)) {
    fail("'p_mat' must be a %d x %d numeric matrix, one row and column per state", S, S)
  }
  if (any(!is.finite(p_mat)) || any(p_mat < 0)) {
    fail("'p_mat' must hold non-negative finite rates")
  }
  sums <- rowSums(p_mat)
  if (any(sums > 1)) {
    k <- which(sums > 1)[1]
    fail("'p_mat' row %d sums to %s, above 1", k, format(sums[k]))
  }
}

check_weights <- function(weights, S) {
  if (!is.numeric(weights) || length(weights) != S || any(!is.finite(weights))) {
    fail("'weights' must hold %d finite numbers, one per state", S)
  }
  if (any(weights <= -1)) {
    fail("'weights' must lie above -1%s", first_at(weights <= -1, weights, "element"))
  }
}

# A trace-log path that can be appended to, checked without creating anything.
check_log_file <- function(log_file) {
  if (!is.character(log_file) || length(log_file) != 1L || is.na(log_file) || !nzchar(log_file)) {
    fail("'log_file' must be a single file path")
  }
  dir <- dirname(log_file)
  if (!dir.exists(dir)) fail("'log_file' cannot be written: folder %s does not exist", dir)
  if (dir.exists(log_file)) fail("'log_file' cannot be written: %s is a folder", log_file)
  target <- if (file.exists(log_file)) log_file else dir
  if (file.access(target, 2L) != 0L) {
    fail("'log_file' cannot be written: no permission to write %s", target)
  }
}

check_backend <- function(cores, BPPARAM) {
  if (!is_number(cores) || cores < 1 || cores != round(cores)) {
    fail("'cores' must be a whole number of at least 1")
  }
  if (!is.null(BPPARAM)) {
    if (!requireNamespace("BiocParallel", quietly = TRUE)) {
      fail("'BPPARAM' needs the BiocParallel package, which is not installed")
    }
    if (!methods::is(BPPARAM, "BiocParallelParam")) {
      fail("'BPPARAM' must be a BiocParallel backend such as BiocParallel::MulticoreParam()")
    }
  }
}
