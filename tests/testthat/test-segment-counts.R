test_that("states and segments of a genome with a gain and a loss come out right", {
  g <- known_genome()
  fit <- cached_fit("serial")
  w <- fit$windows
  kept <- !is.na(w$state)
  expect_identical(kept, g$sample + g$control > 0)
  expect_gte(mean(w$state[kept] == g$true_state[kept]), 0.97)
  s <- fit$segments
  expect_identical(s$chrom, c("chr1", "chr1", "chr1", "chr2", "chr2"))
  expect_identical(s$state, c(1L, 2L, 1L, 1L, 0L))
  expect_identical(s$copy_ratio, c(1, 1.5, 1, 1, 0.5))
  expect_identical(s$copy_number, c(2L, 3L, 2L, 2L, 1L))
  expect_lt(max(abs(s$seg.mean - log2(s$copy_ratio))), 0.15)
  # Breakpoints within two windows of the truth (windows are 10 kb).
  expect_lte(max(abs(s$loc.end[c(1, 2, 4)] - c(40, 70, 50) * 1e4)), 2e4)
  expect_identical(sum(s$num.mark), sum(kept))
  expect_identical(names(s), c("ID", "chrom", "loc.start", "loc.end", "num.mark", "seg.mean",
                               "state", "copy_ratio", "copy_number", "copy_estimate",
                               "subclonal", "cellular_fraction", "confidence"))
  # The specified model has no purity: no segment's level is read as a copy number.
  expect_true(all(is.na(s$copy_estimate) & !s$subclonal & is.na(s$cellular_fraction)))
})

test_that("windows without reads are dropped before the call, reported and left without state", {
  g <- known_genome()
  fit <- cached_fit("serial")
  empty <- g$sample == 0 & g$control == 0
  expect_gt(sum(empty), 0)
  expect_identical(fit$dropped, sum(empty))
  expect_true(all(is.na(fit$windows[empty, c("state", "copy_ratio", "copy_number",
                                              "log2_ratio")])))
  expect_identical(fit$fits$fitted, as.integer(table(g$chrom[!empty])))
  expect_identical(fit$fits$windows, as.integer(table(g$chrom)))
  expect_output(print(summary(fit)), sprintf("\\(%d without reads dropped\\)", sum(empty)))
})

test_that("the result reports model, c0, purity, dispersion, per-chromosome fits and trace log", {
  fit <- cached_fit("serial")
  expect_s3_class(fit, "copyhmm_segmentation")
  expect_identical(fit$model, "specified")
  expect_true(fit$c0_estimated)
  expect_equal(fit$c0, 1.3, tolerance = 0.03)
  # The specified model has neither purity nor overdispersion.
  expect_identical(fit[c("purity", "purity_estimated", "dispersion")],
                   list(purity = 1, purity_estimated = FALSE, dispersion = 0))
  expect_identical(names(fit$fits), c("chrom", "windows", "fitted", "alpha", "beta", "r",
                                      "dispersion", "n_iter", "alpha_beta_diff", "at_cap"))
  expect_identical(fit$fits$dispersion, c(0, 0))
  # Both fits converged well before the schedule's cap of 30 outer iterations.
  expect_true(all(fit$fits$n_iter >= 1 & fit$fits$n_iter < 30))
  expect_identical(fit$fits$at_cap, c(FALSE, FALSE))
  # Two whole traces, one per chromosome, in genomic order.
  log <- readLines(fit$log_file)
  expect_identical(sum(log == "sample_vec is: "), 2L)
  expect_identical(names(fit$windows), c("chrom", "start", "end", "sample", "control", "state",
                                         "copy_ratio", "copy_number", "log2_ratio", "posterior"))
})

test_that("the coordinate unit keeps the fitted decay rate well inside (0, 1)", {
  expect_identical(cached_fit("serial")$unit, 10 * 1e4)
  # Changes at unmappable stretches tell the decay apart: the fit ends near 10 changes per
  # typical gap, well inside the search and far above its resolution of 0.001.
  layout <- data.frame(chrom = "chr1", windows = c(60L, 40L, 60L, 50L), state = c(1L, 2L, 1L, 0L))
  g <- simulate_genome(layout, seed = 4L)
  for (b in cumsum(layout$windows)[1:3]) g[(b - 3):b, c("sample", "control")] <- 0L
  fit <- segment_counts(g, model = "specified", progress = FALSE)
  expect_identical(fit$segments$state, c(1L, 2L, 1L, 0L))
  expect_gt(fit$fits$r, 0.05)
  expect_lt(fit$fits$r, 0.6)
})

test_that("given starting values replace the defaults", {
  g <- tiny_genome()
  fit <- segment_counts(g, model = "specified", c0 = 1.25, alpha = 3, r = 0.2,
                        weights = c(0, 0.5, 0, 0), progress = FALSE)
  expect_false(fit$c0_estimated)
  expect_identical(fit$c0, 1.25)
  expect_identical(fit$start$alpha, 3)
  expect_identical(fit$start$r, 0.2)
  expect_identical(fit$start$weights, c(0, 0.5, 0, 0))
  expect_identical(fit$windows$log2_ratio, log2((g$sample + 0.5) / (1.25 * (g$control + 0.5))))
})

# t written to path as a window table: tab-separated, unquoted, without row names; gzip-compressed
# when path ends in .gz. Returns path.
write_window_table <- function(t, path) {
  out <- if (endsWith(path, ".gz")) gzfile(path, "w") else file(path, "w")
  on.exit(close(out))
  utils::write.table(t, out, sep = "\t", quote = FALSE, row.names = FALSE)
  path
}

test_that("a data frame, vectors and table files as R and other tools write them agree", {
  g <- tiny_genome()
  columns <- g[c("chrom", "start", "end", "sample", "control")]
  dir <- tempfile("tables-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  plain <- write_window_table(columns, file.path(dir, "plain.tsv"))
  # write.table()'s defaults: quoted fields, row names, coordinates printed 1e+05.
  r_default <- file.path(dir, "r-default.tsv")
  utils::write.table(columns, r_default, sep = "\t")
  expect_true(any(grepl("1e+05", readLines(r_default), fixed = TRUE)))
  gzipped <- write_window_table(columns, file.path(dir, "counts.tsv.gz"))
  # A byte-order mark, CRLF line ends and a blank line at the end.
  bom_crlf <- file.path(dir, "bom-crlf.tsv")
  lines <- readLines(plain)
  writeBin(c(as.raw(c(0xef, 0xbb, 0xbf)), charToRaw(paste0(lines, "\r\n", collapse = "")),
             charToRaw("\r\n")), bom_crlf)

  fit <- function(...) segment_counts(..., model = "specified",
                                      log_file = tempfile(fileext = ".log"), progress = FALSE)
  from_frame <- comparable(fit(g))
  expect_identical(from_frame$segments$state, c(1L, 3L, 1L))
  from_vectors <- fit(chrom = factor(g$chrom), start = g$start, end = g$end,
                      sample = g$sample, control = g$control)
  expect_identical(comparable(from_vectors), from_frame)
  for (path in c(plain, r_default, gzipped, bom_crlf)) {
    expect_identical(comparable(fit(path)), from_frame, label = basename(path))
  }
})

test_that("a table file reads back whole, plain or gzipped, its names past their first room too", {
  # Chromosome names of more bytes than the reader's first room for them, and a gc column.
  n <- 3000L
  names <- sprintf("contig%04d_%s", seq_len(n), strrep("x", 400))
  t <- data.frame(chrom = names, start = 0, end = 100, sample = seq_len(n) %% 7L,
                  control = 5L, gc = c(NA, (seq_len(n - 1L) %% 100L) / 100))
  expect_gt(sum(nchar(names) + 1L), copyhmm:::table_name_room)
  dir <- tempfile("read-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  for (path in c(write_window_table(t, file.path(dir, "t.tsv")),
                  write_window_table(t, file.path(dir, "t.tsv.gz")))) {
    read <- copyhmm:::native_table_read(path)
    expect_identical(read$chrom_names, names, label = basename(path))
    expect_identical(read$chrom, seq_len(n), label = basename(path))
    expect_identical(read[c("start", "end", "sample", "control", "gc")],
                     list(start = t$start, end = t$end, sample = t$sample, control = t$control,
                          gc = t$gc), label = basename(path))
  }
})

test_that("a table file is refused with its line and column named", {
  path <- tempfile(fileext = ".tsv")
  writeLines(c("chrom\tstart\tend\tsample\tcontrol", "chr1\t0\t10\t5\t4",
               "chr1\t10\t20\t3.5\t4"), path)
  expect_error(segment_counts(path, model = "specified", progress = FALSE),
               sprintf("%s, line 3, column 'sample': '3.5' is not a whole count", path),
               fixed = TRUE)
  writeLines(c("chrom\tstart\tend\tsample\tsample\tcontrol", "chr1\t0\t10\t5\t5\t4"), path)
  expect_error(segment_counts(path, model = "specified", progress = FALSE),
               "line 1: column 'sample' appears twice in the header")
})

test_that("progress is reported per chromosome and can be turned off", {
  g <- tiny_genome()
  messages <- capture_messages(segment_counts(g, model = "specified", progress = TRUE))
  expect_match(messages,
               "60 windows on 2 chromosomes .*model specified, c0 [0-9.]+ \\(estimated\\)",
               all = FALSE)
  expect_match(messages, "chrA: 35 windows, 35 with reads, ", all = FALSE)
  expect_match(messages, "chrB: 25 windows, 25 with reads, ", all = FALSE)
  expect_silent(segment_counts(g, model = "specified", progress = FALSE))
  # Windows without reads are not fitted but are still the chromosome's.
  g[g$chrom == "chrB", c("sample", "control")][1:4, ] <- 0L
  messages <- capture_messages(segment_counts(g, model = "specified", progress = TRUE))
  expect_match(messages, "chrB: 25 windows, 21 with reads, ", all = FALSE)
})

test_that("a chromosome without reads is reported and left unfitted", {
  g <- tiny_genome()
  g[g$chrom == "chrB", c("sample", "control")] <- 0L
  fit <- segment_counts(g, model = "specified", progress = FALSE)
  expect_identical(fit$fits$fitted, c(35L, 0L))
  expect_true(is.na(fit$fits$n_iter[2]) && is.na(fit$fits$r[2]) && is.na(fit$fits$at_cap[2]))
  expect_identical(unique(fit$segments$chrom), "chrA")
  expect_true(all(is.na(fit$windows$state[g$chrom == "chrB"])))
  expect_output(print(summary(fit)), "chrB")
})

test_that("the ratio model is the default and reports its purity, estimated or given", {
  g <- tiny_genome()
  estimated <- segment_counts(g, progress = FALSE)
  expect_identical(estimated$model, "ratio")
  expect_identical(estimated$K, copyhmm_defaults(g)$K)
  expect_true(estimated$purity_estimated)
  given <- segment_counts(g, purity = 0.7, progress = FALSE)
  expect_identical(given[c("purity", "purity_estimated")],
                   list(purity = 0.7, purity_estimated = FALSE))
  expect_gte(given$dispersion, 0)
})

test_that("the optional columns gc, n_fraction and mappability are checked and kept after control", {
  g <- tiny_genome()[c("chrom", "start", "end", "sample", "control")]
  g$mappability <- NA                     # a column of NA alone, as read.table() types it
  g$gc <- seq(0, 1, length.out = nrow(g))
  g$gc[3] <- NA
  g$gc[1] <- -0
  fit <- segment_counts(g, model = "specified", progress = FALSE,
                        log_file = tempfile(fileext = ".log"))
  expect_identical(1 / fit$windows$gc[1], Inf)  # 0, as read from a table, never "-0" written
  expect_identical(names(fit$windows),
                   c("chrom", "start", "end", "sample", "control", "gc", "mappability", "state",
                     "copy_ratio", "copy_number", "log2_ratio", "posterior"))
  expect_identical(fit$windows$gc, g$gc)
  expect_identical(fit$windows$mappability, rep(NA_real_, nrow(g)))

  # windows.tsv carries them, and reads back as a table with the same windows.
  path <- tempfile(fileext = ".tsv")
  on.exit(unlink(path))
  write_windows(fit, path)
  expect_identical(strsplit(readLines(path, n = 1L), "\t")[[1]][5:8],
                   c("control", "gc", "mappability", "state"))
  again <- segment_counts(path, model = "specified", progress = FALSE,
                          log_file = tempfile(fileext = ".log"))
  expect_identical(again$windows, fit$windows)
  without <- segment_counts(g[1:5], model = "specified", progress = FALSE,
                            log_file = tempfile(fileext = ".log"))
  expect_identical(names(without$windows)[5:6], c("control", "state"))

  fraction <- "is not a fraction from 0 to 1 (or NA)"
  refused <- list(
    list(change = function(x) { x$gc[4] <- 1.2; x },
         message = paste("window 4, column 'gc': 1.2", fraction)),
    list(change = function(x) { x$mappability <- -0.5; x },
         message = paste("window 1, column 'mappability': -0.5", fraction)),
    list(change = function(x) { x$n_fraction <- Inf; x },
         message = paste("window 1, column 'n_fraction': Inf", fraction)),
    list(change = function(x) { x$gc <- "0.5"; x }, message = "'gc' must be numeric, got character"),
    list(change = function(x) cbind(x, gc = 0.5), message = "'x' has column 'gc' twice"))
  for (r in refused) {
    expect_error(segment_counts(r$change(g), progress = FALSE), r$message, fixed = TRUE)
  }
  writeLines(c("chrom\tstart\tend\tsample\tcontrol\tgc", "chr1\t0\t10\t5\t4\t0.5",
               "chr1\t10\t20\t3\t4\t41"), path)
  expect_error(segment_counts(path, progress = FALSE),
               sprintf("%s, line 3, column 'gc': '41' %s", path, fraction), fixed = TRUE)
})

test_that("each window has the posterior of its state, as merged too, and each segment their mean", {
  # The sample's own correlated noise, which the fits alone read as short changes of state.
  g <- simulate_genome(c(chr1 = 3000, chr2 = 2000), depth = 30, sample_noise = c(0.1, 0.9),
                       seed = 2L)
  kept <- segment_counts(g[1:5], merge_weak = FALSE, progress = FALSE, log_file = tempfile())
  merged <- segment_counts(g[1:5], progress = FALSE, log_file = tempfile())
  fitted <- !is.na(kept$windows$state)
  expect_true(all(kept$windows$posterior[fitted] >= 0 & kept$windows$posterior[fitted] <= 1))
  expect_true(all(is.na(kept$windows$posterior[!fitted])))
  changed <- which(merged$windows$state != kept$windows$state)
  expect_gt(length(changed), 0L)
  # Formed anew for the merged states: the windows that kept theirs have the fits' own bits, a
  # merged window's new state at most what its decoded one left (posteriors sum to 1).
  expect_identical(merged$windows$posterior[-changed], kept$windows$posterior[-changed])
  expect_false(anyNA(merged$windows$posterior[changed]))
  expect_true(all(merged$windows$posterior[changed] <= 1 - kept$windows$posterior[changed] + 1e-12))
  for (fit in list(kept, merged)) {
    s <- fit$segments
    w <- fit$windows[fitted, ]
    run <- rep(seq_len(nrow(s)), s$num.mark)
    expect_equal(s$confidence, as.vector(tapply(w$posterior, run, mean)), tolerance = 1e-12)
  }
  expect_false(anyNA(merged$segments$confidence))
  expect_false(anyNA(kept$segments$confidence))

  specified <- cached_fit("specified")
  expect_true(all(is.na(specified$windows$posterior)))
  expect_true(all(is.na(specified$segments$confidence)))
})
