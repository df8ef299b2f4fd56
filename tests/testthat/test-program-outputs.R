# A segmentation read back from the program's tables: written again it gives the same bytes,
# and it holds the fit's tables, levels and states; tables the states do not explain, and
# tables that are missing or of another kind, are refused by name.

write_tables <- function(fit, prefix) {
  write_seg(fit, paste0(prefix, ".segments.seg"))
  write_segments(fit, paste0(prefix, ".segments.tsv"))
  write_windows(fit, paste0(prefix, ".windows.tsv"))
  write_params(fit, paste0(prefix, ".params.tsv"))
}

table_bytes <- function(prefix) {
  files <- paste0(prefix, c(".segments.seg", ".segments.tsv", ".windows.tsv", ".params.tsv"))
  lapply(stats::setNames(files, basename(files)), function(f) readBin(f, "raw", file.size(f)))
}

test_that("the program's tables read back into the segmentation they came from", {
  dir <- tempfile("copyhmm-read-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  given <- c(0.25, 1, 1.75, 2.5)
  cases <- list(
    specified = list(fit = cached_fit("specified"), states = NULL),
    ratio = list(fit = cached_fit("ratio", model = "ratio"), states = NULL),
    given_states = list(fit = segment_counts(known_genome(), model = "specified", K = given,
                                             progress = FALSE, log_file = tempfile()),
                        states = given))
  for (name in names(cases)) {
    fit <- cases[[name]]$fit
    prefix <- file.path(dir, name)
    write_tables(fit, prefix)
    x <- read_segmentation(prefix, states = cases[[name]]$states)
    expect_s3_class(x, "copyhmm_segmentation")
    for (field in c("windows", "segments", "fits", "model", "c0", "purity", "K",
                    "copy_numbers", "unit", "dropped", "id")) {
      expect_identical(x[[field]], fit[[field]], info = paste(name, field))
    }
    expect_identical(x$start, fit$start[c("alpha", "beta", "r")], info = name)
    again <- file.path(dir, paste0(name, "-again"))
    write_tables(x, again)
    expect_identical(unname(table_bytes(again)), unname(table_bytes(prefix)), info = name)
    expect_output(print(x), sprintf("model %s; c0 [0-9.]+, purity", fit$model))
    expect_output(print(summary(x)), "Windows and segments by state")
  }

  png <- file.path(dir, "given.png")
  expect_identical(segmentation_png(x, png, width = 640, height = 320, chrom = "chr2"), png)
  expect_identical(readBin(png, "raw", 8L),
                   as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)))

  # The windows of a run with its own states, read as the model's defaults or other states.
  prefix <- file.path(dir, "given_states")
  expect_error(read_segmentation(prefix), paste0(
    "window 41: state 2 with copy ratio 1.75 is not one of the model's default states ",
    "\\(0.5,1,1.5,2\\); give 'states' as the run's --states"))
  expect_error(read_segmentation(prefix, states = c(0.25, 1, 1.5, 2.5)), paste0(
    "window 41: state 2 with copy ratio 1.75 is not one of the given 'states' ",
    "\\(0.25,1,1.5,2.5\\)$"))
})

test_that("missing tables, tables of another kind and bad arguments are refused by name", {
  dir <- tempfile("copyhmm-read-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  prefix <- file.path(dir, "s")
  write_tables(cached_fit("specified"), prefix)
  empty_params <- file.path(dir, "e")
  write_tables(cached_fit("specified"), empty_params)
  writeLines(readLines(paste0(empty_params, ".params.tsv"), n = 1L),
             paste0(empty_params, ".params.tsv"))
  swapped <- file.path(dir, "w")
  write_tables(cached_fit("specified"), swapped)
  file.copy(paste0(swapped, ".segments.tsv"), paste0(swapped, ".windows.tsv"), overwrite = TRUE)

  cases <- list(
    list(prefix = file.path(dir, "none"), states = NULL,
         error = "windows file '.*none.windows.tsv' does not exist"),
    list(prefix = swapped, states = NULL,
         error = "windows file '.*w.windows.tsv' does not have the columns chrom start end"),
    list(prefix = empty_params, states = NULL, error = "parameters file '.*' lists no chromosome"),
    list(prefix = prefix, states = "1,2", error = "'states' must be the copy ratios"),
    list(prefix = prefix, states = c(1, NA), error = "'states' must be the copy ratios"),
    list(prefix = c(prefix, prefix), states = NULL, error = "'prefix' must be a single path"))
  for (case in cases) {
    expect_error(read_segmentation(case$prefix, states = case$states), case$error)
  }
  x <- read_segmentation(prefix)
  expect_error(segmentation_png(list(), tempfile()), "'x' must be a segmentation")
  expect_error(segmentation_png(x, tempfile(), width = 50), "'width' must be a whole number")
  expect_error(segmentation_png(x, NA_character_), "'file' must be a single file path")
})
