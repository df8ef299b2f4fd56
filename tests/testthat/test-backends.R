test_that("chromosomes fitted in parallel give bit-identical results under each model", {
  skip_on_os("windows")
  expect_identical(comparable(cached_fit("cores", cores = 2L)), comparable(cached_fit("serial")))
  expect_identical(comparable(cached_fit("ratio_cores", model = "ratio", cores = 2L)),
                   comparable(cached_fit("ratio", model = "ratio")))
})

test_that("every BiocParallel backend gives bit-identical results", {
  skip_if_not_installed("BiocParallel")
  serial <- comparable(cached_fit("serial"))
  backends <- list(serial = BiocParallel::SerialParam(),
                   multicore = BiocParallel::MulticoreParam(workers = 2L),
                   snow = BiocParallel::SnowParam(workers = 2L))
  for (name in names(backends)) {
    fit <- cached_fit(paste0("bp_", name), BPPARAM = backends[[name]])
    expect_identical(comparable(fit), serial, label = name)
  }
})

test_that("SnowParam workers find the package where this session loaded it from", {
  skip_if_not_installed("BiocParallel")
  # The child and its workers start without the package's library on their paths; the child
  # adds it with .libPaths() only. segment_counts() and segment_cohort() alike.
  lib <- dirname(getNamespaceInfo("copyhmm", "path"))
  script <- tempfile(fileext = ".R")
  writeLines(c(
    sprintf(".libPaths(c(%s, .libPaths()))", deparse(lib)),
    "library(copyhmm)",
    "w <- data.frame(chrom = rep(c('chr1', 'chr2'), each = 20), start = rep(0:19 * 10, 2),",
    "  end = rep(1:20 * 10, 2), sample = rep(c(5L, 9L), 20), control = 6L)",
    "snow <- BiocParallel::SnowParam(workers = 2L)",
    "fit <- segment_counts(w, BPPARAM = snow, progress = FALSE)",
    "cohort <- segment_cohort(list(a = w, b = w), BPPARAM = snow, progress = FALSE)",
    "cat(nrow(fit$windows), nrow(cohort$b$windows), '\\n')"), script)
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE,
                                  stderr = TRUE, env = "R_LIBS="))
  expect_identical(trimws(utils::tail(out, 1)), "40 40", info = paste(out, collapse = "\n"))
})

test_that("many small contigs, batched over workers, give the serial run's tables and trace", {
  skip_on_os("windows")
  sizes <- c(chrA = 400, stats::setNames(rep(5, 80), sprintf("contig%02d", 1:80)), chrB = 150)
  genome <- simulate_genome(sizes, seed = 7)
  fit <- function(...) {
    comparable(segment_counts(genome, model = "ratio", progress = FALSE,
                              log_file = tempfile(fileext = ".log"), ...))
  }
  serial <- fit()
  expect_identical(fit(cores = 3L), serial)
  skip_if_not_installed("BiocParallel")
  expect_identical(fit(BPPARAM = BiocParallel::SnowParam(workers = 2L)), serial)
})

test_that("one long chromosome given the cores as threads gives the serial run's tables and trace", {
  skip_on_os("windows")
  # More windows than one block of the ratio model's expectations, so the threads share them.
  genome <- simulate_genome(c(chr1 = 9000), depth = 40, size = 30, seed = 11)
  for (model in c("ratio", "specified")) {
    fit <- function(...) {
      comparable(segment_counts(genome, model = model, progress = FALSE,
                                log_file = tempfile(fileext = ".log"), ...))
    }
    expect_identical(fit(cores = 4L), fit(), label = model)
  }
})

test_that("jobs are batched each once, largest first, into at most the batches asked for", {
  jobs <- lapply(c(3, 500, 0, 7, 7, 200, 1), function(n) list(sample = integer(n)))
  for (n in c(1L, 2L, 4L, 20L)) {
    batches <- copyhmm:::job_batches(jobs, n)
    expect_lte(length(batches), min(n, length(jobs)))
    expect_setequal(unlist(batches), seq_along(jobs))
    expect_length(unlist(batches), length(jobs))
    expect_true(2L %in% batches[[1]], label = sprintf("largest job in the first of %d", n))
  }
  # Costs 103 600 100 107 107 300 101 (windows + 100), placed largest first on the lightest.
  expect_identical(copyhmm:::job_batches(jobs, 3L), list(2L, c(6L, 7L), c(1L, 3L, 4L, 5L)))
})

test_that("a user's interrupt stops the library's fits between chromosomes, the trace log untouched", {
  skip_on_os("windows")
  # 20,000 contigs take the fits seconds on one core; the interrupt comes once they have begun
  # (their trace parts exist) and is caught long before they could all have ended.
  child <- run_child_r(c(
    "g <- simulate_genome(stats::setNames(rep(5, 20000), sprintf('c%05d', 1:20000)), seed = 1)",
    "log <- tempfile(fileext = '.log')",
    "me <- Sys.getpid()",
    "sent <- tempfile()",
    "parallel::mcparallel({",
    "  while (!length(Sys.glob(file.path(tempdir(), 'copyhmm-fits-*')))) Sys.sleep(0.01)",
    "  saveRDS(Sys.time(), sent)",
    "  tools::pskill(me, tools::SIGINT)",
    "})",
    "value <- tryCatch({segment_counts(g, progress = FALSE, log_file = log); 'finished'},",
    "                  interrupt = function(e) 'interrupted')",
    "caught <- Sys.time()",
    "result <- list(value = value, after = as.numeric(caught - readRDS(sent), units = 'secs'),",
    "               log = file.exists(log),",
    "               parts = length(Sys.glob(file.path(tempdir(), 'copyhmm-fits-*'))))"))
  expect_identical(child$status, 0L, info = paste(child$stderr, collapse = "\n"))
  expect_identical(child$result[c("value", "log", "parts")],
                   list(value = "interrupted", log = FALSE, parts = 0L))
  expect_lt(child$result$after, 1)
})
