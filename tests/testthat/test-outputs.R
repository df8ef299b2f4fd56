test_that("write_seg writes the IGV segment format and reads back exactly", {
  fit <- cached_fit("serial")
  path <- tempfile(fileext = ".seg")
  write_seg(fit, path)
  expect_identical(readLines(path, n = 1),
                   "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean")
  back <- utils::read.delim(path, colClasses = c(ID = "character", chrom = "character",
                                                 loc.start = "integer", loc.end = "integer"))
  expected <- fit$segments[c("ID", "chrom", "loc.start", "loc.end", "num.mark", "seg.mean")]
  expect_identical(back, expected)
  expect_identical(list.files(dirname(path), pattern = paste0("^", basename(path), "\\.tmp\\.")),
                   character(0))
})

test_that("write_windows, write_segments and write_params write every column, read back exactly", {
  # Under the ratio model alpha and beta do not exist: NA in R and in the files.
  for (fit in list(cached_fit("serial"), cached_fit("ratio", model = "ratio"))) {
    windows <- tempfile(fileext = ".tsv")
    write_windows(fit, windows)
    # The specified model's posteriors and confidences are all NA: read as reals.
    back <- utils::read.delim(windows, colClasses = c(chrom = "character", start = "integer",
                                                      end = "integer", posterior = "numeric"))
    expect_identical(back, fit$windows, label = fit$model)
    segments <- tempfile(fileext = ".tsv")
    write_segments(fit, segments)
    back <- utils::read.delim(segments, colClasses = c(ID = "character", chrom = "character",
                                                       loc.start = "integer",
                                                       loc.end = "integer",
                                                       copy_estimate = "numeric",
                                                       cellular_fraction = "numeric",
                                                       confidence = "numeric"))
    expect_identical(back, fit$segments, label = fit$model)
    params <- tempfile(fileext = ".tsv")
    expect_identical(write_params(fit, params), params)
    reals <- c("alpha", "beta", "r", "dispersion", "alpha_beta_diff", "c0", "purity", "unit",
               "alpha_start", "beta_start", "r_start")
    # The table of chromosomes; the ratio model's solutions follow it after a blank line.
    back <- utils::read.delim(params, colClasses = c(chrom = "character", model = "character",
                                                     stats::setNames(rep("numeric", 11), reals)),
                              nrows = nrow(fit$fits))
    expect_identical(back[names(fit$fits)], fit$fits, label = fit$model)
    expect_identical(unique(back$model), fit$model)
    expect_identical(unique(back[reals[6:11]]),
                     data.frame(c0 = fit$c0, purity = fit$purity, unit = fit$unit,
                                alpha_start = fit$start$alpha, beta_start = fit$start$beta,
                                r_start = fit$start$r), label = fit$model)
  }
})

test_that("plot renders headless to a PNG file", {
  fit <- cached_fit("serial")
  path <- tempfile(fileext = ".png")
  grDevices::png(path, width = 1000, height = 400)
  plot(fit)
  grDevices::dev.off()
  expect_true(file.exists(path))
  expect_gt(file.size(path), 5000)
  expect_identical(readBin(path, "raw", 8), as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)))
})

test_that("print and summary show the segments, model, c0, purity and the fitted parameters", {
  fit <- cached_fit("serial")
  expect_output(print(fit), "5 segments")
  expect_output(print(fit), sprintf(
    "model specified; c0 %.6g \\(estimated\\), purity 1 \\(given\\)", fit$c0))
  out <- capture.output(print(summary(fit)))
  expect_true(any(grepl("Fitted parameters by chromosome", out)))
  expect_true(any(grepl("^ +chr2", out)))
})

test_that("print writes coordinates in full and counts in the singular where there is one", {
  g <- simulate_genome(data.frame(chrom = "chr1", windows = 60L, state = 1L), window = 1e5,
                       seed = 2L)
  g$sample[1] <- g$control[1] <- 0L
  out <- capture.output(print(segment_counts(g, model = "specified", progress = FALSE)))
  expect_match(out[1], "60 windows on 1 chromosome, 1 segment$")
  expect_match(out[3], "^1 window without reads dropped")
  expect_match(out, "100000 6000000 ", all = FALSE)
  expect_false(any(grepl("e+0", out, fixed = TRUE)))
})

test_that("print and summary show values near 0 beside larger ones in fixed notation", {
  fit <- cached_fit("serial")
  fit$segments$seg.mean[1:2] <- c(0, 3e-05)
  fit$fits$alpha_beta_diff[] <- 0
  fit$fits$alpha_beta_diff[1] <- 2e-05
  for (out in list(capture.output(print(fit)), capture.output(print(summary(fit))))) {
    expect_false(any(grepl("[0-9]e[-+][0-9]", out)))
  }
})

test_that("a log or an output naming the input table, by any spelling or link, is refused", {
  dir <- tempfile("inputs-")
  dir.create(dir)
  table <- file.path(dir, "t.tsv")
  file.copy(system.file("extdata", "example_windows.tsv", package = "copyhmm"), table)
  file.symlink(table, file.path(dir, "link.tsv"))
  before <- readBin(table, "raw", file.size(table))
  for (spelling in c(table, file.path(dir, ".", "t.tsv"), file.path(dir, "link.tsv"))) {
    expect_error(segment_counts(table, log_file = spelling),
                 sprintf("the output '%s' (log_file) is the input '%s' (x); it would be replaced",
                         spelling, table), fixed = TRUE)
  }
  fit <- segment_counts(table, log_file = file.path(dir, "t.log"))
  for (writer in list(write_seg, write_segments, write_windows, write_params)) {
    expect_error(writer(fit, file.path(dir, "link.tsv")), "is the input", fixed = TRUE)
  }
  expect_identical(readBin(table, "raw", file.size(table)), before)
  expect_silent(write_windows(fit, file.path(dir, "called.tsv")))
})
