# segment_counts(): one call of the library per chromosome, in genomic order, on any backend.

#' @export
segment_counts <- function(x = NULL, chrom = NULL, start = NULL, end = NULL, sample = NULL,
                           control = NULL, K = default_multipliers(4L), c0 = NULL,
                           alpha = NULL, beta = NULL, r = NULL, p_mat = NULL, weights = NULL,
                           log_file = tempfile("copyhmm-", fileext = ".log"), id = "sample",
                           cores = 1L, BPPARAM = NULL, progress = interactive()) {
  windows <- as_windows(x, chrom, start, end, sample, control)
  check_multipliers(K)
  S <- length(K)
  if (!is.null(c0)) check_positive(c0, "c0")
  if (!is.null(alpha)) check_positive(alpha, "alpha")
  if (!is.null(beta)) check_positive(beta, "beta")
  if (!is.null(r) && (!is_number(r) || r < 0)) fail("'r' must be a single non-negative finite number")
  if (!is.null(p_mat)) check_rate_matrix(p_mat, S)
  if (!is.null(weights)) check_weights(weights, S)
  if (!is.character(id) || length(id) != 1L || is.na(id)) fail("'id' must be a single name")
  check_backend(cores, BPPARAM)
  check_log_file(log_file)

  informative <- native_informative(windows$sample, windows$control)
  if (!any(informative)) fail("'sample' and 'control' are 0 in every window: nothing to segment")
  used <- windows[informative, ]
  start_values <- defaults_for(used, K)
  c0_estimated <- is.null(c0)
  if (c0_estimated && !is.finite(start_values$c0)) {
    fail("'c0' cannot be estimated: no window has both counts positive; give 'c0'")
  }
  given <- list(c0 = c0, alpha = alpha, beta = beta, r = r, p_mat = p_mat, weights = weights)
  for (name in names(given)) if (!is.null(given[[name]])) start_values[[name]] <- given[[name]]

  chroms <- unique(windows$chrom)
  jobs <- lapply(chroms, function(ch) chromosome_job(ch, used[used$chrom == ch, ], start_values))
  names(jobs) <- chroms
  if (progress) {
    message(sprintf("copyhmm: %d windows on %d chromosomes (%d without reads dropped), c0 %.4g%s",
                    nrow(windows), length(chroms), sum(!informative), start_values$c0,
                    if (c0_estimated) " (estimated)" else ""))
  }
  fits <- run_jobs(jobs, cores, BPPARAM, progress)
  collect_logs(fits, log_file)
  for (f in fits) if (nzchar(f$warnings)) warning(sprintf("copyhmm, %s: %s", f$chrom, f$warnings), call. = FALSE)
  build_result(windows, informative, fits, start_values, c0_estimated, log_file, id)
}

chromosome_job <- function(chrom, w, start_values) {
  c(list(chrom = chrom, sample = w$sample, control = w$control, start = w$start,
         end = w$end),
    start_values[c("K", "c0", "alpha", "beta", "r", "p_mat", "weights", "unit")])
}

# Runs in a worker, which may be another process or machine: the fit of one chromosome, its
# trace log returned as bytes, and the library's console output apart from "done. " returned as
# warnings.
fit_job <- function(job) {
  started <- proc.time()[["elapsed"]]
  if (length(job$sample) == 0L) {
    return(list(chrom = job$chrom, state = integer(0), n_iter = NA_integer_,
                alpha_beta_diff = NA_real_, alpha = NA_real_, beta = NA_real_, r = NA_real_,
                trace = raw(0), warnings = "", seconds = 0))
  }
  job$log_file <- tempfile("copyhmm-chrom-", fileext = ".log")
  on.exit(unlink(job$log_file))
  console <- utils::capture.output(res <- native_fit_chromosome(job))
  if (res$n_iter == 0L) stop("the library refused the call of chromosome ", job$chrom)
  text <- gsub("done. ", "", paste(console, collapse = ""), fixed = TRUE)
  c(list(chrom = job$chrom), res,
    list(trace = readBin(job$log_file, "raw", file.size(job$log_file)), warnings = trimws(text),
         seconds = proc.time()[["elapsed"]] - started))
}

run_jobs <- function(jobs, cores, BPPARAM, progress) {
  if (!is.null(BPPARAM)) {
    fits <- BiocParallel::bplapply(jobs, fit_job, BPPARAM = BPPARAM)
  } else if (cores > 1L && .Platform$OS.type != "windows") {
    fits <- parallel::mclapply(jobs, fit_job, mc.cores = cores, mc.preschedule = FALSE)
  } else if (cores > 1L) {
    cluster <- parallel::makePSOCKcluster(cores)
    on.exit(parallel::stopCluster(cluster))
    fits <- parallel::parLapply(cluster, jobs, fit_job)
  } else {
    fits <- lapply(jobs, function(job) {
      fit <- fit_job(job)
      if (progress) report(fit)
      fit
    })
    return(fits)
  }
  failed <- vapply(fits, function(f) inherits(f, "try-error") || !is.list(f), logical(1))
  if (any(failed)) stop(sprintf("copyhmm: the fit of chromosome %s failed: %s", names(jobs)[failed][1],
                                as.character(fits[failed][[1]])), call. = FALSE)
  if (progress) for (f in fits) report(f)
  fits
}

report <- function(fit) {
  message(sprintf("copyhmm: %s: %d windows, %s outer iterations, %.1f s", fit$chrom,
                  length(fit$state), format(fit$n_iter), fit$seconds))
}

# The chromosomes' trace logs appended to log_file in genomic order, whatever ran them.
collect_logs <- function(fits, log_file) {
  out <- file(log_file, open = "ab")
  on.exit(close(out))
  for (f in fits) writeBin(f$trace, out)
}
