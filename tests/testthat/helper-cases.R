# Case files: whitespace separated, doubles as hex floats; see tools/run_case.cpp.
read_case <- function(path) {
  w <- scan(path, what = "", quiet = TRUE)
  S <- as.integer(w[1]); T <- as.integer(w[2])
  num <- function(from, n) as.numeric(w[from + seq_len(n) - 1L])
  i <- 3L
  take <- function(n, conv = num) { v <- conv(i, n); i <<- i + n; v }
  int <- function(from, n) as.integer(w[from + seq_len(n) - 1L])
  pars <- take(4L)
  list(S = S, T = T, alpha = pars[1], beta = pars[2], c0 = pars[3], r = pars[4],
       sample = take(T, int), control = take(T, int), pos = take(T), K = take(S),
       p_mat = take(S * S), weights = take(S))
}

# One whole call through .C with the 22 arguments built as R vectors.
call_cnv_hmm <- function(cs, log_file) {
  .C("CNV_HMM_func_1",
     n_states = as.integer(cs$S), n_obs = as.integer(cs$T),
     alpha = as.double(cs$alpha), beta = as.double(cs$beta),
     sample_vec = as.integer(cs$sample), control_vec = as.integer(cs$control),
     reserved_7 = "unused", reserved_8 = 0L,
     pos_vec = as.double(cs$pos), K_vec = as.double(cs$K), c0 = as.double(cs$c0),
     states_guess = integer(cs$T), reserved_13 = logical(0),
     r = as.double(cs$r), p_mat = as.double(cs$p_mat), p_weight_vec = as.double(cs$weights),
     n_iter = integer(1), alpha_beta_diff = double(1), alpha_out = double(1),
     beta_out = double(1), r_out = double(1), log_file = as.character(log_file),
     PACKAGE = "copyhmm")
}

# The results file as the C++ runner writes it: hex floats with %a, decimals with %.17g.
format_results <- function(res) {
  hex <- function(name) sprintf("%s %a %.17g", name, res[[name]], res[[name]])
  c(sprintf("n_iter %d", res$n_iter), hex("alpha_beta_diff"), hex("alpha_out"),
    hex("beta_out"), hex("r_out"),
    paste(c("states_guess", res$states_guess), collapse = " "))
}

# The whole-call fixtures, shared with ctest and shipped in the package's tests, so that
# R CMD check runs these tests too.
reference_dir <- function() testthat::test_path("fixtures", "reference")

# Golden calls made by fixtures/make_cases.py.
fixtures_dir <- function() testthat::test_path("fixtures")

# Runs a case in a child R process with libm's baseline variants, as the expected files were
# made; returns the result lines, the captured console output and the trace log.
run_case_baseline <- function(case_path) {
  log <- tempfile(fileext = ".log")
  out <- tempfile(fileext = ".res")
  script <- tempfile(fileext = ".R")
  helper <- normalizePath(testthat::test_path("helper-cases.R"))
  writeLines(c(
    sprintf("source(%s)", deparse(helper)),
    "suppressMessages(library(copyhmm))",
    sprintf("cs <- read_case(%s)", deparse(normalizePath(case_path))),
    sprintf("console <- capture.output(res <- call_cnv_hmm(cs, %s))", deparse(log)),
    sprintf("writeLines(format_results(res), %s)", deparse(out)),
    "cat(console, sep = '\\n')"), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  console <- system2(rscript, script, stdout = TRUE,
                     env = c("GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA",
                             paste0("R_LIBS=", paste(.libPaths(), collapse = ":"))))
  list(results = readLines(out), console = console,
       log = readBin(log, "raw", file.size(log)))
}

# Runs the case STEM.case and expects the results, console output and trace log to equal
# STEM.expected.res, STEM.expected.stdout and STEM.expected.log exactly.
expect_case_reproduced <- function(stem) {
  got <- run_case_baseline(paste0(stem, ".case"))
  expect_identical(got$results, readLines(paste0(stem, ".expected.res")))
  expect_identical(got$console, readLines(paste0(stem, ".expected.stdout")))
  expected_log <- paste0(stem, ".expected.log")
  expect_identical(got$log, readBin(expected_log, "raw", file.size(expected_log)))
}
