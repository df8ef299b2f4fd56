# Runs R code in a child Rscript that has the installed package loaded and the test helpers
# sourced. The code leaves its value in `result`. Returns the child's exit status, its standard
# output and standard error as lines, and `result`. With memory_kb, the child's address space is
# limited to that many kilobytes.
run_child_r <- function(code, memory_kb = NULL) {
  script <- tempfile(fileext = ".R")
  out <- tempfile(fileext = ".out")
  err <- tempfile(fileext = ".err")
  saved <- tempfile(fileext = ".rds")
  helpers <- normalizePath(list.files(testthat::test_path(), "^helper-.*[.]R$", full.names = TRUE))
  writeLines(c(
    sprintf("source(%s)", vapply(helpers, deparse, "")),
    "suppressMessages(library(copyhmm))",
    code,
    sprintf("saveRDS(result, %s)", deparse(saved))), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  command <- rscript
  args <- script
  if (!is.null(memory_kb)) {
    command <- "bash"
    args <- c("-c", shQuote(sprintf("ulimit -v %.0f && exec %s %s", memory_kb, shQuote(rscript),
                                    shQuote(script))))
  }
  status <- system2(command, args, stdout = out, stderr = err,
                    env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  list(status = status, stdout = readLines(out), stderr = readLines(err),
       result = if (file.exists(saved)) readRDS(saved) else NULL)
}

# A small valid case; tests change what they need.
small_case <- function() {
  list(S = 2L, T = 3L, alpha = 2, beta = 1, c0 = 1, r = 0.01,
       sample = c(1L, 0L, 4L), control = c(1L, 3L, 2L), pos = c(0, 100, 150),
       K = c(0.5, 1), p_mat = c(0, 0.3, 0.2, 0), weights = c(0, 0.5))
}
