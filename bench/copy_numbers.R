# Benchmark (not a test): copyhmm's copy numbers, purity and ploidy against the truth, with
# DNAcopy's circular binary segmentation beside it, on genomes whose reading of the ladder of
# levels is hard: a whole-genome-doubled tumour, the combined worst case, homozygous deletions,
# a subclonal tumour, focal high-level amplifications and tiny events (5 to 20 windows).
#
#   Rscript bench/copy_numbers.R [--seeds 3] [--cores 3] [--only NAME,NAME] [--out FILE]
#                                [--given-purity] [--given-c0]
#
# Per scenario and seed (and the median over seeds):
#   right      share of windows whose called copy ratio is the true one, over the windows with
#              reads and a defined truth;
#   zero       share of those windows called 0 copies; false0: called 0 copies, truly not;
#   c0x        c0 read over the true c0; purity, ploidy: read (copyhmm's fit$ploidy when it has
#              one, else the windows' mean called copy number) and true (by window);
#   in_sol     whether a reading within 5% of the true c0 and 0.05 of the true purity is among
#              fit$solutions (NA where copyhmm reports none);
#   amp_found  focal amplifications whose windows' median called copy number is at least 8;
#   right_lv   as right, with copyhmm's subclonal segments scored by their copy_estimate (half
#              of it as a copy ratio) mapped to the nearest true level present, as DNAcopy's
#              segment means are;
#   sub_flag   share of the windows of a subclonal truth (a copy ratio not a multiple of 1/2)
#              in a segment copyhmm reports subclonal; false_sub: in one, truly clonal.
# --given-purity gives copyhmm the true purity, --given-c0 the true c0.
# DNAcopy gets log2((s + 0.5) / (c0 (c + 0.5))) with the true c0, smoothed and segmented with
# its defaults, each segment mean mapped to the nearest true level present (after mixing with
# normal cells, 0 read as 1/64), as bench/scenarios.R does.
suppressPackageStartupMessages({
  library(copyhmm)
  library(DNAcopy)
})

args <- commandArgs(trailingOnly = TRUE)
option <- function(name, default) {
  at <- match(name, args)
  if (is.na(at)) default else args[at + 1L]
}
seeds <- as.integer(option("--seeds", "3"))
cores <- as.integer(option("--cores", "3"))
only <- option("--only", NULL)
out_file <- option("--out", NULL)
given_purity <- "--given-purity" %in% args
given_c0 <- "--given-c0" %in% args

autosomes <- c(chr1 = 8000, chr2 = 6800, chr3 = 5600, chr4 = 4400, chr5 = 3200, chr6 = 2000)

# Runs on each chromosome: the background state, then events of `states` (drawn with `prob`)
# log-uniform in length over `lengths` windows, covering about `share` of it.
layout_of <- function(background, states, prob, share, lengths = c(20, 1000)) {
  rows <- lapply(names(autosomes), function(ch) {
    n <- autosomes[[ch]]
    mean_event <- diff(lengths) / diff(log(lengths))
    lens <- integer(0)
    st <- integer(0)
    event <- FALSE
    while (sum(lens) < n) {
      len <- if (event) round(exp(stats::runif(1, log(lengths[1]), log(lengths[2])))) else
        round(stats::rexp(1, share / (mean_event * (1 - share)))) + lengths[1]
      len <- min(len, n - sum(lens))
      lens <- c(lens, len)
      st <- c(st, if (event) states[sample.int(length(states), 1L, prob = prob)] else background)
      event <- !event
    }
    data.frame(chrom = ch, windows = lens, state = st)
  })
  do.call(rbind, rows)
}

# Focal events of 5 to 20 windows at the states `focal` placed into a layout's runs.
with_focal <- function(layout, focal, n_events) {
  runs <- layout[rep(seq_len(nrow(layout)), layout$windows), c("chrom", "state")]
  at <- sort(sample.int(nrow(runs) - 40L, n_events))
  for (i in seq_len(n_events)) {
    len <- sample(5:20, 1L)
    hit <- at[i]:(at[i] + len - 1L)
    hit <- hit[runs$chrom[hit] == runs$chrom[at[i]]]
    runs$state[hit] <- focal[(i - 1L) %% length(focal) + 1L]
  }
  r <- rle(paste(runs$chrom, runs$state, sep = "\r"))
  parts <- do.call(rbind, strsplit(r$values, "\r"))
  data.frame(chrom = parts[, 1], windows = r$lengths, state = as.integer(parts[, 2]))
}

K_base <- c(0, 1, 0.5, 1.5, 2, 2.5, 3)          # copy numbers 0, 2, 1, 3, 4, 5, 6
K_sub <- c(0.5, 1, 1.5, 2, 0.7, 0.75, 0.8, 1.2, 1.25, 1.3)
K_amp <- c(0.5, 1, 1.5, 2, 0, 7.5, 10, 12.5, 15, 20)  # amplifications at 15 to 40 copies

scenarios <- list(
  wgd = list(label = "whole-genome doubled, purity 0.6", K = K_base, purity = 0.6, depth = 30,
             bias = 0.3, layout = function() layout_of(4L, c(1L, 3L, 5L, 6L),
                                                       c(0.55, 0.15, 0.15, 0.15), 0.45)),
  worst = list(label = "NB 20, waves, depth 8, purity 0.45, outliers, 3% homdel",
               K = default_multipliers(4L), size = 20, bias = 0.3, depth = 8, purity = 0.45,
               outliers = 0.005, homdel = 0.03, layout = function() autosomes),
  homdel = list(label = "5% homozygous deletions", K = default_multipliers(4L), homdel = 0.05,
                layout = function() autosomes),
  subclonal = list(label = "subclonal 40-60% of cells, purity 0.7", K = K_sub, purity = 0.7,
                   depth = 30, bias = 0.3,
                   layout = function() layout_of(1L, c(0L, 2L, 3L, 4:9),
                                                 c(0.2, 0.15, 0.05, rep(0.1, 6)), 0.35)),
  focal = list(label = "24 focal amplifications at 15-40 copies", K = K_amp, depth = 30,
               bias = 0.3, layout = function() with_focal(layout_of(1L, c(0L, 2L), c(0.5, 0.5), 0.25),
                                                           5:9, 24L)),
  tiny = list(label = "tiny events of 5-20 windows (0, 1, 3, 4 copies)", K = K_base, depth = 30,
              bias = 0.3, layout = function() layout_of(1L, c(0L, 2L, 3L, 4L),
                                                        c(0.1, 0.4, 0.35, 0.15), 0.1, c(5, 20)))
)
if (!is.null(only)) scenarios <- scenarios[strsplit(only, ",")[[1]]]

genome <- function(name, seed) {
  sc <- scenarios[[name]]
  set.seed(seed)
  layout <- sc$layout()
  sim_args <- sc[setdiff(names(sc), c("label", "layout"))]
  g <- do.call(simulate_genome, c(list(layout = layout, seed = seed), sim_args))
  g$seen <- attr(g, "purity") * g$true_copy_ratio + 1 - attr(g, "purity")
  g
}

nearest_truth <- function(means, truth, seen) {
  levels <- unique(data.frame(truth = truth, seen = seen)[!is.na(truth), ])
  at <- log2(pmax(levels$seen, 1 / 64))
  levels$truth[vapply(means, function(m) which.min(abs(at - m)), integer(1))]
}

run_dnacopy <- function(g) {
  ratio <- log2((g$sample + 0.5) / (attr(g, "c0") * (g$control + 0.5)))
  cna <- CNA(ratio, g$chrom, g$start, data.type = "logratio", sampleid = "sim", presorted = TRUE)
  seg <- segment(smooth.CNA(cna), verbose = 0)$output
  rep(nearest_truth(seg$seg.mean, g$true_copy_ratio, g$seen), seg$num.mark)
}

# The focal events: runs of a state of copy ratio above 3.
focal_runs <- function(g) {
  r <- rle(paste(g$chrom, g$true_state))
  end <- cumsum(r$lengths)
  amp <- which(g$true_copy_ratio[end] > 3)
  lapply(amp, function(j) (end[j] - r$lengths[j] + 1L):end[j])
}

# Each window's copy ratio with the subclonal segments' windows at their copy estimate's
# nearest true level present; and whether each window is in a segment reported subclonal.
subclonal_reading <- function(fit, g) {
  w <- fit$windows
  s <- fit$segments
  called <- w$copy_ratio
  flagged <- logical(nrow(w))
  truths <- unique(g$true_copy_ratio[!is.na(g$true_copy_ratio)])
  for (j in which(s$subclonal)) {
    at <- which(w$chrom == s$chrom[j] & w$start >= s$loc.start[j] & w$end <= s$loc.end[j] &
                  !is.na(w$state))
    flagged[at] <- TRUE
    called[at] <- truths[which.min(abs(truths - s$copy_estimate[j] / 2))]
  }
  list(called = called, flagged = flagged)
}

one <- function(job) {
  g <- genome(job$scenario, job$seed)
  w <- g[c("chrom", "start", "end", "sample", "control")]
  purity <- if (given_purity) attr(g, "purity")
  c0 <- if (given_c0) attr(g, "c0")
  fit <- suppressWarnings(segment_counts(w, c0 = c0, purity = purity, progress = FALSE, cores = 1L,
                                         log_file = tempfile("bench-", fileext = ".log")))
  called <- fit$windows$copy_ratio
  scored <- !is.na(g$true_copy_ratio) & (g$sample + g$control) > 0
  true_ploidy <- mean(2 * g$true_copy_ratio[scored])
  sol <- fit$solutions
  in_sol <- if (is.null(sol)) NA else
    any(abs(sol$c0 / attr(g, "c0") - 1) < 0.05 & abs(sol$purity - attr(g, "purity")) < 0.05)
  amps <- focal_runs(g)
  found <- function(cr) if (!length(amps)) NA_real_ else
    mean(vapply(amps, function(at) stats::median(2 * cr[at], na.rm = TRUE) >= 8, logical(1)))
  ploidy <- if (!is.null(fit$ploidy)) fit$ploidy else mean(2 * called[scored], na.rm = TRUE)
  dna <- run_dnacopy(g)
  right <- function(cr) mean(!is.na(cr[scored]) & abs(cr[scored] - g$true_copy_ratio[scored]) < 1e-6)
  zero <- function(cr) mean(!is.na(cr[scored]) & cr[scored] == 0)
  false0 <- function(cr) mean(!is.na(cr[scored]) & cr[scored] == 0 & g$true_copy_ratio[scored] != 0)
  levels <- subclonal_reading(fit, g)
  truly_sub <- scored & abs(2 * g$true_copy_ratio - round(2 * g$true_copy_ratio)) > 1e-6
  truly_clonal <- scored & !truly_sub
  rbind(
    data.frame(scenario = job$scenario, seed = job$seed, method = "copyhmm", right = right(called),
               zero = zero(called), false0 = false0(called), c0x = fit$c0 / attr(g, "c0"),
               purity = fit$purity, true_purity = attr(g, "purity"), ploidy = ploidy,
               true_ploidy = true_ploidy, in_sol = in_sol, amp_found = found(called),
               right_lv = right(levels$called),
               sub_flag = if (any(truly_sub)) mean(levels$flagged[truly_sub]) else NA_real_,
               false_sub = mean(levels$flagged[truly_clonal])),
    data.frame(scenario = job$scenario, seed = job$seed, method = "DNAcopy", right = right(dna),
               zero = zero(dna), false0 = false0(dna), c0x = NA, purity = NA,
               true_purity = attr(g, "purity"), ploidy = mean(2 * dna[scored]),
               true_ploidy = true_ploidy, in_sol = NA, amp_found = found(dna),
               right_lv = right(dna), sub_flag = NA_real_, false_sub = NA_real_))
}

jobs <- do.call(c, lapply(names(scenarios), function(s) lapply(seq_len(seeds), function(k)
  list(scenario = s, seed = k))))
rows <- do.call(rbind, parallel::mclapply(jobs, one, mc.cores = cores, mc.preschedule = FALSE))
if (!is.null(out_file)) utils::write.table(rows, out_file, sep = "\t", quote = FALSE, row.names = FALSE)

cat(sprintf("copyhmm %s; DNAcopy %s; %d seed(s) each%s\n", utils::packageVersion("copyhmm"),
            utils::packageVersion("DNAcopy"), seeds,
            paste0(if (given_purity) "; copyhmm given the true purity" else "",
                   if (given_c0) "; copyhmm given the true c0" else "")))
num <- c("right", "zero", "false0", "c0x", "purity", "ploidy", "true_ploidy", "amp_found",
         "right_lv", "sub_flag", "false_sub")
fmt <- rows
fmt[num] <- lapply(rows[num], function(x) sprintf("%.3f", x))
print(fmt, row.names = FALSE)
cat("\nmedians over seeds:\n")
med <- stats::aggregate(rows[c(num, "in_sol")], rows[c("scenario", "method")],
                        function(x) stats::median(as.numeric(x)))
med <- med[order(match(med$scenario, names(scenarios)), med$method), ]
med[num] <- lapply(med[num], function(x) sprintf("%.3f", x))
print(med, row.names = FALSE)
