# Reading windows from a data frame, a TSV path or separate vectors, and checking them.

window_columns <- c("chrom", "start", "end", "sample", "control")

fail <- function(...) stop(sprintf(...), call. = FALSE)

# The windows as a data frame of chrom (character), start, end (double), sample, control
# (integer), checked; every problem is reported naming the argument or column.
as_windows <- function(x, chrom, start, end, sample, control) {
  vectors <- list(chrom = chrom, start = start, end = end, sample = sample, control = control)
  given <- !vapply(vectors, is.null, logical(1))
  if (!is.null(x)) {
    if (any(given)) {
      fail("give the windows either as 'x' or as vectors %s, not both",
           paste0("'", names(vectors)[given], "'", collapse = ", "))
    }
    columns <- read_window_table(x)
  } else {
    if (!all(given)) {
      fail("'%s' is missing: give 'x' (a data frame or TSV path) or all of %s",
           names(vectors)[!given][1], paste0("'", window_columns, "'", collapse = ", "))
    }
    columns <- vectors
  }
  check_windows(columns)
}

read_window_table <- function(x) {
  if (is.character(x) && length(x) == 1L) {
    if (!file.exists(x)) fail("'x' names no file: %s", x)
    x <- tryCatch(utils::read.delim(x, colClasses = c(chrom = "character"),
                                    stringsAsFactors = FALSE, check.names = FALSE),
                  error = function(e) fail("'x' cannot be read as a TSV file: %s",
                                           conditionMessage(e)))
  }
  if (!is.data.frame(x)) fail("'x' must be a data frame or the path of a TSV file")
  missing <- setdiff(window_columns, names(x))
  if (length(missing) > 0L) {
    fail("'x' lacks column%s %s", if (length(missing) > 1L) "s" else "",
         paste0("'", missing, "'", collapse = ", "))
  }
  lapply(stats::setNames(window_columns, window_columns), function(n) x[[n]])
}

check_windows <- function(v) {
  n <- length(v$sample)
  for (name in window_columns) {
    if (length(v[[name]]) != n) {
      fail("'%s' has length %d, 'sample' has %d", name, length(v[[name]]), n)
    }
  }
  if (n == 0L) fail("'sample' holds no windows")
  chrom <- v$chrom
  if (is.factor(chrom)) chrom <- as.character(chrom)
  if (!is.atomic(chrom) || anyNA(chrom)) {
    fail("'chrom' must name a chromosome for every window%s", first_at(is.na(chrom)))
  }
  chrom <- as.character(chrom)
  for (name in c("start", "end", "sample", "control")) {
    values <- v[[name]]
    if (!is.numeric(values)) fail("'%s' must be numeric, got %s", name, class(values)[1])
    bad <- !is.finite(values)
    if (any(bad)) fail("'%s' must hold finite numbers, not NA, NaN or Inf%s", name, first_at(bad, values))
  }
  for (name in c("sample", "control")) {
    values <- v[[name]]
    bad <- values < 0 | values != round(values) | values > .Machine$integer.max
    if (any(bad)) fail("'%s' must hold non-negative whole counts%s", name, first_at(bad, values))
  }
  total <- as.double(v$sample) + as.double(v$control)
  if (any(total > .Machine$integer.max)) {
    fail("'sample' + 'control' must not exceed %d reads in a window%s", .Machine$integer.max,
         first_at(total > .Machine$integer.max, total))
  }
  if (any(v$end < v$start)) {
    fail("'end' must not lie before 'start'%s", first_at(v$end < v$start, v$end))
  }
  check_order(chrom, as.double(v$start))
  data.frame(chrom = chrom, start = as.double(v$start), end = as.double(v$end),
             sample = as.integer(v$sample), control = as.integer(v$control),
             stringsAsFactors = FALSE)
}

# Windows of one chromosome must be contiguous, and their starts strictly increasing.
check_order <- function(chrom, start) {
  n <- length(chrom)
  if (n < 2L) return(invisible())
  same <- chrom[-1L] == chrom[-n]
  runs <- chrom[c(TRUE, !same)]
  again <- duplicated(runs)
  if (any(again)) {
    name <- runs[again][1]
    run_starts <- which(c(TRUE, !same))
    at <- run_starts[chrom[run_starts] == name][2]
    fail("'chrom' %s appears again at window %d after other chromosomes; windows must be grouped by chromosome",
         name, at)
  }
  step <- start[-1L] - start[-n]
  bad <- same & step <= 0
  if (any(bad)) {
    i <- which(bad)[1] + 1L
    fail("'start' must increase within a chromosome: window %d (%s) %s window %d", i, chrom[i],
         if (step[i - 1L] == 0) "repeats the start of" else "starts before", i - 1L)
  }
}

# " (window i: value)" for the first bad element, naming windows or elements of a vector.
first_at <- function(bad, values = NULL, what = "window") {
  i <- which(bad | is.na(bad))[1]
  if (is.na(i)) return("")
  if (is.null(values)) return(sprintf(" (%s %d)", what, i))
  sprintf(" (%s %d: %s)", what, i, format(values[i]))
}
