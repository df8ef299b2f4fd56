# The windows from a data frame, a GRanges, a table file or separate vectors. The library applies
# the table rules (src/table/window_table.h; docs/models.md) to every form; R checks only what
# the library cannot see: lengths, R types, factors and missing chromosome names.

window_columns <- c("chrom", "start", "end", "sample", "control")
# The optional columns, fractions from 0 to 1 or NA, in the order they follow control.
covariate_columns <- c("gc", "n_fraction", "mappability")

fail <- function(...) stop(sprintf(...), call. = FALSE)

# The checked windows: a data frame of chrom (character), start, end (double), sample, control
# (integer) and the optional columns given (double), with the chromosome codes 1, 2, ... in
# attribute "chrom_code" and the chromosomes' names, in their order, in "chrom_names".
as_windows <- function(x, chrom, start, end, sample, control) {
  vectors <- list(chrom = chrom, start = start, end = end, sample = sample, control = control)
  given <- !vapply(vectors, is.null, logical(1))
  if (!is.null(x)) {
    if (any(given)) {
      fail("give the windows either as 'x' or as vectors %s, not both",
           paste0("'", names(vectors)[given], "'", collapse = ", "))
    }
    if (is.character(x) && length(x) == 1L && !is.na(x)) return(windows_of_file(x))
    if (inherits(x, "GRanges")) {
      columns <- granges_columns(x)
    } else if (is.data.frame(x)) {
      columns <- frame_columns(x)
    } else {
      fail("'x' must be a data frame, a GRanges or the path of a window table")
    }
  } else {
    if (!all(given)) {
      fail("'%s' is missing: give 'x' (a data frame or table path) or all of %s",
           names(vectors)[!given][1], paste0("'", window_columns, "'", collapse = ", "))
    }
    columns <- vectors
  }
  windows_of_columns(columns)
}

windows_of_file <- function(path) {
  t <- native_table_read(path.expand(path))
  windows_frame(t$chrom_names[t$chrom], t, t[intersect(covariate_columns, names(t))])
}

frame_columns <- function(x) {
  present <- names(x)[names(x) %in% c(window_columns, covariate_columns)]
  twice <- unique(present[duplicated(present)])
  if (length(twice) > 0L) fail("'x' has column '%s' twice", twice[1])
  missing <- setdiff(window_columns, names(x))
  if (length(missing) > 0L) {
    fail("'x' lacks column%s %s", if (length(missing) > 1L) "s" else "",
         paste0("'", missing, "'", collapse = ", "))
  }
  taken <- c(window_columns, intersect(covariate_columns, names(x)))
  lapply(stats::setNames(taken, taken), function(n) x[[n]])
}

windows_of_columns <- function(v) {
  n <- length(v$sample)
  covariates <- v[intersect(covariate_columns, names(v))]
  for (name in c(window_columns, names(covariates))) {
    if (length(v[[name]]) != n) {
      fail("'%s' has length %d, 'sample' has %d", name, length(v[[name]]), n)
    }
  }
  chrom <- v$chrom
  if (is.factor(chrom)) chrom <- as.character(chrom)
  if (!is.atomic(chrom) || anyNA(chrom)) {
    bad <- if (is.atomic(chrom)) sprintf(" (window %d)", which(is.na(chrom))[1]) else ""
    fail("'chrom' must name a chromosome for every window%s", bad)
  }
  for (name in c("start", "end", "sample", "control")) {
    if (!is.numeric(v[[name]])) fail("'%s' must be numeric, got %s", name, class(v[[name]])[1])
  }
  # A column of NA alone, as read.table() types it, is logical.
  for (name in names(covariates)) {
    x <- covariates[[name]]
    if (!(is.numeric(x) || (is.logical(x) && all(is.na(x))))) {
      fail("'%s' must be numeric, got %s", name, class(x)[1])
    }
    covariates[[name]] <- as.double(x) + 0  # -0 as 0, as the library reads it from text
  }
  chrom <- as.character(chrom)
  t <- native_table_check(chrom, v$start, v$end, v$sample, v$control, covariates)
  windows_frame(chrom, t, covariates)
}

# t: the library's coded columns and the chromosomes' names in their order (each one run of
# windows: the table rules refuse a chromosome that appears again).
windows_frame <- function(chrom, t, covariates = list()) {
  w <- data.frame(chrom = chrom, start = t$start, end = t$end, sample = t$sample,
                  control = t$control, stringsAsFactors = FALSE)
  for (name in names(covariates)) w[[name]] <- nan_as_na(as.double(covariates[[name]]))
  structure(w, chrom_code = t$chrom, chrom_names = t$chrom_names)
}

# The coded columns the pipeline's routines take, with the optional columns the table has.
coded_windows <- function(windows) {
  c(list(chrom = attr(windows, "chrom_code"), start = windows$start, end = windows$end,
         sample = windows$sample, control = windows$control,
         names = attr(windows, "chrom_names")),
    as.list(windows)[intersect(covariate_columns, names(windows))])
}
