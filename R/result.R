# The classed result of segment_counts(): the library's collection of the fits' states into
# log2 ratios, copy ratios, copy numbers and segments, as R tables.

# state: every window's state as revised after the fits (-1 for a dropped or masked window);
# posterior: every window's posterior probability of that state (NA where not known).
build_result <- function(windows, plan, fits, state, posterior, log_file, id) {
  collected <- native_collect(coded_windows(windows), state, posterior, plan)
  dropped <- state < 0L
  coords <- whole_coordinates(windows$start, windows$end)
  w <- data.frame(chrom = windows$chrom, start = coords$start, end = coords$end,
                  sample = windows$sample, control = windows$control,
                  state = replace(state, dropped, NA_integer_),
                  copy_ratio = replace(collected$copy_ratio, dropped, NA_real_),
                  copy_number = replace(collected$copy_number, dropped, NA_integer_),
                  log2_ratio = replace(collected$log2_ratio, dropped, NA_real_),
                  posterior = replace(posterior, dropped, NA_real_), stringsAsFactors = FALSE)
  # The table's optional columns follow control, as windows.tsv writes them.
  covariates <- intersect(covariate_columns, names(windows))
  if (length(covariates) > 0L) {
    w <- cbind(w[1:5], windows[covariates], w[-(1:5)])
  }

  structure(list(
    windows = w,
    segments = segment_table(w, collected$segments, id),
    fits = fits$table,
    model = plan$model,
    c0 = plan$c0,
    c0_estimated = plan$c0_estimated,
    purity = plan$purity,
    purity_estimated = plan$purity_estimated,
    dispersion = plan$dispersion,
    deletion_level = plan$deletion_level,
    K = plan$K,
    copy_numbers = collected$state_copy_number,
    start = plan[c("alpha", "beta", "r", "p_mat", "weights")],
    unit = plan$unit,
    gc_curve = plan$gc_curve,
    sex = plan$sex,
    sample_sex = plan$sex$libraries$sex[1],
    control_sex = plan$sex$libraries$sex[2],
    solutions = plan$solutions,
    ploidy = chosen_ploidy(plan$solutions),
    dropped = sum(!plan$informative),
    masked = sum(dropped & plan$informative),
    log_file = log_file,
    id = id,
    seconds = fits$seconds),
    class = "copyhmm_segmentation")
}

# The chosen solution's ploidy; NA without solutions.
chosen_ploidy <- function(solutions) {
  if (is.null(solutions) || !any(solutions$chosen)) NA_real_ else solutions$ploidy[solutions$chosen][1]
}

# Coordinates as integers when every end fits R's integer type, so that they print and paste in
# full ("100000", never "1e+05"); as doubles otherwise (a table's coordinates go up to 2^53).
whole_coordinates <- function(start, end) {
  if (any(end > .Machine$integer.max)) return(list(start = start, end = end))
  list(start = as.integer(start), end = as.integer(end))
}

# Segments from the library's first and last windows; their copy ratio and copy number are
# those of their windows, their copy estimate, subclonal flag and cellular fraction the
# library's reading of their own level, their confidence the mean of their windows' posteriors.
segment_table <- function(w, seg, id) {
  data.frame(ID = rep(id, length(seg$first)), chrom = w$chrom[seg$first],
             loc.start = w$start[seg$first], loc.end = w$end[seg$last], num.mark = seg$windows,
             seg.mean = seg$mean, state = seg$state, copy_ratio = w$copy_ratio[seg$first],
             copy_number = w$copy_number[seg$first], copy_estimate = seg$copy_estimate,
             subclonal = seg$subclonal, cellular_fraction = seg$cellular_fraction,
             confidence = seg$confidence,
             stringsAsFactors = FALSE)
}

# The fits' values, a row per chromosome, from fit_job's list of each.
fit_table <- function(fits) {
  column <- function(name, type) vapply(fits, `[[`, type, name)
  data.frame(chrom = column("chrom", character(1)), windows = column("n_windows", integer(1)),
             fitted = lengths(lapply(fits, `[[`, "state")),
             alpha = column("alpha", double(1)), beta = column("beta", double(1)),
             r = column("r", double(1)), dispersion = column("dispersion", double(1)),
             n_iter = column("n_iter", integer(1)),
             alpha_beta_diff = column("alpha_beta_diff", double(1)),
             at_cap = column("at_cap", logical(1)), row.names = NULL, stringsAsFactors = FALSE)
}
