# Progress: a message when the windows are read, the plan's levels, then a line per finished
# chromosome (or sample) with what is done and, while the reports are live, the time left.

# The chromosome lines' names, counts done and shares of the windows (NA without a time left).
chromosome_lines <- function(lines, n) {
  pattern <- sprintf(paste0("^copyhmm: (\\S+): .* s; ([0-9]+) of %d chromosomes",
                            "(, ([0-9]+)%% of the windows, about [0-9]+ s left)?$"), n)
  expect_match(lines, pattern)
  parts <- regmatches(lines, regexec(pattern, lines))
  data.frame(chrom = vapply(parts, `[`, "", 2), done = as.integer(vapply(parts, `[`, "", 3)),
             share = as.integer(vapply(parts, `[`, "", 5)), stringsAsFactors = FALSE)
}

test_that("the time left follows the share of the work done, while work remains", {
  cases <- list(
    # done, n, share, elapsed, share_of, text
    list(3, 23, 0.41, 8.34, "windows",
         "3 of 23 chromosomes, 41% of the windows, about 12 s left"),  # 8.34 * 0.59 / 0.41
    list(1, 4, 0.75, 30, "windows", "1 of 4 chromosomes, 75% of the windows, about 10 s left"),
    list(23, 23, 1, 50, "windows", "23 of 23 chromosomes"),           # all done
    list(1, 3, 0, 2, "windows", "1 of 3 chromosomes"),                 # no windows done yet
    list(2, 3, 0.5, NA, "windows", "2 of 3 chromosomes"),              # not a live report
    list(1, 1, 1, 3, "windows", "1 of 1 chromosome"))
  for (case in cases) {
    expect_identical(copyhmm:::progress_text(case[[1]], case[[2]], "chromosome", case[[3]],
                                             case[[4]], case[[5]]), case[[6]])
  }
  expect_identical(copyhmm:::progress_text(1, 4, "sample", 0.25, 10), "1 of 4 samples, about 30 s left")
})

test_that("a serial run reports the start, the plan and each chromosome in order", {
  run <- messages_of(segment_counts(tiny_genome(), model = "specified", progress = TRUE))
  m <- run$messages
  expect_length(m, 5L)
  expect_identical(m[1], "copyhmm: 60 windows on 2 chromosomes read; planning the fits, estimating c0")
  expect_match(m[2], "^copyhmm: 60 windows on 2 chromosomes \\(0 without reads dropped\\)")
  expect_identical(m[3], "copyhmm: GC not corrected: the table has no gc column")
  lines <- chromosome_lines(m[4:5], 2L)
  expect_identical(lines$chrom, c("chrA", "chrB"))
  expect_identical(lines$done, 1:2)
  expect_identical(lines$share, c(58L, NA))  # 35 of the 60 windows, then all done
})

test_that("the start message names what the plan then reports as estimated", {
  cases <- list(list(model = "specified"), list(model = "specified", c0 = 1.2),
                list(model = "ratio"), list(model = "ratio", purity = 0.7),
                list(model = "ratio", c0 = 1.2), list(model = "ratio", c0 = 1.2, purity = 0.7))
  for (case in cases) {
    m <- messages_of(do.call(segment_counts, c(list(tiny_genome(), progress = TRUE), case)))$messages
    announced <- regmatches(m[1], regexpr("(?<=estimating ).*$", m[1], perl = TRUE))
    announced <- if (length(announced)) strsplit(announced, " and ")[[1]] else character(0)
    reported <- regmatches(m[2], gregexpr("(c0|purity) [0-9.e+-]+(?= \\(estimated\\))", m[2],
                                          perl = TRUE))[[1]]
    expect_identical(announced, sub(" .*", "", reported), label = deparse(case))
  }
})

test_that("forked fits report each chromosome as its batch finishes, with the serial results", {
  skip_on_os("windows")
  sizes <- c(chrA = 100, stats::setNames(rep(5, 12), sprintf("contig%02d", 1:12)), chrB = 60)
  genome <- simulate_genome(sizes, seed = 3)
  fit <- function(...) segment_counts(genome, model = "ratio", log_file = tempfile(fileext = ".log"), ...)
  serial <- comparable(fit(progress = FALSE))
  run <- messages_of(fit(cores = 2L, progress = TRUE))
  expect_identical(comparable(run$value), serial)
  m <- run$messages
  expect_length(m, 3L + length(sizes))
  expect_match(m[1], "^copyhmm: 220 windows on 14 chromosomes read; planning the fits")
  expect_match(m[2], "^copyhmm: 220 windows on 14 chromosomes \\(")
  lines <- chromosome_lines(m[-(1:3)], 14L)
  expect_setequal(lines$chrom, names(sizes))
  expect_identical(lines$done, 1:14)
  share <- lines$share[-14]
  expect_false(anyNA(share))
  expect_true(all(diff(share) >= 0) && share[13] < 100)
  expect_true(is.na(lines$share[14]))
})

test_that("a failed forked fit stops with the serial run's message", {
  skip_on_os("windows")
  windows <- copyhmm:::as_windows(tiny_genome(), NULL, NULL, NULL, NULL, NULL)
  plan <- copyhmm:::native_plan(copyhmm:::coded_windows(windows),
                                copyhmm:::plan_settings("specified", NULL))
  jobs <- copyhmm:::chromosome_jobs(windows, plan)
  jobs$chrB$settings$model <- "none"
  serial <- tryCatch(copyhmm:::run_jobs(jobs, 1L, NULL, FALSE), error = conditionMessage)
  expect_match(serial, "^copyhmm: the fit of chromosome chrB failed: ")
  run <- messages_of(copyhmm:::run_jobs(jobs, 2L, NULL, TRUE))
  expect_identical(conditionMessage(run$value), serial)
  expect_length(run$messages, 1L)  # chrA only
  expect_match(run$messages, "^copyhmm: chrA: .*; 1 of 2 chromosomes, 58% of the windows")
})

test_that("forked tasks keep their order, errors and lost processes, at most cores at once", {
  skip_on_os("windows")
  stamps <- tempfile()
  dir.create(stamps)
  task <- function(t) {
    started <- Sys.time()
    Sys.sleep(if (identical(t, 1)) 0.05 else 0.3)
    writeLines(format(as.numeric(c(started, Sys.time())), digits = 15),
               file.path(stamps, Sys.getpid()))
    if (identical(t, "fail")) stop("failed on purpose")
    if (identical(t, "lost")) tools::pskill(Sys.getpid(), tools::SIGKILL)
    t * 10
  }
  finished <- integer(0)
  first_seen <- NULL
  on_done <- function(i, value) {
    finished <<- c(finished, i)
    if (is.null(first_seen)) first_seen <<- as.numeric(Sys.time())
  }
  expect_warning(values <- copyhmm:::run_forked(list(1, "fail", "lost", 4, 5), 2L, task, on_done),
                 "did not deliver")
  expect_setequal(finished, 1:5)
  expect_identical(values[c(1, 4, 5)], list(10, 40, 50))
  expect_s3_class(values[[2]], "try-error")
  expect_match(conditionMessage(attr(values[[2]], "condition")), "failed on purpose")
  expect_null(values[[3]])
  times <- do.call(rbind, lapply(list.files(stamps, full.names = TRUE),
                                 function(f) as.numeric(readLines(f))))
  expect_identical(nrow(times), 5L)
  running_at <- vapply(times[, 1], function(t) sum(times[, 1] <= t & times[, 2] > t), 0)
  expect_lte(max(running_at), 2)
  # The first task was seen finished while the others still ran.
  expect_lt(first_seen, max(times[, 2]))
})

test_that("a BiocParallel backend reports every chromosome once all are done", {
  skip_if_not_installed("BiocParallel")
  run <- messages_of(segment_counts(tiny_genome(), model = "specified", progress = TRUE,
                                    BPPARAM = BiocParallel::SerialParam()))
  lines <- chromosome_lines(run$messages[4:5], 2L)
  expect_identical(lines$chrom, c("chrA", "chrB"))
  expect_identical(lines$done, 1:2)
  expect_identical(lines$share, c(NA_integer_, NA_integer_))
})

test_that("a cohort reports each finished sample, a failed one included", {
  g <- tiny_genome()
  bad <- g
  bad$sample[3] <- -1L
  run <- messages_of(segment_cohort(list(A = g, Z = bad, C = g), model = "specified",
                                    progress = TRUE))
  expect_match(conditionMessage(run$value), "sample 'Z': ")
  m <- run$messages
  expect_length(m, 4L)
  expect_identical(m[1], "copyhmm: segmenting 3 samples")
  expect_match(m[2], "^copyhmm: sample 'A': 60 windows, [0-9]+ segments?, [0-9.]+ s; 1 of 3 samples, about [0-9]+ s left$")
  expect_match(m[3], "^copyhmm: sample 'Z': failed; 2 of 3 samples, about [0-9]+ s left$")
  expect_match(m[4], "^copyhmm: sample 'C': 60 windows, .*; 3 of 3 samples$")
  skip_if_not_installed("BiocParallel")
  m <- messages_of(segment_cohort(list(A = g, C = g), model = "specified", progress = TRUE,
                                  BPPARAM = BiocParallel::SerialParam()))$messages
  expect_match(m[2:3], "^copyhmm: sample '[AC]': 60 windows, .*; [12] of 2 samples$")
})
