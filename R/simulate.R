# Simulated genomes with known copy-number states, for examples, tests and benchmarks.

#' @export
simulate_genome <- function(layout, window = 10000, depth = 100, c0 = 1.2,
                            K = default_multipliers(4L), shape = 20, empty = 0, seed = 1L) {
  if (!is.data.frame(layout) || !all(c("chrom", "windows", "state") %in% names(layout))) {
    fail("'layout' must be a data frame with columns 'chrom', 'windows' and 'state'")
  }
  if (any(layout$windows < 1) || any(!layout$state %in% (seq_along(K) - 1L))) {
    fail("'layout' must give at least 1 window per run and states from 0 to %d", length(K) - 1L)
  }
  if (exists(".Random.seed", envir = globalenv())) {
    saved <- get(".Random.seed", envir = globalenv())
    on.exit(assign(".Random.seed", saved, envir = globalenv()))
  } else {
    on.exit(rm(".Random.seed", envir = globalenv()))
  }
  set.seed(seed)
  chrom <- rep(as.character(layout$chrom), layout$windows)
  state <- rep(as.integer(layout$state), layout$windows)
  index <- stats::ave(seq_along(chrom), chrom, FUN = seq_along)
  n <- length(chrom)
  lambda <- stats::rgamma(n, shape = shape, rate = shape / depth)
  control <- stats::rpois(n, lambda)
  sample <- stats::rpois(n, c0 * K[state + 1L] * lambda)
  no_reads <- stats::runif(n) < empty
  control[no_reads] <- 0L
  sample[no_reads] <- 0L
  data.frame(chrom = chrom, start = (index - 1) * window, end = index * window,
             sample = as.integer(sample), control = as.integer(control), true_state = state,
             true_copy_ratio = K[state + 1L], stringsAsFactors = FALSE)
}
