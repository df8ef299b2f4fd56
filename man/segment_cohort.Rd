\name{segment_cohort}
\alias{segment_cohort}
\alias{copyhmm_cohort}
\alias{print.copyhmm_cohort}
\alias{[.copyhmm_cohort}
\title{Segment every sample of a cohort}
\description{
Runs \code{\link{segment_counts}} on each sample of a cohort, one sample per job, serially or
on any BiocParallel backend: \code{MulticoreParam} or \code{SnowParam} on one machine,
\code{BatchtoolsParam} for a Slurm, SGE, LSF or other cluster (package \pkg{batchtools}). Each
sample's result is bit for bit the one \code{segment_counts} gives it alone, whatever the
backend: a job returns its trace log as bytes, and the caller writes it into \code{log_dir}.

A tumour without a matched normal is segmented against a panel of normals by counting its
window table with \command{copyhmm count --control N1.bam --control N2.bam ...}, which sums the
normals' reads per window.
}
\usage{
segment_cohort(x, ..., ids = NULL, log_dir = tempfile("copyhmm-cohort-"),
               BPPARAM = NULL, progress = interactive())
\method{print}{copyhmm_cohort}(x, ...)
\method{[}{copyhmm_cohort}(x, i, ...)
}
\arguments{
  \item{x}{the samples: a list of window tables, each a data frame or the path of a table file
    as \code{\link{segment_counts}} takes them, or a character vector of paths. For
    \code{print} and \code{[}, a cohort.}
  \item{...}{settings passed to \code{\link{segment_counts}} for every sample (\code{model},
    \code{K}, \code{c0}, \code{purity}, ...); \code{x}, \code{id}, \code{log_file},
    \code{cores}, \code{BPPARAM} and \code{progress} are set by \code{segment_cohort}.}
  \item{ids}{the samples' IDs, unique, without tab, line end or slash. By default the names of
    \code{x}, else the base names of the table paths without \file{.tsv}, \file{.txt} and
    \file{.gz}.}
  \item{log_dir}{the folder (created if needed) that receives each sample's trace log as
    \file{ID.log}.}
  \item{BPPARAM}{a BiocParallel backend, or \code{NULL} to run the samples one after another.
    With a backend whose workers run elsewhere, table paths must be readable there; they are
    made absolute first.}
  \item{progress}{report the number of samples, then each finished sample (its windows,
    segments and seconds, or that it failed) with how many are done and, run serially, the time
    left estimated from the samples finished so far. With a \code{BPPARAM} backend the lines come
    once all samples are done, without a time left; \code{progressbar = TRUE} in the backend
    shows \pkg{BiocParallel}'s bar meanwhile.}
  \item{i}{the samples to keep.}
}
\value{A list of class \code{copyhmm_cohort}, one \code{copyhmm_segmentation} per sample named
by its ID. A sample whose segmentation fails stops the call with a message naming it; its
warnings are raised by the caller, prefixed with its ID. See \code{\link{write_cohort_seg}} and
\code{\link{plot.copyhmm_cohort}} for the cohort's views.}
\examples{
layout <- function(s) data.frame(chrom = c("chr1", "chr1", "chr2"), windows = c(20L, 15L, 20L),
                                 state = s)
genomes <- list(T1 = simulate_genome(layout(c(1L, 2L, 1L)), seed = 1L),
                T2 = simulate_genome(layout(c(1L, 1L, 0L)), seed = 2L))
\donttest{
cohort <- segment_cohort(genomes)
cohort
if (requireNamespace("BiocParallel", quietly = TRUE)) {
  same <- segment_cohort(genomes, BPPARAM = BiocParallel::SnowParam(workers = 2L))
}
## On a Slurm cluster, with a batchtools template file:
## BPPARAM <- BiocParallel::BatchtoolsParam(workers = 100, cluster = "slurm",
##              template = "slurm.tmpl", resources = list(walltime = 3600, memory = 2048))
}
}
