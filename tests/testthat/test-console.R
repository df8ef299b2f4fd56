# The library's console output reaches R's console (Rprintf, REprintf), so every R front end
# shows it and R can capture it.
small_case <- function(S = 2L) {
  list(S = S, T = 3L, alpha = 2, beta = 0.1, c0 = 1, r = 0.5, sample = c(10L, 12L, 30L),
       control = c(9L, 11L, 14L), pos = c(0, 1, 2), K = c(0.5, 1, 1.5)[seq_len(max(S, 1L))],
       p_mat = rep(0.05, max(S, 1L)^2), weights = rep(0, max(S, 1L)))
}

test_that("done. goes to R's output and the entry's refusals to R's messages", {
  log <- tempfile(fileext = ".log")
  out <- capture.output(res <- call_cnv_hmm(small_case(), log))
  expect_identical(out, "done. ")
  refused <- capture.output(res <- call_cnv_hmm(small_case(1L), log), type = "message")
  expect_identical(refused, "CNV_HMM_func_1: 'n_states' must be at least 2, got 1")
  expect_identical(res$n_iter, 0L)
})

test_that("a trace log that cannot be opened is reported through R's messages", {
  log <- file.path(tempfile(), "missing", "trace.log")
  messages <- capture.output(out <- capture.output(res <- call_cnv_hmm(small_case(), log)),
                             type = "message")
  expect_match(messages, "^CNV_HMM_func_1: cannot open trace log '.*trace.log': .*; continuing without it$")
  expect_identical(out, "done. ")
  expect_gte(res$n_iter, 1L)
})

test_that("the notes the library's threads held back become one line per fit, as a sink reads them", {
  notes <- c("first line\nsecond\n", "", "  spaced note, no line end ", "a\n\nb\n")
  path <- tempfile()
  writeBin(charToRaw(paste(notes, collapse = "")), path)
  # What sink() into a text connection gave for each fit's output, joined and trimmed.
  by_sink <- vapply(notes, function(text) {
    if (!nzchar(text)) return("")
    con <- textConnection(NULL, "w", local = TRUE)
    sink(con)
    cat(text)
    sink()
    if (isIncomplete(con)) cat("\n", file = con)
    lines <- textConnectionValue(con)
    close(con)
    trimws(paste(lines, collapse = ""))
  }, "", USE.NAMES = FALSE)
  expect_identical(copyhmm:::fit_notes(path, nchar(notes, type = "bytes")), by_sink)
  expect_identical(copyhmm:::fit_notes(tempfile(), c(0L, 0L)), c("", ""))
})
