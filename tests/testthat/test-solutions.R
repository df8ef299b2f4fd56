# The ratio model's solutions: the readings of c0, purity and ploidy it considered, the rule's
# choice among them with implausible readings set aside, the user's choice by ploidy or by a
# solution's row, the warning when another reading is as good, and the solutions through the
# params file, in R and from the program.

# A whole-genome-doubled tumour at purity 0.6: 4 copies commonest, about a fifth of the genome
# at 2 copies, some at 3 and 6 (ploidy about 3.6).
doubled_genome <- function() {
  runs <- data.frame(chrom = rep(c("chr1", "chr2"), each = 8L),
                     windows = rep(c(300L, 150L, 200L, 60L, 200L, 60L, 100L, 100L), 2L),
                     state = rep(c(4L, 1L, 4L, 3L, 4L, 6L, 4L, 1L), 2L))
  simulate_genome(runs, depth = 30, purity = 0.6, K = c(0, 1, 0.5, 1.5, 2, 2.5, 3), seed = 3L)
}

doubled <- local({
  g <- doubled_genome()
  warnings <- character(0)
  fit <- withCallingHandlers(segment_counts(g[1:5], progress = FALSE),
                             warning = function(w) {
                               warnings <<- c(warnings, conditionMessage(w))
                               invokeRestart("muffleWarning")
                             })
  list(genome = g, fit = fit, warnings = warnings)
})

test_that("a doubled genome is read with its true reading, not with a quarter at 0 copies", {
  fit <- doubled$fit
  g <- doubled$genome
  s <- fit$solutions
  expect_true(is.data.frame(s))
  expect_true(all(c("c0", "purity", "ploidy", "log_likelihood", "chosen", "plausible",
                    "zero_share") %in% names(s)))
  expect_identical(which(s$chosen), 1L)
  expect_true(s$plausible[1])
  expect_identical(fit$ploidy, s$ploidy[1])
  expect_identical(fit$c0, s$c0[1])
  # Plausible solutions first, then the implausible ones, each by log-likelihood.
  expect_false(is.unsorted(!s$plausible[-1]))
  expect_true(any(!s$plausible))
  truth <- abs(s$c0 / 1.2 - 1) < 0.05 & abs(s$purity - 0.6) < 0.05
  expect_true(any(truth))
  expect_lt(mean(fit$windows$copy_number == 0, na.rm = TRUE), 0.005)
  expect_equal(fit$ploidy, mean(2 * g$true_copy_ratio), tolerance = 0.1)
  expect_length(doubled$warnings, 1L)
  expect_match(doubled$warnings, "ambiguous.*0 copies, read as implausible")
  expect_output(print(fit), "solutions \\(readings of c0, purity and ploidy")
  expect_output(print(fit), sprintf("ploidy %.3g", fit$ploidy), fixed = TRUE)
})

test_that("ploidy = takes the nearest solution, solution = a solution's row", {
  w <- doubled$genome[1:5]
  s <- doubled$fit$solutions
  for (ploidy in c(1.6, 4.5)) {
    fit <- suppressWarnings(segment_counts(w, ploidy = ploidy, progress = FALSE))
    expect_identical(which(fit$solutions$chosen), 1L)
    expect_equal(abs(fit$ploidy - ploidy), min(abs(s$ploidy - ploidy)), tolerance = 0.05,
                 info = ploidy)
  }
  row <- s[2, ]
  fit <- suppressWarnings(segment_counts(w, solution = row, progress = FALSE))
  expect_identical(c(fit$c0, fit$purity), c(row$c0, row$purity))
  expect_false(fit$c0_estimated || fit$purity_estimated)
})

refusals <- list(
  list(args = list(ploidy = -1), message = "'ploidy' must be a number above 0 and at most 6"),
  list(args = list(ploidy = "3"), message = "'ploidy' must be"),
  list(args = list(ploidy = 3, model = "specified"), message = "'ploidy': the specified model reads no ploidy"),
  list(args = list(solution = data.frame(c0 = 1, purity = 1), c0 = 1.2),
       message = "'solution' gives c0 and purity; do not give 'c0' beside it"),
  list(args = list(solution = list(c0 = 1)), message = "'solution' must be one row")
)
for (case in refusals) {
  test_that(paste("segment_counts refuses", case$message), {
    w <- simulate_genome(c(chr1 = 300), seed = 1L)[1:5]
    expect_error(do.call(segment_counts, c(list(w, progress = FALSE), case$args)), case$message,
                 fixed = TRUE)
  })
}

test_that("the solutions go through the params file and back", {
  prefix <- tempfile("solutions-")
  for (format in c("windows", "segments", "params")) {
    get(paste0("write_", format))(doubled$fit, paste0(prefix, ".", format, ".tsv"))
  }
  lines <- readLines(paste0(prefix, ".params.tsv"))
  blank <- match("", lines)
  expect_identical(lines[blank + 1L], paste("solution", "c0", "purity", "ploidy", "zero_share",
                                            "normal_share", "log_likelihood", "plausible",
                                            "chosen", sep = "\t"))
  back <- read_segmentation(prefix)
  expect_identical(back$solutions, doubled$fit$solutions)
  expect_identical(back$ploidy, doubled$fit$ploidy)
  specified <- segment_counts(doubled$genome[1:5], model = "specified", progress = FALSE)
  expect_null(specified$solutions)
  expect_identical(specified$ploidy, NA_real_)
})

cli <- Sys.getenv("COPYHMM_CLI")
test_that("the program takes --ploidy, warns on standard error and lists the solutions", {
  skip_if(!nzchar(cli), "COPYHMM_CLI is not set")
  dir <- tempfile("solutions-cli-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  table <- file.path(dir, "doubled.tsv")
  utils::write.table(doubled$genome[1:5], table, sep = "\t", quote = FALSE, row.names = FALSE)
  for (ploidy in list(NULL, "1.6")) {
    prefix <- file.path(dir, if (is.null(ploidy)) "rule" else "given")
    out <- suppressWarnings(system2(cli, shQuote(c("segment", table, "-o", prefix, "--quiet",
                                                   if (!is.null(ploidy)) c("--ploidy", ploidy))),
                                    stdout = TRUE, stderr = TRUE))
    expect_null(attr(out, "status"))
    back <- read_segmentation(prefix)
    r_fit <- if (is.null(ploidy)) doubled$fit else
      suppressWarnings(segment_counts(table, ploidy = 1.6, progress = FALSE))
    expect_identical(back$solutions, r_fit$solutions)
    if (is.null(ploidy)) {
      expect_identical(out, paste("copyhmm segment: warning:",
                                  sub("^copyhmm: ", "", doubled$warnings)))
    } else {
      expect_identical(out, character(0))
    }
  }
  bad <- suppressWarnings(system2(cli, shQuote(c("segment", table, "-o", file.path(dir, "bad"),
                                                 "--ploidy", "0")), stdout = TRUE, stderr = TRUE))
  expect_identical(attr(bad, "status"), 2L)
  expect_match(bad, "--ploidy", fixed = TRUE, all = FALSE)
})
