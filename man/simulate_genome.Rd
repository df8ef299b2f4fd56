\name{simulate_genome}
\alias{simulate_genome}
\title{Simulate windows of read counts with known copy-number states}
\description{
Draws a genome of windows laid out as runs of states: a window's mean control depth is Gamma
distributed (shape \code{shape}, mean \code{depth}), its control count Poisson with that mean and
its sample count Poisson with \code{c0 * K[state + 1]} times it, as the model assumes. A share
\code{empty} of windows, chosen at random, gets no reads at all.
}
\usage{
simulate_genome(layout, window = 10000, depth = 100, c0 = 1.2,
                K = default_multipliers(4L), shape = 20, empty = 0, seed = 1L)
}
\arguments{
  \item{layout}{a data frame of runs with columns \code{chrom}, \code{windows} (the run's number
    of windows) and \code{state} (0-based); runs of one chromosome follow each other.}
  \item{window}{the window size; windows of a chromosome tile it from 0.}
  \item{depth, shape}{mean and Gamma shape of the control depth.}
  \item{c0, K}{the sample-to-control scale and the copy-ratio multipliers.}
  \item{empty}{the share of windows without reads.}
  \item{seed}{the random seed; the caller's random number stream is left as it was.}
}
\value{A data frame with columns \code{chrom}, \code{start}, \code{end}, \code{sample},
  \code{control}, \code{true_state} and \code{true_copy_ratio}.}
\examples{
simulate_genome(data.frame(chrom = "chr1", windows = c(5L, 3L), state = c(1L, 2L)))
}
