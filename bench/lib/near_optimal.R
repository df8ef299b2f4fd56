# The near-optimal estimate of a program run on a genome table that bench/speed_benchmark.R
# prints beside the program's own phases: a minimal parser, one dense round of the S-state
# chain per round the fits ran (S the states of the program's model), the program's own
# planning, and a writer without printf. The
# parser, the round and the writer are timed on this machine by copyhmm_floor_probe; the
# planning is taken as the program spends it. On 8 threads the rounds are split evenly and
# the rest stays serial.

# The first estimate, made at 3,031,053 windows and 9 states: its parts in seconds and totals.
first_estimate <- list(windows = 3031053, states = 9, parse = 0.87, round_ns = 3.25, round = 0.79,
                       planning = 1.7, write = 0.5, one_thread = 10, eight_threads = 4)

comma <- function(n) formatC(n, big.mark = ",", format = "d")

phase_medians <- function(runs, threads) {
  mine <- Filter(function(r) r$kind == "program" && r$threads == threads && "read" %in% names(r),
                 runs)
  if (!length(mine)) return(NULL)
  x <- do.call(rbind, mine)
  vapply(c("seconds", "read", "planning", "fits", "write", "rounds"),
         function(k) stats::median(x[[k]]), numeric(1))
}

estimate_parts <- function(probe, planning, rounds, threads) {
  round <- rounds * stats::median(probe[, "states"])^2 *
    stats::median(probe[, "round_ns_per_pair"]) * 1e-9
  parts <- c(read = stats::median(probe[, "parse"]), planning = planning,
             fits = round / min(threads, parallel::detectCores()),
             write = stats::median(probe[, "write"]))
  c(parts, seconds = sum(parts))
}

print_estimate <- function(result) {
  one <- phase_medians(result$runs, 1)
  eight <- phase_medians(result$runs, 8)
  cat(sprintf("\nnear-optimal estimate of a program run on %s (seconds, medians):\n", result$label))
  if (is.null(result$probe) || is.null(one) || is.null(eight)) {
    cat("  left out: needs copyhmm_floor_probe (--probe) and the program's 1- and 8-thread runs\n")
    return(invisible())
  }
  rounds_per_window <- one[["rounds"]] / result$windows
  here <- rbind(estimate_parts(result$probe, one[["planning"]], one[["rounds"]], 1),
                estimate_parts(result$probe, one[["planning"]], one[["rounds"]], 8))
  labels <- c(read = "read the table (a minimal parser)",
              planning = "plan the fits (as the program does; its 1-thread run)",
              fits = sprintf("the fits: %.2f rounds a window x %g state pairs x %.2f ns",
                             rounds_per_window, stats::median(result$probe[, "states"])^2,
                             stats::median(result$probe[, "round_ns_per_pair"])),
              write = paste("after the fits: merge weak segments, write the outputs (estimate:",
                            "a writer without printf)"),
              seconds = "the whole run")
  cat("| part | estimate, 1 thread | program, 1 thread | measured / estimate |",
      "estimate, 8 threads | program, 8 threads | measured / estimate |\n")
  cat("|---|---|---|---|---|---|---|\n")
  for (k in names(labels)) {
    cat(sprintf("| %s | %.2f | %.2f | %.1fx | %.2f | %.2f | %.1fx |\n", labels[[k]],
                here[1, k], one[[k]], one[[k]] / here[1, k], here[2, k], eight[[k]],
                eight[[k]] / here[2, k]))
  }
  print_first_estimate(rounds_per_window, stats::median(result$probe[, "states"]), result$windows,
                       one[["seconds"]], eight[["seconds"]])
}

# The first estimate's parts and totals, and where the windows match, its figures with the
# rounds and states run here (a round's time in proportion to the state pairs).
print_first_estimate <- function(rounds_per_window, states, windows, one_thread, eight_threads) {
  f <- first_estimate
  cat(sprintf(paste("  the program's phases come from the times of its progress notes; the whole",
                    "run is its wall time.\n  The first estimate, made at %s windows: parser",
                    "%.2f s, a dense %g-state round %.2f s (%.2f ns per window and state pair),",
                    "planning %.1f s, writer %.1f s; about %g s on 1 thread and %g s on 8.\n"),
              comma(f$windows), f$parse, f$states, f$round, f$round_ns, f$planning,
              f$write, f$one_thread, f$eight_threads))
  if (windows != f$windows) return(invisible())
  serial <- f$parse + f$planning + f$write
  fits <- f$round * rounds_per_window * (states / f$states)^2
  cat(sprintf(paste("  With the rounds and states run here (%.2f a window, %g states) it comes to",
                    "%.1f s on 1 thread and %.1f s on 8; the program took %.1fx and %.1fx of those.\n"),
              rounds_per_window, states, serial + fits, serial + fits / 8, one_thread / (serial + fits),
              eight_threads / (serial + fits / 8)))
}
