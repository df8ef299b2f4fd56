\name{simulate_genome}
\alias{simulate_genome}
\title{Simulate windows of read counts with known copy-number states}
\description{
Draws a genome of windows laid out as runs of states: a window's mean control depth is Gamma
distributed (shape \code{shape}, mean \code{depth}), its control count Poisson with that mean and
its sample count Poisson with \code{c0 * K[state + 1]} times it, as the model assumes. A share
\code{empty} of windows, chosen at random, gets no reads at all.

Further arguments add, one by one, what real libraries show and the model does not: a smooth
depth wave shared by sample and control, noisy and low-mappability windows, independent
overdispersion, an impure tumour, outlier windows, homozygous deletions, a male sample
against a female control, a GC bias of each library's own and a batch wave of the control's
own. Each is off by default, and an argument left at its default draws
no random numbers, so the genome of the defaults is the same whichever arguments exist.
}
\usage{
simulate_genome(layout, window = 10000, depth = 100, c0 = 1.2,
                K = default_multipliers(4L), shape = 20, empty = 0, seed = 1L,
                bias = 0, noisy = 0, low_mappability = 0, size = Inf, purity = 1,
                outliers = 0, homdel = 0, male = FALSE, background = 1L,
                event_share = 0.3, event_windows = c(20, 1000),
                start_aberrant = FALSE, gc_slope = NULL, control_wave = 0,
                sample_noise = NULL)
}
\arguments{
  \item{layout}{a data frame of runs with columns \code{chrom}, \code{windows} (the run's number
    of windows) and \code{state} (0-based); runs of one chromosome follow each other. Or a named
    vector of chromosome sizes in windows, such as \code{c(chr1 = 8000, chr2 = 6800)}, for a
    random layout (see \code{background}).}
  \item{window}{the window size; windows of a chromosome tile it from 0.}
  \item{depth, shape}{mean and Gamma shape of the control depth: \code{depth} is the mean
    control count of a window.}
  \item{c0, K}{the sample-to-control scale (unequal library sizes when not 1) and the
    copy-ratio multipliers, \code{K[2] = 1} the normal state.}
  \item{empty}{the share of windows without reads.}
  \item{seed}{the random seed; the caller's random number stream is left as it was.}
  \item{bias}{the amplitude of a smooth multiplicative depth wave shared by sample and control,
    like the GC bias of real libraries: the standard deviation of its natural log. The wave is
    white noise smoothed over about 10 and about 100 windows, normalised to mean 1.}
  \item{noisy}{the share of windows whose depth, in both libraries, is multiplied by a lognormal
    factor (standard deviation 0.8 on the natural-log scale).}
  \item{low_mappability}{the share of windows with 5\% of the depth in both libraries.}
  \item{size}{the negative-binomial size of the counts: when finite, sample and control counts
    are drawn independently with variance \code{mu + mu^2 / size} around their means, extra
    noise that the two libraries do not share; \code{Inf} gives Poisson counts.}
  \item{purity}{the share of tumour cells in the sample: a window of tumour copy ratio \eqn{K}
    is seen at \code{purity * K + 1 - purity}.}
  \item{outliers}{the share of windows whose sample mean alone is multiplied or divided by a
    factor of \eqn{2^{1.5}} to \eqn{2^3}; their true state is that of their run.}
  \item{homdel}{about the share of windows in homozygous deletions, runs of 1 to 30 windows
    placed at random: tumour copy ratio 0, the sample showing only the normal cells and reads
    mismapped from elsewhere (2\% of the normal level).}
  \item{male}{a male sample against a female control: on chrX (or X) the sample has half the
    copies, on chrY (or Y) the sample has half the normal level and the control only mismapped
    reads (2\% of the depth). The layout must hold a chrX.}
  \item{background, event_share, event_windows, start_aberrant}{for a random layout: runs of
    the \code{background} state (0-based, default the normal state) alternate with events, each
    of another state chosen at random, log-uniform in length between the two
    \code{event_windows}; background runs are at least as long as the shortest event and
    exponential beyond, with the length that lets events cover about a share
    \code{event_share} of each chromosome. A gained background with \code{event_share = 0.23}
    gives a mostly aberrant genome. With \code{start_aberrant = TRUE} every chromosome begins
    with an event.}
  \item{gc_slope}{\code{NULL} (the default: no GC column), or two numbers, the sample's and
    the control's GC slope: the change of the natural log of a library's depth per unit of GC
    fraction, such as \code{c(-1.4, 1.6)}, where the tumour's depth falls with GC and the
    normal's rises (the log2 ratio then spans about 0.85 across GC deciles). Each window gets a
    GC fraction, column \code{gc}: mean about 0.41, standard deviation about 0.06, skewed to
    high GC, clipped to 0.25 to 0.7, autocorrelated along the genome (the sum of two AR(1)
    series, over about 100 windows and over a few). Each library's depth is multiplied by
    \code{exp(slope * (gc - 0.41))}, normalised to mean 1. \code{c(0, 0)} adds the column
    without bias.}
  \item{control_wave}{the amplitude, on the log2 scale, of a smooth multiplicative wave of the
    control's depth that the sample lacks, like a batch effect of an unmatched control: on each
    chromosome the sum of three sinusoids of periods between 300 and 3000 windows and random
    phases, scaled to reach \code{control_wave} at its largest excursion, normalised to mean 1
    over the genome.}
  \item{sample_noise}{\code{NULL}, or two numbers: the standard deviation, on the log2 scale,
    and the lag-1 autocorrelation of a multiplicative noise of the sample's depth alone, an
    AR(1) along each chromosome normalised to mean 1 over the genome: the correlated residual
    noise of a real library, which the control does not share.}
}
\value{A data frame with columns \code{chrom}, \code{start}, \code{end}, \code{sample},
  \code{control}, \code{gc} (with \code{gc_slope} only) and the truth of each window: \code{true_copy_ratio}, the tumour copy ratio
  relative to the control's genome (0.5 on chrX of a male sample against a female control, 0 in
  a homozygous deletion, \code{NA} on chrY of a male sample, where the control has no copies),
  \code{true_state}, its 0-based index in \code{K} (\code{NA} where it is not one of \code{K}),
  and \code{true_copy_number}, the tumour's copies (two normal, one on chrX and chrY of a male).
  Attributes \code{c0} and \code{purity} hold the true values. A random layout depends only
  on \code{layout}, the layout arguments and \code{seed}: genomes drawn with the same ones share
  it and differ in the counts (and in the deletions that \code{homdel} adds).}
\examples{
simulate_genome(data.frame(chrom = "chr1", windows = c(5L, 3L), state = c(1L, 2L)))

# An impure, overdispersed, shallow genome on a random layout.
g <- simulate_genome(c(chr1 = 2000, chr2 = 1000), depth = 10, bias = 0.3, size = 30,
                     purity = 0.6, seed = 2L)
attr(g, "purity")
tapply(g$sample, g$true_copy_ratio, mean) / mean(g$control)

# A tumour and a normal library whose depths follow GC in opposite ways.
g <- simulate_genome(c(chr1 = 2000), depth = 30, gc_slope = c(-1.4, 1.6), seed = 3L)
cor(log(g$sample + 0.5), g$gc); cor(log(g$control + 0.5), g$gc)
}
