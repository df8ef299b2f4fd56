\name{segment_counts}
\alias{segment_counts}
\title{Segment a genome of paired read counts into copy-number states}
\description{
Fits the hidden Markov model of the copyhmm library to windows of sample and control read counts,
one call of the library per chromosome (coordinates restart on each), in genomic order, and
returns the decoded state of every window, the segments they form and the fitted parameters.
Chromosomes can be fitted in parallel; the results are identical, bit for bit, whatever the
backend and the number of workers.
}
\usage{
segment_counts(x = NULL, chrom = NULL, start = NULL, end = NULL, sample = NULL,
               control = NULL, K = default_multipliers(4L), c0 = NULL, alpha = NULL,
               beta = NULL, r = NULL, p_mat = NULL, weights = NULL,
               log_file = tempfile("copyhmm-", fileext = ".log"), id = "sample",
               cores = 1L, BPPARAM = NULL, progress = interactive())
}
\arguments{
  \item{x}{a data frame, or the path of a tab-separated file with a header, with columns
    \code{chrom}, \code{start}, \code{end}, \code{sample} and \code{control}; other columns are
    ignored. Leave \code{NULL} to give the columns as the five vectors below instead.}
  \item{chrom}{chromosome of each window. Windows of one chromosome must be contiguous; the
    chromosomes are fitted and reported in the order in which they first appear.}
  \item{start, end}{coordinates of each window; starts must increase strictly within a
    chromosome and no end may lie before its start.}
  \item{sample, control}{read counts of each window: non-negative whole numbers.}
  \item{K}{copy-ratio multiplier of each state, at least two. \code{K[2]} is state 1, the
    normal state, and must be 1. See \code{\link{copyhmm_defaults}}.}
  \item{c0}{sample-to-control scale; \code{NULL} estimates it from the data.}
  \item{alpha, beta}{starting shape and rate of the Gamma distribution of a window's mean
    control count; \code{NULL} takes them from the moments of the control counts.}
  \item{r}{starting distance-decay rate of the transitions, per coordinate unit.}
  \item{p_mat}{starting matrix of transition rates, one row and column per state; rates must be
    non-negative and every row must sum to at most 1.}
  \item{weights}{one penalty weight per state on its rate of leaving, each above -1.}
  \item{log_file}{path of the trace log, appended to: the trace of each chromosome's fit, in
    genomic order.}
  \item{id}{the sample's name, the \code{ID} column of the segments.}
  \item{cores}{number of chromosomes fitted at once with the \pkg{parallel} package.}
  \item{BPPARAM}{a \pkg{BiocParallel} backend (for instance \code{MulticoreParam()},
    \code{SnowParam()} or a batch scheduler's); takes precedence over \code{cores}.}
  \item{progress}{report each chromosome's fit with \code{message()}.}
}
\details{
Every default is one of the library's rules, shared with the command-line tool; they and their
reasons are described in \code{\link{copyhmm_defaults}}. Windows whose two counts are both 0
carry no information for the model: they are dropped before the call, counted in
\code{$dropped} and kept in \code{$windows} with \code{NA} state.

Every argument is checked before the library is called; a problem stops with an error that
names the argument, and nothing is written.
}
\value{
An object of class \code{copyhmm_segmentation}, a list with
  \item{windows}{the windows with columns \code{chrom}, \code{start}, \code{end},
    \code{sample}, \code{control}, \code{state} (0-based, as the library numbers states),
    \code{copy_ratio} (\code{K} of the state) and \code{log2_ratio}
    (\eqn{\log_2((sample + 0.5) / (c_0 (control + 0.5)))}).}
  \item{segments}{runs of one state within a chromosome: \code{ID}, \code{chrom},
    \code{loc.start}, \code{loc.end}, \code{num.mark} (windows with reads),
    \code{seg.mean} (mean log2 ratio), \code{state} and \code{copy_ratio}.}
  \item{fits}{one row per chromosome: \code{windows}, \code{fitted} (windows with reads), the
    fitted \code{alpha}, \code{beta} and \code{r}, \code{n_iter}, \code{alpha_beta_diff} and
    \code{at_cap}, whether the fit stopped at its cap of 30 outer iterations.}
  \item{c0, c0_estimated}{the scale used and whether it was estimated.}
  \item{K, start, unit}{the multipliers, the starting values and the coordinate unit used.}
  \item{dropped}{the number of windows without reads.}
  \item{log_file}{the trace log's path.}
  \item{id, seconds}{the sample's name and each chromosome's fitting time.}
}
\seealso{\code{\link{copyhmm_defaults}}, \code{\link{plot.copyhmm_segmentation}},
  \code{\link{write_seg}}, \code{\link{simulate_genome}}}
\examples{
g <- simulate_genome(data.frame(chrom = c("chr1", "chr1", "chr1"),
                                windows = c(20L, 15L, 20L), state = c(1L, 2L, 1L)))
\donttest{
fit <- segment_counts(g)
fit
summary(fit)
}
}
