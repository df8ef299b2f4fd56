# A segmentation read back from the tables that 'copyhmm segment -o PREFIX' writes, so that the
# program's calls can be plotted, summarised and written as the package's own are; and the
# segmentation's plot as a PNG file, which 'copyhmm plot' draws through Rscript.

# The tables hold every window's state, copy ratio, copy number and log2 ratio, the segments and
# the fits, but not the states' copy ratios as a list: those are the model's default states,
# with the high states it adds for amplifications that the windows' states and copy ratios show,
# unless 'states' gives the ones the run was given with --states, and each window is checked
# against them. Not in the tables, and NA here: the genome-wide dispersion, whether c0 and
# purity were estimated or given, the trace log; the ratio model's level of a homozygous
# deletion is unknown (NULL), so plot() marks no level for 0 copies.
#' @export
read_segmentation <- function(prefix, states = NULL) {
  if (!is.character(prefix) || length(prefix) != 1L || is.na(prefix) || !nzchar(prefix)) {
    fail("'prefix' must be a single path, the -o PREFIX of 'copyhmm segment'")
  }
  files <- paste0(prefix, c(windows = ".windows.tsv", segments = ".segments.tsv",
                            params = ".params.tsv"))
  names(files) <- c("windows", "segments", "params")
  windows <- read_program_windows(files[["windows"]])
  params_lines <- program_lines(files[["params"]], "parameters")
  sexes <- params_sexes(params_lines)
  params_lines <- params_lines[!startsWith(params_lines, "# ")]
  blank <- match("", params_lines, nomatch = length(params_lines) + 1L)
  params <- read_program_table(files[["params"]], "parameters", params_table_columns,
                               params_lines[seq_len(blank - 1L)])
  solutions <- read_solutions(files[["params"]], params_lines[-seq_len(blank)])
  if (nrow(params) == 0L) fail("parameters file '%s' lists no chromosome", files[["params"]])
  segments <- as.data.frame(unclass(read_cohort_segments(files[["segments"]])))
  attr(segments, "ids") <- NULL
  model <- params$model[1]
  K <- if (is.null(states)) program_states(windows, model) else checked_states(states)
  coords <- whole_coordinates(windows$start, windows$end)
  windows$start <- coords$start
  windows$end <- coords$end
  first <- params[1L, ]
  structure(list(
    windows = windows,
    segments = segments,
    fits = params[c("chrom", "windows", "fitted", "alpha", "beta", "r", "dispersion", "n_iter",
                    "alpha_beta_diff", "at_cap")],
    model = model, c0 = first$c0, c0_estimated = NA, purity = first$purity,
    purity_estimated = NA, dispersion = NA_real_, deletion_level = NULL, K = K,
    copy_numbers = state_copy_numbers(windows, K, files[["windows"]], !is.null(states)),
    start = list(alpha = first$alpha_start, beta = first$beta_start, r = first$r_start),
    unit = first$unit, sample_sex = sexes[["sample"]], control_sex = sexes[["control"]],
    solutions = solutions, ploidy = chosen_ploidy(solutions), dropped = sum(is.na(windows$state)),
    log_file = NA_character_,
    id = if (nrow(segments) > 0L) segments$ID[1] else basename(prefix)),
    class = "copyhmm_segmentation")
}

windows_table_columns <- c(chrom = "character", start = "numeric", end = "numeric", sample = "integer",
                    control = "integer", state = "integer", copy_ratio = "numeric",
                    copy_number = "integer", log2_ratio = "numeric")

# The windows file, with its posterior column when it has one (NA without it, as a file written
# before the column was).
read_program_windows <- function(file) {
  header <- if (file.exists(file)) readLines(file, n = 1L, warn = FALSE) else ""
  with_posterior <- identical(header, paste(c(names(windows_table_columns), "posterior"), collapse = "\t"))
  classes <- if (with_posterior) c(windows_table_columns, posterior = "numeric") else windows_table_columns
  windows <- read_program_table(file, "windows", classes)
  if (!with_posterior) windows$posterior <- rep(NA_real_, nrow(windows))
  windows
}

params_table_columns <- c(chrom = "character", windows = "integer", fitted = "integer",
                    model = "character", alpha = "numeric", beta = "numeric", r = "numeric",
                    dispersion = "numeric", n_iter = "integer", alpha_beta_diff = "numeric",
                    at_cap = "logical", c0 = "numeric", purity = "numeric", unit = "numeric",
                    alpha_start = "numeric", beta_start = "numeric", r_start = "numeric")

program_lines <- function(file, what) {
  if (!file.exists(file)) fail("%s file '%s' does not exist", what, file)
  readLines(file, warn = FALSE)
}

# A table of the program's from its file, or from the lines given (the part of the file that
# holds it).
read_program_table <- function(file, what, classes, lines = NULL) {
  header <- if (is.null(lines)) {
    if (!file.exists(file)) fail("%s file '%s' does not exist", what, file)
    readLines(file, n = 1L, warn = FALSE)
  } else lines[1]
  if (!identical(header, paste(names(classes), collapse = "\t"))) {
    fail("%s file '%s' does not have the columns %s", what, file,
         paste(names(classes), collapse = " "))
  }
  read <- function(...) utils::read.delim(..., colClasses = classes, na.strings = "NA",
                                          quote = "", comment.char = "", check.names = FALSE)
  if (is.null(lines)) read(file) else read(text = lines)
}

# The solutions the params file lists after its blank line; NULL when it lists none.
read_solutions <- function(file, lines) {
  if (length(lines) == 0L) return(NULL)
  classes <- c(solution = "integer", c0 = "numeric", purity = "numeric", ploidy = "numeric",
               zero_share = "numeric", normal_share = "numeric", log_likelihood = "numeric",
               plausible = "logical", chosen = "logical")
  read_program_table(file, "parameters", classes, lines)[solution_columns]
}

# The sexes of the params file's "# sexes: sample S (...), control S (...)" line; NA without it.
params_sexes <- function(lines) {
  line <- grep("^# sexes: ", lines, value = TRUE)
  sex <- function(library) {
    if (length(line) == 0L) return(NA_character_)
    sub(sprintf(".*%s (\\w+) .*", library), "\\1", line[1])
  }
  c(sample = sex("sample"), control = sex("control"))
}

# The model's default states with, as the library adds them before a final deletion, its
# subclonal states or none and then the fewest of its high states, that explain every window's
# state and copy ratio; the default states when none does (state_copy_numbers then names the
# first window they do not explain).
program_states <- function(windows, model) {
  K <- native_model_states(model)
  high <- native_model_high_states(model)
  high <- high[high > max(K)]
  subclonal <- native_model_subclonal_states(model)
  called <- !is.na(windows$state)
  state <- windows$state[called]
  ratio <- windows$copy_ratio[called]
  explains <- function(K) all(state >= 0L & state < length(K)) && all(ratio == K[state + 1L])
  deletion <- K[length(K)] == 0
  between <- if (length(subclonal)) list(numeric(0), subclonal) else list(numeric(0))
  for (sub in between) {
    for (m in seq(0L, length(high))) {
      added <- c(sub, high[seq_len(m)])
      candidate <- if (deletion) c(K[-length(K)], added, 0) else c(K, added)
      if (explains(candidate)) return(candidate)
    }
  }
  K
}

# Twice a copy ratio as a whole copy number, rounded as the library rounds a state's: to the
# nearest, one halfway (a subclonal state) away from 2 copies but never to 0.
ratio_copies <- function(ratio) {
  copies <- 2 * ratio
  below <- floor(copies)
  as.integer(ifelse(copies - below == 0.5, ifelse(copies > 2 | below == 0, below + 1, below),
                    floor(copies + 0.5)))
}

checked_states <- function(states) {
  if (!is.numeric(states) || length(states) < 2L || anyNA(states) || any(states < 0)) {
    fail("'states' must be the copy ratios of the run's states, at least two, none negative")
  }
  as.double(states)
}

# Each state's copy number, as the autosomal windows in it have it (the program's rounding of twice the
# copy ratio); for a state no window is in, twice its copy ratio rounded as the library does: to
# the nearest whole number, one halfway away from 2 copies but not to 0. Stops at the
# first window whose state or copy ratio the states do not explain.
state_copy_numbers <- function(windows, K, file, given) {
  called <- which(!is.na(windows$state))
  state <- windows$state[called]
  bad <- state < 0L | state >= length(K)
  bad[!bad] <- windows$copy_ratio[called[!bad]] != K[state[!bad] + 1L]
  if (any(bad)) {
    i <- called[which(bad)[1]]
    fail("windows file '%s', window %d: state %d with copy ratio %s is not one of the %s (%s)%s",
         file, i, windows$state[i], format(windows$copy_ratio[i], digits = 17),
         if (given) "given 'states'" else "model's default states",
         paste(K, collapse = ","),
         if (given) "" else "; give 'states' as the run's --states")
  }
  copy_numbers <- ratio_copies(K)
  # The states' copy numbers are the autosomes'; chrX and chrY count against their own normal.
  seen <- !duplicated(state) & !windows$chrom[called] %in% c("chrX", "X", "chrY", "Y")
  copy_numbers[state[seen] + 1L] <- windows$copy_number[called[seen]]
  copy_numbers
}

# plot(x, ...) into a PNG file; cairo where R has it, so that no display is needed.
#' @export
segmentation_png <- function(x, file, width = 1600, height = 800, ...) {
  if (!inherits(x, "copyhmm_segmentation")) fail("'x' must be a segmentation")
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    fail("'file' must be a single file path")
  }
  for (name in c("width", "height")) {
    v <- get(name)
    if (!is_number(v) || v < 100 || v != round(v)) {
      fail("'%s' must be a whole number of pixels, at least 100", name)
    }
  }
  type <- if (isTRUE(capabilities("cairo"))) "cairo" else getOption("bitmap.type")
  grDevices::png(file, width = width, height = height, res = 120, type = type)
  device <- grDevices::dev.cur()
  on.exit(if (device %in% grDevices::dev.list()) grDevices::dev.off(device))
  plot(x, ...)
  invisible(file)
}

# What 'copyhmm plot' runs in Rscript, its arguments from the command line as they were given:
# PREFIX FILE STATES CHROM WIDTH HEIGHT, an empty STATES or CHROM for none.
plot_program_outputs <- function(args) {
  if (length(args) != 6L) fail("expected 6 arguments: PREFIX FILE STATES CHROM WIDTH HEIGHT")
  states <- if (nzchar(args[3])) as.numeric(strsplit(args[3], ",", fixed = TRUE)[[1]])
  chrom <- if (nzchar(args[4])) args[4]
  x <- read_segmentation(args[1], states = states)
  segmentation_png(x, args[2], width = as.numeric(args[5]), height = as.numeric(args[6]),
                   chrom = chrom)
}
