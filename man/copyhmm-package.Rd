\name{copyhmm-package}
\alias{copyhmm-package}
\alias{copyhmm}
\docType{package}
\title{Copy-number segmentation of paired read counts with a hidden Markov model}
\description{
\code{\link{segment_counts}} segments a genome of windows, each with a sample and a control read
count, into copy-number states: Gamma-Poisson emissions, distance-dependent transitions,
forward-backward inference in extended-logarithm arithmetic and expectation-maximisation
fitting, reproducible bit for bit. The defaults are described in \code{\link{copyhmm_defaults}};
results are printed, summarised and plotted by the methods in
\code{\link{plot.copyhmm_segmentation}}, written by \code{\link{write_seg}} and exported by
\code{\link{write_vcf}}; \code{\link{gene_calls}} gives genes' copy numbers. The example genome
\file{extdata/example_windows.tsv} was made by \file{scripts/make_example_data.R}, both shipped
with the package.
}
\examples{
path <- system.file("extdata", "example_windows.tsv", package = "copyhmm")
head(read.delim(path))
}
