# The VCF and BED exports, outputs named .gz, and the genes' calls, against the segments they
# come from.

vcf_records <- function(path) {
  lines <- readLines(path)
  fields <- strsplit(lines[!startsWith(lines, "#")], "\t", fixed = TRUE)
  info <- lapply(fields, function(f) {
    kv <- strsplit(strsplit(f[8], ";", fixed = TRUE)[[1]], "=", fixed = TRUE)
    stats::setNames(vapply(kv, function(x) if (length(x) > 1L) x[2] else "", ""),
                    vapply(kv, `[`, "", 1L))
  })
  list(lines = lines, fields = fields, info = info)
}

test_that("write_vcf gives each segment whose copy number is not 2 a record", {
  fit <- cached_fit("serial")
  path <- tempfile(fileext = ".vcf")
  expect_identical(write_vcf(fit, path), path)
  vcf <- vcf_records(path)
  expect_identical(vcf$lines[1], "##fileformat=VCFv4.2")
  ends <- tapply(fit$windows$end, fit$windows$chrom, max)[unique(fit$windows$chrom)]
  expect_identical(grep("^##contig", vcf$lines, value = TRUE),
                   sprintf("##contig=<ID=%s,length=%d>", names(ends), as.integer(ends)))
  expect_identical(grep("^#CHROM", vcf$lines, value = TRUE),
                   paste(c("#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO",
                           "FORMAT", fit$id), collapse = "\t"))
  s <- fit$segments[fit$segments$copy_number != 2L, ]
  expect_gt(nrow(s), 0L)
  expect_identical(vapply(vcf$fields, `[`, "", 1L), s$chrom)
  expect_identical(as.numeric(vapply(vcf$fields, `[`, "", 2L)), as.numeric(s$loc.start + 1))
  expect_identical(vapply(vcf$fields, `[`, "", 5L),
                   ifelse(s$copy_number < 2L, "<DEL>", "<DUP>"))
  info <- function(key) vapply(vcf$info, `[[`, "", key)
  expect_identical(as.numeric(info("END")), as.numeric(s$loc.end))
  expect_identical(as.numeric(info("SVLEN")),
                   ifelse(s$copy_number < 2L, -1, 1) * (s$loc.end - s$loc.start))
  expect_identical(as.integer(info("CN")), s$copy_number)
  expect_identical(as.numeric(info("FOLD_CHANGE_LOG")), s$seg.mean)
  expect_identical(as.integer(info("NUMMARK")), s$num.mark)
  expect_identical(vapply(vcf$fields, `[`, "", 10L),
                   paste0(ifelse(s$copy_number == 0L, "1/1", "0/1"), ":", s$copy_number))
})

test_that("write_bed writes every segment with its copy number, 0-based", {
  fit <- cached_fit("serial")
  path <- tempfile(fileext = ".bed")
  write_bed(fit, path)
  s <- fit$segments
  expect_identical(readLines(path),
                   sprintf("%s\t%d\t%d\tCN=%d", s$chrom, s$loc.start, s$loc.end, s$copy_number))
})

test_that("a file named .gz is written in BGZF blocks that gzip, bcftools and the reader read", {
  fit <- cached_fit("serial")
  dir <- tempfile("copyhmm-gz-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  for (writer in c("write_vcf", "write_bed", "write_windows", "write_segments")) {
    plain <- file.path(dir, paste0(writer, ".txt"))
    zipped <- paste0(plain, ".gz")
    get(writer)(fit, plain)
    get(writer)(fit, zipped)
    head <- readBin(zipped, "raw", 16L)
    expect_identical(head[c(1:4, 13:14)], as.raw(c(0x1f, 0x8b, 8, 4, 0x42, 0x43)), info = writer)
    con <- gzfile(zipped)
    expect_identical(readLines(con), readLines(plain), info = writer)
    close(con)
  }
  table <- file.path(dir, "write_windows.txt.gz")
  again <- segment_counts(table, model = "specified", progress = FALSE,
                          log_file = file.path(dir, "again.log"))
  expect_identical(again$segments[-1], fit$segments[-1])
  bcftools <- unname(Sys.which("bcftools"))
  skip_if(!nzchar(bcftools), "bcftools is not installed")
  for (vcf in file.path(dir, c("write_vcf.txt", "write_vcf.txt.gz"))) {
    out <- system2(bcftools, c("query", "-f", shQuote("%CHROM %POS %INFO/CN\\n"), shQuote(vcf)),
                   stdout = TRUE, stderr = TRUE)
    s <- fit$segments[fit$segments$copy_number != 2L, ]
    expect_identical(out, sprintf("%s %d %d", s$chrom, s$loc.start + 1L, s$copy_number))
  }
})

test_that("gene_calls gives each gene the segment covering most of it, half-open", {
  fit <- cached_fit("serial")
  s <- fit$segments
  expect_identical(s$chrom[1:2], c("chr1", "chr1"))
  b <- s$loc.end[1]  # the first breakpoint
  genes <- data.frame(
    chrom = c("chr1", "chr1", "chr1", "chr1", "chrZ", "chr2"),
    start = c(0, b - 100, b - 5000, b, 0, max(fit$windows$end) + 1),
    end = c(1000, b + 3000, b + 100, b + 10, 10, max(fit$windows$end) + 100),
    name = c("inside", "across_right", "across_left", "at_start", "elsewhere", "beyond"),
    stringsAsFactors = FALSE)
  calls <- gene_calls(fit, genes)
  expect_identical(names(calls), c("gene", "chrom", "start", "end", "copy_number", "copy_ratio",
                                   "seg.mean", "segment", "loc.start", "loc.end",
                                   "spans_breakpoint"))
  expect_identical(calls$gene, genes$name)
  expect_identical(calls$segment, c(1L, 2L, 1L, 2L, NA, NA))
  expect_identical(calls$spans_breakpoint, c(FALSE, TRUE, TRUE, FALSE, FALSE, FALSE))
  expect_identical(calls$copy_number, s$copy_number[calls$segment])
  expect_identical(calls$seg.mean, s$seg.mean[calls$segment])
  expect_identical(calls$loc.start, s$loc.start[calls$segment])
  expect_identical(calls$start, as.integer(genes$start))

  bed <- tempfile(fileext = ".bed.gz")
  con <- gzfile(bed, "w")
  writeLines(c("track name=genes", paste(genes$chrom, format(genes$start, scientific = FALSE,
                                                            trim = TRUE),
                                         format(genes$end, scientific = FALSE, trim = TRUE),
                                         genes$name, sep = "\t")), con)
  close(con)
  expect_identical(gene_calls(fit, bed), calls)
})

test_that("gene_calls refuses genes it cannot place, naming them", {
  fit <- cached_fit("serial")
  gene <- function(...) {
    g <- data.frame(chrom = "chr1", start = 10, end = 20, name = "g", stringsAsFactors = FALSE)
    utils::modifyList(g, list(...))
  }
  bed <- tempfile(fileext = ".bed")
  writeLines("chr1\t10\t20", bed)
  cases <- list(
    list(gene(end = 10), "gene 1: the start 10 is not below the end 10"),
    list(gene(start = NA_real_), "gene 1, column 'start': NA is not a whole number"),
    list(gene(start = 1.5), "gene 1, column 'start': 1.5 is not a whole number"),
    list(gene(start = "a"), "'genes' column 'start' must be numeric"),
    list(data.frame(chrom = "chr1", start = 1, end = 2), "'genes' has no column 'name'"),
    list(c("a.bed", "b.bed"), "'genes' must be a data frame or a single BED file path"),
    list(file.path(tempdir(), "no-such.bed"), "cannot open"),
    list(bed, paste0(bed, ", line 1: 3 tab-separated fields")))
  for (case in cases) expect_error(gene_calls(fit, case[[1]]), case[[2]], fixed = TRUE)
  expect_error(gene_calls(list(), gene()), "'fit' must be a result of segment_counts()",
               fixed = TRUE)
})
