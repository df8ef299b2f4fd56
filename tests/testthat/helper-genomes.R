# Small simulated genomes with known states, and their fits computed once per test run: the
# library is slow on long series, so every fit here has at most a few hundred windows.

known_layout <- data.frame(
  chrom = c("chr1", "chr1", "chr1", "chr2", "chr2"),
  windows = c(40L, 30L, 40L, 50L, 30L),
  state = c(1L, 2L, 1L, 1L, 0L))

known_genome <- function() simulate_genome(known_layout, depth = 120, c0 = 1.3, empty = 0.02,
                                           seed = 11L)

tiny_genome <- function() {
  simulate_genome(data.frame(chrom = c("chrA", "chrA", "chrB"), windows = c(20L, 15L, 25L),
                             state = c(1L, 3L, 1L)), depth = 150, seed = 5L)
}

fit_cache <- new.env()

# A fit of the known genome (by default with the specified model), by name, computed on first
# use.
cached_fit <- function(name, model = "specified", ...) {
  if (is.null(fit_cache[[name]])) {
    fit_cache[[name]] <- segment_counts(known_genome(), model = model, progress = FALSE,
                                        log_file = tempfile(fileext = ".log"), ...)
  }
  fit_cache[[name]]
}

# What must not depend on the backend: every table and the trace log's bytes.
comparable <- function(fit) {
  c(fit[c("windows", "segments", "fits", "model", "c0", "purity", "dispersion", "K", "start",
          "unit", "dropped")],
    list(trace = readBin(fit$log_file, "raw", file.size(fit$log_file))))
}

# A cohort of three samples on three chromosomes, and its segmentations computed once per test
# run.
cohort_layout <- function(states) {
  data.frame(chrom = c("chr1", "chr1", "chr2", "chr3"), windows = c(30L, 20L, 30L, 20L),
             state = states)
}

cohort_genomes <- function() {
  list(A = simulate_genome(cohort_layout(c(1L, 2L, 1L, 0L)), depth = 120, seed = 1L),
       B = simulate_genome(cohort_layout(c(1L, 1L, 0L, 1L)), depth = 120, seed = 2L),
       C = simulate_genome(cohort_layout(c(2L, 1L, 1L, 1L)), depth = 120, seed = 3L))
}

cohort_cache <- new.env()
cached_cohort <- function(name, ...) {
  if (is.null(cohort_cache[[name]])) {
    cohort_cache[[name]] <- segment_cohort(cohort_genomes(), ..., progress = FALSE)
  }
  cohort_cache[[name]]
}
