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
whose fit stopped at its iteration cap; \code{plot} the log2 ratios along the genome, coloured by
state, with each segment's level and the chromosome boundaries. The plot needs no screen: open a
file device such as \code{png()} first.
}
\usage{
\method{print}{copyhmm_segmentation}(x, ...)
\method{summary}{copyhmm_segmentation}(object, ...)
\method{print}{summary.copyhmm_segmentation}(x, ...)
\method{plot}{copyhmm_segmentation}(x, ylim = NULL, main = NULL, ...)
}
\arguments{
  \item{x, object}{a result of \code{\link{segment_counts}} (or of \code{summary} of one).}
  \item{ylim}{range of log2 ratios shown; points outside are drawn at its edges. By default the
    0.1\% to 99.9\% quantiles, widened to include -1 and 1.}
  \item{main}{the title.}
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
dev.off()
}
}
