# The sexes of the sample and the control, read from chrX and chrY or given, in both front
# ends; copy numbers of chrX and chrY against them, and the cohort's frequency view on them.

cli <- Sys.getenv("COPYHMM_CLI")

# chr1 and chr2 of 300 windows (a one-copy gain on chr2), chrX of 200 and chrY of 40, Poisson
# counts at 60 reads per window for two copies; a female's chrY holds 1% mismapped reads. A
# control with a share of males is a pool of female and male normals of equal depths.
sexed_genome <- function(sample_sex, control_sex, seed = 3L, control_males = 0) {
  set.seed(seed)
  copies <- function(sex, chrom) switch(chrom, chrX = if (sex == "female") 2 else 1,
                                        chrY = if (sex == "female") 0.02 else 1, 2)
  chroms <- c(chr1 = 300L, chr2 = 300L, chrX = 200L, chrY = 40L)
  do.call(rbind, lapply(names(chroms), function(ch) {
    n <- chroms[[ch]]
    tumour <- rep(copies(sample_sex, ch), n)
    if (ch == "chr2") tumour[101:200] <- 3
    data.frame(chrom = ch, start = (seq_len(n) - 1) * 1e4, end = seq_len(n) * 1e4,
               sample = stats::rpois(n, 30 * tumour),
               control = stats::rpois(n, 30 * if (control_males > 0) {
                 (1 - control_males) * copies("female", ch) + control_males * copies("male", ch)
               } else copies(control_sex, ch)),
               truth = tumour, stringsAsFactors = FALSE)
  }))
}

test_that("each library's sex is read from chrX, or given, and chrX/chrY are called against it", {
  cases <- list(
    list(sample = "female", control = "male", x = 2L, y = NA_integer_),
    list(sample = "male", control = "female", x = 1L, y = NA_integer_),
    list(sample = "male", control = "male", x = 1L, y = 1L))
  for (case in cases) {
    g <- sexed_genome(case$sample, case$control)
    fit <- segment_counts(g[1:5], progress = FALSE)
    expect_identical(c(fit$sample_sex, fit$control_sex), c(case$sample, case$control))
    expect_true(all(fit$sex$libraries$inferred))
    w <- fit$windows
    on_auto <- !w$chrom %in% c("chrX", "chrY")
    expect_gte(mean(w$copy_number[on_auto] == g$truth[on_auto]), 0.98)
    expect_gte(mean(w$copy_number[w$chrom == "chrX"] == case$x), 0.98)
    y <- w$copy_number[w$chrom == "chrY"]
    if (is.na(case$y)) expect_true(all(is.na(y))) else expect_gte(mean(y == case$y), 0.95)
    expect_output(print(fit), sprintf("sexes: sample %s \\(read: chrX [0-9.]+, chrY [0-9.]+\\), control %s",
                                      case$sample, case$control))
  }
  # Given sexes are kept as given, and the calls follow them: a female tumour taken as male
  # against its male control has chrX at twice the expected ratio, called 2 copies of 1.
  g <- sexed_genome("female", "male")
  fit <- segment_counts(g[1:5], sample_sex = "male", progress = FALSE)
  expect_identical(fit$sex$libraries$inferred, c(FALSE, TRUE))
  expect_identical(fit$sample_sex, "male")
  expect_gte(mean(fit$windows$copy_number[fit$windows$chrom == "chrX"] == 2L), 0.98)
  expect_false(any(is.na(fit$windows$copy_number[fit$windows$chrom == "chrY"])))
  expect_error(segment_counts(g[1:5], control_sex = "XY", progress = FALSE),
               "'control_sex' must be \"female\", \"male\" or \"auto\"")
  # Without chrX and chrY: no sexes, and no per-chromosome expectations.
  autosomal <- g[!g$chrom %in% c("chrX", "chrY"), 1:5]
  fit <- segment_counts(autosomal, progress = FALSE)
  expect_false(fit$sex$present)
  expect_identical(nrow(fit$sex$chromosomes), 0L)
})

test_that("a control pooled from females and males has chrX expected at the copies it shows", {
  g <- sexed_genome("male", "female", control_males = 0.25)
  fit <- segment_counts(g[1:5], id = "pool", progress = FALSE)
  expect_identical(fit$sex$libraries$mixed, c(FALSE, TRUE))
  expect_gte(mean(fit$windows$copy_number[fit$windows$chrom == "chrX"] == 1L), 0.98)
  expect_output(print(fit), "control female \\(read: chrX 0\\.8[0-9]*, chrY 0\\.1[0-9]*; a pool with males: chrX 1\\.[67][0-9]* copies\\)")
  dir <- tempfile("copyhmm-pool-sex-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  mine <- file.path(dir, "mine.params.tsv")
  write_params(fit, mine)
  line <- grep("^# sexes: ", readLines(mine), value = TRUE)
  expect_match(line, "; a pool with males: chrX 1\\.[67][0-9]* copies\\)$")
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  table <- file.path(dir, "windows.tsv")
  utils::write.table(g[1:5], table, sep = "\t", quote = FALSE, row.names = FALSE)
  system2(cli, shQuote(c("segment", table, "--quiet", "--id", "pool", "-o", file.path(dir, "pool"))))
  expect_identical(grep("^# sexes: ", readLines(file.path(dir, "pool.params.tsv")), value = TRUE), line)
})

test_that("a normal male chrX is no loss in the cohort's frequency view", {
  tables <- list(m1 = sexed_genome("male", "female", 4L)[1:5],
                 m2 = sexed_genome("male", "male", 5L)[1:5])
  co <- segment_cohort(tables, progress = FALSE)
  f <- cohort_frequency(co)
  on_x <- f$chrom == "chrX"
  expect_true(any(on_x))
  expect_identical(max(f$loss[on_x]), 0)
  expect_identical(max(f$gain[on_x]), 0)
})

test_that("the program takes --sample-sex and --control-sex and reports the sexes", {
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  dir <- tempfile("copyhmm-sex-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  table <- file.path(dir, "windows.tsv")
  g <- sexed_genome("female", "male")
  utils::write.table(g[1:5], table, sep = "\t", quote = FALSE, row.names = FALSE)
  run <- function(...) suppressWarnings(system2(cli, shQuote(c("segment", table, "--quiet", ...)),
                                                stdout = TRUE, stderr = TRUE))
  run("-o", file.path(dir, "read"))
  params <- readLines(file.path(dir, "read.params.tsv"))
  expect_match(grep("^# sexes: ", params, value = TRUE),
               "^# sexes: sample female \\(read: chrX [0-9.]+, chrY [0-9.]+\\), control male \\(read: ")
  x <- read_segmentation(file.path(dir, "read"))
  expect_identical(c(x$sample_sex, x$control_sex), c("female", "male"))
  expect_identical(x$copy_numbers, as.integer(floor(2 * x$K + 0.5)))
  # The R package writes the same bytes.
  fit <- segment_counts(g[1:5], id = "read", progress = FALSE)
  mine <- file.path(dir, "mine.params.tsv")
  write_params(fit, mine)
  expect_identical(readLines(mine), params)
  run("-o", file.path(dir, "given"), "--sample-sex", "male", "--control-sex", "auto")
  expect_match(grep("^# sexes: ", readLines(file.path(dir, "given.params.tsv")), value = TRUE),
               "sample male \\(given\\), control male \\(read")
  bad <- run("-o", file.path(dir, "bad"), "--control-sex", "XY")
  expect_identical(attr(bad, "status"), 2L)
  expect_match(paste(bad, collapse = "\n"), "invalid '--control-sex' value 'XY': must be female, male or auto")
})
