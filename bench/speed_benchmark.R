# Benchmark (not a test): the whole path from window table to segments, copyhmm's program and
# R package against DNAcopy's segment() (and CNVkit's 'cnvkit segment' when installed) on the
# same simulated tables, side by side in one run. Every run is a child process under GNU time
# (wall time, peak resident memory); the runs of a case take turns, repetition by repetition,
# so that each ratio to DNAcopy compares runs made under the same load.
#
#   Rscript bench/speed_benchmark.R [--program build/tools/cli/copyhmm]
#       [--probe build/bench/copyhmm_floor_probe] [--reps 3] [--scale 1] [--quick]
#       [--cases NAME,NAME] [--no-r] [--no-cnvkit]
#
# Cases (--cases picks some by name):
#   chrom100   one chromosome of 100,000 windows at depth 100
#   chrom10    the same at depth 10
#   genome10kb a genome of 303,114 windows (10 kb bins on chr1-22 and X), depth 100
#   genome1kb  a genome of 3,031,053 windows (1 kb bins), depth 10 (the same coverage)
#   contigs    20,000 contigs of 5 windows, depth 100 (without CNVkit: an R process per contig)
#   chrom1e6   one chromosome of 1,000,000 windows (1 kb), depth 100
# --scale multiplies every case's windows (and contigs) by a factor, with the genomes' bins
# widened to match; --quick is --scale 0.1 --reps 2, a smoke run of about 1 to 2 minutes. The
# full run takes about 15 minutes with 3 repetitions (14 on 15 processors at a load average of
# 7 to 19), a third of it DNAcopy's runs on the 3-million-window genome.
#
# It prints the processors and the load average at the start and at the end, then per case and
# run the median seconds over the repetitions with their range, the largest peak memory and
# the run's time over DNAcopy's in the same repetition (median and range), and each program
# run on several threads over its run on 1 thread in the same repetition. On the 1 kb genome
# it adds a near-optimal estimate of a program run: a minimal parser, one dense round of the
# 9-state chain per fitted round, the program's own planning and a writer without printf, each
# timed on this machine by copyhmm_floor_probe (build it with the project: it is
# bench/floor_probe.cpp), against the program's own phases, timed from its progress notes.
#
# copyhmm runs with its defaults (the ratio model, c0 and purity estimated) or with --model
# specified; the R runs call segment_counts(TABLE, cores = N) from the copyhmm package on
# .libPaths() (set R_LIBS to choose one). DNAcopy segments log2((sample + 0.5) /
# (control + 0.5) / c0), c0 the ratio of the totals, with segment(CNA(...))'s defaults, read
# and computed in its run; CNVkit gets the same log2 ratios as a .cnr table made before its
# run. Needs DNAcopy (Debian: r-bioc-dnacopy), GNU time and perl.
script_dir <- function() {
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
  if (length(file)) dirname(normalizePath(file[1])) else getwd()
}
lib <- file.path(script_dir(), "lib", "segmenters.R")
source(lib)
source(file.path(script_dir(), "lib", "near_optimal.R"))
suppressPackageStartupMessages(library(copyhmm))

all_cases <- c("chrom100", "chrom10", "genome10kb", "genome1kb", "contigs", "chrom1e6")

parse_options <- function(argv) {
  opt <- list(program = "build/tools/cli/copyhmm", probe = "build/bench/copyhmm_floor_probe",
              reps = 3L, scale = 1, cases = all_cases, r = TRUE, cnvkit = TRUE)
  valued <- c("--program", "--probe", "--reps", "--scale", "--cases")
  i <- 1L
  while (i <= length(argv)) {
    a <- argv[i]
    if (a %in% valued) {
      if (i == length(argv)) stop(sprintf("option %s needs a value", a), call. = FALSE)
      v <- argv[i + 1L]
      i <- i + 1L
      switch(a, "--program" = opt$program <- v, "--probe" = opt$probe <- v,
             "--reps" = opt$reps <- suppressWarnings(as.integer(v)),
             "--scale" = opt$scale <- suppressWarnings(as.numeric(v)),
             "--cases" = opt$cases <- strsplit(v, ",", fixed = TRUE)[[1]])
    } else if (a == "--quick") {
      opt$scale <- 0.1
      opt$reps <- 2L
    } else if (a == "--no-r") opt$r <- FALSE
    else if (a == "--no-cnvkit") opt$cnvkit <- FALSE
    else stop(sprintf("unknown option %s", a), call. = FALSE)
    i <- i + 1L
  }
  if (is.na(opt$reps) || opt$reps < 1L) {
    stop("--reps must be a positive whole number", call. = FALSE)
  }
  if (is.na(opt$scale) || opt$scale <= 0 || opt$scale > 1) {
    stop("--scale must be a number in (0, 1]", call. = FALSE)
  }
  unknown <- setdiff(opt$cases, all_cases)
  if (length(unknown)) stop("unknown case: ", paste(unknown, collapse = ", "), call. = FALSE)
  if (!file.exists(opt$program)) {
    stop("no program at ", opt$program, "; give --program", call. = FALSE)
  }
  opt$program <- normalizePath(opt$program)
  opt$probe <- if (file.exists(opt$probe)) normalizePath(opt$probe) else NA_character_
  opt
}

opt <- parse_options(commandArgs(trailingOnly = TRUE))
cnvkit <- if (opt$cnvkit) cnvkit_program() else NA_character_
# Inside R's session folder, which R removes when it exits.
work <- tempfile("copyhmm-speed-")
dir.create(work)
Sys.setenv(R_LIBS = paste(.libPaths(), collapse = ":"))

# --- the runs ---
child_script <- function(name, code) {
  path <- file.path(work, paste0(name, ".R"))
  writeLines(code, path)
  path
}
dnacopy_child <- child_script("dnacopy", c(
  sprintf("source(%s)", deparse(lib)),
  "x <- utils::read.delim(commandArgs(TRUE)[1], colClasses = c('character', rep('numeric', 4)))",
  "ratio <- log2_input(x, sum(x$sample) / sum(x$control))",
  "out <- dnacopy_segments(ratio, x$chrom, (x$start + x$end) / 2, presorted = FALSE)",
  "cat(nrow(out), 'segments\\n')"))
copyhmm_child <- child_script("copyhmm", c(
  "suppressPackageStartupMessages(library(copyhmm))",
  "a <- commandArgs(TRUE)",
  "fit <- segment_counts(a[1], cores = as.integer(a[2]), progress = FALSE, log_file = a[3])",
  "cat(nrow(fit$segments), 'segments\\n')"))

# A run of a case: its label, and a function of the case's files giving measure()'s result.
program_run <- function(threads, model = "ratio", stamped = FALSE) {
  label <- sprintf("copyhmm program, %s, %d thread%s", model, threads, if (threads > 1) "s" else "")
  list(label = label, kind = "program", threads = threads, stamped = stamped, run = function(f) {
    prefix <- file.path(work, sprintf("out-%s-%d", model, threads))
    args <- c("segment", f$table, "-o", prefix, "--threads", threads, "--model", model)
    if (!stamped) return(measure(opt$program, c(args, "--quiet")))
    m <- measure(opt$program, args, stamps = paste0(prefix, ".stamps"))
    c(m, program_phases(paste0(prefix, ".stamps")), rounds = fitted_rounds(prefix))
  })
}
r_run <- function(cores) {
  list(label = sprintf("copyhmm R, cores = %d", cores), kind = "R", run = function(f) {
    measure("Rscript", c(copyhmm_child, f$table, cores, file.path(work, "r.log")))
  })
}
dnacopy_run <- list(label = "DNAcopy segment()", kind = "DNAcopy", run = function(f) {
  measure("Rscript", c(dnacopy_child, f$table))
})
cnvkit_run <- list(label = "CNVkit segment", kind = "CNVkit", run = function(f) {
  measure(cnvkit, cnvkit_segment_args(f$cnr, file.path(work, "x.cns")))
})

# The program's phases from its progress notes: reading the table, planning (c0, purity and
# the fits' starting values; it ends with the note of the model's states), the fits, and what
# follows the last fit's note (the merge of weak segments, then writing the outputs: no note
# parts them); and the model's states.
program_phases <- function(stamps) {
  lines <- readLines(stamps)
  at <- as.numeric(sub(" .*", "", lines))
  read <- grep("read; planning", lines, fixed = TRUE)[1]
  planned <- grep("model, [0-9]+ states", lines)[1]
  fits <- grep(" iterations, ", lines, fixed = TRUE)
  if (is.na(read) || is.na(planned) || !length(fits)) {
    return(c(read = NA, planning = NA, fits = NA, write = NA, states = NA))
  }
  last_fit <- at[max(fits)]
  c(read = at[read], planning = at[planned] - at[read], fits = last_fit - at[planned],
    write = at[length(at)] - last_fit,
    states = as.numeric(sub(".*model, ([0-9]+) states.*", "\\1", lines[planned])))
}

# Rounds of the fits, summed over the fitted windows (window-rounds), from PREFIX.params.tsv:
# its first table, which ends at the notes (lines led by '#') or at a blank line (the table of
# the solutions follows).
fitted_rounds <- function(prefix) {
  lines <- readLines(paste0(prefix, ".params.tsv"))
  past <- which(!nzchar(lines) | startsWith(lines, "#"))
  if (length(past)) lines <- lines[seq_len(past[1] - 1L)]
  p <- utils::read.delim(text = lines)
  sum(as.numeric(p$n_iter) * p$fitted)
}

# --- the cases ---
scaled <- function(n) max(10L, as.integer(round(n * opt$scale)))
one_chromosome <- function(windows, window = 10000) {
  list(layout = c(chr1 = scaled(windows)), window = window)
}
genome <- function(bin) {
  bin <- bin / opt$scale
  list(layout = genome_layout(bin), window = bin)
}
contigs <- function(n) stats::setNames(rep(5, n), sprintf("contig%05d", seq_len(n)))
one_chromosome_runs <- function() {
  c(list(dnacopy_run, cnvkit_run), lapply(c(1, 4), program_run),
    lapply(c(1, 4), program_run, model = "specified"), list(r_run(1)))
}
many_chromosome_runs <- function() {
  c(list(dnacopy_run, cnvkit_run), lapply(c(1, 8), program_run), lapply(c(1, 8), r_run))
}
case_settings <- function() list(
  chrom100 = c(one_chromosome(1e5), depth = 100, seed = 1, runs = list(one_chromosome_runs())),
  chrom10 = c(one_chromosome(1e5), depth = 10, seed = 2, runs = list(one_chromosome_runs())),
  genome10kb = c(genome(1e4), depth = 100, seed = 3,
                 runs = list(c(many_chromosome_runs(), list(program_run(8, "specified"))))),
  genome1kb = c(genome(1e3), depth = 10, seed = 4, estimate = TRUE,
                runs = list(c(list(dnacopy_run, cnvkit_run),
                              lapply(c(1, 8), program_run, stamped = TRUE),
                              lapply(c(1, 8), r_run)))),
  contigs = list(layout = contigs(scaled(20000)), window = 10000, depth = 100, seed = 5,
                 runs = many_chromosome_runs(),
                 without_cnvkit = paste("CNVkit left out of this case: its segment starts an R",
                                        "process per contig, over an hour for 20,000 contigs")),
  chrom1e6 = c(one_chromosome(1e6, window = 1000), depth = 100, seed = 6,
               runs = list(c(list(dnacopy_run, cnvkit_run), lapply(c(1, 4), program_run)))))

case_label <- function(name, setup) {
  windows <- comma(sum(setup$layout))
  switch(name,
         contigs = sprintf("%s contigs of 5 windows", comma(length(setup$layout))),
         genome10kb = , genome1kb = sprintf("genome, %s windows (%s kb bins), depth %g", windows,
                                            format(setup$window / 1000), setup$depth),
         sprintf("one chromosome, %s windows, depth %g", windows, setup$depth))
}

# The case's table (and CNVkit's .cnr of it) in the work folder.
case_files <- function(name, setup) {
  g <- simulate_genome(setup$layout, window = setup$window, depth = setup$depth, seed = setup$seed)
  table <- write_window_table(g, file.path(work, paste0(name, ".tsv")))
  cnr <- NA_character_
  if (!is.na(cnvkit) && is.null(setup$without_cnvkit)) {
    ratio <- log2_input(g, sum(g$sample) / sum(g$control))
    cnr <- write_cnr(g, ratio, file.path(work, paste0(name, ".cnr")))
  }
  list(table = table, cnr = cnr, windows = nrow(g))
}

# A case's runs as the options and the case allow (setup$without_cnvkit: why CNVkit is left out).
wanted_runs <- function(runs, setup) {
  with_cnvkit <- !is.na(cnvkit) && is.null(setup$without_cnvkit)
  Filter(function(r) (r$kind != "R" || opt$r) && (r$kind != "CNVkit" || with_cnvkit), runs)
}

# Every repetition runs each of the case's runs once, in turn; the probe runs with them.
run_case <- function(name, setup) {
  if (!is.na(cnvkit) && !is.null(setup$without_cnvkit)) {
    cat(sprintf("%s: %s\n", name, setup$without_cnvkit))
  }
  files <- case_files(name, setup)
  runs <- wanted_runs(setup$runs, setup)
  rows <- list()
  probes <- list()
  for (rep in seq_len(opt$reps)) {
    for (r in runs) {
      m <- r$run(files)
      message(sprintf("%-11s rep %d  %-38s %8.2f s %8.1f MiB", name, rep, r$label,
                      m[["seconds"]], m[["MiB"]]))
      rows[[length(rows) + 1L]] <- data.frame(case = name, rep = rep, tool = r$label, kind = r$kind,
                                              threads = if (is.null(r$threads)) NA else r$threads,
                                              t(m))
    }
    if (isTRUE(setup$estimate) && !is.na(opt$probe)) {
      stamped <- Filter(function(r) !is.null(r$states), rows)
      probes[[rep]] <- run_probe(files$table, probe_states(stamped[length(stamped)]))
    }
  }
  unlink(c(files$table, files$cnr))
  list(label = case_label(name, setup), windows = files$windows, runs = rows,
       probe = if (length(probes)) do.call(rbind, probes) else NULL)
}

# The probe's round has as many states as the program's model had in the repetition's runs.
probe_states <- function(last) {
  if (!length(last) || is.na(last[[1]]$states)) first_estimate$states else last[[1]]$states
}

run_probe <- function(table, states) {
  out <- system2(opt$probe, c(table, file.path(work, "probe.tsv"), states), stdout = TRUE)
  unlink(file.path(work, "probe.tsv"))
  values <- as.numeric(sub(".* ", "", out))
  c(stats::setNames(values, sub(" .*", "", out)), states = states)
}

# --- the report ---
range_text <- function(v, digits) {
  f <- function(x) formatC(x, format = "f", digits = digits)
  if (length(v) == 1L) f(v) else sprintf("%s [%s-%s]", f(stats::median(v)), f(min(v)), f(max(v)))
}

print_case <- function(result) {
  runs <- do.call(rbind, lapply(result$runs, function(r) r[intersect(names(r), c(
    "case", "rep", "tool", "kind", "threads", "seconds", "MiB"))]))
  dnacopy <- runs$seconds[runs$kind == "DNAcopy"][runs$rep]
  for (tool in unique(runs$tool)) {
    mine <- runs$tool == tool
    ratio <- if (tool == dnacopy_run$label) "" else
      range_text(runs$seconds[mine] / dnacopy[mine], 2)
    cat(sprintf("| %s | %s | %s | %.0f | %s |\n", result$label, tool,
                range_text(runs$seconds[mine], 2), max(runs$MiB[mine]), ratio))
  }
}

# Each program run on several threads over the same model's run on 1 thread, repetition by
# repetition (the runs of a repetition are made under the same load).
print_thread_ratios <- function(result) {
  runs <- do.call(rbind, lapply(result$runs, function(r) r[c("rep", "tool", "kind", "threads",
                                                              "seconds")]))
  for (tool in unique(runs$tool[runs$kind == "program" & runs$threads > 1])) {
    one <- sub(", [0-9]+ threads$", ", 1 thread", tool)
    if (!one %in% runs$tool) next
    mine <- runs[runs$tool == tool, ]
    base <- runs[runs$tool == one, ]
    ratio <- mine$seconds / base$seconds[match(mine$rep, base$rep)]
    cat(sprintf("| %s | %s | %s |\n", result$label, tool, range_text(ratio, 2)))
  }
}

load_line <- function(when) {
  load <- strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3]
  sprintf("%s: load average %s (1, 5, 15 min) on %d processors, %s", when,
          paste(load, collapse = " "), parallel::detectCores(), format(Sys.time(), "%H:%M:%S"))
}

started <- proc.time()[["elapsed"]]
cat(load_line("start"), "\n", sep = "")
cat(sprintf("copyhmm program %s; R package copyhmm %s (%s); DNAcopy %s; %s\n", opt$program,
            utils::packageVersion("copyhmm"), dirname(find.package("copyhmm")),
            utils::packageVersion("DNAcopy"),
            if (!is.na(cnvkit)) paste("CNVkit", cnvkit) else if (opt$cnvkit)
              "CNVkit not installed: its runs are left out" else "CNVkit left out (--no-cnvkit)"))
cat(sprintf("%d repetition(s), sizes x %g%s\n", opt$reps, opt$scale,
            if (opt$r) "" else "; the R package's runs left out (--no-r)"))
settings_of <- case_settings()
results <- lapply(opt$cases, function(name) run_case(name, settings_of[[name]]))
cat("\n| case | run | seconds, median [min-max] | peak MiB |",
    "time / DNAcopy's, median [min-max] |\n|---|---|---|---|---|\n")
for (result in results) print_case(result)
cat("\n| case | run | time / 1 thread's, median [min-max] |\n|---|---|---|\n")
for (result in results) print_thread_ratios(result)
for (k in which(opt$cases == "genome1kb")) print_estimate(results[[k]])
minutes <- (proc.time()[["elapsed"]] - started) / 60
cat("\n", load_line("end"), sprintf("; %.1f minutes in all\n", minutes), sep = "")
