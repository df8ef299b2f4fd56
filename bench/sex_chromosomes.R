# Copy numbers on the autosomes, chrX and chrY when the sample's and the control's sexes differ
# or match, and on the lost-chrY table, for two builds of the program side by side.
#
#   Rscript bench/sex_chromosomes.R BEFORE_PROGRAM AFTER_PROGRAM [SEEDS]
#
# Each case is simulated with known tumour copy numbers: four autosomes of 1,000 windows with
# one-copy gains and losses, chrX of 1,000 windows and chrY of 200 at their normal copies
# (chrX of a female tumour also with a one-copy loss), negative-binomial counts (size 50) at
# 100 reads per window for two copies, purity 0.8; a library's chrY reads of a female are
# mismapped ones, 1% of the autosomal depth. A pool is the mean of its members' depths. The lost-chrY
# table is chr1 (1,200 normal, 400 gained 1.5x, 400 lost 0.5x windows) and 100 chrY windows with
# sample 0 against a male normal. Prints per case and build the share of windows whose copy
# number is the truth on each kind of chromosome; "unfitted" where the build leaves them out.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 2L) stop("usage: Rscript bench/sex_chromosomes.R BEFORE AFTER [SEEDS]")
programs <- c(before = args[1], after = args[2])
seeds <- if (length(args) >= 3L) seq_len(as.integer(args[3])) else 1:3

copies <- function(sex, chrom) {
  if (chrom == "chrX") if (sex == "female") 2 else 1
  else if (chrom == "chrY") if (sex == "female") 0 else 1 else 2
}

# Depth of a library per window in units of two copies; a female's chrY holds mismapped reads.
depth_of <- function(n_copies) ifelse(n_copies == 0, 0.02, n_copies) / 2

simulate_case <- function(sample_sex, control_sexes, seed, purity = 0.8, depth = 100) {
  set.seed(seed)
  layout <- data.frame(chrom = c(paste0("chr", 1:4), "chrX", "chrY"),
                       windows = c(rep(1000L, 5), 200L))
  rows <- lapply(seq_len(nrow(layout)), function(i) {
    chrom <- layout$chrom[i]; n <- layout$windows[i]
    normal <- copies(sample_sex, chrom)
    tumour <- rep(normal, n)
    if (chrom != "chrY" && normal == 2) {
      tumour[201:350] <- 3
      tumour[601:700] <- 1
    }
    control <- mean(vapply(control_sexes, function(s) depth_of(copies(s, chrom)), 0))
    sample <- purity * depth_of(tumour) + (1 - purity) * depth_of(normal)
    data.frame(chrom = chrom, start = (seq_len(n) - 1) * 1e5, end = seq_len(n) * 1e5,
               sample = stats::rnbinom(n, size = 50, mu = depth * 1.2 * sample),
               control = stats::rnbinom(n, size = 50, mu = depth * control),
               truth = tumour)
  })
  do.call(rbind, rows)
}

lost_y_table <- function(seed, depth = 100) {
  set.seed(seed)
  ratio <- c(rep(1, 1200), rep(1.5, 400), rep(0.5, 400))
  data.frame(chrom = c(rep("chr1", 2000), rep("chrY", 100)),
             start = c(0:1999, 0:99) * 1e5, end = c(1:2000, 1:100) * 1e5,
             sample = c(stats::rpois(2000, depth * 1.2 * ratio), integer(100)),
             control = c(stats::rpois(2000, depth), stats::rpois(100, depth / 2)),
             truth = c(2 * ratio, rep(0, 100)))
}

called <- function(program, table) {
  dir <- tempfile("sexbench-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  path <- file.path(dir, "in.tsv")
  utils::write.table(table[1:5], path, sep = "\t", quote = FALSE, row.names = FALSE)
  status <- system2(program, c("segment", path, "-o", file.path(dir, "out"), "--quiet"))
  if (status != 0) stop("the program failed on a case")
  utils::read.delim(file.path(dir, "out.windows.tsv"))$copy_number
}

right_share <- function(cn, table, kind) {
  on <- switch(kind, autosomes = !table$chrom %in% c("chrX", "chrY"), chrX = table$chrom == "chrX",
               chrY = table$chrom == "chrY")
  if (!any(on)) return("-")
  if (all(is.na(cn[on]))) return("unfitted")
  sprintf("%.3f", mean(!is.na(cn[on]) & cn[on] == table$truth[on]))
}

cases <- list(
  "female tumour vs male control" = function(s) simulate_case("female", "male", s),
  "male tumour vs female control" = function(s) simulate_case("male", "female", s),
  "male tumour vs pool (3 female, 1 male)" =
    function(s) simulate_case("male", c("female", "female", "female", "male"), s),
  "matched male" = function(s) simulate_case("male", "male", s),
  "matched female" = function(s) simulate_case("female", "female", s),
  "lost chrY table (chr1 and chrY)" = lost_y_table)

cat(sprintf("%-40s %-7s %-10s %-10s %-10s\n", "case (seeds)", "build", "autosomes", "chrX", "chrY"))
for (name in names(cases)) {
  tables <- lapply(seeds, cases[[name]])
  for (build in names(programs)) {
    shares <- vapply(c("autosomes", "chrX", "chrY"), function(kind) {
      each <- vapply(tables, function(t) right_share(called(programs[[build]], t), t, kind), "")
      if (all(each %in% c("-", "unfitted"))) each[1] else sprintf("%.3f", mean(as.numeric(each)))
    }, "")
    cat(sprintf("%-40s %-7s %-10s %-10s %-10s\n", name, build, shares[1], shares[2], shares[3]))
  }
}
