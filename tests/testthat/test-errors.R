# Every bad input is refused before any fit, with a message that names the argument (or the
# window and column of the table), and nothing is written: the trace log is not even created.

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

# The table rules are the library's: its messages name the window and the column.
four <- c(0.5, 1, 1.5, 2)
error_cases <- list(
  list("missing column", list(x = valid_windows()[-5]), "'x' lacks column 'control'"),
  list("missing columns", list(x = valid_windows()[c("chrom", "start")]),
       "'x' lacks columns 'end', 'sample', 'control'"),
  list("column twice", list(x = cbind(valid_windows(), sample = 1L)),
       "'x' has column 'sample' twice"),
  list("no such file", list(x = "/nonexistent/windows.tsv"),
       "^/nonexistent/windows.tsv: cannot open the file"),
  list("not a table", list(x = 42), "'x' must be a data frame, a GRanges or the path of a window table"),
  list("no windows", list(x = valid_windows()[0, ]), "the table holds no windows"),
  list("NA count", list(x = with_window("sample", 3, NA)),
       "window 3, column 'sample': NA/NaN is not a number"),
  list("infinite coordinate", list(x = with_window("start", 2, Inf)),
       "window 2, column 'start': Inf is not a number"),
  list("NA chromosome", list(x = with_window("chrom", 5, NA)),
       "'chrom' must name a chromosome for every window \\(window 5\\)"),
  list("empty chromosome name", list(x = with_window("chrom", 5, "")),
       "window 5, column 'chrom': the chromosome name is empty"),
  list("tab in a chromosome name", list(x = with_window("chrom", 1, "chr\t1")),
       "window 1, column 'chrom': the chromosome name holds a tab"),
  list("text count", list(x = with_window("control", 1, "a")),
       "'control' must be numeric, got character"),
  list("negative count", list(x = with_window("control", 4, -1L)),
       "window 4, column 'control': -1 is not a whole count"),
  list("fractional count", list(x = with_window("sample", 2, 2.5)),
       "window 2, column 'sample': 2.5 is not a whole count"),
  list("counts summing past 32 bits",
       list(x = transform(valid_windows(), sample = c(2e9, 6, 7, 5, 4, 9, 3, 6),
                          control = c(2e9, 5, 6, 5, 5, 8, 4, 5))),
       "window 1, columns 'sample' and 'control': together 4000000000 reads"),
  list("decreasing start", list(x = with_window("start", 3, 5)),
       "window 3, column 'start': start 5 is below the end 20 of the window before \\(window 2\\)"),
  list("overlapping windows", list(x = with_window("end", 6, 25)),
       "window 7, column 'start': start 20 is below the end 25 of the window before"),
  list("chromosome out of order", list(x = with_window("chrom", 7, "chr1")),
       "window 7, column 'chrom': chromosome chr1 appears again after chr2"),
  list("end before start", list(x = with_window("end", 2, 5)),
       "window 2, column 'end': end 5 is not above start 10"),
  list("window of no width", list(x = with_window("end", 2, 10)),
       "window 2, column 'end': end 10 is not above start 10"),
  list("vectors of unequal length",
       list(chrom = rep("chr1", 3), start = c(0, 10, 20), end = c(10, 20, 30),
            sample = c(1L, 2L, 3L), control = c(1L, 2L)),
       "'control' has length 2, 'sample' has 3"),
  list("a vector missing", list(chrom = "chr1", start = 0, end = 10, sample = 1L),
       "'control' is missing"),
  list("table and vectors", list(x = valid_windows(), sample = 1:8),
       "either as 'x' or as vectors 'sample'"),
  list("every window empty", list(x = transform(valid_windows(), sample = 0L, control = 0L)),
       "every window has sample and control counts 0; there is nothing to segment"),
  list("no such model", list(model = "poisson"),
       "'model' must be \"ratio\" or \"specified\", not \"poisson\""),
  list("no such model, states given", list(model = "poisson", K = c(0.5, 1, 2)),
       "'model' must be \"ratio\" or \"specified\", not \"poisson\""),
  list("model not a name", list(model = 1), "'model' must be \"ratio\" or \"specified\""),
  list("one state", list(K = 1), "'K': at least 2 states are needed"),
  list("no states", list(K = numeric(0)), "'K' must be a numeric vector"),
  list("normal state not 1", list(K = c(0.5, 1.2, 2)),
       "'K': the second state is the normal one.*its multiplier must be 1"),
  list("negative multiplier", list(K = c(-0.5, 1, 2)),
       "'K': every multiplier must be a non-negative finite number"),
  list("repeated multiplier", list(K = c(0.5, 1, 2, 2)), "'K': multiplier 2.* is given twice"),
  list("c0 zero", list(c0 = 0), "'c0' must be a positive finite number"),
  list("c0 negative", list(c0 = -1), "'c0' must be a positive finite number"),
  list("c0 not a number", list(c0 = NA_real_), "'c0' must be a single number"),
  list("c0 of two numbers", list(c0 = c(1, 2)), "'c0' must be a single number"),
  list("purity above 1", list(purity = 1.5), "'purity' must be a number above 0 and at most 1"),
  list("purity just above 1", list(purity = 1.0000001),
       "'purity' must be a number above 0 and at most 1, not 1.0000001"),
  list("purity too low to read", list(model = "ratio", purity = 1e-300),
       "'purity' must be at least 0.05"),
  list("c0 far above the data", list(c0 = 1e30), "'c0' is 1e\\+30, more than 100 times away"),
  list("c0 far below the data", list(c0 = 1e-300), "'c0' is 1e-300, more than 100 times away"),
  list("state beyond any amplification", list(K = c(0.5, 1, 1e300)),
       "'K': multiplier 1e\\+300 is above 100"),
  list("purity in the specified model", list(model = "specified", purity = 0.5),
       "'purity': the specified model has no purity"),
  list("alpha zero", list(model = "specified", alpha = 0),
       "'alpha' must be a number above 0 and below 150"),
  list("beta infinite", list(model = "specified", beta = Inf),
       "'beta' must be a number above 0 and below 100"),
  list("alpha in the ratio model", list(model = "ratio", alpha = 2),
       "'alpha' is a parameter of the specified model; the ratio model has none"),
  list("r negative", list(r = -0.1), "'r' must be a number above 0 and at most 1"),
  list("rates of the wrong shape", list(K = four, p_mat = matrix(0.1, 2, 8)),
       "'p_mat' must be a 4 x 4 numeric matrix"),
  list("rates with NA", list(K = four, p_mat = matrix(c(NA, rep(0.1, 15)), 4)),
       "'p_mat' must be a 4 x 4 numeric matrix without NA"),
  list("negative rate", list(K = four, p_mat = matrix(c(0, -0.1, rep(0.1, 14)), 4)),
       "'p_mat': every rate must be a non-negative finite number"),
  list("every rate 0", list(K = four, p_mat = matrix(0, 4, 4)), "'p_mat': every rate is 0"),
  list("weight at -1", list(K = four, weights = c(0, -1, 0, 0)),
       "'weights': every weight must be a finite number above -1"),
  list("weights of the wrong length", list(K = four, weights = c(0, 0)),
       "'weights' must hold 4 numbers"),
  list("id not a name", list(id = NA_character_), "'id' must be a single name"),
  list("empty id", list(id = ""), "'id' must not be empty"),
  list("id with a tab", list(id = "tumour\t1"), "'id' must not hold a tab or a line end"),
  list("log in a missing folder", list(log_file = "/nonexistent/folder/trace.log"),
       "'log_file' cannot be written: folder /nonexistent/folder does not exist"),
  list("log path is a folder", list(log_file = tempdir()),
       "'log_file' cannot be written: .* is a folder"),
  list("no cores", list(cores = 0), "'cores' must be a whole number of at least 1"),
  list("not a backend", list(BPPARAM = "multicore"), "'BPPARAM' must be a BiocParallel backend"))

test_that("bad inputs are refused with a message naming the argument, writing nothing", {
  for (model in c("ratio", "specified")) {
    for (case in error_cases) {
      args <- case[[2]]
      if (is.null(args$x) && is.null(args$sample)) args$x <- valid_windows()
      if (is.null(args$model)) args$model <- model
      log_given <- !is.null(args$log_file)
      if (!log_given) args$log_file <- tempfile(fileext = ".log")
      label <- paste(model, case[[1]], sep = ": ")
      expect_error(do.call(segment_counts, c(args, progress = FALSE)), case[[3]], label = label)
      if (!log_given) expect_false(file.exists(args$log_file), label = label)
    }
  }
})

test_that("progress is TRUE or FALSE", {
  for (progress in list("yes", NA, c(TRUE, FALSE))) {
    expect_error(segment_counts(valid_windows(), progress = progress),
                 "'progress' must be TRUE or FALSE", label = deparse(progress))
  }
})

test_that("rates whose row sums exceed 1 are refused", {
  # A row summing above 1 makes the probability of staying, 1 - q * (row sum), negative on a
  # long enough gap.
  p_mat <- rbind(rep(0.1, 4), c(0.5, 0, 0.4, 0.2), rep(0.1, 4), rep(0.1, 4))
  expect_error(segment_counts(valid_windows(), model = "specified", p_mat = p_mat,
                              progress = FALSE), "'p_mat'.*row 2")
})

test_that("a c0 that cannot be estimated asks for one", {
  w <- valid_windows()
  w$control <- c(0L, 0L, 0L, 0L, 3L, 2L, 1L, 2L)
  w$sample <- c(2L, 3L, 1L, 1L, 0L, 0L, 0L, 0L)
  log <- tempfile(fileext = ".log")
  expect_error(segment_counts(w, model = "specified", log_file = log, progress = FALSE),
               "c0 cannot be estimated: no window has both counts positive; give it")
  expect_false(file.exists(log))
})

test_that("writers refuse what they cannot write, naming the argument or the path", {
  expect_error(write_seg(list(), tempfile()), "'x' must be a result of segment_counts\\(\\)")
  fit <- cached_fit("serial")
  expect_error(write_seg(fit, NA_character_), "'file' must be a single file path")
  expect_error(write_seg(fit, "/nonexistent/folder/out.seg"),
               "cannot write '/nonexistent/folder/out.seg': No such file or directory")
  for (id in c("", "tumour\t1", "tumour\n")) {
    bad <- fit
    bad$id <- id
    path <- tempfile(fileext = ".seg")
    expect_error(write_seg(bad, path), "^'id' must not", label = deparse(id))
    expect_false(file.exists(path))
  }
  # A folder in the file's place: the write fails whole, leaving no partial file beside it.
  dir <- tempfile("out-")
  dir.create(file.path(dir, "taken.seg"), recursive = TRUE)
  expect_error(write_segments(fit, file.path(dir, "taken.seg")),
               sprintf("cannot write '%s'", file.path(dir, "taken.seg")), fixed = TRUE)
  expect_identical(list.files(dir, all.files = TRUE, no.. = TRUE), "taken.seg")
})

test_that("exhausted memory in the library is an R error, and the session goes on", {
  skip_on_os("windows")
  # A chromosome whose working set under the specified model cannot fit, and a smaller one that
  # fits in the same room only if the failed call gave back what it had taken.
  setup <- c(
    "windows <- function(n) data.frame(chrom = 'chr1', start = (seq_len(n) - 1) * 1000,",
    "  end = seq_len(n) * 1000, sample = rep(c(40L, 60L), length.out = n), control = 50L)",
    "big <- windows(400000)",
    "small <- windows(20000)",
    "vm_kb <- function() as.numeric(sub('\\\\D+(\\\\d+).*', '\\\\1',",
    "  grep('^VmSize', readLines('/proc/self/status'), value = TRUE)))")
  measured <- run_child_r(c(setup, "result <- vm_kb()"))
  expect_identical(measured$status, 0L)
  limited <- run_child_r(c(setup,
    "failures <- vapply(1:3, function(i) tryCatch({",
    "  segment_counts(big, model = 'specified', progress = FALSE); ''",
    "}, error = conditionMessage), '')",
    "fit <- segment_counts(small, progress = FALSE)",
    "result <- list(failures = failures, windows = nrow(fit$windows))"),
    memory_kb = measured$result + 150 * 1024)
  expect_identical(limited$status, 0L, info = paste(limited$stderr, collapse = "\n"))
  expect_match(limited$result$failures, paste0(
    "^copyhmm: the fit of chromosome chr1 failed: ",
    "core/alloc[.]cpp, line [0-9]+, [a-z]+\\(\\):unable to allocate [0-9]+ bytes$"))
  expect_identical(limited$result$windows, 20000L)
})

test_that("coded chromosomes are checked against their names, a code without one refused", {
  check <- function(codes, names) {
    n <- length(codes)
    res <- .C("copyhmm_table_check_codes", n, as.integer(codes), length(names), names,
              c(0, 10, 0)[seq_len(n)], c(10, 20, 10)[seq_len(n)], rep(5, n), rep(4, n),
              integer(3), double(0), double(0), double(0), chrom = integer(n),
              start = double(n), end = double(n), sample = integer(n), control = integer(n),
              n_chrom = integer(1), error = raw(copyhmm:::error_bytes), NAOK = TRUE,
              PACKAGE = "copyhmm")
    list(error = copyhmm:::buffer_text(res$error), chrom = res$chrom, n_chrom = res$n_chrom)
  }
  expect_identical(check(c(1, 1, 2), c("chr1", "chr2")),
                   list(error = "", chrom = c(1L, 1L, 2L), n_chrom = 2L))
  expect_match(check(c(1, 2, 1), c("chr1", "chr2"))$error,
               "^window 3, column 'chrom': chromosome chr1 appears again after chr2")
  for (bad in c(0, 3, NA)) {
    expect_identical(check(c(1, bad), c("chr1", "chr2"))$error,
                     "window 2: chromosome code out of range", label = format(bad))
  }
})

test_that("merge_weak is TRUE or FALSE", {
  for (merge_weak in list("yes", NA, c(TRUE, FALSE), 1)) {
    expect_error(segment_counts(valid_windows(), merge_weak = merge_weak),
                 "'merge_weak' must be TRUE or FALSE", label = deparse(merge_weak))
  }
})
