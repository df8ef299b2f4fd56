# The progress messages of segment_counts() and segment_cohort(): one when the windows are read
# and the plan starts, the plan's levels, then a line per finished chromosome (or sample) with
# how much is done and, while the reports come as the work finishes, the time left.

# "1 of 23 chromosomes" or "3 of 23 chromosomes, 41% of the windows, about 12 s left": the time
# left estimated from the share of the work done in the seconds elapsed, given while work
# remains and some of it is done, and only for live reports (elapsed not NA). share_of names
# the work when it is not the tasks themselves.
progress_text <- function(done, n, what, share, elapsed, share_of = NULL) {
  text <- sprintf("%s of %s", whole(done), counted(n, what))
  if (done >= n || share <= 0 || is.na(elapsed)) return(text)
  paste0(text, if (!is.null(share_of)) sprintf(", %.0f%% of the %s", 100 * share, share_of),
         sprintf(", about %.0f s left", elapsed * (1 - share) / share))
}

# A counter of finished tasks, each weighing its share of `work` units: called with a task's
# units, it counts them and returns the progress_text() of what is done. Not live, it gives
# no time left, for reports made only once everything has finished.
progress_meter <- function(n, what, work = n, share_of = NULL) {
  started <- proc.time()[["elapsed"]]
  done <- 0
  work_done <- 0
  function(units = 1, live = TRUE) {
    done <<- done + 1
    work_done <<- work_done + units
    share <- if (work > 0) work_done / work else 1
    progress_text(done, n, what, share,
                  if (live) proc.time()[["elapsed"]] - started else NA_real_, share_of)
  }
}

# The settings the plan estimates, as the message before it names them.
report_start <- function(windows, settings) {
  estimated <- c("c0"[is.null(settings$c0)],
                 "purity"[is.null(settings$purity) && settings$model == "ratio"])
  message(sprintf("copyhmm: %s on %s read; planning the fits%s", counted(nrow(windows), "window"),
                  counted(length(unique(windows$chrom)), "chromosome"),
                  if (length(estimated)) paste0(", estimating ", paste(estimated, collapse = " and "))
                  else ""))
}

report_plan <- function(windows, plan) {
  message(sprintf(
    "copyhmm: %s on %s (%s without reads dropped), model %s, c0 %.4g%s, purity %.4g%s",
    counted(nrow(windows), "window"), counted(length(unique(windows$chrom)), "chromosome"),
    whole(sum(!plan$informative)), plan$model, plan$c0,
    if (plan$c0_estimated) " (estimated)" else "", plan$purity,
    if (plan$purity_estimated) " (estimated)" else ""))
  message("copyhmm: ", gc_text(plan$gc_curve, "gc" %in% names(windows)))
}

# Whether the libraries' GC bias was corrected, so that a table without the column is not
# taken for a corrected one.
gc_text <- function(curve, has_gc) {
  if (nrow(curve) > 0L) {
    # %.3g as the program writes it (formatC pads a short number such as 0.6 with a space).
    sprintf("GC corrected: a curve of %d knots from GC %.3g to %.3g", nrow(curve), curve$gc[1L],
            curve$gc[nrow(curve)])
  } else if (!has_gc) {
    "GC not corrected: the table has no gc column"
  } else {
    "GC not corrected: too few windows with a gc value for a curve"
  }
}

# A reporter of finished chromosome fits, each weighing its windows with reads; a no-op when
# progress is off.
fit_reporter <- function(jobs, progress) {
  if (!progress) return(function(fits, live = TRUE) invisible(NULL))
  meter <- progress_meter(length(jobs), "chromosome",
                          sum(vapply(jobs, function(job) length(job$sample), integer(1))),
                          "windows")
  function(fits, live = TRUE) {
    for (fit in fits) {
      message(sprintf("copyhmm: %s: %s, %s with reads, %s outer iterations, %.1f s; %s",
                      fit$chrom, counted(fit$n_windows, "window"), whole(length(fit$state)),
                      format(fit$n_iter), fit$seconds, meter(length(fit$state), live)))
    }
  }
}

# A reporter of finished samples of a cohort; a no-op when progress is off.
sample_reporter <- function(ids, progress) {
  if (!progress) return(function(i, result, live = TRUE) invisible(NULL))
  meter <- progress_meter(length(ids), "sample")
  function(i, result, live = TRUE) {
    what <- if (!is.null(result$error)) "failed"
            else sprintf("%s, %s, %.1f s", counted(nrow(result$fit$windows), "window"),
                         counted(nrow(result$fit$segments), "segment"), result$seconds)
    message(sprintf("copyhmm: sample '%s': %s; %s", ids[i], what, meter(1, live)))
  }
}
