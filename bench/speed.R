# Benchmark (not a test): the whole path from window table to segments, copyhmm against DNAcopy's
# segment() on the same simulated tables, side by side in one run. Every measurement is a child
# process under GNU time: wall time and peak resident memory.
#
# On one chromosome, the program's runs with 4 threads spread the fit of either model over them
# (the same result bits as with 1).
#
#   Rscript bench/speed.R [program=build/tools/cli/copyhmm] [contigs=20000] [rows=all]
#                         [r=TRUE]
#
# rows: a comma-separated subset of depth100, depth50, genome, contigs. r=FALSE leaves out the
# R package's runs of segment_counts() (the program's runs remain). The R runs use the copyhmm
# package found on .libPaths() (set R_LIBS to choose one).
#
# copyhmm runs with its defaults (the ratio model, c0 and purity estimated) and with
# --model specified. DNAcopy segments log2((sample + 0.5) / (control + 0.5) / c0) with c0 the
# ratio of the totals: segment(CNA(...)) with its defaults. Needs DNAcopy (Debian:
# r-bioc-dnacopy) and /usr/bin/time.
options <- list(program = "build/tools/cli/copyhmm", contigs = "20000", rows = "all", r = "TRUE")
for (a in commandArgs(trailingOnly = TRUE)) {
  kv <- strsplit(a, "=", fixed = TRUE)[[1]]
  if (length(kv) != 2L || !kv[1] %in% names(options)) stop("unknown argument: ", a, call. = FALSE)
  options[[kv[1]]] <- kv[2]
}
program <- normalizePath(options$program, mustWork = TRUE)
n_contigs <- as.integer(options$contigs)
rows <- if (options$rows == "all") {
  c("depth100", "depth50", "genome", "contigs")
} else {
  strsplit(options$rows, ",", fixed = TRUE)[[1]]
}
with_r <- as.logical(options$r)
suppressPackageStartupMessages(library(copyhmm))
work <- tempfile("copyhmm-speed-")
dir.create(work)
on.exit(unlink(work, recursive = TRUE))
Sys.setenv(R_LIBS = paste(.libPaths(), collapse = ":"))

# Chromosome lengths of a human genome, for a genome's share of windows per chromosome.
human <- c(248956422, 242193529, 198295559, 190214555, 181538259, 170805979, 159345973,
           145138636, 138394717, 133797422, 135086622, 133275309, 114364328, 107043718,
           101991189, 90338345, 83257441, 80373285, 58617616, 64444167, 46709983, 50818468,
           156040895)

write_table <- function(name, chromosomes, ...) {
  g <- simulate_genome(chromosomes, ...)
  path <- file.path(work, paste0(name, ".tsv"))
  utils::write.table(g[c("chrom", "start", "end", "sample", "control")], path, sep = "\t",
                     quote = FALSE, row.names = FALSE)
  path
}

r_script <- function(name, code) {
  path <- file.path(work, paste0(name, ".R"))
  writeLines(code, path)
  path
}
dnacopy_script <- r_script("dnacopy", c(
  "suppressPackageStartupMessages(library(DNAcopy))",
  "x <- read.delim(commandArgs(TRUE)[1], colClasses = c('character', rep('numeric', 4)))",
  "c0 <- sum(x$sample) / sum(x$control)",
  "lr <- log2((x$sample + 0.5) / (x$control + 0.5) / c0)",
  "cna <- CNA(lr, x$chrom, (x$start + x$end) / 2, data.type = 'logratio', sampleid = 's')",
  "s <- segment(cna, verbose = 0)",
  "cat(nrow(s$output), 'segments\\n')"))
copyhmm_r_script <- r_script("copyhmm", c(
  "suppressPackageStartupMessages(library(copyhmm))",
  "a <- commandArgs(TRUE)",
  "x <- read.delim(a[1], colClasses = c('character', rep('numeric', 4)))",
  "r <- segment_counts(x, cores = as.integer(a[2]), progress = FALSE)",
  "cat('done\\n')"))

# One child process under GNU time: wall seconds and peak resident memory in MiB.
measure <- function(command, args) {
  report <- file.path(work, "time.txt")
  out <- system2("/usr/bin/time", c("-v", "-o", report, command, args), stdout = TRUE,
                 stderr = TRUE)
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) stop("failed: ", command, " ", paste(args, collapse = " "),
                                            "\n", paste(out, collapse = "\n"), call. = FALSE)
  lines <- readLines(report)
  field <- function(label) sub(".*: ", "", grep(label, lines, fixed = TRUE, value = TRUE)[1])
  clock <- as.numeric(strsplit(field("Elapsed (wall clock) time"), ":", fixed = TRUE)[[1]])
  seconds <- sum(clock * 60^(rev(seq_along(clock)) - 1))
  c(seconds = seconds, MiB = as.numeric(field("Maximum resident set size")) / 1024)
}

program_run <- function(table, threads, model = NULL) {
  measure(program, c("segment", table, "-o", file.path(work, "out"), "--quiet",
                     "--threads", threads, if (!is.null(model)) c("--model", model)))
}
r_run <- function(table, cores) measure("Rscript", c(copyhmm_r_script, table, cores))
dnacopy_run <- function(table) measure("Rscript", c(dnacopy_script, table))

results <- list()
add <- function(work_name, tool, m) {
  results[[length(results) + 1L]] <<- data.frame(work = work_name, tool = tool,
                                                 seconds = m[["seconds"]], MiB = m[["MiB"]])
  message(sprintf("%-40s %-34s %8.2f s %8.1f MiB", work_name, tool, m[["seconds"]], m[["MiB"]]))
}

# One chromosome of 100,000 windows: DNAcopy, then both models on 1 and on 4 threads.
one_chromosome <- function(w, name, ...) {
  t <- write_table(name, c(chr1 = 100000), ...)
  add(w, "DNAcopy segment()", dnacopy_run(t))
  for (model in c("ratio", "specified")) {
    add(w, paste("copyhmm program,", model), program_run(t, 1, model))
    add(w, paste0("copyhmm program, ", model, ", 4 threads"), program_run(t, 4, model))
  }
}
if ("depth100" %in% rows) {
  one_chromosome("one chromosome, 100,000 windows, depth 100", "depth100", depth = 100, seed = 1)
}
if ("depth50" %in% rows) {
  one_chromosome("the same, depth 50, NB size 30", "depth50", depth = 50, size = 30, seed = 2)
}
if ("genome" %in% rows) {
  w <- "300,000 windows on 23 chromosomes"
  sizes <- round(human / sum(human) * 300000)
  names(sizes) <- paste0("chr", c(1:22, "X"))
  t <- write_table("genome", sizes, depth = 100, seed = 3)
  add(w, "DNAcopy segment()", dnacopy_run(t))
  add(w, "copyhmm program, ratio, 1 thread", program_run(t, 1))
  add(w, "copyhmm program, ratio, 8 threads", program_run(t, 8))
  add(w, "copyhmm program, specified, 8 threads", program_run(t, 8, "specified"))
  if (with_r) {
    add(w, "copyhmm R, cores = 1", r_run(t, 1))
    add(w, "copyhmm R, cores = 8", r_run(t, 8))
  }
}
if ("contigs" %in% rows) {
  w <- sprintf("%s contigs of 5 windows", formatC(n_contigs, big.mark = ",", format = "d"))
  sizes <- stats::setNames(rep(5, n_contigs), sprintf("contig%05d", seq_len(n_contigs)))
  t <- write_table("contigs", sizes, depth = 100, seed = 4)
  add(w, "DNAcopy segment()", dnacopy_run(t))
  add(w, "copyhmm program, ratio, 1 thread", program_run(t, 1))
  add(w, "copyhmm program, ratio, 4 threads", program_run(t, 4))
  if (with_r) {
    add(w, "copyhmm R, cores = 1", r_run(t, 1))
    add(w, "copyhmm R, cores = 4", r_run(t, 4))
  }
}

table <- do.call(rbind, results)
is_dnacopy <- table$tool == "DNAcopy segment()"
dnacopy <- table$seconds[is_dnacopy][match(table$work, table$work[is_dnacopy])]
table$vs_DNAcopy <- ifelse(is_dnacopy, "",
                           sprintf("%.2fx", table$seconds / dnacopy))
cat("\n| work | tool | seconds | peak MiB | time / DNAcopy's |\n|---|---|---|---|---|\n")
cat(sprintf("| %s | %s | %.2f | %.0f | %s |\n", table$work, table$tool, table$seconds, table$MiB,
            table$vs_DNAcopy), sep = "")
