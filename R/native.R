# The .C routines of the genome pipeline (include/copyhmm_segment.h). Each wrapper coerces its
# arguments once to the types the C side reads and turns a refusal into an R error carrying the
# library's message. Missing values cross as NaN (NAOK = TRUE) and the library refuses them or
# reads them as "not given", as its header documents.

# Sizes of the buffers the routines take (a refusal's message, the setting it names, a model's
# states), as the library reports them.
native_buffer_sizes <- function() {
  res <- .C("copyhmm_buffer_sizes", error_bytes = integer(1), setting_bytes = integer(1),
            max_states = integer(1), PACKAGE = "copyhmm")
  res[c("error_bytes", "setting_bytes", "max_states")]
}

# Bound to native_buffer_sizes() when the package loads (.onLoad); R then locks them.
error_bytes <- NULL
setting_bytes <- NULL
max_states <- NULL
max_solutions <- NULL
solution_values <- NULL
warning_bytes <- NULL

# Sizes of the buffers of the solutions: the most solutions, the values of each, the warnings.
native_solution_sizes <- function() {
  res <- .C("copyhmm_solution_sizes", max_solutions = integer(1), solution_values = integer(1),
            warning_bytes = integer(1), PACKAGE = "copyhmm")
  res[c("max_solutions", "solution_values", "warning_bytes")]
}

solution_columns <- c("c0", "purity", "ploidy", "zero_share", "normal_share", "log_likelihood",
                      "plausible", "chosen")

# The solutions as the routines hold them (a value per column, solution after solution) and
# back; NULL for none.
solutions_frame <- function(values, n) {
  if (n == 0L) return(NULL)
  m <- matrix(values[seq_len(n * solution_values)], nrow = n, byrow = TRUE)
  out <- as.data.frame(m)
  names(out) <- solution_columns
  out$plausible <- out$plausible == 1
  out$chosen <- out$chosen == 1
  out
}
solutions_values <- function(solutions) {
  if (is.null(solutions)) return(double(0))
  as.double(t(as.matrix(data.frame(lapply(solutions[solution_columns], as.double)))))
}

# The text in a buffer up to its first 0 byte.
buffer_text <- function(buf) {
  # Most buffers come back empty: answered without scanning the whole buffer.
  if (length(buf) == 0L || buf[1L] == as.raw(0L)) return("")
  end <- match(as.raw(0), buf, nomatch = length(buf) + 1L)
  rawToChar(buf[seq_len(end - 1L)])
}

# NaN, a value the model does not have, as R's NA (as the output formats write it).
nan_as_na <- function(v) replace(v, is.nan(v), NA_real_)

# Stops with the library's message when it refused.
stop_if_refused <- function(error) {
  message <- buffer_text(error)
  if (nzchar(message)) stop(message, call. = FALSE)
}

native_version <- function() {
  .C("copyhmm_version", version = character(1), PACKAGE = "copyhmm")$version
}

native_default_multipliers <- function(n_states) {
  .C("copyhmm_default_multipliers", as.integer(n_states), K = double(n_states),
     PACKAGE = "copyhmm")$K
}

# The peak estimate of c0 that the mixture fit starts from.
native_estimate_c0 <- function(sample, control) {
  .C("copyhmm_estimate_c0", length(sample), as.integer(sample), as.integer(control),
     c0 = double(1), PACKAGE = "copyhmm")$c0
}

# The states the model may add above its defaults for amplifications, in the order it adds them.
native_model_high_states <- function(model) {
  res <- .C("copyhmm_model_high_states", as.character(model), n = integer(1),
            K = double(max_states), error = raw(error_bytes), PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  res$K[seq_len(res$n)]
}

# The states between whole copy numbers the model may add for subclonal levels (all or none).
native_model_subclonal_states <- function(model) {
  res <- .C("copyhmm_model_subclonal_states", as.character(model), n = integer(1),
            K = double(max_states), error = raw(error_bytes), PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  res$K[seq_len(res$n)]
}

native_model_states <- function(model) {
  res <- .C("copyhmm_model_states", as.character(model), n = integer(1), K = double(max_states),
            error = raw(error_bytes), PACKAGE = "copyhmm")
  message <- buffer_text(res$error)
  if (nzchar(message)) stop(setting_message("model", message), call. = FALSE)
  res$K[seq_len(res$n)]
}

# The windows of a table file: chromosome codes 1, 2, ... and their names, and the optional
# columns the table has (covariate_columns, NA where a window has none). The table is read once
# into buffers of the file's line count; only names beyond the first guess of their room, or a
# file that changed between the count and the read, cost a second read.
native_table_read <- function(path) {
  path <- as.character(path)
  lines <- .C("copyhmm_table_lines", path, lines = double(1), PACKAGE = "copyhmm")$lines
  res <- table_read_into(path, min(lines, .Machine$integer.max), table_name_room)
  if (res$n > length(res$chrom) || res$name_bytes > length(res$names)) {
    res <- table_read_into(path, res$n, res$name_bytes)
  }
  n <- res$n
  names <- strsplit(rawToChar(res$names[seq_len(res$name_bytes)]), "\t", fixed = TRUE)[[1]]
  present <- covariate_columns[res$present == 1L]
  # The buffers cut to the table's windows (a copy only when the count was above them).
  within <- function(v) if (length(v) == n) v else v[seq_len(n)]
  c(list(chrom_names = names), lapply(res[c("chrom", "start", "end", "sample", "control")], within),
    lapply(res[present], function(v) nan_as_na(within(v))))
}

# The first room for a table's chromosome names, in bytes (each name and a tab).
table_name_room <- 1048576L

# One read of the table at path into buffers of room windows and name_room bytes of names; the
# columns are filled only when the table fits them (n and name_bytes say whether it did).
table_read_into <- function(path, room, name_room) {
  res <- .C("copyhmm_table_read_into", path, as.integer(room), as.integer(name_room),
            n = integer(1), n_chrom = integer(1), name_bytes = integer(1), chrom = integer(room),
            start = double(room), end = double(room), sample = integer(room),
            control = integer(room), names = raw(name_room), present = integer(3),
            gc = double(room), n_fraction = double(room), mappability = double(room),
            error = raw(error_bytes), PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  res
}

# The same rules on columns; chrom is character, the others numeric with NA for missing, and
# covariates a named list of the optional columns given. The chromosomes cross as codes into
# their distinct names: .C converts every string it passes, in and back out. Returns the coded
# columns and the chromosomes' names in their order.
native_table_check <- function(chrom, start, end, sample, control, covariates = list()) {
  n <- length(chrom)
  distinct <- unique(chrom)
  column <- function(name) if (is.null(covariates[[name]])) double(0) else as.double(covariates[[name]])
  res <- .C("copyhmm_table_check_codes", n, match(chrom, distinct), length(distinct), distinct,
            as.double(start), as.double(end), as.double(sample), as.double(control),
            as.integer(covariate_columns %in% names(covariates)), column("gc"),
            column("n_fraction"), column("mappability"), chrom = integer(n), start = double(n),
            end = double(n), sample = integer(n), control = integer(n), n_chrom = integer(1),
            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  c(res[c("chrom", "start", "end", "sample", "control")], list(chrom_names = distinct))
}

# The argument of segment_counts() behind each of the library's setting names.
setting_argument <- c(states = "K", c0 = "c0", purity = "purity", alpha = "alpha",
                      beta = "beta", r = "r", p_mat = "p_mat", weights = "weights",
                      model = "model", ploidy = "ploidy")

# The message with the argument as its subject where it is a predicate ("'c0' must be ..."),
# before it otherwise ("'K': at least 2 states ...").
setting_message <- function(setting, message) {
  argument <- if (setting %in% names(setting_argument)) setting_argument[[setting]] else setting
  sprintf(if (grepl("^(must|is) ", message)) "'%s' %s" else "'%s': %s", argument, message)
}

# Stops unless id can be the ID column of the outputs (not empty, no tab or line end).
native_check_id <- function(id) {
  res <- .C("copyhmm_check_id", as.character(id), error = raw(error_bytes),
            setting = raw(setting_bytes), PACKAGE = "copyhmm")
  message <- buffer_text(res$error)
  if (nzchar(message)) stop(setting_message(buffer_text(res$setting), message), call. = FALSE)
}

# Stops when an output (a named list of paths) is the same file as an input or an earlier
# output, by any spelling or link: written under a temporary name and renamed over its path,
# it would replace that file.
native_check_outputs_apart <- function(inputs, outputs) {
  res <- .C("copyhmm_check_outputs_apart", length(inputs), names(inputs),
            as.character(unlist(inputs)), length(outputs), names(outputs),
            as.character(unlist(outputs)), error = raw(error_bytes), PACKAGE = "copyhmm")
  stop_if_refused(res$error)
}

# The optional columns of windows w (a list or data frame) as the routines take them: which
# of covariate_columns it has, and each column (empty where it has none).
covariate_arguments <- function(w) {
  column <- function(name) if (is.null(w[[name]])) double(0) else as.double(w[[name]])
  list(present = as.integer(covariate_columns %in% names(w)), gc = column("gc"),
       n_fraction = column("n_fraction"), mappability = column("mappability"))
}

# The plan of a genome: w holds coded windows (chrom codes, start, end, sample, control, and the
# table's optional columns); settings the caller's values, NULL where the default is wanted.
# With the default states the library chooses them (it may add states for amplifications).
native_plan <- function(w, settings, threads = 1L) {
  n <- length(w$chrom)
  S <- length(settings$K)
  given <- function(v, length = 1L) {
    if (is.null(v)) rep(NaN, length) else c(as.double(v), rep(NaN, length - length(v)))
  }
  cov <- covariate_arguments(w)
  n_chrom <- length(w$names)
  sex <- if (is.null(settings$sex)) c(0L, 0L) else settings$sex
  res <- .C("copyhmm_plan_genome_threads", n, as.integer(w$chrom), as.double(w$start),
            as.double(w$end), as.integer(w$sample), as.integer(w$control),
            as.character(settings$model),
            n_states = if (isTRUE(settings$default_states)) 0L else as.integer(S),
            K = given(settings$K, max_states),
            levels = c(given(settings$c0), given(settings$purity), NaN, NaN),
            start_values = c(given(settings$alpha), given(settings$beta), given(settings$r)),
            p_mat = given(settings$p_mat, max_states^2), weights = given(settings$weights, max_states),
            cov$present, cov$gc, cov$n_fraction, cov$mappability,
            estimated = integer(2), unit = double(1), informative = integer(n),
            pos = double(n), n_knots = integer(1), knot_gc = double(n), knot_shift = double(n),
            names_argument(w$names), sex_codes = c(sex[[1]], 0L, sex[[2]], 0L, 0L),
            sex_depths = double(4), chrom_sex = double(6L * n_chrom), given(settings$ploidy),
            n_solutions = integer(1), solutions = double(max_solutions * solution_values),
            warnings = raw(warning_bytes), error = raw(error_bytes),
            setting = raw(setting_bytes), as.integer(min(threads, .Machine$integer.max)),
            NAOK = TRUE, PACKAGE = "copyhmm")
  message <- buffer_text(res$error)
  if (nzchar(message)) {
    setting <- buffer_text(res$setting)
    stop(if (nzchar(setting)) setting_message(setting, message) else message, call. = FALSE)
  }
  levels <- nan_as_na(res$levels)
  start_values <- nan_as_na(res$start_values)
  S <- res$n_states
  list(model = settings$model, K = res$K[seq_len(S)], c0 = levels[1], purity = levels[2],
       dispersion = levels[3], deletion_level = levels[4], alpha = start_values[1], beta = start_values[2],
       r = start_values[3], p_mat = matrix(res$p_mat[seq_len(S * S)], S, S),
       weights = res$weights[seq_len(S)], c0_estimated = res$estimated[1] == 1L,
       purity_estimated = res$estimated[2] == 1L, unit = res$unit,
       informative = res$informative == 1L, pos = res$pos,
       gc_curve = data.frame(gc = res$knot_gc[seq_len(res$n_knots)],
                             shift = res$knot_shift[seq_len(res$n_knots)]),
       sex = plan_sex(res$sex_codes, res$sex_depths, res$chrom_sex, w$names),
       solutions = solutions_frame(res$solutions, res$n_solutions),
       warnings = strsplit(buffer_text(res$warnings), "\n", fixed = TRUE)[[1]])
}

# The chromosome names as the routines take them, each followed by a tab.
names_argument <- function(names) charToRaw(paste0(names, "\t", collapse = ""))

sex_names <- c("unknown", "female", "male")

# The plan's sexes: each library's sex, whether it was read from the counts, its chrX and chrY
# depths against its autosomes, whether it is a pool of female and male normals (the control
# only) with the chrX copies that gives, and per chromosome the library's expectation there
# (codes and values as the routines pass them, kept to be passed back).
plan_sex <- function(codes, depths, chrom_sex, names) {
  values <- matrix(chrom_sex, nrow = 6L)
  pool <- .C("copyhmm_control_pool", as.integer(codes), as.double(depths), mixed = integer(1),
             x_copies = double(1), NAOK = TRUE, PACKAGE = "copyhmm")
  present <- codes[5] == 1L
  # Without chrX and chrY the library gives no per-chromosome expectations: no rows, rather
  # than autosomes at 0 normal copies.
  if (!present) {
    values <- values[, integer(0), drop = FALSE]
    names <- character(0)
  }
  list(present = present, codes = codes, depths = depths, chrom_sex = chrom_sex,
       libraries = data.frame(library = c("sample", "control"),
                              sex = sex_names[codes[c(1, 3)] + 1L],
                              inferred = codes[c(2, 4)] == 1L,
                              x_depth = nan_as_na(depths[c(1, 3)]),
                              y_depth = nan_as_na(depths[c(2, 4)]),
                              mixed = c(FALSE, pool$mixed == 1L),
                              x_copies = c(NA_real_, nan_as_na(pool$x_copies)),
                              stringsAsFactors = FALSE),
       chromosomes = data.frame(chrom = names, normal_copies = as.integer(values[4, ]),
                                fitted = values[5, ] == 1, c0 = values[6, ],
                                stringsAsFactors = FALSE))
}

# The sexes in the routines' layout; none (the table has no chrX or chrY) for a segmentation
# without them.
sex_arguments <- function(sex) {
  if (is.null(sex) || !sex$present) return(list(codes = integer(5), depths = double(4), chrom_sex = double(0)))
  list(codes = as.integer(sex$codes), depths = as.double(sex$depths),
       chrom_sex = as.double(sex$chrom_sex))
}

# The genome-wide values of a plan in the layout the routines below take.
plan_levels <- function(plan) c(plan$c0, plan$purity, plan$dispersion, plan$deletion_level)
plan_start_values <- function(plan) c(plan$alpha, plan$beta, plan$r)

# A job as the routines of one chromosome take it: the plan's settings, the windows' counts,
# coordinates and their gc and mappability (NULL where the table has none), the plan's GC curve.
job_arguments <- function(plan, sample, control, pos, gc, mappability) {
  curve <- plan$gc_curve
  list(as.character(plan$model), length(plan$K), as.double(plan$K),
       as.double(plan_levels(plan)), as.double(plan_start_values(plan)), as.double(plan$p_mat),
       as.double(plan$weights), length(sample), as.integer(sample), as.integer(control),
       as.double(pos), as.integer(c(!is.null(gc), !is.null(mappability))), as.double(gc),
       as.double(mappability), length(curve$gc), as.double(curve$gc), as.double(curve$shift))
}

# One chromosome's fit of its informative windows, its trace appended to trace_path; the plan's
# GC curve shifts the windows' shares (a window it masks gets state -1). posterior: each
# window's posterior probability of its state, NA where the model gives none; fit_p_mat the
# fit's final rates, which native_job_posteriors reads.
native_fit_job <- function(plan, sample, control, pos, trace_path, threads = 1L, gc = NULL,
                           mappability = NULL) {
  n <- length(sample)
  res <- do.call(.C, c("copyhmm_fit_job_posterior",
                       job_arguments(plan, sample, control, pos, gc, mappability),
                       list(as.character(trace_path), as.integer(threads), state = integer(n),
                            n_iter = integer(1), at_cap = integer(1), fitted = double(5),
                            posterior = double(n), fit_p_mat = double(length(plan$K)^2),
                            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")))
  stop_if_refused(res$error)
  fitted <- nan_as_na(res$fitted)
  list(state = res$state, posterior = nan_as_na(res$posterior), fit_p_mat = res$fit_p_mat,
       n_iter = res$n_iter, at_cap = res$at_cap == 1L, alpha = fitted[1],
       beta = fitted[2], r = fitted[3], dispersion = fitted[4], alpha_beta_diff = fitted[5])
}

# Every fitted job of a plan (each with windows) in one call of the library, on up to `threads`
# threads, the traces appended to trace_path in the jobs' order once every fit has succeeded.
# settings: the plan's settings (as a job holds them, but for c0); job_c0 each job's c0; the
# columns: the jobs' windows one after another. Per window its state and posterior; per job its
# fitted values as native_fit_job gives them, its console notes and the seconds its fit took. A
# failed fit stops with an error naming its job's chromosome (chroms, one per job).
native_fit_genome <- function(settings, job_windows, job_c0, chroms, sample, control, pos, gc,
                              mappability, threads, trace_path) {
  J <- length(job_windows)
  S <- length(settings$K)
  curve <- settings$gc_curve
  notes_path <- tempfile("copyhmm-notes-")
  on.exit(unlink(notes_path))
  res <- .C("copyhmm_fit_genome", as.character(settings$model), S, as.double(settings$K),
            as.double(plan_levels(settings)), as.double(plan_start_values(settings)),
            as.double(settings$p_mat), as.double(settings$weights), J, as.integer(job_windows),
            as.double(job_c0), as.integer(sample), as.integer(control), as.double(pos),
            as.integer(c(!is.null(gc), !is.null(mappability))), as.double(gc),
            as.double(mappability), length(curve$gc), as.double(curve$gc),
            as.double(curve$shift), as.character(trace_path), tempfile("copyhmm-fits-"),
            as.integer(min(threads, .Machine$integer.max)), state = integer(length(sample)), n_iter = integer(J),
            at_cap = integer(J), fitted = double(5L * J), posterior = double(length(sample)),
            fit_p_mat = double(S * S * J), seconds = double(J), note_bytes = integer(J),
            notes_path, failed_job = integer(1), interrupted = integer(1),
            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")
  # The user's interrupt, which stopped the fits, raised as R's own.
  if (res$interrupted == 1L) {
    .C("copyhmm_raise_interrupt", PACKAGE = "copyhmm")
    stop("copyhmm: the fits were interrupted", call. = FALSE)
  }
  if (res$failed_job > 0L) {
    stop(sprintf("copyhmm: the fit of chromosome %s failed: %s", chroms[res$failed_job],
                 buffer_text(res$error)), call. = FALSE)
  }
  stop_if_refused(res$error)
  list(state = res$state, posterior = nan_as_na(res$posterior),
       fit_p_mat = matrix(res$fit_p_mat, nrow = S * S), n_iter = res$n_iter,
       at_cap = res$at_cap == 1L, fitted = matrix(nan_as_na(res$fitted), nrow = 5L),
       seconds = res$seconds, notes = fit_notes(notes_path, res$note_bytes))
}

# Each fit's console notes as one line (its lines joined, the ends trimmed); "" for none.
fit_notes <- function(path, bytes) {
  notes <- character(length(bytes))
  if (sum(bytes) == 0) return(notes)
  text <- readBin(path, "raw", sum(bytes))
  ends <- cumsum(bytes)
  for (j in which(bytes > 0L)) {
    notes[j] <- trimws(gsub("\n", "", rawToChar(text[(ends[j] - bytes[j] + 1L):ends[j]]),
                            fixed = TRUE))
  }
  notes
}

# The posteriors of a job's states (-1 for a masked window) as the revision left them, under
# its fit (a result of native_fit_job); NA under a model without posteriors.
native_job_posteriors <- function(plan, sample, control, pos, fit, state, threads = 1L,
                                  gc = NULL, mappability = NULL) {
  fitted <- c(fit$alpha, fit$beta, fit$r, fit$dispersion, fit$alpha_beta_diff)
  res <- do.call(.C, c("copyhmm_job_posteriors",
                       job_arguments(plan, sample, control, pos, gc, mappability),
                       list(as.integer(threads), as.double(fitted), as.double(fit$fit_p_mat),
                            as.integer(state), posterior = double(length(sample)),
                            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")))
  stop_if_refused(res$error)
  nan_as_na(res$posterior)
}

# Log2 ratios, copy ratios and copy numbers of the windows (state -1 for a dropped window) and
# the segments, with 1-based first and last windows, their confidence (the mean of their
# windows' posteriors; NA where any is) and their own levels read as copy numbers (NA where not
# read).
native_collect <- function(w, state, posterior, plan) {
  n <- length(state)
  cov <- covariate_arguments(w)
  curve <- plan$gc_curve
  sex <- sex_arguments(plan$sex)
  res <- .C("copyhmm_collect_levels", n, as.integer(w$chrom), as.double(w$start),
            as.double(w$end), as.integer(w$sample), as.integer(w$control), as.integer(state),
            as.character(plan$model), length(plan$K), as.double(plan$K),
            as.double(plan_levels(plan)), cov$present, cov$gc, cov$n_fraction, cov$mappability,
            nrow(curve), as.double(curve$gc), as.double(curve$shift), sex$codes, sex$depths,
            sex$chrom_sex, log2_ratio = double(n),
            copy_ratio = double(n), copy_number = integer(n),
            state_copy_number = integer(length(plan$K)), n_segments = integer(1),
            first = integer(n), last = integer(n), windows = integer(n), state = integer(n),
            mean = double(n), as.double(posterior), confidence = double(n),
            copy_estimate = double(n), subclonal = integer(n), cellular_fraction = double(n),
            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  keep <- seq_len(res$n_segments)
  segments <- lapply(res[c("first", "last", "windows", "state", "mean", "copy_estimate",
                           "subclonal", "cellular_fraction", "confidence")], `[`, keep)
  segments$copy_estimate <- nan_as_na(segments$copy_estimate)
  segments$subclonal <- segments$subclonal == 1L
  segments$cellular_fraction <- nan_as_na(segments$cellular_fraction)
  segments$confidence <- nan_as_na(segments$confidence)
  list(log2_ratio = res$log2_ratio, copy_ratio = res$copy_ratio, copy_number = res$copy_number,
       state_copy_number = res$state_copy_number, segments = segments)
}

# The model's revision of the states (-1 for a dropped or masked window) over the whole genome
# once every chromosome is fitted: the ratio model merges weak segments (docs/models.md); with
# how many changes of state it undid.
native_revise_states <- function(w, state, plan) {
  cov <- covariate_arguments(w)
  curve <- plan$gc_curve
  sex <- sex_arguments(plan$sex)
  res <- .C("copyhmm_revise_states", length(state), as.integer(w$chrom), as.double(w$start),
            as.double(w$end), as.integer(w$sample), as.integer(w$control),
            state = as.integer(state), as.character(plan$model), length(plan$K),
            as.double(plan$K), as.double(plan_levels(plan)), cov$present, cov$gc,
            cov$n_fraction, cov$mappability, nrow(curve), as.double(curve$gc),
            as.double(curve$shift), sex$codes, sex$depths, sex$chrom_sex, undone = integer(1),
            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  list(state = res$state, undone = res$undone)
}

# Writes one output format of a segmentation x through the library's writer.
native_write <- function(format, path, x) {
  w <- x$windows
  names <- unique(w$chrom)
  fits <- x$fits
  state <- as.integer(w$state)
  state[is.na(state)] <- -1L
  fit_counts <- rbind(ifelse(is.na(fits$n_iter), 0L, fits$n_iter), fits$at_cap %in% TRUE)
  fit_values <- rbind(fits$alpha, fits$beta, fits$r, fits$dispersion, fits$alpha_beta_diff)
  cov <- covariate_arguments(w)
  # A segmentation read back from the program's tables has no curve (they do not hold it).
  curve <- if (is.null(x$gc_curve)) data.frame(gc = double(0), shift = double(0)) else x$gc_curve
  sex <- sex_arguments(x$sex)
  solutions <- solutions_values(x$solutions)
  # A segmentation without posteriors (read back from tables that lack the column) has none.
  posterior <- if (is.null(w$posterior)) rep(NaN, nrow(w)) else as.double(w$posterior)
  res <- .C("copyhmm_write_posterior", as.character(format), as.character(path),
            as.character(x$id), nrow(w), names_argument(names),
            match(w$chrom, names), as.double(w$start), as.double(w$end), as.integer(w$sample),
            as.integer(w$control), as.integer(state), as.character(x$model), length(x$K),
            as.double(x$K), as.double(c(x$c0, x$purity, x$dispersion)),
            as.double(c(x$start$alpha, x$start$beta, x$start$r)), as.double(x$unit),
            as.integer(fit_counts), as.double(fit_values), cov$present, cov$gc,
            cov$n_fraction, cov$mappability, nrow(curve), as.double(curve$gc),
            as.double(curve$shift), sex$codes, sex$depths, sex$chrom_sex,
            as.integer(length(solutions) / solution_values),
            if (length(solutions)) solutions else double(1), posterior,
            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")
  stop_if_refused(res$error)
}

# The threads each fit takes when `jobs` fits share `threads` cores.
native_threads_per_fit <- function(threads, jobs) {
  .C("copyhmm_threads_per_fit", as.integer(threads), as.integer(jobs), per_fit = integer(1),
     PACKAGE = "copyhmm")$per_fit
}
