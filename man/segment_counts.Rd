\name{segment_counts}
\alias{segment_counts}
\title{Segment a genome of paired read counts into copy-number states}
\description{
Fits the hidden Markov model of the copyhmm library to windows of sample and control read counts,
one fit per chromosome (coordinates restart on each), in genomic order, and returns the decoded
state of every window, its copy ratio and copy number, the segments they form and the fitted
parameters. Chromosomes can be fitted in parallel; the results are identical, bit for bit,
whatever the backend and the number of workers, and identical to those of the command-line
program \command{copyhmm segment} on the same table and settings: both run the same pipeline of
the library, from reading the table to writing the output files.
}
\usage{
segment_counts(x = NULL, chrom = NULL, start = NULL, end = NULL, sample = NULL,
               control = NULL, model = c("ratio", "specified"), K = NULL, c0 = NULL,
               purity = NULL, alpha = NULL, beta = NULL, r = NULL, p_mat = NULL,
               weights = NULL, ploidy = NULL, solution = NULL, sample_sex = "auto",
               control_sex = "auto",
               log_file = tempfile("copyhmm-", fileext = ".log"), id = "sample",
               cores = 1L, BPPARAM = NULL, progress = interactive(),
               merge_weak = TRUE)
}
\arguments{
  \item{x}{a data frame with columns \code{chrom}, \code{start}, \code{end}, \code{sample}
    and \code{control} and, if it has them, the optional \code{gc}, \code{n_fraction} and
    \code{mappability} (other columns are ignored), or the path of a window table file, plain or
    gzip-compressed (see \sQuote{Window tables}), or a \pkg{GenomicRanges} \code{GRanges} of
    the windows with metadata columns \code{sample} and \code{control} (other metadata columns,
    such as \code{gc}, and the strand are not read). A GRanges counts from 1 with closed ranges,
    the tables from 0 with half-open ones: a range \code{[start, end]} is the window
    \code{start - 1} to \code{end}, as \code{\link{as_granges}} converts it the other way. Leave
    \code{NULL} to give the columns as the five vectors below instead.}
  \item{chrom}{chromosome of each window (character or factor). Windows of one chromosome must
    be together; the chromosomes are fitted and reported in the order in which they first
    appear.}
  \item{start, end}{coordinates of each window, whole numbers with \code{start < end}; within a
    chromosome each window starts at or after the end of the one before.}
  \item{sample, control}{read counts of each window: whole numbers from 0 to 2147483647, with
    \code{sample + control} at most 2147483647.}
  \item{model}{the emission model: \code{"ratio"}, the default, or \code{"specified"}, the
    library's original model, reached exactly as \code{CNV_HMM_func_1} defines it. See
    \code{\link{copyhmm_defaults}}.}
  \item{K}{copy-ratio multiplier of each state, at least two, all different; \code{K[2]} is
    state 1, the normal state, and must be 1. \code{NULL} takes the model's default states.}
  \item{c0}{sample-to-control scale; \code{NULL} estimates it from the data.}
  \item{purity}{the tumour's share of the sample, above 0 and at most 1; \code{NULL} estimates
    it with \code{c0} under the ratio model and takes 1 under the specified model, which has no
    purity.}
  \item{alpha, beta}{specified model only: starting shape and rate of the Gamma distribution of a
    window's mean control count, inside the library's searches: \code{alpha} in (0, 150),
    \code{beta} in (0, 100); \code{NULL} takes them from the moments of the control counts.}
  \item{r}{starting distance-decay rate of the transitions per coordinate unit, in (0, 1].}
  \item{p_mat}{starting matrix of transition rates, one row and column per state; rates must be
    non-negative and finite, and not all 0.}
  \item{weights}{one penalty weight per state on its rate of leaving, each above -1.}
  \item{sample_sex, control_sex}{\code{"female"}, \code{"male"} or \code{"auto"}: the sex of
    the sample and of the control; \code{"auto"} reads it from the library's depth on chrX
    against its autosomes (the median count of its chrX windows over that of its autosomal
    windows: below 0.75 male, else female; female with chrY at 0.25 or more, or fewer than 20
    chrX or autosomal windows: unknown). Chromosomes named \code{chrX}/\code{X} and
    \code{chrY}/\code{Y} are left out of the genome-wide levels and fitted at c0 times the
    sample's normal copies over the control's (a female tumour against a male control: chrX at
    twice the ratio), their copy ratio 1 at the sample's normal and their copy numbers counted
    against it (a male's chrX normal at 1 copy); chrY is not fitted where either library is
    female (no state). An unknown sex leaves chrX and chrY fitted as autosomes. A control read
    female with chrY at 0.05 or more is a pool of female and male normals: chrX is fitted
    against the copies its chrX depth shows (2 x the depth, within 1 and 2), not two.}
  \item{ploidy}{ratio model only: take the solution (see \code{solutions} below) whose ploidy is
    nearest this one, above 0 and at most 6, instead of the rule's choice (the likelier of
    equally near ones).}
  \item{solution}{one row of a segmentation's \code{solutions}, such as
    \code{fit$solutions[2, ]}: its \code{c0} and \code{purity} are given, as with \code{c0 =}
    and \code{purity =} (not beside them, nor beside \code{ploidy}).}
  \item{log_file}{path of the trace log, appended to: the trace of each chromosome's fit, in
    genomic order.}
  \item{id}{the sample's name, the \code{ID} column of the segments; the writers refuse an empty
    one or one holding a tab or line end.}
  \item{cores}{number of chromosomes fitted at once: on the library's own threads in this R
    process, or with \code{progress = TRUE} in forked processes of the \pkg{parallel} package
    (so that each chromosome is reported as it finishes); when there are fewer chromosomes than
    cores, each fit uses the cores left over as threads (the results are the same whatever
    their number).}
  \item{BPPARAM}{a \pkg{BiocParallel} backend (for instance \code{MulticoreParam()},
    \code{SnowParam()} or a batch scheduler's); takes precedence over \code{cores}.}
  \item{progress}{report the run with \code{message()}: when the windows are read and the
    plan starts (naming what it estimates), the plan's levels, then each chromosome's fit with
    how many chromosomes are done, their share of the windows with reads and the time left,
    estimated from the windows fitted per second so far (see \sQuote{Progress}).}
  \item{merge_weak}{\code{TRUE} (the default): once every chromosome is fitted, the ratio model
    undoes the changes of state between neighbouring segments whose mean log2 ratios differ by
    less than 3 standard deviations of the genome's own noise at their lengths, measured from
    the windows' residuals so that correlated noise (waves of one library) counts; the shorter
    segment takes the longer one's state (see \code{\link{copyhmm_defaults}}).
    \code{FALSE} keeps every state the fits decode, as \command{copyhmm segment --no-merge-weak}
    does. The specified model has no such step.}
}
\details{
Every default is one of the library's rules, shared with the command-line tool; they and their
reasons are described in \code{\link{copyhmm_defaults}}. Windows whose two counts are both 0
carry no information for the model: they are dropped before the fit, counted in
\code{$dropped} and kept in \code{$windows} with \code{NA} state.

Every argument is checked before any chromosome is fitted; a problem stops with an error that
names the argument (or, for the windows, the window and column, and for a file its line), and
nothing is written. The library judges the values; the messages are its own, the same as the
command-line program's.
}
\section{Progress}{
With \code{progress = TRUE} a line per chromosome ends like
\samp{3 of 23 chromosomes, 41\% of the windows, about 12 s left}, as the command-line
program's notes do; the time left is given while chromosomes remain and some windows are
fitted. Serially and with \code{cores} (forked processes, each running a batch of
chromosomes) the lines come as the fits finish, in the order they finish. With a
\code{BPPARAM} backend (or \code{cores} on Windows) the results come back only once all are
done, and so do the lines, in genomic order and without a time left; a backend made with
\code{progressbar = TRUE} shows \pkg{BiocParallel}'s own bar meanwhile. Progress never
changes the results.
}
\section{Window tables}{
A data frame, the five vectors and a table file take the same rules, applied by the library's
one reader for both front ends; the same table gives the same verdict and the same segments
from R and from the command-line program.
\itemize{
  \item A file is tab-separated text, plain or gzip-compressed (recognised by its content;
    members one after another, as \command{bgzip} writes them, are one table; damaged or
    truncated compressed data are refused).
  \item Its first line names the columns; \code{chrom}, \code{start}, \code{end},
    \code{sample} and \code{control} must each appear once, in any order (a required column
    named twice is refused, in a data frame too); other columns are ignored, except the
    optional ones below. A header with one
    field fewer than the rows, as \code{write.table()} writes it with row names, is accepted and
    the row names ignored. Every row has as many fields as the first row.
  \item \code{chrom} is not empty; the windows of a chromosome are together. \code{start} and
    \code{end} are whole numbers from 0 to \eqn{2^{53}}, \code{start} below \code{end}, and each
    window of a chromosome starts at or after the end of the one before (no overlaps), so that
    the windows' midpoints strictly increase. \code{sample} and \code{control} are whole counts
    as described above.
  \item Optional columns, each at most once: \code{gc} (the G+C share of a window's A, C, G
    and T bases), \code{n_fraction} (the share of its other bases) and \code{mappability} (its
    mean mappability), as \command{copyhmm count} writes them with \option{--reference} and
    \option{--mappability}. Each value is a fraction from 0 to 1 or \code{NA} (in a data frame
    \code{NA} or \code{NaN}; a column of \code{NA} alone may be logical); anything else is
    refused naming the line or window and the column (\samp{counts.tsv, line 7, column 'gc':
    '1.2' is not a fraction from 0 to 1 (or NA)}). They are kept after \code{control} in
    \code{$windows} and in \code{write_windows()}'s table.
  \item Accepted as \code{write.table()} and common tools write them: a UTF-8 byte-order mark,
    CRLF line ends, a last line without a line end, blank lines at the end (not between rows),
    fields in double quotes, spaces around a field, and whole numbers in scientific notation or
    with a zero fractional part (\code{1e+05}, \code{1.5e3}, \code{3.0}). Refused: \code{3.5},
    \code{-1}, \code{1e-1}, \code{NA}, \code{Inf}, empty numeric fields, NUL bytes, a table
    with no windows.
  \item A refusal names where it is: \samp{counts.tsv, line 7, column 'sample': '3.5' is not a
    whole count from 0 to 2147483647} for a file (the header is line 1), \samp{window 7, column
    'sample': ...} for a data frame or vectors. In a data frame or vectors, \code{NA} is not a
    number, and a chromosome name must not be \code{NA} or hold a tab or line end.
}
}
\value{
An object of class \code{copyhmm_segmentation}, a list with
  \item{windows}{the windows with columns \code{chrom}, \code{start}, \code{end},
    \code{sample}, \code{control}, the table's optional \code{gc}, \code{n_fraction} and
    \code{mappability} when it has them, \code{state} (0-based, as the library numbers states),
    \code{copy_ratio} (the tumour's copy ratio of the state, relative to the normal genome),
    \code{copy_number} (the integer copy number, two copies normal) and \code{log2_ratio}
    (\eqn{\log_2((sample + 0.5) / (c_0 (control + 0.5)))}, less the GC curve's shift at the
    window's \code{gc} divided by \eqn{\ln 2} when GC was corrected), and \code{posterior}:
    under the ratio model the posterior probability of the window's state given all the
    chromosome's windows at its fit's final parameters (one forward-backward pass; where the
    merge of weak segments changed states, formed anew for the final states under the same
    fit), \code{NA} under the specified model, which gives none; the last five are \code{NA} for a window without reads and for a window the GC correction masks.}
  \item{segments}{runs of one state within a chromosome: \code{ID}, \code{chrom},
    \code{loc.start}, \code{loc.end}, \code{num.mark} (windows with reads),
    \code{seg.mean} (mean log2 ratio), \code{state}, \code{copy_ratio},
    \code{copy_number}, and the segment's own level read as a copy number (ratio model; see
    \code{\link{copyhmm_defaults}}, "Segments' levels"): \code{copy_estimate}, the copy
    number that its mean gives at the purity, \eqn{n (2^{seg.mean} - (1 - p)) / p} for a
    chromosome of \eqn{n} normal copies, so that a deep loss at low purity reads near 0 and a
    one-copy loss near 1 whatever state they were given; \code{subclonal}, \code{TRUE} when it
    lies at least 0.25 from the nearest whole number and more than 4 standard errors from it,
    a change carried by part of the tumour's cells; and \code{cellular_fraction}, the share of
    tumour cells that carry a subclonal segment's change, from the whole number on the normal
    side to the next. \code{copy_estimate} is \code{NA} for a segment of fewer than 10 windows
    and under the specified model (no purity), \code{cellular_fraction} for every segment not
    subclonal; and \code{confidence}, the mean of its windows' \code{posterior} (\code{NA}
    under the specified model).

    Coordinates (\code{start}, \code{end}, \code{loc.start}, \code{loc.end}) are integers
    when every end is at most 2147483647 (\code{.Machine$integer.max}), so that they print
    and \code{paste} in full (\code{100000}, not \code{1e+05}), and doubles otherwise; they
    count from 0, with \code{end} the first position after the window.}
  \item{fits}{one row per chromosome: \code{windows}, \code{fitted} (windows with reads), the
    fitted \code{alpha}, \code{beta}, \code{r} and \code{dispersion}, \code{n_iter},
    \code{alpha_beta_diff} and \code{at_cap}, whether the fit stopped at its iteration cap
    instead of converging (\code{NA} for a chromosome without reads).}
  \item{model}{the emission model used.}
  \item{c0, c0_estimated}{the scale used and whether it was estimated.}
  \item{purity, purity_estimated}{the tumour purity used and whether it was estimated.}
  \item{solutions}{ratio model: a data frame of the readings of the genome's levels the model
    considered, ranked, the chosen first: \code{c0}, \code{purity}, \code{ploidy} (the tumour's
    mean copy number over the windows), \code{zero_share} and \code{normal_share} (the shares of
    the windows at 0 and at 2 copies), \code{log_likelihood}, \code{plausible} (at most a tenth
    of the windows at 0 copies) and \code{chosen}; plausible solutions come before implausible
    ones, each by log-likelihood. The rule and its reasons are in
    \code{\link{copyhmm_defaults}}. \code{NULL} under the specified model. A warning names
    another solution when it fits about as well, has another ploidy and calls clearly more of
    the genome normal, and when an estimated purity lies at the edge of its range.}
  \item{ploidy}{the chosen solution's ploidy; \code{NA} without solutions.}
  \item{dispersion}{the genome's overdispersion of the sample counts as the model measures it
    (0 under the specified model, which has none).}
  \item{K, start, unit}{the multipliers, the starting values and the coordinate unit used.}
  \item{copy_numbers, deletion_level}{each state's copy number, and the ratio model's fitted
    level of a homozygous deletion (the copy ratio its windows show in the tumour).}
  \item{sex, sample_sex, control_sex}{the sexes: \code{sample_sex} and \code{control_sex}
    \code{"female"}, \code{"male"} or \code{"unknown"} (also for a table without chrX and chrY), and in
    \code{sex$libraries} each library's sex, whether it was read (\code{inferred}) and its chrX
    and chrY depths against its autosomes, \code{mixed} (the control read as a pool of both
    sexes) and \code{x_copies} (that pool's chrX copies, else NA); \code{sex$chromosomes} the
    sample's normal copies
    per chromosome (no rows for a table without chrX and chrY).}
  \item{gc_curve}{the ratio model's GC curve, a data frame of knots with columns \code{gc}
    (ascending) and \code{shift} (the log-odds taken from each window's share of reads,
    linear between the knots and constant beyond them); no rows when GC was not corrected: the
    table has no \code{gc} column, too few windows carry one, or the model is the specified
    one. With \code{progress = TRUE} the run reports which, in the words of the program
    (\dQuote{GC corrected: a curve of 35 knots from GC 0.315 to 0.594}, \dQuote{GC not
    corrected: the table has no gc column}); \code{print} shows the same line.}
  \item{dropped}{the number of windows without reads.}
  \item{masked}{the number of windows with reads that the GC correction leaves without a state:
    \code{gc} missing or outside 0.2 to 0.8, or \code{mappability} below 0.5 (0 without a
    curve).}
  \item{log_file}{the trace log's path.}
  \item{id, seconds}{the sample's name and each chromosome's fitting time.}
}
\seealso{\code{\link{copyhmm_defaults}}, \code{\link{plot.copyhmm_segmentation}},
  \code{\link{as_granges}},
  \code{\link{write_seg}}, \code{\link{write_params}}, \code{\link{simulate_genome}}}
\examples{
g <- simulate_genome(data.frame(chrom = c("chr1", "chr1", "chr1"),
                                windows = c(20L, 15L, 20L), state = c(1L, 2L, 1L)))
\donttest{
fit <- segment_counts(g)
fit
summary(fit)
specified <- segment_counts(g, model = "specified")
}
}
