# The classed result of segment_counts().

build_result <- function(windows, informative, fits, start_values, c0_estimated, log_file, id) {
  K <- start_values$K
  state <- rep(NA_integer_, nrow(windows))
  state[informative] <- unlist(lapply(fits, `[[`, "state"), use.names = FALSE)
  log2_ratio <- rep(NA_real_, nrow(windows))
  used <- windows[informative, ]
  log2_ratio[informative] <- native_log2_ratio(used$sample, used$control, start_values$c0)
  windows$state <- state
  windows$copy_ratio <- K[state + 1L]
  windows$log2_ratio <- log2_ratio
  rownames(windows) <- NULL

  structure(list(
    windows = windows,
    segments = segment_table(windows[informative, ], K, id),
    fits = fit_table(fits, windows),
    c0 = start_values$c0,
    c0_estimated = c0_estimated,
    K = K,
    start = start_values[c("alpha", "beta", "r", "p_mat", "weights")],
    unit = start_values$unit,
    dropped = sum(!informative),
    log_file = log_file,
    id = id,
    seconds = vapply(fits, `[[`, double(1), "seconds")),
    class = "copyhmm_segmentation")
}

segment_table <- function(w, K, id) {
  seg <- native_collapse_segments(chrom_codes(w$chrom), w$state, w$log2_ratio)
  data.frame(ID = rep(id, length(seg$first)), chrom = w$chrom[seg$first],
             loc.start = w$start[seg$first], loc.end = w$end[seg$last],
             num.mark = seg$last - seg$first + 1L, seg.mean = seg$mean, state = seg$state,
             copy_ratio = K[seg$state + 1L], stringsAsFactors = FALSE)
}

# The outer loop stops at 30 iterations whatever its change measures are.
outer_iteration_cap <- 30L

fit_table <- function(fits, windows) {
  column <- function(name, type) vapply(fits, function(f) f[[name]], type)
  n_iter <- column("n_iter", integer(1))
  data.frame(chrom = column("chrom", character(1)),
             windows = as.integer(table(factor(windows$chrom, unique(windows$chrom)))),
             fitted = lengths(lapply(fits, `[[`, "state")),
             alpha = column("alpha", double(1)), beta = column("beta", double(1)),
             r = column("r", double(1)), n_iter = n_iter,
             alpha_beta_diff = column("alpha_beta_diff", double(1)),
             at_cap = n_iter >= outer_iteration_cap, row.names = NULL,
             stringsAsFactors = FALSE)
}
