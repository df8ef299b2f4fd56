# Benchmark (not a test): copyhmm with its defaults against DNAcopy's circular binary
# segmentation (and CNVkit's segmenter when installed) on simulated genomes with known truth,
# one scenario per feature of real libraries that a segmenter must withstand.
#
#   Rscript bench/scenarios.R [--seeds 3] [--model M] [--out FILE] [--cores 3]
#                             [--only NAME,NAME] [--no-cnvkit] [--shared [DIR]] [--gc]
#                             [--no-contigs] [--no-merge-weak]
#
# Default: the scenarios below, drawn by copyhmm's simulate_genome(). --shared instead draws
# the scenarios of an independent simulator (DIR/sim.R, default ../shared/scenarios beside the
# worktree), run where it lies, into a temporary folder: a second opinion on our own simulator.
# --only picks scenarios by name (the names of the list below, or of sim.R's table); --out
# writes every seed's row as TSV; --cores runs that many genomes at once (each method on one
# core). --gc gives copyhmm the genome's gc column too (segment_counts(x) with x carrying it),
# for a model that corrects GC; by default it gets the five required columns only.
# --no-contigs leaves out the two scenarios of 10,000 short contigs (about 20 s per genome and
# method). --no-merge-weak gives copyhmm merge_weak = FALSE: the fits' states as decoded.
#
# Per scenario, the median over seeds of:
#   right        share of windows whose called copy ratio is the true one (tumour copy ratio
#                relative to the control's genome, copyhmm's sex-chromosome ratios brought to
#                that scale), over the windows with reads and a defined truth (not chrY of a
#                male sample against a female control);
#   recall, prec breakpoints (changes of the called or true ratio between neighbouring scored
#                windows of a chromosome) matched within 3 windows;
#   segs/true    runs of equal called ratio, and of true ratio, summed over chromosomes;
#   c0, purity   found and true (NA where the method reports none);
#   seconds      wall time of the method alone, on one core;
#   goal         on copyhmm's rows: "met" when its windows right are at least DNAcopy's less
#                0.005 and it calls at most twice the true segments, else "no".
# On the scenarios of short contigs a second table gives false segments (segments called less
# the true ones) and false calls by position in the contig: windows of true ratio 1 called
# otherwise at positions 1 to 4 (summed over contigs), against the mean per position over
# positions 11 to 40.
# copyhmm gets nothing but the window table (and model = M when --model is given). DNAcopy gets
# log2((s + 0.5) / (c0 (c + 0.5))) with the TRUE c0, smoothed (smooth.CNA) and segmented with
# its defaults; each segment mean is mapped to the nearest true level present in the genome
# (the tumour ratios after mixing with normal cells, log2 scale, 0 read as 1/64), which
# flatters it. Where the genome has a gc column (the GC, batch-wave and contig scenarios),
# those log2 ratios are first corrected for GC as users do: stats::loess(log2 ratio ~ gc) with
# R's default span 0.75, fitted on 20,000 windows drawn at random (all when fewer; loess is
# quadratic in the windows) and subtracted at every window, its mean over the windows added
# back so that the true c0 still centres them. CNVkit ('cnvkit segment', its defaults) gets
# the same log2 ratios with inverse-variance weights and is mapped the same way.
#
# Needs the installed copyhmm package and DNAcopy (Debian: r-bioc-dnacopy); CNVkit is optional
# (Debian: cnvkit).
# The other segmenters' inputs and runs are in bench/lib/segmenters.R, which
# bench/speed_benchmark.R shares.
suppressPackageStartupMessages({
  library(copyhmm)
  library(DNAcopy)
})

# --- options ---
parse_options <- function(argv) {
  opt <- list(seeds = 3L, model = NULL, out = NULL, cores = 3L, only = NULL, cnvkit = TRUE,
              shared = NULL, gc = FALSE, contigs = TRUE, merge_weak = TRUE)
  i <- 1L
  value <- function() {
    if (i + 1L > length(argv) || startsWith(argv[i + 1L], "--")) {
      stop(sprintf("option %s needs a value", argv[i]), call. = FALSE)
    }
    argv[i + 1L]
  }
  while (i <= length(argv)) {
    a <- argv[i]
    if (a == "--seeds") { opt$seeds <- as.integer(value()); i <- i + 1L }
    else if (a == "--model") { opt$model <- value(); i <- i + 1L }
    else if (a == "--out") { opt$out <- value(); i <- i + 1L }
    else if (a == "--cores") { opt$cores <- as.integer(value()); i <- i + 1L }
    else if (a == "--only") { opt$only <- strsplit(value(), ",")[[1]]; i <- i + 1L }
    else if (a == "--no-cnvkit") opt$cnvkit <- FALSE
    else if (a == "--gc") opt$gc <- TRUE
    else if (a == "--no-contigs") opt$contigs <- FALSE
    else if (a == "--no-merge-weak") opt$merge_weak <- FALSE
    else if (a == "--shared") {
      has_dir <- i + 1L <= length(argv) && !startsWith(argv[i + 1L], "--")
      opt$shared <- if (has_dir) argv[i + 1L] else default_shared_dir()
      if (has_dir) i <- i + 1L
    } else stop(sprintf("unknown option %s", a), call. = FALSE)
    i <- i + 1L
  }
  if (is.na(opt$seeds) || opt$seeds < 1L) stop("--seeds must be a positive whole number", call. = FALSE)
  if (is.na(opt$cores) || opt$cores < 1L) stop("--cores must be a positive whole number", call. = FALSE)
  opt
}

script_dir <- function() {
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(file)) dirname(normalizePath(file[1])) else getwd()
}
source(file.path(script_dir(), "lib", "segmenters.R"))

# The shared folder sits beside the worktrees: ../shared from the folder holding the worktree.
default_shared_dir <- function() {
  repo <- dirname(script_dir())
  candidates <- file.path(c(dirname(repo), dirname(dirname(repo))), "shared", "scenarios")
  found <- candidates[file.exists(file.path(candidates, "sim.R"))]
  if (!length(found)) stop("no shared/scenarios/sim.R found; give --shared DIR", call. = FALSE)
  found[1]
}

opt <- parse_options(commandArgs(trailingOnly = TRUE))
if (!is.null(opt$model) && !"model" %in% names(formals(segment_counts))) {
  stop("this copyhmm's segment_counts() has no 'model' argument; run without --model", call. = FALSE)
}
cnvkit <- if (opt$cnvkit) cnvkit_program() else NA_character_

# --- our scenarios ---
autosomes <- c(chr1 = 8000, chr2 = 6800, chr3 = 5600, chr4 = 4400, chr5 = 3200, chr6 = 2000)
wave <- 0.3   # sd of the log of the shared depth wave in the scenarios that have one
# Each library's depth against GC (natural log per unit of GC fraction), the tumour's falling
# and the normal's rising: the log2 ratio spans about 0.85 across GC deciles, as on a real pair.
gc_slopes <- c(sample = -1.4, control = 1.6)
no_gc_bias <- c(0, 0)   # a gc column without GC bias
# The sample's own correlated noise, beyond its GC bias: an AR(1) of the log2 depth, sd 0.1 and
# lag-1 correlation 0.9 (about 20 windows), which the control does not share.
sample_noise <- c(0.1, 0.9)
scenarios <- list(
  clean          = list(label = "clean, depth 100"),
  depth30        = list(label = "depth 30 + wave", depth = 30, bias = wave),
  depth10        = list(label = "depth 10 + wave", depth = 10, bias = wave),
  depth5         = list(label = "depth 5 + wave", depth = 5, bias = wave),
  depth3         = list(label = "depth 3 + wave", depth = 3, bias = wave),
  noisy          = list(label = "d30 wave, 2% noisy 1% lowmap", depth = 30, bias = wave,
                        noisy = 0.02, low_mappability = 0.01),
  nb30           = list(label = "NB size 30, depth 100", size = 30),
  nb10           = list(label = "NB size 10, depth 100", size = 10),
  purity60       = list(label = "purity 60%", purity = 0.6),
  purity30       = list(label = "purity 30%", purity = 0.3),
  outliers       = list(label = "0.5% outlier windows", outliers = 0.005),
  homdel         = list(label = "5% homozygous deletions", homdel = 0.05),
  homdel30       = list(label = "5% homdel, depth 30", homdel = 0.05, depth = 30),
  aberrant77     = list(label = "~77% gained 1.5x", background = 2L, event_share = 0.23),
  start_aberrant = list(label = "chromosomes start aberrant", start_aberrant = TRUE),
  male           = list(label = "male vs female control", male = TRUE, sex_chromosomes = TRUE),
  libsize        = list(label = "c0 = 3, depth 30", c0 = 3, depth = 30),
  gc30           = list(label = "GC bias per library, depth 30", depth = 30, gc_slope = gc_slopes),
  gc10           = list(label = "GC bias per library, depth 10", depth = 10, gc_slope = gc_slopes),
  control_wave   = list(label = "control's own wave 0.2, d30", depth = 30, control_wave = 0.2,
                        gc_slope = no_gc_bias),
  noise30        = list(label = "GC + sample's AR(1) noise, d30", depth = 30, gc_slope = gc_slopes,
                        sample_noise = sample_noise),
  noise10        = list(label = "GC + sample's AR(1) noise, d10", depth = 10, gc_slope = gc_slopes,
                        sample_noise = sample_noise),
  noise30_p70    = list(label = "GC + AR(1) noise, d30, purity 70%", depth = 30,
                        gc_slope = gc_slopes, sample_noise = sample_noise, purity = 0.7),
  contigs        = list(label = "10,000 contigs of 50, flat", depth = 50, c0 = 1,
                        gc_slope = no_gc_bias, contigs = 10000L, contig_events = 0),
  contigs_events = list(label = "10,000 contigs, 5% an event", depth = 50, c0 = 1,
                        gc_slope = no_gc_bias, contigs = 10000L, contig_events = 0.05)
)
contig_scenarios <- c("contigs", "contigs_events")
contig_windows <- 50L

# The random autosome layout of a seed as runs, with a chrX and a chrY of normal state added:
# the sex chromosomes then differ between sample and control only by the sample being male.
with_sex_chromosomes <- function(seed) {
  g <- simulate_genome(autosomes, seed = seed)
  runs <- rle(paste(g$chrom, g$true_state, sep = "\r"))
  parts <- do.call(rbind, strsplit(runs$values, "\r"))
  rbind(data.frame(chrom = parts[, 1], windows = runs$lengths, state = as.integer(parts[, 2])),
        data.frame(chrom = c("chrX", "chrY"), windows = c(3000L, 600L), state = 1L))
}

# Contigs of 50 windows of the normal state; with 'events', that share of them holds one event
# of 5 to 20 windows of another state anywhere in it (at its start too).
contig_layout <- function(contigs, events, seed) {
  set.seed(seed)
  chrom <- sprintf("ctg%05d", seq_len(contigs))
  hit <- stats::runif(contigs) < events
  len <- sample(5:20, contigs, replace = TRUE)
  first <- vapply(contig_windows - len + 1L, function(m) sample.int(m, 1L), integer(1))
  state <- sample(c(0L, 2L, 3L), contigs, replace = TRUE)
  runs <- data.frame(chrom = rep(chrom, each = 3L),
                     windows = as.vector(rbind(first - 1L, len, contig_windows - first - len + 1L)),
                     state = as.vector(rbind(1L, state, 1L)))
  runs$windows[rep(!hit, each = 3L)] <- c(contig_windows, 0L, 0L)
  runs[runs$windows > 0L, ]
}

own_genome <- function(name, seed) {
  sc <- scenarios[[name]]
  args <- sc[setdiff(names(sc), c("label", "sex_chromosomes", "contigs", "contig_events"))]
  layout <- if (isTRUE(sc$sex_chromosomes)) with_sex_chromosomes(seed) else
    if (!is.null(sc$contigs)) contig_layout(sc$contigs, sc$contig_events, seed) else autosomes
  g <- do.call(simulate_genome, c(list(layout = layout, seed = seed), args))
  purity <- attr(g, "purity")
  list(windows = g[c("chrom", "start", "end", "sample", "control")], gc = g$gc,
       truth = g$true_copy_ratio, seen = purity * g$true_copy_ratio + 1 - purity,
       c0 = attr(g, "c0"), purity = purity)
}

# --- the independent simulator's scenarios ---
shared_default <- c("clean", "depth30", "depth10", "depth5", "purity60", "purity30", "nb30",
                    "nb10", "short", "aberrant60", "male", "libsize3x", "outliers")

shared_genome <- function(name, seed, dir) {
  out <- tempfile("shared-scenario-")
  on.exit(unlink(out, recursive = TRUE))
  status <- system2(file.path(R.home("bin"), "Rscript"),
                    c(shQuote(file.path(dir, "sim.R")), shQuote(out), name, seed), stdout = FALSE)
  if (status != 0L) stop(sprintf("sim.R failed on %s, seed %d", name, seed), call. = FALSE)
  tag <- file.path(out, sprintf("%s_s%d", name, seed))
  d <- utils::read.delim(paste0(tag, ".tsv"), stringsAsFactors = FALSE)
  p <- utils::read.delim(paste0(tag, ".params"), header = FALSE, stringsAsFactors = FALSE)
  p <- stats::setNames(p$V2, p$V1)
  list(windows = d[c("chrom", "start", "end", "sample", "control")], truth = d$true_ratio,
       seen = d$true_obs, c0 = as.numeric(p[["c0_true"]]), purity = as.numeric(p[["purity"]]))
}

# --- scoring ---
# Ratios are compared to 6 decimals, so that a ratio computed another way is still equal.
runs_code <- function(x) ifelse(is.na(x), "NA", sprintf("%.6f", x))

breakpoints <- function(chrom, value) {
  v <- runs_code(value)
  n <- length(v)
  which(c(FALSE, v[-1] != v[-n] & chrom[-1] == chrom[-n]))
}

matched <- function(from, to, d = 3L) {
  if (length(from) == 0L) return(NA_real_)
  if (length(to) == 0L) return(0)
  near <- findInterval(from, to)
  left <- abs(from - to[pmax(near, 1L)])
  right <- abs(to[pmin(near + 1L, length(to))] - from)
  mean(pmin(left, right) <= d)
}

score <- function(chrom, truth, called) {
  tb <- breakpoints(chrom, truth)
  cb <- breakpoints(chrom, called)
  n_chrom <- length(unique(chrom))
  c(right = mean(runs_code(called) == runs_code(truth)), recall = matched(tb, cb),
    precision = matched(cb, tb), segments = length(cb) + n_chrom, true_segments = length(tb) + n_chrom)
}

# The true ratio whose level after mixing is nearest to each log2 segment mean.
nearest_truth <- function(means, truth, seen) {
  levels <- unique(data.frame(truth = truth, seen = seen)[!is.na(truth), ])
  at <- log2(pmax(levels$seen, 1 / 64))
  levels$truth[vapply(means, function(m) which.min(abs(at - m)), integer(1))]
}

# --- methods; each returns the called ratio per window given, c0, purity and seconds ---
# A copyhmm that reads the sex chromosomes reports their copy ratios against the sample's own
# normal copies (a male's chrX is 1 against its 1 copy); the truth is against the control's
# genome, so those ratios are scaled by the chromosome's c0 over the genome's (0.5 for a male
# sample's chrX against a female control).
against_control <- function(fit, called) {
  if (!isTRUE(fit$sex$present)) return(called)
  chromosomes <- fit$sex$chromosomes
  factor <- round(chromosomes$c0 / fit$c0, 6)[match(fit$windows$chrom, chromosomes$chrom)]
  called * ifelse(is.na(factor), 1, factor)
}

run_copyhmm <- function(w, model) {
  args <- list(w, progress = FALSE, cores = 1L, log_file = tempfile("bench-", fileext = ".log"))
  if (!is.null(model)) args$model <- model
  if (!opt$merge_weak) args$merge_weak <- FALSE
  on.exit(unlink(args$log_file))
  seconds <- system.time(fit <- do.call(segment_counts, args))[["elapsed"]]
  called <- if (!is.null(fit$windows$copy_ratio)) fit$windows$copy_ratio else fit$K[fit$windows$state + 1L]
  list(called = against_control(fit, called), c0 = fit$c0, purity = if (is.null(fit$purity)) NA_real_ else fit$purity,
       seconds = seconds, at_cap = sum(fit$fits$at_cap))
}

run_dnacopy <- function(w, ratio, truth, seen) {
  seconds <- system.time(out <- dnacopy_segments(ratio, w$chrom, w$start, smooth = TRUE))[["elapsed"]]
  list(called = rep(nearest_truth(out$seg.mean, truth, seen), out$num.mark), c0 = NA_real_,
       purity = NA_real_, seconds = seconds, at_cap = NA_integer_)
}

run_cnvkit <- function(w, ratio, truth, seen) {
  dir <- tempfile("bench-cnvkit-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  write_cnr(w, ratio, file.path(dir, "x.cnr"))
  seconds <- system.time(
    status <- system2(cnvkit, cnvkit_segment_args(file.path(dir, "x.cnr"), file.path(dir, "x.cns")),
                      stdout = FALSE, stderr = FALSE))[["elapsed"]]
  if (status != 0L) stop("cnvkit segment failed", call. = FALSE)
  cns <- utils::read.delim(file.path(dir, "x.cns"), stringsAsFactors = FALSE)
  called <- cnvkit_window_values(w, cns, nearest_truth(cns$log2, truth, seen))
  list(called = called, c0 = NA_real_, purity = NA_real_, seconds = seconds, at_cap = NA_integer_)
}

evaluate <- function(job) {
  set.seed(job$seed)   # DNAcopy's permutation tests draw random numbers: the same on every run
  g <- if (is.null(opt$shared)) own_genome(job$scenario, job$seed) else
    shared_genome(job$scenario, job$seed, opt$shared)
  with_reads <- g$windows$sample + g$windows$control > 0
  w <- g$windows[with_reads, ]
  gc <- g$gc[with_reads]
  truth <- g$truth[with_reads]
  seen <- g$seen[with_reads]
  ratio <- segmenter_input(w, g$c0, gc)
  given <- if (opt$gc && !is.null(gc)) cbind(w, gc = gc) else w
  results <- list(copyhmm = run_copyhmm(given, opt$model), DNAcopy = run_dnacopy(w, ratio, truth, seen))
  # 'cnvkit segment' starts an R process per contig: hours on 10,000 contigs, so not there.
  if (!is.na(cnvkit) && !job$scenario %in% contig_scenarios) {
    results$CNVkit <- run_cnvkit(w, ratio, truth, seen)
  }
  scored <- !is.na(truth)
  position <- stats::ave(seq_len(nrow(w)), w$chrom, FUN = seq_along)[scored]
  rows <- lapply(names(results), function(m) {
    r <- results[[m]]
    s <- score(w$chrom[scored], truth[scored], r$called[scored])
    data.frame(scenario = job$scenario, seed = job$seed, method = m, windows = sum(scored),
               t(s), c0 = r$c0, c0_true = g$c0, purity = r$purity, purity_true = g$purity,
               seconds = r$seconds, at_cap = r$at_cap,
               t(false_calls_by_position(position, truth[scored], r$called[scored])),
               stringsAsFactors = FALSE)
  })
  do.call(rbind, rows)
}

# Windows of true ratio 1 called otherwise at positions 1 to 4 of their chromosome, and the
# mean per position over positions 11 to 40 (NA where no chromosome reaches them).
false_calls_by_position <- function(position, truth, called) {
  false <- runs_code(truth) == runs_code(1) & runs_code(called) != runs_code(1)
  per_position <- tabulate(position[false], nbins = 40L)
  middle <- if (any(position >= 40L)) mean(per_position[11:40]) else NA_real_
  c(false_1 = per_position[1], false_2 = per_position[2], false_3 = per_position[3],
    false_4 = per_position[4], false_middle = middle)
}

# --- run ---
names_wanted <- if (!is.null(opt$only)) opt$only else if (!is.null(opt$shared)) shared_default else
  setdiff(names(scenarios), if (!opt$contigs) contig_scenarios)
if (is.null(opt$shared) && !all(names_wanted %in% names(scenarios))) {
  stop(sprintf("unknown scenario: %s", paste(setdiff(names_wanted, names(scenarios)), collapse = ", ")),
       call. = FALSE)
}
jobs <- unlist(lapply(names_wanted, function(s) lapply(seq_len(opt$seeds), function(k)
  list(scenario = s, seed = k))), recursive = FALSE)
started <- proc.time()[["elapsed"]]
parts <- parallel::mclapply(jobs, function(job) tryCatch(evaluate(job), error = function(e)
  conditionMessage(e)), mc.cores = opt$cores, mc.preschedule = FALSE)
failed <- !vapply(parts, is.data.frame, logical(1))
for (k in which(failed)) {
  message(sprintf("%s seed %d failed: %s", jobs[[k]]$scenario, jobs[[k]]$seed, as.character(parts[[k]])))
}
raw <- do.call(rbind, parts[!failed])
if (!is.null(opt$out)) utils::write.table(raw, opt$out, sep = "\t", quote = FALSE, row.names = FALSE)

# --- the table: medians over seeds ---
goal_met <- function(med) {
  out <- rep("", nrow(med))
  for (k in which(med$method == "copyhmm")) {
    cbs <- med$right[med$scenario == med$scenario[k] & med$method == "DNAcopy"]
    ok <- med$right[k] >= cbs - 0.005 && med$segments[k] <= 2 * med$true_segments[k]
    out[k] <- if (isTRUE(ok)) "met" else "no"
  }
  out
}
numbers <- c("right", "recall", "precision", "segments", "true_segments", "c0", "c0_true",
             "purity", "purity_true", "seconds", "at_cap", "false_1", "false_2", "false_3",
             "false_4", "false_middle")
med <- aggregate(raw[numbers], raw[c("scenario", "method")],
                 function(v) if (all(is.na(v))) NA_real_ else stats::median(v, na.rm = TRUE))
med <- med[order(match(med$scenario, names_wanted), match(med$method, c("copyhmm", "DNAcopy", "CNVkit"))), ]
f <- function(v, d) ifelse(is.na(v), "NA", formatC(v, format = "f", digits = d))
label <- if (is.null(opt$shared)) vapply(med$scenario, function(s) scenarios[[s]]$label, "") else med$scenario
table <- data.frame(
  scenario = ifelse(duplicated(med$scenario), "", label), method = med$method,
  right = f(med$right, 3), recall = f(med$recall, 3), prec = f(med$precision, 3),
  `segs/true` = paste0(f(med$segments, 0), "/", f(med$true_segments, 0)),
  `c0 found/true` = paste0(f(med$c0, 3), "/", f(med$c0_true, 3)),
  `purity found/true` = paste0(f(med$purity, 2), "/", f(med$purity_true, 2)),
  seconds = f(med$seconds, 1), check.names = FALSE)
table$goal <- goal_met(med)
cat(sprintf("%s, %d seed(s) each, medians; copyhmm %s%s; DNAcopy %s%s\n",
            if (is.null(opt$shared)) "copyhmm's simulate_genome() scenarios" else
              paste("independent simulator", file.path(opt$shared, "sim.R")),
            opt$seeds, utils::packageVersion("copyhmm"),
            paste0(if (is.null(opt$model)) " (defaults" else paste0(" (model = \"", opt$model, "\""),
                   if (!opt$merge_weak) ", merge_weak = FALSE)" else ")"),
            utils::packageVersion("DNAcopy"),
            if (!is.na(cnvkit)) "; CNVkit segment (cbs), not on the short contigs (an R process per contig)"
            else if (opt$cnvkit) "; CNVkit not installed"
            else "; CNVkit skipped"))
options(width = 200)
print(table, row.names = FALSE, right = FALSE)
contigs <- med[is.null(opt$shared) & med$scenario %in% contig_scenarios, ]
if (nrow(contigs)) {
  cat("\nshort contigs: false segments (called less true) and windows of ratio 1 called otherwise",
      "at positions 1-4, against the mean per position over 11-40 (medians)\n")
  print(data.frame(
    scenario = ifelse(duplicated(contigs$scenario), "",
                      vapply(contigs$scenario, function(s) scenarios[[s]]$label, "")),
    method = contigs$method, `false segs` = f(contigs$segments - contigs$true_segments, 0),
    `pos 1/2/3/4` = paste(f(contigs$false_1, 0), f(contigs$false_2, 0), f(contigs$false_3, 0),
                          f(contigs$false_4, 0), sep = "/"),
    middle = f(contigs$false_middle, 1), check.names = FALSE), row.names = FALSE, right = FALSE)
}
if (is.null(opt$shared) && any(names_wanted %in% names(Filter(function(s) !is.null(s$gc_slope), scenarios)))) {
  cat(sprintf("DNAcopy%s given log2 ratios corrected by loess on GC (span 0.75) where the genome has a gc column; copyhmm %s\n",
              if (!is.na(cnvkit)) " and CNVkit" else "",
              if (opt$gc) "given the gc column (--gc)" else "given the five required columns only"))
}
capped <- med[med$method == "copyhmm" & !is.na(med$at_cap) & med$at_cap > 0, ]
if (nrow(capped)) {
  cat(sprintf("copyhmm chromosomes at the iteration cap (median): %s\n",
              paste(sprintf("%s %g", capped$scenario, capped$at_cap), collapse = ", ")))
}
cat(sprintf("%d job(s) on %d core(s), %.0f s wall%s\n", length(jobs), opt$cores,
            proc.time()[["elapsed"]] - started,
            if (any(failed)) sprintf("; %d failed (see above)", sum(failed)) else ""))
