test_that("write_seg writes the IGV segment format and reads back exactly", {
  fit <- cached_fit("serial")
  path <- tempfile(fileext = ".seg")
  write_seg(fit, path)
  expect_identical(readLines(path, n = 1),
                   "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean")
  back <- utils::read.delim(path, colClasses = c(ID = "character", chrom = "character",
                                                 loc.start = "numeric", loc.end = "numeric"))
  expected <- fit$segments[c("ID", "chrom", "loc.start", "loc.end", "num.mark", "seg.mean")]
  expect_identical(back, expected)
  expect_identical(list.files(dirname(path), pattern = paste0("^\\.", basename(path))),
                   character(0))
})

test_that("write_windows and write_segments write every column and read back exactly", {
  fit <- cached_fit("serial")
  windows <- tempfile(fileext = ".tsv")
  write_windows(fit, windows)
  back <- utils::read.delim(windows, colClasses = c(chrom = "character", start = "numeric",
                                                    end = "numeric"))
  expect_identical(back, fit$windows)
  segments <- tempfile(fileext = ".tsv")
  write_segments(fit, segments)
  back <- utils::read.delim(segments, colClasses = c(ID = "character", chrom = "character",
                                                     loc.start = "numeric", loc.end = "numeric"))
  expect_identical(back, fit$segments)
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

test_that("print and summary show the segments, c0 and the fitted parameters", {
  fit <- cached_fit("serial")
  expect_output(print(fit), "5 segments")
  expect_output(print(fit), sprintf("c0 %.6g \\(estimated\\)", fit$c0))
  out <- capture.output(print(summary(fit)))
  expect_true(any(grepl("Fitted parameters by chromosome", out)))
  expect_true(any(grepl("^ +chr2", out)))
})
