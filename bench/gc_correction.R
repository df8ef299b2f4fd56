# The ratio model's GC correction on simulated tumour/normal pairs whose libraries have opposite
# GC biases (the tumour's depth falling with GC, the normal's rising), with known events: windows
# right, segments against the truth and cor(level, GC), uncorrected and corrected, beside DNAcopy
# on loess-GC-corrected log ratios (needs r-bioc-dnacopy).
#
#   Rscript bench/gc_correction.R [PROBE=build/bench/copyhmm_gc_probe] [SEEDS=3] [OUT=/tmp/gc_bench]
#
# Each genome: 10 chromosomes of 3,000 windows; GC per window an autocorrelated walk on the
# logit scale about 0.41 (most windows 0.3-0.55, a few beyond 0.2 and 0.8), 1% of windows of low
# mappability; events of copy ratio 0.5, 1.5 and 2 (a few 0) of 50-600 windows over about a
# third of the genome; negative-binomial counts of size 50. The biases: log depth of the tumour
# -2 (gc - 0.45), of the normal +2.4 (gc - 0.45), as the real pair's (log ratio correlated -0.7
# with GC) unless the scenario says otherwise.
suppressPackageStartupMessages(library(DNAcopy))
args <- commandArgs(TRUE)
probe <- if (length(args) >= 1) args[1] else "build/bench/copyhmm_gc_probe"
seeds <- if (length(args) >= 2) as.integer(args[2]) else 3L
out <- if (length(args) >= 3) args[3] else "/tmp/gc_bench"
dir.create(out, showWarnings = FALSE, recursive = TRUE)

scenarios <- list(
  depth30 = list(depth = 30, slope_t = -2, slope_n = 2.4, purity = 1),
  depth10 = list(depth = 10, slope_t = -2, slope_n = 2.4, purity = 1),
  depth30_purity70 = list(depth = 30, slope_t = -2, slope_n = 2.4, purity = 0.7),
  depth30_curved = list(depth = 30, slope_t = -2, slope_n = 2.4, purity = 1, curve = 8),
  depth30_unbiased = list(depth = 30, slope_t = 0, slope_n = 0, purity = 1)
)

simulate <- function(sc, seed, n_chrom = 10, per = 3000) {
  set.seed(seed)
  n <- n_chrom * per
  x <- as.numeric(stats::filter(rnorm(n, sd = 0.35 * sqrt(1 - 0.98^2)), 0.98, method = "recursive"))
  gc <- plogis(qlogis(0.41) + x + rnorm(n, sd = 0.08))
  K <- rep(1, n)
  for (c in seq_len(n_chrom)) {
    at <- (c - 1) * per
    pos <- sample(50:2400, 1)
    while (pos < per - 60) {
      len <- sample(50:600, 1)
      if (runif(1) < 0.45) K[at + pos + seq_len(min(len, per - pos)) - 1] <-
        sample(c(0.5, 1.5, 2, 0), 1, prob = c(0.4, 0.35, 0.2, 0.05))
      pos <- pos + len + sample(100:800, 1)
    }
  }
  level <- sc$purity * K + 1 - sc$purity
  z <- gc - 0.45
  bend <- if (is.null(sc$curve)) 0 else -sc$curve * z^2
  mu_t <- sc$depth * level * exp(sc$slope_t * z + bend)
  mu_n <- sc$depth * exp(sc$slope_n * z)
  map <- ifelse(runif(n) < 0.01, runif(n, 0.05, 0.45), runif(n, 0.9, 1))
  lost <- map < 0.5
  mu_t[lost] <- mu_t[lost] * map[lost] * runif(sum(lost), 0.2, 3)
  mu_n[lost] <- mu_n[lost] * map[lost]
  data.frame(chrom = paste0("chr", rep(seq_len(n_chrom), each = per)),
             start = rep((seq_len(per) - 1) * 10000, n_chrom),
             end = rep(seq_len(per) * 10000, n_chrom),
             sample = rnbinom(n, size = 50, mu = mu_t), control = rnbinom(n, size = 50, mu = mu_n),
             gc = round(gc, 4), mappability = round(map, 3), K = K, level = level)
}

true_segments <- function(d) {
  r <- rle(paste(d$chrom, d$K))
  length(r$lengths)
}

# Windows right, segments, cor(level, GC) of a segmentation given per window (NA: no call).
score <- function(d, right, seg_level, n_seg, seconds) {
  ok <- !is.na(right) & d$mappability >= 0.5 & d$gc >= 0.2 & d$gc <= 0.8
  c(right = mean(right[ok]), segments = n_seg / true_segments(d),
    cor_gc = suppressWarnings(cor(seg_level[ok], d$gc[ok], use = "complete.obs")), seconds = seconds)
}

run_copyhmm <- function(d, file, gc) {
  prefix <- sub("\\.tsv$", if (gc) ".gc" else ".raw", file)
  t0 <- Sys.time()
  system2(probe, c(file, prefix, if (!gc) "--no-gc", "--threads", "3"), stdout = FALSE)
  secs <- as.numeric(Sys.time() - t0, units = "secs")
  w <- read.delim(paste0(prefix, ".windows.tsv"))
  s <- read.delim(paste0(prefix, ".segments.tsv"))
  right <- abs(w$copy_ratio - d$K) < 1e-6
  seg_level <- rep(NA_real_, nrow(d))
  for (j in seq_len(nrow(s))) seg_level[s$first[j]:s$last[j]] <- s$mean[j]
  seg_level[is.na(w$state)] <- NA
  score(d, right, seg_level, nrow(s), secs)
}

# DNAcopy on log2 ratios less a loess fit against GC (span 0.3, robust), each segment given the
# nearest true level after centring on the truly normal windows.
run_dnacopy <- function(d, sc) {
  t0 <- Sys.time()
  keep <- d$sample + d$control > 0 & d$mappability >= 0.5 & d$gc >= 0.2 & d$gc <= 0.8
  y <- log2((d$sample + 0.5) / (d$control + 0.5))
  fit <- loess(y ~ gc, data = data.frame(y = y[keep], gc = d$gc[keep]), span = 0.3,
               family = "symmetric", degree = 2)
  yc <- rep(NA_real_, nrow(d))
  yc[keep] <- y[keep] - predict(fit)
  cna <- CNA(yc[keep], as.integer(factor(d$chrom[keep], unique(d$chrom))), d$start[keep],
             data.type = "logratio", sampleid = "s")
  seg <- segment(cna, verbose = 0)$output
  secs <- as.numeric(Sys.time() - t0, units = "secs")
  means <- rep(seg$seg.mean, seg$num.mark)
  centre <- median(yc[keep][d$K[keep] == 1])
  Ks <- c(0, 0.5, 1, 1.5, 2)
  tl <- log2(pmax(sc$purity * Ks + 1 - sc$purity, 0.03))
  called <- Ks[apply(abs(outer(means - centre, tl, "-")), 1, which.min)]
  right <- rep(NA, nrow(d)); right[keep] <- called == d$K[keep]
  lev <- rep(NA_real_, nrow(d)); lev[keep] <- means
  score(d, right, lev, nrow(seg), secs)
}

rows <- list()
for (name in names(scenarios)) for (seed in seq_len(seeds)) {
  sc <- scenarios[[name]]
  d <- simulate(sc, seed)
  file <- file.path(out, sprintf("%s_s%d.tsv", name, seed))
  write.table(d[, 1:7], file, sep = "\t", quote = FALSE, row.names = FALSE)
  raw_lr <- log2((d$sample + 0.5) / (d$control + 0.5))
  rows[[length(rows) + 1]] <- rbind(
    data.frame(scenario = name, seed = seed, method = "copyhmm, no gc", t(run_copyhmm(d, file, FALSE))),
    data.frame(scenario = name, seed = seed, method = "copyhmm, gc", t(run_copyhmm(d, file, TRUE))),
    data.frame(scenario = name, seed = seed, method = "DNAcopy, loess gc", t(run_dnacopy(d, sc))),
    data.frame(scenario = name, seed = seed, method = "truth",
               t(score(d, rep(TRUE, nrow(d)), log2(pmax(d$level, 0.03)), true_segments(d), 0))))
  rows[[length(rows)]]$cor_lr_gc <- cor(raw_lr, d$gc)
}
res <- do.call(rbind, rows)
agg <- aggregate(cbind(right, segments, cor_gc, seconds, cor_lr_gc) ~ scenario + method, res, mean)
agg <- agg[order(match(agg$scenario, names(scenarios)), agg$method), ]
print(format(agg, digits = 3), row.names = FALSE)
write.table(res, file.path(out, "gc_correction.tsv"), sep = "\t", quote = FALSE, row.names = FALSE)
