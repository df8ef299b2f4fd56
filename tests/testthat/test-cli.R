# The command-line program against the R package: two BAM files made with samtools from SAM
# text go through 'copyhmm count' and 'copyhmm segment'; the counts are the ones put into the
# BAM files, and every output file and the trace log are those of segment_counts() and its
# writers on the same window table, byte for byte, under each model; 'copyhmm genes' on the
# program's segment table gives gene_calls()'s calls.

cli <- Sys.getenv("COPYHMM_CLI")
samtools <- unname(Sys.which("samtools"))

run_cli <- function(...) {
  out <- suppressWarnings(system2(cli, shQuote(c(...)), stdout = TRUE, stderr = TRUE))
  list(status = if (is.null(attr(out, "status"))) 0L else attr(out, "status"), output = out)
}

# SAM text with counts[i] one-base reads spread over window i.
sam_text <- function(genome, counts, window) {
  lengths <- tapply(genome$end, genome$chrom, max)[unique(genome$chrom)]
  reads <- unlist(Map(function(chrom, start, n) {
    if (n == 0L) return(character(0))
    sprintf("%s\t0\t%s\t%d\t60\t1M\t*\t0\t0\tA\t*", "read", chrom,
            as.integer(start + floor((seq_len(n) - 1) * (window / n)) + 1))
  }, genome$chrom, genome$start, counts), use.names = FALSE)
  reads <- sub("^read", "", reads)
  reads <- paste0("r", seq_along(reads), reads)
  c("@HD\tVN:1.6\tSO:coordinate",
    sprintf("@SQ\tSN:%s\tLN:%d", names(lengths), as.integer(lengths)), reads)
}

make_bam <- function(dir, name, lines) {
  sam <- file.path(dir, paste0(name, ".sam"))
  bam <- file.path(dir, paste0(name, ".bam"))
  writeLines(lines, sam)
  status <- system2(samtools, c("view", "-b", "-o", shQuote(bam), shQuote(sam)))
  if (status != 0L) stop("samtools failed")
  bam
}

bytes <- function(path) readBin(path, "raw", file.size(path))

skip_without_programs <- function() {
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  skip_if(!nzchar(samtools), "samtools is not installed")
}

# The tumour and normal BAM files of a simulated genome, in dir.
genome_bams <- function(dir, genome, window) {
  list(sample = make_bam(dir, "tumour", sam_text(genome, genome$sample, window)),
       control = make_bam(dir, "normal", sam_text(genome, genome$control, window)))
}

test_that("count then segment gives the R package's states, segments, parameters and trace", {
  skip_without_programs()
  dir <- tempfile("copyhmm-cli-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))

  window <- 1000
  layout <- data.frame(chrom = c("chr1", "chr1", "chr1", "chr2", "chr2"),
                       windows = c(15, 10, 15, 20, 10), state = c(1, 2, 1, 1, 0))
  genome <- simulate_genome(layout, window = window, depth = 40, seed = 7L)
  genome$sample[c(5, 52)] <- 0L
  genome$control[c(5, 52)] <- 0L
  bams <- genome_bams(dir, genome, window)

  counts <- file.path(dir, "counts.tsv")
  counted <- run_cli("count", "--sample", bams$sample, "--control", bams$control,
                     "--bin-size", window, "-o", counts, "--quiet")
  expect_equal(counted$status, 0L, info = paste(counted$output, collapse = "\n"))
  table <- utils::read.delim(counts, colClasses = c(chrom = "character"))
  expect_identical(table$sample, genome$sample)
  expect_identical(table$control, genome$control)
  expect_identical(table$end, as.integer(genome$end))

  formats <- c(seg = ".segments.seg", segments = ".segments.tsv", windows = ".windows.tsv",
               params = ".params.tsv", vcf = ".vcf", bed = ".bed")
  genes <- file.path(dir, "genes.bed")
  writeLines(c("chr1\t0\t1000\tFIRST", "chr1\t14500\t15500\tBREAK", "chr2\t29000\t40000\tEDGE",
               "chr9\t0\t10\tNONE"), genes)
  for (model in c("specified", "ratio")) {
    prefix <- file.path(dir, paste0("cli-", model))
    cli_trace <- paste0(prefix, ".log")
    segmented <- run_cli("segment", counts, "--model", model, "--threads", "2", "--trace-log",
                         cli_trace, "--id", "tumour", "-o", prefix, "--quiet")
    expect_equal(segmented$status, 0L, info = paste(segmented$output, collapse = "\n"))
    # --quiet leaves warnings only (this small genome's reading may be ambiguous).
    expect_identical(grep("^copyhmm segment: warning: ", segmented$output, invert = TRUE,
                          value = TRUE), character(0))

    r_prefix <- file.path(dir, paste0("r-", model))
    r_trace <- paste0(r_prefix, ".log")
    res <- segment_counts(counts, model = model, id = "tumour", log_file = r_trace,
                          progress = FALSE)
    expect_identical(res$dropped, 2L)
    for (format in names(formats)) {
      get(paste0("write_", format))(res, paste0(r_prefix, formats[[format]]))
      expect_identical(bytes(paste0(prefix, formats[[format]])),
                       bytes(paste0(r_prefix, formats[[format]])), info = paste(model, format))
    }
    expect_identical(bytes(cli_trace), bytes(r_trace), info = model)
    gene_table <- paste0(prefix, ".genes.tsv")
    called <- run_cli("genes", paste0(prefix, ".segments.tsv"), "--genes", genes, "-o",
                      gene_table, "--quiet")
    expect_equal(called$status, 0L, info = paste(called$output, collapse = "\n"))
    from_cli <- utils::read.delim(gene_table, colClasses = c(gene = "character",
                                                            chrom = "character"))
    from_r <- gene_calls(res, genes)
    expect_identical(from_cli[c("gene", "chrom", "segment", "spans_breakpoint")],
                     from_r[c("gene", "chrom", "segment", "spans_breakpoint")], info = model)
    expect_identical(from_cli$seg.mean, from_r$seg.mean, info = model)
    expect_identical(from_cli$copy_number, from_r$copy_number, info = model)
  }
})

# 'copyhmm plot' runs this R (its Rscript) with the package as the tests load it.
with_r_libs <- function(libs, code) {
  old <- Sys.getenv("R_LIBS", unset = NA)
  Sys.setenv(R_LIBS = libs)
  on.exit(if (is.na(old)) Sys.unsetenv("R_LIBS") else Sys.setenv(R_LIBS = old))
  code
}

test_that("plot draws the program's tables as segmentation_png() draws them, or says why not", {
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  rscript <- file.path(R.home("bin"), "Rscript")
  dir <- tempfile("copyhmm-plot-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  counts <- file.path(dir, "counts.tsv")
  utils::write.table(known_genome(), counts, sep = "\t", quote = FALSE, row.names = FALSE)
  prefix <- file.path(dir, "tumour")
  segmented <- run_cli("segment", counts, "-o", prefix, "--quiet")
  expect_equal(segmented$status, 0L, info = paste(segmented$output, collapse = "\n"))
  x <- read_segmentation(prefix)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)

  genome <- file.path(dir, "genome.png")
  plotted <- with_r_libs(libs, run_cli("plot", prefix, "-o", genome, "--rscript", rscript))
  expect_equal(plotted$status, 0L, info = paste(plotted$output, collapse = "\n"))
  expect_identical(plotted$output, character(0))
  expect_identical(bytes(genome), bytes(segmentation_png(x, file.path(dir, "in_r.png"))))
  # A chromosome at another size, written to standard output.
  chr2 <- file.path(dir, "chr2.png")
  status <- with_r_libs(libs, system2(cli, shQuote(c("plot", prefix, "-o", "-", "--chrom", "chr2",
                                                     "--width", "700", "--height", "300",
                                                     "--rscript", rscript)),
                                      stdout = chr2, stderr = FALSE))
  expect_equal(status, 0L)
  expect_identical(bytes(chr2), bytes(segmentation_png(x, file.path(dir, "in_r_chr2.png"),
                                                       width = 700, height = 300,
                                                       chrom = "chr2")))

  # Stand-ins for Rscript: one that kills itself (its signals are not blocked as the program's
  # are), one that ends well without drawing.
  stand_in <- function(name, body) {
    path <- file.path(dir, name)
    writeLines(c("#!/bin/sh", body), path)
    Sys.chmod(path, "0755")
    path
  }
  killed <- stand_in("killed", c("kill -TERM $$", "exit 0"))
  idle <- stand_in("idle", "exit 0")
  empty_lib <- file.path(dir, "empty-lib")
  dir.create(empty_lib)
  before <- list.files(dir, all.files = TRUE, no.. = TRUE)
  refused <- list(
    list(args = c("--chrom", "chrX"), status = 1L, libs = libs,
         message = "copyhmm plot: 'chrom' is 'chrX', not a chromosome of the segmentation"),
    list(args = c("--states", "0.5,1,2,4"), status = 1L, libs = libs,
         message = "state 2 with copy ratio 1.5 is not one of the given 'states' \\(0.5,1,2,4\\)"),
    list(args = "--rscript", rscript = file.path(dir, "no-such-Rscript"), status = 1L,
         libs = libs, message = "cannot run Rscript '.*no-such-Rscript': No such file"),
    list(args = "--rscript", rscript = killed, status = 1L, libs = libs,
         message = "Rscript '.*killed' was killed by signal 15"),
    list(args = "--rscript", rscript = idle, status = 1L, libs = libs,
         message = "Rscript '.*idle' drew no picture"),
    list(args = c("--width", "50"), status = 2L, libs = libs,
         message = "invalid '--width' value '50'"),
    list(args = character(0), output = paste0(prefix, ".params.tsv"), status = 2L, libs = libs,
         message = "is the input '.*tumour.params.tsv' \\(PREFIX's table\\); it would be replaced"),
    list(args = character(0), prefix = file.path(dir, "none"), status = 1L, libs = libs,
         message = "windows file '.*none.windows.tsv' does not exist"))
  # Without the package (unless it is in R's own library, which R_LIBS cannot hide).
  if (!nzchar(system.file(package = "copyhmm", lib.loc = .Library))) {
    refused[[length(refused) + 1L]] <- list(
      args = character(0), status = 1L, libs = empty_lib,
      message = "the copyhmm R package could not be loaded by '.*Rscript'")
  }
  for (case in refused) {
    target <- if (is.null(case$output)) file.path(dir, "refused.png") else case$output
    args <- c("plot", if (is.null(case$prefix)) prefix else case$prefix, "-o", target, case$args,
              if (is.null(case$rscript)) c("--rscript", rscript) else case$rscript)
    res <- with_r_libs(case$libs, run_cli(args))
    info <- paste(c(args, res$output), collapse = "\n")
    expect_equal(res$status, case$status, info = info)
    expect_match(paste(res$output, collapse = "\n"), case$message, info = info)
    expect_setequal(list.files(dir, all.files = TRUE, no.. = TRUE), before)
  }
})

test_that("count's gc, n_fraction and mappability reach R's windows and both windows.tsv alike", {
  skip_without_programs()
  dir <- tempfile("copyhmm-cli-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))

  window <- 1000
  layout <- data.frame(chrom = c("chr1", "chr1", "chr2"), windows = c(20, 10, 20),
                       state = c(1, 2, 1))
  genome <- simulate_genome(layout, window = window, depth = 40, seed = 3L)
  bams <- genome_bams(dir, genome, window)
  # chr1's first window all N, its second half G/C; the rest alternating A, C, G, T, N.
  lengths <- c(chr1 = 30000L, chr2 = 20000L)
  bases <- lapply(lengths, function(n) rep_len(c("A", "c", "G", "t", "N"), n))
  bases$chr1[1:1000] <- "N"
  bases$chr1[1001:1500] <- "G"
  reference <- file.path(dir, "ref.fa")
  writeLines(unlist(lapply(names(bases), function(chrom) {
    text <- paste(bases[[chrom]], collapse = "")
    c(paste0(">", chrom), substring(text, seq(1, nchar(text), 60), seq(60, nchar(text) + 59, 60)))
  })), reference)
  expect_identical(system2(samtools, c("faidx", shQuote(reference))), 0L)
  track <- file.path(dir, "map.bedgraph")
  writeLines(c("chr1\t0\t1500\t0.5", "chr1\t1500\t2000\t1", "chr2\t500\t20000\t0.8"), track)

  counts <- file.path(dir, "counts.tsv")
  counted <- run_cli("count", "--sample", bams$sample, "--control", bams$control, "--bin-size",
                     window, "--reference", reference, "--mappability", track, "-o", counts,
                     "--quiet")
  expect_equal(counted$status, 0L, info = paste(counted$output, collapse = "\n"))
  table <- utils::read.delim(counts, colClasses = c(chrom = "character"))
  expect_identical(names(table), c("chrom", "start", "end", "sample", "control", "gc",
                                   "n_fraction", "mappability"))
  # Window 2 of chr1: 500 G, then 500 of the repeat (100 each of A, C, G, T and N).
  expect_identical(table$gc[1:3], c(NA, 700 / 900, 0.5))
  expect_identical(table$n_fraction[1:3], c(1, 0.1, 0.2))
  expect_identical(table$mappability[c(1, 2, 3, 31)], c(0.5, 0.75, NA, 0.8))

  prefix <- file.path(dir, "cli")
  segmented <- run_cli("segment", counts, "-o", prefix, "--quiet")
  expect_equal(segmented$status, 0L, info = paste(segmented$output, collapse = "\n"))
  res <- segment_counts(counts, progress = FALSE, log_file = tempfile(fileext = ".log"))
  expect_identical(res$windows$gc, table$gc)
  expect_identical(res$windows$mappability, table$mappability)
  r_windows <- file.path(dir, "r.windows.tsv")
  write_windows(res, r_windows)
  expect_identical(bytes(paste0(prefix, ".windows.tsv")), bytes(r_windows))
})

test_that("weak segments are merged by default, and kept by --no-merge-weak as by merge_weak = FALSE", {
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  # The sample's own correlated noise, which the fits alone read as short changes of state.
  g <- simulate_genome(c(chr1 = 3000, chr2 = 2000), depth = 30, sample_noise = c(0.1, 0.9),
                       seed = 2L)
  dir <- tempfile("copyhmm-weak-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  counts <- file.path(dir, "counts.tsv")
  utils::write.table(g[1:5], counts, sep = "\t", quote = FALSE, row.names = FALSE)
  segments <- c(merged = NA_integer_, kept = NA_integer_)
  for (merge in c(TRUE, FALSE)) {
    prefix <- file.path(dir, if (merge) "merged" else "kept")
    segmented <- run_cli(c("segment", counts, "-o", prefix, "--quiet", if (!merge) "--no-merge-weak"))
    expect_equal(segmented$status, 0L, info = paste(segmented$output, collapse = "\n"))
    res <- segment_counts(counts, id = basename(prefix), merge_weak = merge, progress = FALSE,
                          log_file = file.path(dir, "r.log"))
    for (format in c("windows", "segments")) {
      r_path <- paste0(prefix, ".r.", format, ".tsv")
      get(paste0("write_", format))(res, r_path)
      expect_identical(bytes(paste0(prefix, ".", format, ".tsv")), bytes(r_path),
                       info = paste(merge, format))
    }
    segments[if (merge) "merged" else "kept"] <- nrow(res$segments)
  }
  expect_lt(segments[["merged"]], segments[["kept"]])
})
