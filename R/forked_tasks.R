# Tasks run in forked processes, at most `cores` at once and started in their order, with each
# task's value handed to on_done(i, value) in this process as soon as it finishes (so that
# progress can be reported while the others run). The values come back in the tasks' order:
# FUN's value, a "try-error" when FUN failed, or NULL when its process ended without a value.
run_forked <- function(tasks, cores, FUN, on_done) {
  values <- vector("list", length(tasks))
  running <- list()  # the processes of the running tasks, each named by its task's index
  on.exit(stop_forked(running))
  next_task <- 1L
  while (next_task <= length(tasks) || length(running) > 0L) {
    while (length(running) < cores && next_task <= length(tasks)) {
      # FUN's value is wrapped so that a NULL value differs from no value at all.
      running[[length(running) + 1L]] <-
        parallel::mcparallel(list(FUN(tasks[[next_task]])), name = as.character(next_task))
      next_task <- next_task + 1L
    }
    # Waits at most a second, so that an interrupt is seen.
    finished <- parallel::mccollect(running, wait = FALSE, timeout = 1)
    for (name in names(finished)) {
      i <- as.integer(name)
      value <- finished[[name]]
      value <- if (is.list(value) && !inherits(value, "try-error")) value[[1]] else value
      if (!is.null(value)) values[[i]] <- value
      running <- running[vapply(running, function(p) p$name != name, logical(1))]
      on_done(i, value)
    }
  }
  values
}

# The processes still running when run_forked() stops early (an interrupt or an error in
# on_done) are ended and collected.
stop_forked <- function(running) {
  if (length(running) == 0L) return(invisible(NULL))
  tools::pskill(vapply(running, `[[`, integer(1), "pid"), tools::SIGTERM)
  suppressWarnings(parallel::mccollect(running, wait = TRUE))
  invisible(NULL)
}
