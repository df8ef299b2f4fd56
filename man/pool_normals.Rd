\name{pool_normals}
\alias{pool_normals}
\title{One control column from a panel of normals}
\description{
Combines the read counts of several normals, counted in the same windows, into the control
column of a window table, by the rule that \command{copyhmm count --pool} applies to BAM files.

With \code{rule = "median"} each normal is first scaled to a common depth, then each window
takes the median of the scaled counts (for an even number of normals, the mean of the two middle
ones), rounded to the nearest whole count (halves to the even one). A normal's depth is the mean
of the middle half, by rank, of its counts over the windows with reads, so that a CNV of its
own, its sex chromosomes or a few piled-up windows do not move it; the common depth is the
median of the normals' depths, so the column has the magnitude of one typical normal whatever
the size of the panel (the sample-to-control scale c0 absorbs a constant factor). A normal's
own batch waves, or a CNV of one normal, then stay out of the control: with the sum, every
normal's waves pass into the log ratios of the tumour.

With \code{rule = "sum"} each window's counts are added, as if the normals were one library.
One normal is returned unchanged by either rule.
}
\usage{
pool_normals(counts, rule = c("median", "sum"))
}
\arguments{
  \item{counts}{the normals' counts, one normal per column of a matrix or data frame or per
    element of a list, each a numeric vector over the same windows in the same order; whole
    counts from 0 to 2147483647.}
  \item{rule}{\code{"median"} (the default) or \code{"sum"}.}
}
\value{
An integer vector with one count per window, to give as the \code{control} of
\code{\link{segment_counts}}. A count out of range, a pooled count above 2147483647 and, under
the median rule, a normal without reads in any window are refused naming the window or the
normal.
}
\seealso{\code{\link{segment_counts}}}
\examples{
normals <- cbind(N1 = c(10, 12, 11, 40), N2 = c(20, 22, 24, 21), N3 = c(5, 6, 5, 6))
pool_normals(normals)
pool_normals(normals, rule = "sum")
\dontrun{
fit <- segment_counts(chrom = w$chrom, start = w$start, end = w$end, sample = w$tumour,
                      control = pool_normals(w[c("N1", "N2", "N3", "N4", "N5")]))
}
}
