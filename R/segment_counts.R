# segment_counts(): the library's plan of the genome, one fit per chromosome in genomic order on
# any backend, and the library's collection of states into segments.

#' @export
segment_counts <- function(x = NULL, chrom = NULL, start = NULL, end = NULL, sample = NULL,
                           control = NULL, model = c("ratio", "specified"), K = NULL,
                           c0 = NULL, purity = NULL, alpha = NULL, beta = NULL, r = NULL,
                           p_mat = NULL, weights = NULL, ploidy = NULL, solution = NULL,
                           sample_sex = "auto", control_sex = "auto",
                           log_file = tempfile("copyhmm-", fileext = ".log"), id = "sample",
                           cores = 1L, BPPARAM = NULL, progress = interactive(),
                           merge_weak = TRUE) {
  windows <- as_windows(x, chrom, start, end, sample, control)
  picked <- solution_settings(solution, c0, purity, ploidy)
  settings <- plan_settings(model, K, picked$c0, picked$purity, alpha, beta, r, p_mat, weights,
                            ploidy)
  settings$sex <- c(sample = sex_code(sample_sex, "sample_sex"),
                    control = sex_code(control_sex, "control_sex"))
  check_id(id)
  check_progress(progress)
  check_merge_weak(merge_weak)
  check_backend(cores, BPPARAM)
  check_log_file(log_file)
  table_path <- if (is.character(x) && length(x) == 1L) path.expand(x) else NULL
  if (!is.null(table_path)) {
    native_check_outputs_apart(list(x = table_path), list(log_file = path.expand(log_file)))
  }
  if (progress) report_start(windows, settings)
  plan <- native_plan(coded_windows(windows), settings, if (is.numeric(cores)) cores else 1L)
  for (w in plan$warnings) warning(sprintf("copyhmm: %s", w), call. = FALSE)

  if (progress) report_plan(windows, plan)
  fits <- fit_genome(windows, plan, cores, BPPARAM, progress, log_file)
  for (j in which(nzchar(fits$warnings))) {
    warning(sprintf("copyhmm, %s: %s", fits$table$chrom[j], fits$warnings[j]), call. = FALSE)
  }
  state <- rep(-1L, nrow(windows))
  state[plan$informative] <- fits$state
  posterior <- rep(NA_real_, nrow(windows))
  posterior[plan$informative] <- fits$posterior
  if (merge_weak) {
    revised <- native_revise_states(coded_windows(windows), state, plan)
    posterior <- revised_posteriors(windows, plan, fits, state, revised$state, posterior, cores)
    state <- revised$state
    if (progress && revised$undone > 0L) {
      message(sprintf("copyhmm: merged %s that the genome's noise does not tell apart",
                      counted(revised$undone, "change of state")))
    }
  }
  result <- build_result(windows, plan, fits, state, posterior, log_file, id)
  result$table_path <- table_path
  result
}

# The windows' posteriors after the revision of their states: those of each chromosome whose
# states it changed formed anew under that chromosome's fit (one more forward and backward
# pass, in this process on up to `cores` threads); the others' as their fits gave them.
revised_posteriors <- function(windows, plan, fits, before, after, posterior, cores) {
  at <- which(plan$informative)
  code <- attr(windows, "chrom_code")[at]
  threads <- native_threads_per_fit(if (is.numeric(cores)) cores else 1L, 1L)
  for (chrom in unique(code[before[at] != after[at]])) {
    w <- at[code == chrom]
    fit <- c(as.list(fits$table[chrom, c("alpha", "beta", "r", "dispersion", "alpha_beta_diff")]),
             list(fit_p_mat = fits$p_mat[, chrom]))
    posterior[w] <- native_job_posteriors(job_settings(plan, chrom), windows$sample[w],
                                          windows$control[w], plan$pos[w], fit, after[w],
                                          threads, windows$gc[w], windows$mappability[w])
  }
  posterior
}

# The fits of a genome's chromosomes, in genomic order, as columns: "table" (fit_table's),
# the fitted windows' states and posteriors one chromosome after another, each chromosome's
# final rates (a column of "p_mat", NA for one not fitted), console notes ("warnings") and
# seconds. Their traces are appended to log_file in genomic order.
fit_genome <- function(windows, plan, cores, BPPARAM, progress, log_file) {
  # Without progress to report as the fits finish, the library fits every job in one call on
  # its own threads.
  if (is.null(BPPARAM) && !progress) return(fit_in_library(windows, plan, cores, log_file))
  jobs <- chromosome_jobs(windows, plan)
  run <- run_jobs(jobs, cores, BPPARAM, progress)
  collect_logs(run$traces, log_file)
  fits <- run$fits
  S <- length(plan$K)
  list(table = fit_table(fits), state = unlist(lapply(fits, `[[`, "state"), use.names = FALSE),
       posterior = unlist(lapply(fits, `[[`, "posterior"), use.names = FALSE),
       p_mat = vapply(fits, function(f) if (length(f$state)) f$fit_p_mat else rep(NA_real_, S * S),
                      double(S * S), USE.NAMES = FALSE),
       warnings = vapply(fits, `[[`, character(1), "warnings", USE.NAMES = FALSE),
       seconds = vapply(fits, `[[`, double(1), "seconds"))
}

# The plan's settings of chromosome c's fit: on a sex chromosome, the c0 the plan gives it.
job_settings <- function(plan, c) {
  settings <- plan[c("model", "K", "c0", "purity", "dispersion", "deletion_level", "alpha", "beta",
                     "r", "p_mat", "weights", "gc_curve")]
  if (plan$sex$present) settings$c0 <- plan$sex$chromosomes$c0[c]
  settings
}

# One job per chromosome, in genomic order: its informative windows and the plan's settings. A
# chromosome without informative windows keeps an empty job, reported but not fitted.
chromosome_jobs <- function(windows, plan) {
  code <- attr(windows, "chrom_code")
  chroms <- attr(windows, "chrom_names")
  used <- plan$informative
  # Every column split by chromosome in one pass rather than subset once per chromosome; the
  # codes 1, 2, ... are a factor's codes already.
  of_chrom <- structure(code[used], levels = as.character(seq_along(chroms)), class = "factor")
  by_chrom <- function(v) if (is.null(v)) list(NULL) else unname(split(v[used], of_chrom))
  n_windows <- tabulate(code, length(chroms))
  jobs <- .mapply(function(c, chrom, n_windows, sample, control, pos, gc, mappability) {
    # gc and mappability, the columns the fit's GC correction reads: NULL where the table has none.
    list(chrom = chrom, n_windows = n_windows, sample = sample, control = control, pos = pos,
         gc = gc, mappability = mappability, settings = job_settings(plan, c))
  }, list(seq_along(chroms), chroms, n_windows, by_chrom(windows$sample), by_chrom(windows$control),
          by_chrom(plan$pos), by_chrom(windows$gc), by_chrom(windows$mappability)), NULL)
  stats::setNames(jobs, chroms)
}

# Runs in a worker, which may be another process or machine: the fits of a batch of jobs, in its
# order, each reported to on_fit as it finishes. The fits append their trace logs to one file
# and the library's console notes to one capture, which each fit gets as its warnings. Returns
# the fits and their traces as bytes: one for each fit, or the batch's whole with
# each_trace = FALSE (for a caller that keeps the batch's order).
fit_jobs <- function(batch, on_fit = NULL, each_trace = TRUE) {
  trace_path <- tempfile("copyhmm-fits-", fileext = ".log")
  console <- textConnection(NULL, "w", local = TRUE)
  sink(console)
  on.exit({
    sink()
    close(console)
    unlink(trace_path)
  })
  fits <- vector("list", length(batch))
  ends <- numeric(length(batch))  # the trace file's size after each fit
  noted <- 0L
  for (i in seq_along(batch)) {
    fit <- fit_job(batch[[i]], trace_path)
    # A note without a line end is ended so that it is not taken for the next fit's.
    if (isIncomplete(console)) cat("\n", file = console)
    notes <- textConnectionValue(console)
    if (length(notes) > noted) {
      fit$warnings <- trimws(paste(notes[(noted + 1L):length(notes)], collapse = ""))
      noted <- length(notes)
    }
    if (each_trace) ends[i] <- file_bytes(trace_path)
    fits[[i]] <- fit
    if (!is.null(on_fit)) on_fit(fit)
  }
  trace <- if (file.exists(trace_path)) readBin(trace_path, "raw", file.size(trace_path)) else raw(0)
  if (!each_trace) return(list(fits = fits, traces = list(trace)))
  starts <- c(0, ends[-length(ends)])
  list(fits = fits, traces = lapply(seq_along(fits), function(i) trace[seq_len(ends[i] - starts[i]) + starts[i]]))
}

# The size of a file in bytes; 0 when there is none.
file_bytes <- function(path) {
  size <- file.size(path)
  if (is.na(size)) 0 else size
}

# One chromosome's fit; its trace appended to trace_path and its notes printed on the console.
fit_job <- function(job, trace_path) {
  started <- proc.time()[["elapsed"]]
  if (length(job$sample) == 0L) {
    return(list(chrom = job$chrom, n_windows = job$n_windows, state = integer(0), posterior = double(0), fit_p_mat = double(0), n_iter = NA_integer_, at_cap = NA,
                alpha = NA_real_, beta = NA_real_, r = NA_real_, dispersion = NA_real_,
                alpha_beta_diff = NA_real_, warnings = "", seconds = 0))
  }
  res <- tryCatch(native_fit_job(job$settings, job$sample, job$control, job$pos, trace_path,
                                 if (is.null(job$threads)) 1L else job$threads, job$gc,
                                 job$mappability),
                  error = function(e) {
                    stop(sprintf("copyhmm: the fit of chromosome %s failed: %s", job$chrom,
                                 conditionMessage(e)), call. = FALSE)
                  })
  c(list(chrom = job$chrom, n_windows = job$n_windows), res,
    list(warnings = "", seconds = proc.time()[["elapsed"]] - started))
}

# The package's function `name` for a worker in another R process, which may lack this
# package's library on its .libPaths(): the function carries that library and loads the package
# from it.
in_worker <- function(name) {
  # Made in a function of the base environment, so that the closure does not carry this
  # package's namespace, which a worker would have to load before the function could run.
  carrying <- function(lib, name) {
    force(lib)  # an unforced promise would carry the caller's environment along
    force(name)
    function(job) {
      ns <- loadNamespace("copyhmm", lib.loc = c(lib, .libPaths()))
      get(name, envir = ns)(job)
    }
  }
  environment(carrying) <- baseenv()
  carrying(dirname(getNamespaceInfo("copyhmm", "path")), name)
}

# Parallel backends get the jobs in batches (job_batches), one worker task per batch, so that a
# genome of many small contigs costs a few tasks rather than one per contig; the fits come back
# in the jobs' order whatever ran them, with their traces in that order (list "traces"). Serial
# and forked runs report each fit as it finishes; a BiocParallel backend or a socket cluster
# reports them once all are done.
run_jobs <- function(jobs, cores, BPPARAM, progress) {
  report_fits <- fit_reporter(jobs, progress)
  if (is.null(BPPARAM) && cores <= 1L) {
    # One batch in the jobs' order: its trace is theirs whole.
    run <- fit_jobs(jobs, function(fit) report_fits(list(fit)), each_trace = FALSE)
    names(run$fits) <- names(jobs)
    return(run)
  }
  workers <- if (!is.null(BPPARAM)) BiocParallel::bpnworkers(BPPARAM) else cores
  batches <- job_batches(jobs, 4L * workers)
  tasks <- lapply(batches, function(b) jobs[b])
  if (is.null(BPPARAM)) {
    # Cores beyond one per task go to the fits of the tasks' chromosomes (a genome of fewer
    # chromosomes than cores); a backend's workers are left one thread each.
    fitting <- sum(vapply(tasks, function(task) any(lengths(lapply(task, `[[`, "sample")) > 0L),
                          logical(1)))
    threads <- native_threads_per_fit(cores, fitting)
    tasks <- lapply(tasks, function(task) lapply(task, function(job) c(job, list(threads = threads))))
  }
  live <- is.null(BPPARAM) && .Platform$OS.type != "windows"
  if (!is.null(BPPARAM)) {
    done <- tryCatch(BiocParallel::bplapply(tasks, in_worker("fit_jobs"), BPPARAM = BPPARAM),
                     error = function(e) stop(conditionMessage(e), call. = FALSE))
  } else if (live) {
    done <- run_forked(tasks, cores, fit_jobs, function(i, run) {
      if (is.list(run) && !inherits(run, "try-error")) report_fits(run$fits)
    })
  } else {
    cluster <- parallel::makePSOCKcluster(cores)
    on.exit(parallel::stopCluster(cluster))
    done <- parallel::parLapply(cluster, tasks, in_worker("fit_jobs"))
  }
  failed <- vapply(done, function(f) inherits(f, "try-error") || !is.list(f), logical(1))
  if (any(failed)) {
    first <- done[failed][[1]]
    stop(if (inherits(first, "try-error")) conditionMessage(attr(first, "condition"))
         else sprintf("copyhmm: the fit of chromosome %s failed",
                      names(jobs)[batches[failed][[1]][1]]),
         call. = FALSE)
  }
  fits <- vector("list", length(jobs))
  traces <- vector("list", length(jobs))
  for (i in seq_along(batches)) {
    fits[batches[[i]]] <- done[[i]]$fits
    traces[batches[[i]]] <- done[[i]]$traces
  }
  names(fits) <- names(jobs)
  if (!live) report_fits(fits, live = FALSE)
  list(fits = fits, traces = traces)
}

# fit_genome's fits from one call of the library on up to `cores` threads.
fit_in_library <- function(windows, plan, cores, log_file) {
  code <- attr(windows, "chrom_code")
  chroms <- attr(windows, "chrom_names")
  used <- plan$informative
  size <- tabulate(code[used], length(chroms))
  fitting <- size > 0L
  settings <- job_settings(plan, 1L)
  c0 <- if (plan$sex$present) plan$sex$chromosomes$c0 else rep(plan$c0, length(chroms))
  run <- native_fit_genome(settings, size[fitting], c0[fitting], chroms[fitting],
                           windows$sample[used], windows$control[used], plan$pos[used],
                           windows$gc[used], windows$mappability[used], cores, log_file)
  # The chromosomes without a fit have NA values, as fit_job gives them.
  per_chrom <- function(v, none) replace(rep(none, length(chroms)), fitting, v)
  S <- length(plan$K)
  p_mat <- matrix(NA_real_, S * S, length(chroms))
  p_mat[, fitting] <- run$fit_p_mat
  table <- data.frame(chrom = chroms, windows = tabulate(code, length(chroms)), fitted = size,
                      alpha = per_chrom(run$fitted[1, ], NA_real_),
                      beta = per_chrom(run$fitted[2, ], NA_real_),
                      r = per_chrom(run$fitted[3, ], NA_real_),
                      dispersion = per_chrom(run$fitted[4, ], NA_real_),
                      n_iter = per_chrom(run$n_iter, NA_integer_),
                      alpha_beta_diff = per_chrom(run$fitted[5, ], NA_real_),
                      at_cap = per_chrom(run$at_cap, NA), row.names = NULL,
                      stringsAsFactors = FALSE)
  list(table = table, state = run$state, posterior = run$posterior, p_mat = p_mat,
       warnings = per_chrom(run$notes, ""),
       seconds = stats::setNames(per_chrom(run$seconds, 0), chroms))
}

# The jobs' indices in at most n batches of about equal work, largest first: each job, the
# largest first, joins the batch with the fewest windows so far, a job counting its windows plus
# a fixed cost. Batches are ordered by their largest job.
job_batches <- function(jobs, n) {
  cost <- vapply(jobs, function(job) length(job$sample), integer(1)) + job_overhead_windows
  n <- min(n, length(jobs))
  load <- numeric(n)
  batch <- integer(length(jobs))
  for (j in order(cost, decreasing = TRUE)) {
    b <- which.min(load)
    batch[j] <- b
    load[b] <- load[b] + cost[j]
  }
  unname(split(seq_along(jobs), factor(batch, levels = seq_len(n))))
}

# The fixed cost of one job, in windows: its setup and result in R.
job_overhead_windows <- 100

# "1 chromosome", "2 chromosomes".
counted <- function(n, what) sprintf("%s %s%s", whole(n), what, if (n == 1) "" else "s")

# A count with thousands separated, never in scientific notation.
whole <- function(n) formatC(n, format = "d", big.mark = ",")

# The chromosomes' trace logs, in genomic order, appended to log_file.
collect_logs <- function(traces, log_file) {
  out <- file(log_file, open = "ab")
  on.exit(close(out))
  for (trace in traces) writeBin(trace, out)
}
