\name{plot.copyhmm_segmentation}
\alias{plot.copyhmm_segmentation}
\alias{print.copyhmm_segmentation}
\alias{summary.copyhmm_segmentation}
\alias{print.summary.copyhmm_segmentation}
\alias{copyhmm_segmentation}
\title{Print, summarise and plot a segmentation}
\description{
Methods for the result of \code{\link{segment_counts}}. \code{print} shows the first segments,
the model, \code{c0}, purity and dispersion, and the trace log; \code{summary} the windows and
segments of each state and the fitted parameters of each chromosome, naming the chromosomes
whose fit stopped at its iteration cap; \code{plot} the log2 ratios of the windows, coloured by
state, with each segment's level: along the whole genome, of one chromosome (\code{chrom}) or of
a region of one (\code{chrom}, \code{from}, \code{to}). The plot needs no screen: open a file
device such as \code{png()} first.
}
\section{The plot}{
\itemize{
  \item The x axis is in Mb. Over the genome the chromosomes follow one another in the table's
    order, separated by dotted lines, their names below their middles (on two rows where one
    would crowd them) and Mb ticks restarting on each; for one chromosome or a region, its
    positions.
  \item The left axis is the log2 ratio \eqn{\log_2((sample + 0.5) / (c_0 (control + 0.5)))};
    the right one marks each state's copy number at the log2 ratio its windows show:
    \eqn{\log_2(\pi K + 1 - \pi)} for copy ratio \eqn{K} and purity \eqn{\pi}, a
    homozygous deletion at the ratio model's fitted residual level. Faint dotted lines mark the
    levels of the states shown.
  \item The key above the data names each state shown by its copy number and copy ratio
    (\samp{1 copy (ratio 0.5)}, \samp{3 copies (ratio 1.5)}), on two rows when one does not
    fit. Colours: a homozygous deletion navy, other losses blue, two copies grey, gains in
    distinct hues (amber, red, purple, pink, brown, green, then black) in order of copy ratio.
  \item Windows beyond \code{ylim} are drawn at its edge as triangles pointing the way they
    lie, and the key says so.
  \item A segment whose \code{confidence} (the mean posterior probability of its windows'
    states, \code{?segment_counts}) is below 0.9 is drawn dashed in grey instead of solid black, and
    the key then shows \samp{confidence < 0.9}. Under the specified model, which gives no
    posteriors, every segment is drawn solid.
  \item The device's graphical parameters (\code{par("mar")}) are restored afterwards.
}
}
\usage{
\method{print}{copyhmm_segmentation}(x, ...)
\method{summary}{copyhmm_segmentation}(object, ...)
\method{print}{summary.copyhmm_segmentation}(x, ...)
\method{plot}{copyhmm_segmentation}(x, chrom = NULL, from = NULL, to = NULL, ylim = NULL,
     main = NULL, ...)
}
\arguments{
  \item{x, object}{a result of \code{\link{segment_counts}} (or of \code{summary} of one).}
  \item{chrom}{one chromosome to show, by name; \code{NULL} shows the genome.}
  \item{from, to}{the region of \code{chrom} to show, in the table's coordinates (bases from
    0); by default from 0 to the chromosome's last window. \code{from} must be below
    \code{to} and before the chromosome's end.}
  \item{ylim}{range of log2 ratios shown; points outside are drawn at its edges. By default the
    0.1\% to 99.9\% quantiles, widened to include -1 and 1.}
  \item{main}{the title; by default it names the sample and the chromosome or region.}
  \item{...}{further arguments to \code{\link[graphics]{plot}}; ignored by the others.}
}
\value{\code{x}, invisibly; \code{summary} returns an object of class
  \code{summary.copyhmm_segmentation}.}
\examples{
g <- simulate_genome(data.frame(chrom = c("chr1", "chr1", "chr2"),
                                windows = c(20L, 15L, 20L), state = c(1L, 0L, 1L)))
\donttest{
fit <- segment_counts(g)
summary(fit)
png(tempfile(fileext = ".png"), width = 1000, height = 400)
plot(fit)
plot(fit, chrom = "chr1", from = 1e5, to = 3e5)
dev.off()
}
}
