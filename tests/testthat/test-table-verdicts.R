# One table, one verdict: odd but valid tables, as R's write.table() and common tools write
# them, give segment_counts() and 'copyhmm segment' the same segments, and wrong tables the same
# refusal, message included.

cli <- Sys.getenv("COPYHMM_CLI")

# A small genome as table lines: a header and two chromosomes of 30 windows of 100 kb, the
# second gained over its last 10 windows.
base_table <- function() {
  genome <- simulate_genome(data.frame(chrom = c("chr1", "chr2", "chr2"),
                                       windows = c(30, 20, 10), state = c(1, 1, 2)),
                            window = 1e5, depth = 60, seed = 3L)
  genome[c("chrom", "start", "end", "sample", "control")]
}

# Each variant writes the table its way into path.
write_lines <- function(path, lines, eol = "\n") {
  con <- file(path, "wb")
  on.exit(close(con))
  writeBin(charToRaw(paste0(paste(lines, collapse = eol), eol)), con)
}
tsv_lines <- function(t) {
  c(paste(names(t), collapse = "\t"), do.call(paste, c(unname(as.list(t)), sep = "\t")))
}
variants <- list(
  plain = function(t, path) write_lines(path, tsv_lines(t)),
  # Coordinates are doubles, so write.table() prints 1e+05; quoted, with row names.
  write_table_scientific = function(t, path) {
    utils::write.table(t, path, sep = "\t", quote = TRUE, row.names = TRUE)
  },
  gzip = function(t, path) {
    con <- gzfile(path, "w")
    writeLines(tsv_lines(t), con)
    close(con)
  },
  byte_order_mark = function(t, path) {
    lines <- tsv_lines(t)
    lines[1] <- paste0("\ufeff", lines[1])
    write_lines(path, enc2utf8(lines))
  },
  crlf_and_blank_end = function(t, path) write_lines(path, c(tsv_lines(t), "", ""), "\r\n"),
  spaced_and_decimal = function(t, path) {
    t$sample <- sprintf(" %d.0", t$sample)
    t$control <- sprintf("\"%d\"", t$control)
    write_lines(path, tsv_lines(t))
  },
  extra_column = function(t, path) {
    t$gc <- 0.4
    write_lines(path, tsv_lines(t))
  })
refusals <- list(
  duplicated_column = function(t, path) {
    write_lines(path, tsv_lines(cbind(t, sample = t$sample)))
  },
  start_is_end = function(t, path) {
    t$end[5] <- t$start[5]
    write_lines(path, tsv_lines(t))
  },
  overlapping_window = function(t, path) {
    t$end[7] <- t$end[7] + 50000
    write_lines(path, tsv_lines(t))
  },
  fractional_count = function(t, path) {
    t$sample <- as.character(t$sample)
    t$sample[3] <- "3.5"
    write_lines(path, tsv_lines(t))
  },
  negative_coordinate = function(t, path) {
    t$start[1] <- -1
    write_lines(path, tsv_lines(t))
  },
  empty_chromosome = function(t, path) {
    t$chrom[4] <- ""
    write_lines(path, tsv_lines(t))
  },
  split_chromosome = function(t, path) {
    write_lines(path, tsv_lines(t[c(1:10, 31:40, 11:30, 41:60), ]))
  },
  blank_line_inside = function(t, path) {
    lines <- tsv_lines(t)
    write_lines(path, c(lines[1:10], "", lines[-(1:10)]))
  })

r_verdict <- function(path, out) {
  res <- tryCatch(segment_counts(path, id = "s", progress = FALSE), error = function(e) e)
  if (inherits(res, "error")) return(list(refused = conditionMessage(res)))
  write_seg(res, out)
  list(seg = readBin(out, "raw", file.size(out)))
}

cli_verdict <- function(path, prefix) {
  err <- suppressWarnings(system2(cli, shQuote(c("segment", path, "--id", "s", "-o", prefix,
                                                 "--quiet")), stdout = TRUE, stderr = TRUE))
  if (!is.null(attr(err, "status"))) {
    return(list(refused = sub("^copyhmm segment: ", "", paste(err, collapse = "\n"))))
  }
  seg <- paste0(prefix, ".segments.seg")
  list(seg = readBin(seg, "raw", file.size(seg)))
}

test_that("odd but valid tables give both front ends the segments of the plain table", {
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  dir <- tempfile("copyhmm-verdicts-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  t <- base_table()
  expected <- NULL
  for (name in names(variants)) {
    path <- file.path(dir, paste0(name, ".tsv"))
    variants[[name]](t, path)
    r <- r_verdict(path, file.path(dir, paste0(name, ".r.seg")))
    program <- cli_verdict(path, file.path(dir, paste0(name, ".cli")))
    expect_null(r$refused, label = name)
    expect_identical(r, program, label = name)
    if (is.null(expected)) expected <- r$seg
    expect_identical(r$seg, expected, label = name)
  }
})

test_that("wrong tables are refused by both front ends with the same message", {
  skip_if(!nzchar(cli) || !file.exists(cli), "the copyhmm program is not built (COPYHMM_CLI)")
  dir <- tempfile("copyhmm-verdicts-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  t <- base_table()
  for (name in names(refusals)) {
    path <- file.path(dir, paste0(name, ".tsv"))
    refusals[[name]](t, path)
    r <- r_verdict(path, file.path(dir, paste0(name, ".r.seg")))
    program <- cli_verdict(path, file.path(dir, paste0(name, ".cli")))
    expect_false(is.null(r$refused), label = name)
    expect_identical(r$refused, program$refused, label = name)
    expect_match(r$refused, "line [0-9]+", label = name)
  }
})
