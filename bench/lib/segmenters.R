# Helpers shared by the benchmarks that race copyhmm against other segmenters
# (bench/scenarios.R, bench/speed_benchmark.R): simulated tables, the log2 ratios the other
# segmenters get, and their runs (DNAcopy's segment(), CNVkit's 'cnvkit segment').

# Chromosome lengths of a human genome, chr1 to chr22 and chrX.
human_lengths <- stats::setNames(
  c(248956422, 242193529, 198295559, 190214555, 181538259, 170805979, 159345973, 145138636,
    138394717, 133797422, 135086622, 133275309, 114364328, 107043718, 101991189, 90338345,
    83257441, 80373285, 58617616, 64444167, 46709983, 50818468, 156040895),
  paste0("chr", c(1:22, "X")))

# Windows per chromosome of that genome cut into bins of 'bin' bases (the last one partial).
genome_layout <- function(bin) ceiling(human_lengths / bin)

# A simulated genome's five columns as a TSV table, positions and counts as whole numbers
# (write.table would print a double such as 100000 as 1e+05).
write_window_table <- function(g, path) {
  x <- g[c("chrom", "start", "end", "sample", "control")]
  for (column in c("start", "end", "sample", "control")) x[[column]] <- sprintf("%.0f", x[[column]])
  utils::write.table(x, path, sep = "\t", quote = FALSE, row.names = FALSE)
  path
}

# --- what the other segmenters are given ---
log2_input <- function(w, c0) log2((w$sample + 0.5) / (c0 * (w$control + 0.5)))

# The log2 ratios less their loess trend on GC, fitted on at most 'loess_fitted' windows drawn
# at random, with the trend's mean added back.
loess_fitted <- 20000L
gc_corrected <- function(ratio, gc) {
  known <- which(!is.na(gc))
  fit_on <- if (length(known) > loess_fitted) sort(sample(known, loess_fitted)) else known
  trend <- stats::loess(ratio ~ gc, data = data.frame(ratio = ratio[fit_on], gc = gc[fit_on]),
                        span = 0.75)
  # loess does not extrapolate: windows beyond the fitted GC range take the trend at its edge.
  edge <- range(gc[fit_on])
  at <- stats::predict(trend, data.frame(gc = pmin(pmax(gc[known], edge[1]), edge[2])))
  ratio[known] <- ratio[known] - at + mean(at)
  ratio
}

segmenter_input <- function(w, c0, gc) {
  ratio <- log2_input(w, c0)
  if (is.null(gc)) ratio else gc_corrected(ratio, gc)
}

# --- DNAcopy ---
# DNAcopy's segments (its $output table) of log2 ratios at positions along chromosomes, with its
# defaults; smooth = TRUE first smooths outliers (smooth.CNA).
dnacopy_segments <- function(ratio, chrom, position, smooth = FALSE, presorted = TRUE) {
  cna <- DNAcopy::CNA(ratio, chrom, position, data.type = "logratio", sampleid = "sim",
                      presorted = presorted)
  if (smooth) cna <- DNAcopy::smooth.CNA(cna)
  DNAcopy::segment(cna, verbose = 0)$output
}

# --- CNVkit ---
# The CNVkit program on the PATH, NA when it is not installed.
cnvkit_program <- function() {
  found <- Sys.which(c("cnvkit", "cnvkit.py"))
  unname(found[nzchar(found)][1])
}

# A CNVkit .cnr table of the windows' log2 ratios with inverse-variance weights.
write_cnr <- function(w, ratio, path) {
  inverse_var <- log(2)^2 / (1 / (w$sample + 0.5) + 1 / (w$control + 0.5))
  weight <- pmax(pmin(1, inverse_var / stats::quantile(inverse_var, 0.99)), 1e-4)
  cnr <- data.frame(chromosome = w$chrom, start = sprintf("%.0f", w$start),
                    end = sprintf("%.0f", w$end), gene = "-",
                    log2 = sprintf("%.6f", ratio),
                    depth = sprintf("%.3f", (w$sample + w$control) / 2),
                    weight = sprintf("%.6f", weight))
  utils::write.table(cnr, path, sep = "\t", quote = FALSE, row.names = FALSE)
  path
}

cnvkit_segment_args <- function(cnr, cns) c("segment", cnr, "-o", cns)

# Each window's value of the CNVkit segment (a row of 'cns') that holds its start, NA where
# none does; 'value' holds one value per segment.
cnvkit_window_values <- function(w, cns, value) {
  called <- rep(NA_real_, nrow(w))
  for (ch in unique(w$chrom)) {
    at <- which(w$chrom == ch)
    s <- which(cns$chromosome == ch)
    if (!length(s)) next
    k <- findInterval(w$start[at], cns$start[s])
    ok <- k > 0L
    ok[ok] <- w$start[at][ok] < cns$end[s][k[ok]]
    called[at[ok]] <- value[s][k[ok]]
  }
  called
}

# --- child processes under GNU time ---
# Runs a command and returns its wall seconds and peak resident memory in MiB. With 'stamps', its
# standard error goes to that file instead, each line led by the seconds since the start, and
# a last line "SECONDS end" when the command has closed it.
measure <- function(command, args, stamps = NULL) {
  report <- tempfile("time-")
  on.exit(unlink(report))
  timed <- c("/usr/bin/time", "-v", "-o", report, command, args)
  out <- if (is.null(stamps)) {
    system2(timed[1], timed[-1], stdout = TRUE, stderr = TRUE)
  } else {
    stamp <- paste("perl -MTime::HiRes=time -e '$t0 = time; while (<STDIN>) {",
                   "printf \"%.4f %s\", time - $t0, $_ } printf \"%.4f end\\n\", time - $t0'")
    line <- sprintf("set -o pipefail; %s 2>&1 >/dev/null | %s > %s",
                    paste(shQuote(timed), collapse = " "), stamp, shQuote(stamps))
    system2("bash", c("-c", shQuote(line)), stdout = TRUE, stderr = TRUE)
  }
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) {
    stop("failed: ", command, " ", paste(args, collapse = " "), "\n", paste(out, collapse = "\n"),
         call. = FALSE)
  }
  lines <- readLines(report)
  field <- function(label) sub(".*: ", "", grep(label, lines, fixed = TRUE, value = TRUE)[1])
  clock <- as.numeric(strsplit(field("Elapsed (wall clock) time"), ":", fixed = TRUE)[[1]])
  c(seconds = sum(clock * 60^(rev(seq_along(clock)) - 1)),
    MiB = as.numeric(field("Maximum resident set size")) / 1024)
}
