# Every bad input is refused before any native call, with a message that names the argument,
# and nothing is written: the trace log is not even created.

valid_windows <- function() {
  data.frame(chrom = rep(c("chr1", "chr2"), each = 4), start = rep(c(0, 10, 20, 30), 2),
             end = rep(c(10, 20, 30, 40), 2), sample = c(5L, 6L, 7L, 5L, 4L, 9L, 3L, 6L),
             control = c(4L, 5L, 6L, 5L, 5L, 8L, 4L, 5L), stringsAsFactors = FALSE)
}

with_window <- function(column, i, value) {
  w <- valid_windows()
  w[[column]][i] <- value
  w
}

error_cases <- list(
  list("missing column", list(x = valid_windows()[-5]), "'x' lacks column 'control'"),
  list("missing columns", list(x = valid_windows()[c("chrom", "start")]),
       "'x' lacks columns 'end', 'sample', 'control'"),
  list("no such file", list(x = "/nonexistent/windows.tsv"), "'x' names no file"),
  list("not a table", list(x = 42), "'x' must be a data frame or the path of a TSV file"),
  list("no windows", list(x = valid_windows()[0, ]), "'sample' holds no windows"),
  list("NA count", list(x = with_window("sample", 3, NA)),
       "'sample' must hold finite numbers, not NA, NaN or Inf \\(window 3: NA\\)"),
  list("infinite coordinate", list(x = with_window("start", 2, Inf)),
       "'start' must hold finite numbers.*window 2"),
  list("NA chromosome", list(x = with_window("chrom", 5, NA)), "'chrom' must name a chromosome"),
  list("text count", list(x = with_window("control", 1, "a")), "'control' must be numeric"),
  list("negative count", list(x = with_window("control", 4, -1L)),
       "'control' must hold non-negative whole counts \\(window 4: -1\\)"),
  list("fractional count", list(x = with_window("sample", 2, 2.5)),
       "'sample' must hold non-negative whole counts \\(window 2: 2.5\\)"),
  list("counts summing past 32 bits",
       list(x = transform(valid_windows(), sample = c(2e9, 6, 7, 5, 4, 9, 3, 6),
                          control = c(2e9, 5, 6, 5, 5, 8, 4, 5))),
       "'sample' \\+ 'control' must not exceed 2147483647 reads in a window \\(window 1: 4e\\+09\\)"),
  list("decreasing start", list(x = with_window("start", 3, 5)),
       "'start' must increase within a chromosome: window 3 \\(chr1\\) starts before window 2"),
  list("repeated start", list(x = with_window("start", 7, 10)),
       "'start' must increase within a chromosome: window 7 \\(chr2\\) repeats the start of window 6"),
  list("chromosome out of order", list(x = with_window("chrom", 7, "chr1")),
       "'chrom' chr1 appears again at window 7"),
  list("end before start", list(x = with_window("end", 2, 5)),
       "'end' must not lie before 'start' \\(window 2: 5\\)"),
  list("vectors of unequal length",
       list(chrom = rep("chr1", 3), start = c(0, 10, 20), end = c(10, 20, 30),
            sample = c(1L, 2L, 3L), control = c(1L, 2L)),
       "'control' has length 2, 'sample' has 3"),
  list("a vector missing", list(chrom = "chr1", start = 0, end = 10, sample = 1L),
       "'control' is missing"),
  list("table and vectors", list(x = valid_windows(), sample = 1:8),
       "either as 'x' or as vectors 'sample'"),
  list("every window empty", list(x = transform(valid_windows(), sample = 0L, control = 0L)),
       "'sample' and 'control' are 0 in every window"),
  list("one state", list(K = 1), "'K' must hold a copy-ratio multiplier for each of at least 2"),
  list("normal state not 1", list(K = c(0.5, 1.2, 2)),
       "'K'\\[2\\] is state 1, the normal state: its multiplier must be 1, got 1.2"),
  list("negative multiplier", list(K = c(-0.5, 1, 2)), "'K' must hold non-negative finite"),
  list("c0 zero", list(c0 = 0), "'c0' must be a single positive finite number"),
  list("c0 negative", list(c0 = -1), "'c0' must be a single positive finite number"),
  list("c0 not a number", list(c0 = NA_real_), "'c0' must be a single positive finite number"),
  list("alpha zero", list(alpha = 0), "'alpha' must be a single positive finite number"),
  list("beta infinite", list(beta = Inf), "'beta' must be a single positive finite number"),
  list("r negative", list(r = -0.1), "'r' must be a single non-negative finite number"),
  list("rates of the wrong shape", list(p_mat = matrix(0.1, 3, 3)),
       "'p_mat' must be a 4 x 4 numeric matrix"),
  list("negative rate", list(p_mat = matrix(c(0, -0.1, rep(0.1, 14)), 4)),
       "'p_mat' must hold non-negative finite rates"),
  list("rates summing above 1", list(p_mat = rbind(rep(0.1, 4), c(0.5, 0, 0.4, 0.2),
                                                   rep(0.1, 4), rep(0.1, 4))),
       "'p_mat' row 2 sums to 1.1, above 1"),
  list("weight at -1", list(weights = c(0, -1, 0, 0)),
       "'weights' must lie above -1 \\(element 2: -1\\)"),
  list("weights of the wrong length", list(weights = c(0, 0)),
       "'weights' must hold 4 finite numbers"),
  list("log in a missing folder", list(log_file = "/nonexistent/folder/trace.log"),
       "'log_file' cannot be written: folder /nonexistent/folder does not exist"),
  list("log path is a folder", list(log_file = tempdir()), "'log_file' cannot be written: .* is a folder"),
  list("no cores", list(cores = 0), "'cores' must be a whole number of at least 1"),
  list("not a backend", list(BPPARAM = "multicore"), "'BPPARAM' must be a BiocParallel backend"))

test_that("bad inputs are refused with a message naming the argument, writing nothing", {
  for (case in error_cases) {
    args <- case[[2]]
    if (is.null(args$x) && is.null(args$sample)) args$x <- valid_windows()
    log_given <- !is.null(args$log_file)
    if (!log_given) args$log_file <- tempfile(fileext = ".log")
    expect_error(do.call(segment_counts, c(args, progress = FALSE)), case[[3]], label = case[[1]])
    if (!log_given) expect_false(file.exists(args$log_file), label = case[[1]])
  }
})

test_that("a c0 that cannot be estimated asks for one", {
  w <- valid_windows()
  w$control <- c(0L, 0L, 0L, 0L, 3L, 2L, 1L, 2L)
  w$sample <- c(2L, 3L, 1L, 1L, 0L, 0L, 0L, 0L)
  log <- tempfile(fileext = ".log")
  expect_error(segment_counts(w, log_file = log, progress = FALSE),
               "'c0' cannot be estimated: no window has both counts positive; give 'c0'")
  expect_false(file.exists(log))
})

test_that("writers refuse what they cannot write", {
  expect_error(write_seg(list(), tempfile()), "'x' must be a result of segment_counts\\(\\)")
  fit <- cached_fit("serial")
  expect_error(write_seg(fit, "/nonexistent/folder/out.seg"),
               "'file' cannot be written: folder /nonexistent/folder does not exist")
})
