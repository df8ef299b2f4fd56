# The ratio model's GC correction as R runs it: a table with gc and mappability columns, large
# enough for a curve, gives the program's bytes in every output and the trace log, the same
# tables on every backend, and says whether GC was corrected in the program's words.

cli <- Sys.getenv("COPYHMM_CLI")

# Ten chromosomes of 2,000 windows with opposite GC slopes in the two libraries; a mappability
# column that masks about a quarter of the windows, some windows without reads, gc NA on some
# and outside the corrected range on others.
gc_genome <- local({
  genome <- NULL
  function() {
    if (is.null(genome)) {
      g <- simulate_genome(stats::setNames(rep(2000, 10), paste0("chr", 1:10)),
                           gc_slope = c(-1.4, 1.6), seed = 3L)
      g <- g[c("chrom", "start", "end", "sample", "control", "gc")]
      g$mappability <- 0.3 + 0.7 * ((seq_len(nrow(g)) * 7919) %% 1000) / 1000
      g$gc[c(7, 4000, 15001)] <- NA
      g$gc[c(30, 9000)] <- c(0.1, 0.9)
      g$sample[c(11, 12001)] <- 0L
      g$control[c(11, 12001)] <- 0L
      genome <<- g
    }
    genome
  }
})

gc_fit_cache <- new.env()

gc_fit <- function(name, ...) {
  if (is.null(gc_fit_cache[[name]])) {
    gc_fit_cache[[name]] <- segment_counts(gc_genome(), model = "ratio", progress = FALSE,
                                           log_file = tempfile(fileext = ".log"), ...)
  }
  gc_fit_cache[[name]]
}

test_that("a table with gc and mappability is corrected, masked and reported", {
  fit <- gc_fit("serial")
  expect_named(fit$gc_curve, c("gc", "shift"))
  expect_gte(nrow(fit$gc_curve), 3L)
  expect_false(is.unsorted(fit$gc_curve$gc, strictly = TRUE))
  w <- fit$windows
  masked <- (w$sample > 0L | w$control > 0L) &
            (is.na(w$gc) | w$gc < 0.2 | w$gc > 0.8 | w$mappability < 0.5)
  expect_identical(is.na(w$state), masked | (w$sample == 0L & w$control == 0L))
  expect_identical(fit$dropped, 2L)
  expect_identical(fit$masked, sum(masked))
  # The corrected log2 ratios are not the raw ones.
  raw_log2 <- log2(w$sample / (fit$c0 * w$control))
  expect_gt(max(abs(w$log2_ratio - raw_log2), na.rm = TRUE), 0.05)
  expect_output(print(fit), "GC corrected: a curve of [0-9]+ knots from GC 0\\.[0-9]+ to 0\\.")
})

test_that("the program and R give the same bytes on a table with gc and mappability", {
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  dir <- tempfile("copyhmm-gc-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  counts <- file.path(dir, "counts.tsv")
  utils::write.table(gc_genome(), counts, sep = "\t", quote = FALSE, row.names = FALSE,
                     na = "NA")
  formats <- c(seg = ".segments.seg", segments = ".segments.tsv", windows = ".windows.tsv",
               params = ".params.tsv", vcf = ".vcf", bed = ".bed")
  bytes <- function(path) readBin(path, "raw", file.size(path))
  prefix <- file.path(dir, "cli")
  out <- suppressWarnings(system2(cli, shQuote(c("segment", counts, "--threads", "2",
                                                 "--trace-log", paste0(prefix, ".log"),
                                                 "--id", "tumour", "-o", prefix)),
                                  stdout = TRUE, stderr = TRUE))
  expect_null(attr(out, "status"))
  run <- messages_of(segment_counts(counts, id = "tumour", log_file = file.path(dir, "r.log"),
                                    progress = TRUE))
  res <- run$value
  gc_line <- grep("GC corrected", out, value = TRUE)
  expect_length(gc_line, 1L)
  # The same words after each front end's own name.
  expect_identical(sub("^copyhmm: ", "", grep("GC", run$messages, value = TRUE)),
                   sub("^copyhmm segment: ", "", gc_line))
  expect_gte(nrow(res$gc_curve), 3L)
  for (format in names(formats)) {
    get(paste0("write_", format))(res, file.path(dir, paste0("r", formats[[format]])))
    expect_identical(bytes(paste0(prefix, formats[[format]])),
                     bytes(file.path(dir, paste0("r", formats[[format]]))), info = format)
  }
  expect_identical(bytes(paste0(prefix, ".log")), bytes(file.path(dir, "r.log")))
})

test_that("every backend gives the serial run's tables, curve and trace with gc", {
  skip_on_os("windows")
  same <- function(fit) c(comparable(fit), fit[c("gc_curve", "masked")])
  serial <- same(gc_fit("serial"))
  expect_identical(same(gc_fit("cores", cores = 2L)), serial)
  skip_if_not_installed("BiocParallel")
  backends <- list(serial = BiocParallel::SerialParam(),
                   multicore = BiocParallel::MulticoreParam(workers = 2L),
                   snow = BiocParallel::SnowParam(workers = 2L))
  for (name in names(backends)) {
    expect_identical(same(gc_fit(paste0("bp_", name), BPPARAM = backends[[name]])), serial,
                     label = name)
  }
})

test_that("a table without gc, or with too few gc windows for a curve, says so once", {
  cases <- list(
    list(columns = c("chrom", "start", "end", "sample", "control"),
         says = "GC not corrected: the table has no gc column"),
    list(columns = c("chrom", "start", "end", "sample", "control", "gc", "mappability"),
         says = "GC not corrected: too few windows with a gc value for a curve"))
  for (case in cases) {
    genome <- gc_genome()[1:400, case$columns]
    run <- messages_of(segment_counts(genome, progress = TRUE,
                                      log_file = tempfile(fileext = ".log")))
    fit <- run$value
    expect_identical(grep("GC", run$messages, value = TRUE), paste("copyhmm:", case$says))
    expect_identical(fit$gc_curve, data.frame(gc = double(0), shift = double(0)))
    expect_identical(fit$masked, 0L)
    expect_identical(is.na(fit$windows$state), genome$sample == 0L & genome$control == 0L)
    expect_output(print(fit), case$says, fixed = TRUE)
  }
})
