# GRanges out of a segmentation and into segment_counts(): 0-based half-open coordinates of the
# tables against 1-based closed ones, chromosomes in genome order, and integer coordinates.

test_that("coordinates are integers when they fit, print in full, and doubles beyond", {
  fit <- cached_fit("ratio", model = "ratio")
  for (column in list(fit$windows$start, fit$windows$end, fit$segments$loc.start,
                      fit$segments$loc.end)) {
    expect_type(column, "integer")
  }
  expect_false(any(grepl("e+", paste(fit$windows$start, fit$windows$end), fixed = TRUE)))
  # Past 2^31 - 1 they stay doubles, exact.
  g <- simulate_genome(data.frame(chrom = "chr1", windows = 40L, state = 1L), seed = 4L)
  g$start <- g$start + 3e9
  g$end <- g$end + 3e9
  far <- segment_counts(g, progress = FALSE, log_file = tempfile(fileext = ".log"))
  expect_type(far$windows$start, "double")
  expect_identical(far$windows$end, g$end)
  expect_identical(far$segments$loc.start, 3e9)
  expect_error(as_granges(far), "reach coordinate 3000400000, beyond the 2147483647",
               fixed = TRUE)
})

test_that("as_granges() gives 1-based closed ranges in genome order with every column", {
  skip_if_not_installed("GenomicRanges")
  # chr10 before chr9, as a genome lists them; sorting by name would swap them.
  g <- simulate_genome(data.frame(chrom = c("chr10", "chr9"), windows = 30L, state = 1L),
                       window = 1e5, seed = 8L)
  fit <- segment_counts(g, progress = FALSE, log_file = tempfile(fileext = ".log"))
  seg <- as_granges(fit)
  expect_s4_class(seg, "GRanges")
  expect_identical(names(GenomicRanges::seqinfo(seg)), c("chr10", "chr9"))
  expect_identical(GenomicRanges::start(seg), fit$segments$loc.start + 1L)
  expect_identical(GenomicRanges::end(seg), fit$segments$loc.end)
  expect_identical(as.data.frame(GenomicRanges::mcols(seg)),
                   fit$segments[setdiff(names(fit$segments), c("chrom", "loc.start", "loc.end"))])
  win <- as_granges(fit, "windows")
  expect_identical(GenomicRanges::width(win)[1:2], c(100000L, 100000L))
  expect_identical(GenomicRanges::start(win)[1:2], c(1L, 100001L))
  expect_identical(GenomicRanges::mcols(win)$log2_ratio, fit$windows$log2_ratio)
  expect_error(as_granges(fit, "bins"), "'arg' should be one of")
  expect_error(as_granges(fit$segments), "'x' must be a result of segment_counts()",
               fixed = TRUE)
})

test_that("a GRanges of windows segments as its table does; it needs sample and control", {
  skip_if_not_installed("GenomicRanges")
  g <- tiny_genome()
  ranges <- GenomicRanges::GRanges(sprintf("%s:%.0f-%.0f", g$chrom, g$start + 1, g$end),
                                   sample = g$sample, control = g$control,
                                   gc = seq(0.3, 0.6, length.out = nrow(g)))
  fit <- function(x) segment_counts(x, log_file = tempfile(fileext = ".log"), progress = FALSE)
  expect_identical(comparable(fit(ranges)), comparable(fit(g)))
  back <- as_granges(fit(g), "windows")
  expect_identical(comparable(fit(back)), comparable(fit(g)))
  expect_error(fit(ranges[, "sample"]), "'x' (a GRanges) lacks metadata column 'control'",
               fixed = TRUE)
  expect_error(fit(ranges[, "gc"]),
               "'x' (a GRanges) lacks metadata columns 'sample', 'control'", fixed = TRUE)
  # Out of order, the table rules refuse it and name the window.
  expect_error(fit(rev(ranges)), "window 2")
})
