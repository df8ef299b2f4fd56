# High-level focal amplifications beyond the default states: R plans the states the library
# chooses, calls the run at its level, writes what the program writes, and keeps states the
# caller gives as they are.

amplified_table <- function() {
  set.seed(11)
  n <- 600
  K <- ifelse(seq_len(n) %in% 301:308, 15, ifelse(seq_len(n) > 400, 1.5, 1))
  data.frame(chrom = "chr1", start = (seq_len(n) - 1) * 1000, end = seq_len(n) * 1000,
             sample = rpois(n, 80 * K), control = rpois(n, 80))
}

test_that("a focal amplification at 30 copies is called at its level, as the program calls it", {
  w <- amplified_table()
  fit <- segment_counts(w, c0 = 1, purity = 1)
  expect_true(all(c(7, 10, 14) %in% fit$K))
  expect_true(all(fit$windows$copy_number[301:308] %in% c(28L, 40L)))
  expect_identical(fit$windows$copy_number[c(200, 500)], c(2L, 3L))

  cli <- Sys.getenv("COPYHMM_CLI")
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  dir <- tempfile("copyhmm-amp-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  table <- file.path(dir, "counts.tsv")
  utils::write.table(w, table, sep = "\t", quote = FALSE, row.names = FALSE)
  status <- system2(cli, shQuote(c("segment", table, "-o", file.path(dir, "p"), "--quiet",
                                   "--c0", "1", "--purity", "1")))
  expect_identical(status, 0L)
  write_windows(fit, file.path(dir, "r.windows.tsv"))
  expect_identical(readLines(file.path(dir, "r.windows.tsv")),
                   readLines(file.path(dir, "p.windows.tsv")))
  # Read back without --states, the tables' windows show the states the run added.
  x <- read_segmentation(file.path(dir, "p"))
  expect_identical(x$K, fit$K)
  expect_identical(x$copy_numbers, fit$copy_numbers)
  expect_identical(x$segments[-1], fit$segments[-1])
})

test_that("states the caller gives are not extended", {
  K <- c(0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 0)
  fit <- segment_counts(amplified_table(), c0 = 1, purity = 1, K = K)
  expect_identical(fit$K, K)
  expect_true(all(fit$windows$copy_number[301:308] <= 10))
})
