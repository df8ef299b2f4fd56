# Segments' own levels read as copy numbers: at purity 0.7, a gain in half the tumour's cells is
# reported subclonal with its cellular fraction and a clonal gain is not; at purity 0.3 a deep
# loss beside a one-copy loss is read by its depth; the program's segments file carries the same
# columns with the same values, and reads back into them.

subclonal_genome <- function() {
  # States 0.5, 1, 1.5, 1.25: two copies, a clonal gain to 3, a gain to 3 in half the cells.
  layout <- data.frame(chrom = c("chr1", "chr1", "chr1", "chr2", "chr2"),
                       windows = c(150L, 100L, 150L, 150L, 150L),
                       state = c(1L, 2L, 1L, 3L, 1L))
  simulate_genome(layout, K = c(0.5, 1, 1.5, 1.25), depth = 300, purity = 0.7, seed = 3L)
}

test_that("a gain in half the tumour's cells is subclonal, with its share, as the program reads it", {
  g <- subclonal_genome()
  fit <- segment_counts(g[c("chrom", "start", "end", "sample", "control")], c0 = attr(g, "c0"),
                        purity = 0.7, progress = FALSE, log_file = tempfile(fileext = ".log"))
  s <- fit$segments
  at <- function(chrom, window) which(s$chrom == chrom & s$loc.start <= window * 1e4 &
                                        s$loc.end > window * 1e4)
  clonal <- s[at("chr1", 200), ]
  sub <- s[at("chr2", 75), ]
  expect_false(clonal$subclonal)
  expect_true(is.na(clonal$cellular_fraction))
  expect_lt(abs(clonal$copy_estimate - 3), 0.15)
  expect_true(sub$subclonal)
  expect_lt(abs(sub$copy_estimate - 2.5), 0.15)
  expect_lt(abs(sub$cellular_fraction - 0.5), 0.15)
  expect_false(any(s$subclonal[s$copy_number == 2L & s$num.mark >= 100L]))

  cli <- Sys.getenv("COPYHMM_CLI")
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  dir <- tempfile("copyhmm-subclonal-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  table <- file.path(dir, "counts.tsv")
  utils::write.table(g[c("chrom", "start", "end", "sample", "control")], table, sep = "\t",
                     quote = FALSE, row.names = FALSE)
  status <- system2(cli, shQuote(c("segment", table, "-o", file.path(dir, "p"), "--quiet",
                                   "--c0", format(attr(g, "c0"), digits = 17),
                                   "--purity", "0.7", "--id", fit$id)))
  expect_identical(status, 0L)
  program <- read_cohort_segments(file.path(dir, "p.segments.tsv"))
  expect_identical(as.data.frame(unclass(program))[c("copy_estimate", "subclonal",
                                                     "cellular_fraction")],
                   s[c("copy_estimate", "subclonal", "cellular_fraction")])
  write_segments(fit, file.path(dir, "r.segments.tsv"))
  expect_identical(readLines(file.path(dir, "r.segments.tsv")),
                   readLines(file.path(dir, "p.segments.tsv")))
})

test_that("a deep loss beside a one-copy loss at purity 0.3 is read by its depth", {
  # States 0.5, 1, 1.5, 2, 0: two copies, 40 windows of none, 150 of one, two copies.
  layout <- data.frame(chrom = "chr1", windows = c(400L, 40L, 150L, 400L),
                       state = c(1L, 4L, 0L, 1L))
  g <- simulate_genome(layout, K = c(0.5, 1, 1.5, 2, 0), depth = 100, purity = 0.3, seed = 2L)
  fit <- suppressWarnings(segment_counts(g[c("chrom", "start", "end", "sample", "control")],
                                         progress = FALSE, log_file = tempfile(fileext = ".log")))
  expect_lt(abs(fit$purity - 0.3), 0.05)
  s <- fit$segments
  expect_identical(s$copy_number, c(2L, 0L, 1L, 2L))
  expect_lt(max(abs(s$copy_estimate - c(2, 0, 1, 2))), 0.2)
  expect_false(any(s$subclonal))
})

test_that("segments files with and without the levels' columns are read, others refused", {
  dir <- tempfile("copyhmm-segfiles-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  fit <- cached_fit("ratio", model = "ratio")
  full <- file.path(dir, "full.tsv")
  write_segments(fit, full)
  lines <- strsplit(readLines(full), "\t", fixed = TRUE)
  write_columns <- function(name, keep) {
    f <- file.path(dir, name)
    writeLines(vapply(lines, function(l) paste(l[keep], collapse = "\t"), ""), f)
    f
  }
  # A file written before the optional columns reads with them NA; files of other columns bind.
  older <- write_columns("older.tsv", 1:9)
  back <- read_cohort_segments(older)
  expect_identical(as.data.frame(unclass(back))[1:9], fit$segments[1:9])
  expect_true(all(is.na(back$copy_estimate) & is.na(back$subclonal) & is.na(back$confidence)))
  expect_identical(names(back), names(fit$segments))
  later <- file.path(dir, "later.tsv")
  writeLines(paste0(readLines(full), "\t", c("later", rep("0.5", length(lines) - 1L))), later)
  expect_identical(read_cohort_segments(later)$later, rep(0.5, nrow(fit$segments)))
  expect_identical(read_cohort_segments(later)[1:13], read_cohort_segments(full)[1:13])
  both <- read_cohort_segments(c(full, older))
  expect_identical(both$copy_estimate, c(fit$segments$copy_estimate, rep(NA, nrow(fit$segments))))
  expect_error(read_cohort_segments(write_columns("twice.tsv", c(1:9, 10, 10))),
               "does not have the columns .* first \\(then optionally copy_estimate subclonal")
  empty <- file.path(dir, "empty.tsv")
  file.create(empty)
  expect_error(read_cohort_segments(empty), "does not have the columns")
})

test_that("a genome with subclonal levels gets states between whole copy numbers; a clonal one not", {
  # Per chromosome: two copies, 150 windows of a change, two copies, 150 of another, two copies.
  layout <- data.frame(chrom = rep(c("chr1", "chr2"), each = 5),
                       windows = rep(c(300L, 150L, 300L, 150L, 300L), 2),
                       state = c(1L, 2L, 1L, 4L, 1L, 1L, 0L, 1L, 3L, 1L))
  defaults <- c(0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 0)
  cases <- list(
    # States 3 and 4 at 1.5 and 2.5 copies: a loss and a gain in half the tumour's cells.
    subclonal = list(K = c(0.5, 1, 1.5, 0.75, 1.25), states = c(0.5, 1, 1.5, 2, 2.5, 3, 4, 5,
                                                                 0.75, 1.25, 0),
                     copies = c(2L, 3L, 2L, 3L, 2L, 2L, 1L, 2L, 1L, 2L),
                     subclonal = c(FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE)),
    # The same changes in every tumour cell.
    clonal = list(K = c(0.5, 1, 1.5, 0.5, 1.5), states = defaults))
  for (name in names(cases)) {
    case <- cases[[name]]
    g <- simulate_genome(layout, K = case$K, depth = 100, purity = 0.7, seed = 1L)
    fit <- segment_counts(g[c("chrom", "start", "end", "sample", "control")], progress = FALSE,
                          log_file = tempfile(fileext = ".log"))
    expect_identical(fit$K, case$states, info = name)
    s <- fit$segments
    if (name == "clonal") {
      expect_false(any(s$subclonal), info = name)
      next
    }
    expect_identical(s$copy_number, case$copies, info = name)
    expect_identical(s$subclonal, case$subclonal, info = name)
    expect_lt(max(abs(s$cellular_fraction[s$subclonal] - 0.5)), 0.1)
    expect_identical(fit$copy_numbers[fit$K %in% c(0.75, 1.25)], c(1L, 3L))

    cli <- Sys.getenv("COPYHMM_CLI")
    skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
    dir <- tempfile("copyhmm-substates-")
    dir.create(dir)
    table <- file.path(dir, "counts.tsv")
    utils::write.table(g[c("chrom", "start", "end", "sample", "control")], table, sep = "\t",
                       quote = FALSE, row.names = FALSE)
    expect_identical(system2(cli, shQuote(c("segment", table, "-o", file.path(dir, "p"),
                                            "--quiet"))), 0L)
    back <- read_segmentation(file.path(dir, "p"))
    expect_identical(back$K, fit$K)
    expect_identical(back$copy_numbers, fit$copy_numbers)
    expect_identical(back$windows$copy_number, fit$windows$copy_number)
    unlink(dir, recursive = TRUE)
  }
})
