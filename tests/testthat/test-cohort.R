# segment_cohort() and the cohort views: one result per sample, the same bits on every backend,
# the cohort's .seg file, the segments read back, gain and loss shares and the PNG.

# Every sample as comparable() sees it, trace log bytes included.
comparable_cohort <- function(co) lapply(unclass(co), comparable)

test_that("a cohort holds each sample's own segmentation, named by its ID", {
  co <- cached_cohort("serial")
  expect_s3_class(co, "copyhmm_cohort")
  expect_identical(names(co), c("A", "B", "C"))
  alone <- segment_counts(cohort_genomes()$B, id = "B", progress = FALSE,
                          log_file = tempfile(fileext = ".log"))
  expect_identical(comparable(co$B), comparable(alone))
  expect_identical(unique(co$C$segments$ID), "C")
  expect_output(print(co), "copyhmm cohort of 3 samples")
  expect_s3_class(co[2:3], "copyhmm_cohort")
})

test_that("every backend, batchtools' included, gives a cohort bit-identical to a serial run", {
  skip_on_os("windows")
  skip_if_not_installed("BiocParallel")
  serial <- comparable_cohort(cached_cohort("serial"))
  backends <- list(multicore = function() BiocParallel::MulticoreParam(workers = 2L),
                   snow = function() BiocParallel::SnowParam(workers = 2L))
  if (requireNamespace("batchtools", quietly = TRUE)) {
    backends$batchtools <- function() {
      BiocParallel::BatchtoolsParam(workers = 2L, cluster = "multicore",
                                    registryargs = BiocParallel::batchtoolsRegistryargs(
                                      file.dir = tempfile("copyhmm-registry-")))
    }
  }
  for (name in names(backends)) {
    co <- segment_cohort(cohort_genomes(), BPPARAM = backends[[name]](), progress = FALSE)
    expect_identical(comparable_cohort(co), serial, label = name)
  }
})

test_that("settings reach every sample and table paths name their samples", {
  dir <- tempfile("cohort-tables-")
  dir.create(dir)
  genomes <- cohort_genomes()
  paths <- file.path(dir, paste0(names(genomes), ".tsv.gz"))
  for (i in seq_along(genomes)) {
    con <- gzfile(paths[i], "w")
    utils::write.table(genomes[[i]][c("chrom", "start", "end", "sample", "control")], con,
                       sep = "\t", quote = FALSE, row.names = FALSE)
    close(con)
  }
  co <- segment_cohort(paths, model = "specified", progress = FALSE)
  expect_identical(names(co), c("A", "B", "C"))
  expect_identical(unique(vapply(co, `[[`, character(1), "model")), "specified")
  from_frames <- segment_cohort(genomes, model = "specified", progress = FALSE)
  expect_identical(lapply(co, `[[`, "segments"), lapply(from_frames, `[[`, "segments"))
})

test_that("segment_cohort() refuses what it cannot run, naming the argument or the sample", {
  g <- cohort_genomes()
  bad <- g$A
  bad$start[3] <- -1
  cases <- list(
    list(quote(segment_cohort(list())), "'x' must be a non-empty list"),
    list(quote(segment_cohort(g$A)), "'x' must be a non-empty list"),
    list(quote(segment_cohort(unname(g))), "'ids' is needed"),
    list(quote(segment_cohort(g, ids = c("a", "b"))), "'ids' must give a non-empty name"),
    list(quote(segment_cohort(g, ids = c("a", "b", "a"))), "'ids' names sample 'a' twice"),
    list(quote(segment_cohort(g, ids = c("a", "b/c", "d"))), "must not hold a tab"),
    list(quote(segment_cohort(g, cores = 2L)), "'cores' is set by segment_cohort()"),
    list(quote(segment_cohort(list(A = g$A, Z = bad), progress = FALSE)), "sample 'Z': "))
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE)
})

test_that("the cohort's .seg file holds every sample's segments under one header", {
  co <- cached_cohort("serial")
  merged <- tempfile(fileext = ".seg")
  write_cohort_seg(co, merged)
  lines <- readLines(merged)
  expect_identical(lines[1], "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean")
  each <- unlist(lapply(names(co), function(id) {
    f <- tempfile(fileext = ".seg")
    write_seg(co[[id]], f)
    readLines(f)[-1L]
  }))
  expect_identical(lines[-1L], each)
  expect_identical(unique(sub("\t.*", "", lines[-1L])), c("A", "B", "C"))
  expect_error(write_cohort_seg(co$A, merged), "'x' must be a result of segment_cohort()")
  expect_error(write_cohort_seg(co, file.path(tempfile(), "no", "cohort.seg")), "cannot write")
})

test_that("segments files read back into the cohort's own segment table", {
  co <- cached_cohort("serial")
  files <- vapply(names(co), function(id) {
    f <- tempfile(fileext = ".segments.tsv")
    write_segments(co[[id]], f)
    f
  }, character(1))
  expect_identical(read_cohort_segments(unname(files)), cohort_segments(co))
  expect_error(read_cohort_segments(tempfile()), "does not exist")

  # A file written before the confidence column, and one with a further column of its own.
  head <- "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\tstate\tcopy_ratio\tcopy_number"
  old <- tempfile(fileext = ".tsv")
  writeLines(c(head, "a\tchr1\t0\t100\t4\t0.5\t2\t1.5\t3"), old)
  more <- tempfile(fileext = ".tsv")
  writeLines(c(paste0(head, "\tconfidence\tsubclonal"), "b\tchr1\t0\t100\t4\t0\t1\t1\t2\t0.25\tFALSE"),
             more)
  s <- read_cohort_segments(c(old, more))
  expect_identical(s$confidence, c(NA, 0.25))
  expect_identical(s$subclonal, c(NA, FALSE))
  expect_identical(s$copy_number, c(3L, 2L))
  bad <- tempfile(fileext = ".tsv")
  writeLines(c("ID\tchrom\tconfidence", "a\tchr1\t1"), bad)
  expect_error(read_cohort_segments(bad), "does not have the columns ID chrom loc.start")
})

test_that("gain and loss shares follow the samples' segments piece by piece", {
  # Two samples on one chromosome: X gains [0,40) and loses [60,100); Y gains [20,100).
  s <- data.frame(ID = c("X", "X", "X", "Y", "Y"), chrom = "c1",
                  loc.start = c(0, 40, 60, 0, 20), loc.end = c(40, 60, 100, 20, 100),
                  num.mark = 1L, seg.mean = 0, state = 0L,
                  copy_ratio = c(1.5, 1, 0.5, 1, 2), copy_number = c(3L, 2L, 1L, 2L, 4L),
                  stringsAsFactors = FALSE)
  s <- structure(s, class = c("copyhmm_cohort_segments", "data.frame"), ids = c("X", "Y"))
  f <- cohort_frequency(s)
  expect_identical(f$start, c(0, 20, 40, 60))
  expect_identical(f$end, c(20, 40, 60, 100))
  expect_identical(f$gain, c(0.5, 1, 0.5, 0.5))
  expect_identical(f$loss, c(0, 0, 0, 0.5))
})

test_that("both cohort views draw, and cohort_png writes them without a display", {
  co <- cached_cohort("serial")
  png_file <- tempfile(fileext = ".png")
  cohort_png(co, png_file)
  expect_identical(readBin(png_file, "raw", 8L),
                   as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(co, type = "samples"))
  expect_invisible(plot(co, type = "frequency"))
  expect_error(plot(co, type = "heat"), "'arg' should be one of")
})

test_that("write_cohort_seg() writes the bytes of 'copyhmm cohort-seg' on the same samples", {
  cli <- Sys.getenv("COPYHMM_CLI")
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  co <- cached_cohort("serial")
  dir <- tempfile("cohort-cli-")
  dir.create(dir)
  parts <- file.path(dir, paste0(names(co), ".segments.seg"))
  for (i in seq_along(co)) write_seg(co[[i]], parts[i])
  status <- system2(cli, shQuote(c("cohort-seg", parts, "-o", file.path(dir, "cli.seg"))))
  expect_identical(status, 0L)
  write_cohort_seg(co, file.path(dir, "r.seg"))
  bytes <- function(path) readBin(path, "raw", file.size(path))
  expect_identical(bytes(file.path(dir, "r.seg")), bytes(file.path(dir, "cli.seg")))
})
