# segment_cohort(): segment_counts() on every sample of a cohort, one sample per job on any
# BiocParallel backend. A job returns its trace log as bytes, so that workers on other machines
# need no file system shared with the caller, and every result is the one a serial run gives.

#' @export
segment_cohort <- function(x, ..., ids = NULL, log_dir = tempfile("copyhmm-cohort-"),
                           BPPARAM = NULL, progress = interactive()) {
  if (is.character(x)) x <- as.list(x)
  if (!is.list(x) || is.data.frame(x) || length(x) == 0L) {
    fail("'x' must be a non-empty list of window tables (data frames or table paths)")
  }
  ids <- cohort_ids(x, ids)
  taken <- intersect(names(list(...)), c("x", "id", "log_file", "cores", "BPPARAM", "progress"))
  if (length(taken) > 0L) fail("'%s' is set by segment_cohort() for each sample", taken[1])
  check_backend(1L, BPPARAM)
  if (!is.character(log_dir) || length(log_dir) != 1L || is.na(log_dir) || !nzchar(log_dir)) {
    fail("'log_dir' must be a single folder path")
  }
  if (!dir.exists(log_dir) && !dir.create(log_dir, recursive = TRUE)) {
    fail("'log_dir' cannot be created: '%s'", log_dir)
  }
  settings <- list(...)
  # A worker may run in another folder: table paths are made absolute here.
  x <- lapply(x, function(e) {
    if (is.character(e) && length(e) == 1L && !is.na(e)) normalizePath(path.expand(e), mustWork = FALSE)
    else e
  })
  jobs <- lapply(seq_along(x), function(i) list(x = x[[i]], id = ids[i], settings = settings))
  if (progress) message(sprintf("copyhmm: segmenting %s", counted(length(jobs), "sample")))
  report_sample <- sample_reporter(ids, progress)
  if (is.null(BPPARAM)) {
    results <- lapply(seq_along(jobs), function(i) {
      r <- cohort_job(jobs[[i]])
      report_sample(i, r)
      r
    })
  } else {
    # A backend hands the results back only once all are done; BiocParallel's own progress bar
    # (progressbar = TRUE in the backend) shows them finishing.
    results <- BiocParallel::bplapply(jobs, in_worker("cohort_job"), BPPARAM = BPPARAM)
    for (i in seq_along(results)) report_sample(i, results[[i]], live = FALSE)
  }
  samples <- lapply(seq_along(results), function(i) {
    r <- results[[i]]
    if (!is.null(r$error)) fail("copyhmm: sample '%s': %s", ids[i], r$error)
    for (w in r$warnings) warning(sprintf("sample '%s': %s", ids[i], w), call. = FALSE)
    r$fit$log_file <- file.path(log_dir, paste0(ids[i], ".log"))
    writeBin(r$trace, r$fit$log_file)
    r$fit
  })
  structure(stats::setNames(samples, ids), class = "copyhmm_cohort")
}

# The IDs: given, else the names of x, else the base names of table paths without their
# extensions. Unique, and each one an ID the output formats can hold.
cohort_ids <- function(x, ids) {
  if (is.null(ids)) ids <- names(x)
  if (is.null(ids)) {
    paths <- vapply(x, function(e) if (is.character(e) && length(e) == 1L) e else NA_character_,
                    character(1))
    if (anyNA(paths)) fail("'ids' is needed when 'x' is an unnamed list of data frames")
    ids <- sub("(\\.tsv|\\.txt)?(\\.gz)?$", "", basename(paths))
  }
  if (!is.character(ids) || length(ids) != length(x) || anyNA(ids) || !all(nzchar(ids))) {
    fail("'ids' must give a non-empty name for each of the %d samples", length(x))
  }
  twice <- unique(ids[duplicated(ids)])
  if (length(twice) > 0L) fail("'ids' names sample '%s' twice", twice[1])
  bad <- grepl("[\t\r\n/]", ids)
  if (any(bad)) fail("'ids' must not hold a tab, a line end or a slash: '%s'", ids[bad][1])
  ids
}

# Runs in a worker: one sample, its failure returned as text so that the caller can name the
# sample, and its warnings collected rather than lost in the worker's log.
cohort_job <- function(job) {
  started <- proc.time()[["elapsed"]]
  log_file <- tempfile("copyhmm-sample-", fileext = ".log")
  on.exit(unlink(log_file))
  warnings <- character(0)
  fit <- tryCatch(withCallingHandlers(
    do.call(segment_counts, c(list(job$x, id = job$id, log_file = log_file, progress = FALSE),
                              job$settings)),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    }), error = function(e) conditionMessage(e))
  if (is.character(fit)) return(list(error = fit))
  list(fit = fit, trace = readBin(log_file, "raw", file.size(log_file)), warnings = warnings,
       seconds = proc.time()[["elapsed"]] - started)
}

#' @export
`[.copyhmm_cohort` <- function(x, i, ...) structure(unclass(x)[i], class = "copyhmm_cohort")

#' @export
print.copyhmm_cohort <- function(x, ...) {
  cat(sprintf("copyhmm cohort of %s\n", counted(length(x), "sample")))
  print(cohort_overview(x), row.names = FALSE)
  invisible(x)
}

# One row per sample: its size, its model and the levels the plan found.
cohort_overview <- function(x) {
  data.frame(ID = names(x),
             windows = vapply(x, function(s) nrow(s$windows), integer(1)),
             dropped = vapply(x, function(s) as.integer(s$dropped), integer(1)),
             segments = vapply(x, function(s) nrow(s$segments), integer(1)),
             model = vapply(x, `[[`, character(1), "model"),
             c0 = vapply(x, `[[`, double(1), "c0"),
             purity = vapply(x, `[[`, double(1), "purity"),
             row.names = NULL, stringsAsFactors = FALSE)
}
