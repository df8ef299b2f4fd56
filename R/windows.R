# The windows from a data frame, a GRanges, a table file or separate vectors. The library applies
# the table rules (src/table/window_table.h; docs/models.md) to every form; R checks only what
# the library cannot see: lengths, R types, factors and missing chromosome names.

window_columns <- c("chrom", "start", "end", "sample", "control")

fail <- function(...) stop(sprintf(...), call. = FALSE)

# The checked windows: a data frame of chrom (character), start, end (double), sample, control
# (integer), with the chromosome codes 1, 2, ... in attribute "chrom_code".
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
  windows_frame(t$chrom_names[t$chrom], t)
}

frame_columns <- function(x) {
  present <- names(x)[names(x) %in% window_columns]
  twice <- unique(present[duplicated(present)])
  if (length(twice) > 0L) fail("'x' has column '%s' twice", twice[1])
  missing <- setdiff(window_columns, names(x))
  if (length(missing) > 0L) {
    fail("'x' lacks column%s %s", if (length(missing) > 1L) "s" else "",
         paste0("'", missing, "'", collapse = ", "))
  }
  lapply(stats::setNames(window_columns, window_columns), function(n) x[[n]])
}

windows_of_columns <- function(v) {
  n <- length(v$sample)
  for (name in window_columns) {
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
  chrom <- as.character(chrom)
  t <- native_table_check(chrom, v$start, v$end, v$sample, v$control)
  windows_frame(chrom, t)
}

windows_frame <- function(chrom, t) {
  structure(data.frame(chrom = chrom, start = t$start, end = t$end, sample = t$sample,
                       control = t$control, stringsAsFactors = FALSE),
            chrom_code = t$chrom)
}

# The coded columns the pipeline's routines take.
coded_windows <- function(windows) {
  list(chrom = attr(windows, "chrom_code"), start = windows$start, end = windows$end,
       sample = windows$sample, control = windows$control)
}
