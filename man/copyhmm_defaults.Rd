\name{copyhmm_defaults}
\alias{copyhmm_defaults}
\alias{default_multipliers}
\title{The default model and starting values, and their reasons}
\description{
\code{copyhmm_defaults()} returns the values \code{\link{segment_counts}} uses when an argument
is left at its default, from the library's plan of the genome; \code{default_multipliers()} the
specified model's default copy-ratio multipliers. Each rule is written once, in the library,
so that the R package and the command-line tool apply the same definitions; \file{docs/models.md}
in the package's source repository states every rule with its reasons and measurements.
}
\usage{
copyhmm_defaults(x = NULL, chrom = NULL, start = NULL, end = NULL, sample = NULL,
                 control = NULL, model = c("ratio", "specified"), K = NULL)
default_multipliers(n_states = 4L)
}
\arguments{
  \item{x, chrom, start, end, sample, control}{the windows, as for \code{\link{segment_counts}}.}
  \item{model}{the emission model, \code{"ratio"} (the default) or \code{"specified"}.}
  \item{K}{the copy-ratio multipliers, which the estimate of \code{c0} uses; \code{NULL} takes
    the model's default states.}
  \item{n_states}{the number of states, at least 2.}
}
\section{The defaults and their reasons}{
\describe{
  \item{Models}{\code{"specified"} is the library's original model, reached exactly as
    \code{CNV_HMM_func_1} defines it: given the state, a window's sample and control counts are
    Poisson around a shared Gamma-distributed depth, so a wave of depth shared by both libraries
    and any extra variance of one library read as changes of state; it has no purity and no
    dispersion (reported as 1 and 0). Its chain starts in the normal state at a chromosome's
    first window, whose counts never enter the fit, so the first window takes the state of the
    window after it. \code{"ratio"}, the default, is the model that holds on counts as real
    libraries give them (overdispersed, with shared depth waves, impure tumours, outliers,
    deletions, low depth): on the simulated scenarios of \file{bench/scenarios.R} its windows
    right match or exceed DNAcopy's given the true levels, where the specified model's calls
    shatter.}
  \item{Ratio model: emission}{each window's sample count given its total \eqn{N}, beta-binomial
    about the share \eqn{c_0 L_k / (1 + c_0 L_k)}: depth shared by sample and control changes
    the total, not the share, so it cancels. The level of state \eqn{k} in a sample of tumour
    purity \eqn{p} is \eqn{L_k = p K_k + 1 - p}, \eqn{K_k} the tumour's copy ratio (copy number
    \eqn{2 K_k}). The dispersion \eqn{v} (\code{$dispersion}, and per chromosome in
    \code{$fits}) is the variance of a window's log-odds share about its level, the same in every
    state as independent noise in each library gives: about 0 for Poisson counts, about 2 / size
    for negative-binomial counts of that size in each library (measured 0.063 at size 30, 0.19 at
    size 10). One per cent of every state's emission is spread evenly over 0 to \eqn{N}, so a
    single wild window costs less than the two changes of state a segment of its own would need
    and keeps its neighbours' state. The homozygous deletion's level (mismapped reads) is fitted
    genome-wide between 0.001 and 0.1, so deleted windows get a state of their own instead of
    pulling \code{c0} down.}
  \item{Ratio model: states}{copy numbers 1, 2, 3, 4, 5, 6, 8, 10 and 0 (multipliers 0.5, 1,
    1.5, 2, 2.5, 3, 4, 5, 0): the normal state second, where the library's transition fits
    expect it, the deletion last. When runs of at least two neighbouring windows lie far above the top
    state, states at 14, 20, 28, 40 and 56 copies (multipliers 7, 10, 14, 20, 28) are added
    as far as the highest run needs, so that high-level focal amplifications are called at
    their level rather than as outliers; only when the states, rates and weights are the
    defaults. The genome-wide
    ladder is read on the states up to 3 times normal (with 8 and 10 copies among them a ladder
    of half the step could win), the higher ones serve the chromosome fits.}
  \item{Ratio model: first window and fit}{each chromosome is read as if a normal window lay
    one typical gap before its first, so that a change at the start costs what a change costs
    anywhere (with every state equally likely there, calls piled up on the first windows of
    short chromosomes); the first window then takes the state of the window after it, as under
    the specified model. Each chromosome is fitted by
    expectation-maximisation over the library's transition model, its passes in probabilities
    normalised at every window and its expected moves summed per distinct gap length (the same
    results on any number of threads), the rates and \code{r} by golden-section searches over
    the library's brackets, then \eqn{v} by golden-section search; it stops when the
    rates, \code{r} and \eqn{\ln v} move by at most 0.01, or a round gains less in
    log-likelihood than \eqn{10^{-5}}{1e-5} per window (windows the GC correction masks not
    counted) or than 0.1 where that is more, or after 30 rounds (\code{at_cap}). A fixed gain
    alone held longer chromosomes to more rounds with the same calls (5 to 19 rounds on
    1,000,000 windows, 7 to 11 on 3,000,000); per window the fits end after 3 to 6 rounds at any
    length, and below 10,000 windows, where 0.1 is the larger, further rounds only drift along
    the ridge of equal likelihood that evenly spaced windows leave between \code{r} and the
    rates. The states are the most probable path
    (Viterbi): on noisy counts the state of largest posterior window by window calls short
    flickers that the path does not.}
  \item{Ratio model: confidence}{each window's \code{posterior} is the posterior probability of
    its state on the path at the final parameters, from one more backward pass beside the last
    forward pass and the path (about 5\% more time on one thread, measured on 1,000,000
    windows); a segment's \code{confidence} is the mean of its windows'. Where the merge of weak
    segments changed states, the chromosome's posteriors are formed anew for its final states
    under the same fit (one more pass), so a merged window has the posterior of its new state.
    The plot draws a segment below 0.9
    dashed; the VCF's QUAL is \eqn{-10 \log_{10}(1 - confidence)}, at most 99.}
  \item{Ratio model: weak segments}{once every chromosome is fitted, the genome's residual
    noise is measured (each window's log2 ratio less its state's median over the genome; the
    variance of the mean of blocks of 1, 2, 4, ..., 1024 windows, robustly by the median
    absolute deviation), and where the correlation inflates the noise of a segment's mean at
    least 1.2-fold over independent windows (read against blocks of 4), a change of state whose
    two segments' means differ by less than 3 standard deviations of that noise is undone, the
    weakest first, the shorter segment taking the longer one's state. Real libraries carry waves
    of depth of their own, and an unmatched control its batch waves, which the fits alone read
    as short changes. Measured on simulated genomes with an AR(1) of the sample's depth and with
    a control's own wave: segments nearer the truth (the control's wave: 130 to 90 for 79 true,
    breakpoint precision 0.62 to 0.87) and windows right the same or higher; the other scenarios
    of the benchmark unchanged. \code{merge_weak = FALSE} in \code{\link{segment_counts}}
    (\command{copyhmm segment --no-merge-weak}) keeps the fits' states as they are. The
    specified model has no such step.}
  \item{Ratio model: \code{c0}, purity and the ladder}{fitted before any chromosome, by maximum
    likelihood of a mixture of the states over runs of consecutive windows (enough that a run's
    log-odds vary by at most 0.002, at most 50 windows; runs with a change inside left out),
    evaluated over their distinct pairs of counts (a few microseconds per window). Levels are
    \eqn{a + b n} in the copy number \eqn{n}, so a reading that calls another level normal, with
    the purity adjusted, explains the data as well, and a finer one (lower purity, levels half as
    far apart) a little better. The rule: a pure reading is kept unless the best impure one is
    likelier by more than the log of the number of runs, the two compared on the runs that agree
    with both neighbours (runs spanning a change of level lie between levels, where a finer
    impure ladder has one: on overdispersed counts they made a pure genome read impure); within the kept family, of the readings
    within that margin, those whose normal state holds (within 1\%) the most runs, then the
    coarser, then the higher purity. A genome mostly gained by half is thus read as gained, not
    as normal at a purity of two thirds; when the levels are all a factor of two apart, the
    commonest is normal. A pure reading without a window at the normal level gives way to an
    impure one within the margin (over all runs) that has them: at low depth and purity the
    impure ladder's levels lie as a pure ladder's of higher copy numbers would, and that reading
    calls every window gained. It gives way too when it calls under a tenth of the genome normal
    and the impure reading within the margin calls normal more of it than any other copy
    number (an impure genome with few events read as a pure, almost wholly gained one). A reading that puts more than a tenth of the windows at 0 copies
    is implausible (homozygous deletions remove genes a cell needs, and span well under a
    percent of a tumour's genome; far more is the ladder read a rung or two too high, one-copy
    losses or the 2-copy regions of a doubled genome taken for 0 copies): when the rule falls on
    one, it chooses again among the plausible readings, the coarser reading (twice the step, the
    normal level kept) of an implausible finer one added. A plausible choice at purity at most
    1/2 whose 0 copies lie mostly in stretches longer than 50 windows gives way to its coarser
    reading, twice the purity, when that is plausible: long stretches at 0 copies are one-copy
    losses read at half the purity, and the levels between the coarser ladder's rungs are
    changes in part of the tumour's cells (see "Segments' levels"). Every reading considered is
    in the result's \code{solutions} with its ploidy (the tumour's mean copy number over the windows,
    weighted by window) and its shares at 0 and 2 copies, the chosen first; \code{ploidy =}
    takes the solution of the nearest ploidy, \code{solution =} one row. A warning names a
    solution as likely (within the margin) of another ploidy (by at least 0.5) calling at least
    a tenth more of the windows normal, and an estimated purity within 0.01 of its lowest, 0.05.
    Measured (\code{bench/copy_numbers.R}, 3 seeds): a whole-genome-doubled tumour (ploidy 3.7,
    purity 0.6) went from windows right 0.001 (24\% called 0 copies) to 0.991, DNAcopy 0.991;
    the combined worst case (negative-binomial size 20, waves, depth 8, purity 0.45, outliers,
    3\% homozygous deletions) from 0.004 to above DNAcopy's 0.860. A \code{c0} or
    \code{purity} given is used as it is. Measured on 39
    simulated genomes of an independent simulator: \code{c0} within 0.7\% of the truth on every
    one (depth 5 with losses included), purity within 0.003 at 0.6 and 0.3. The full rules and
    reasons are in \file{docs/models.md} of the source repository.}
  \item{Multipliers \code{K}}{under the specified model, state 0 is a one-copy loss (0.5), state 1
    normal (1), and every further state adds one copy (1.5, 2, ...): the default four states are
    one to four copies of a diploid genome. State 1 must be the normal state with multiplier 1:
    the chain starts there, the first emission fit takes every window to be in it, and its
    transition row is searched over a far wider bracket than the others. A multiplier of 0 is not
    a default: it gives every window with a single sample read probability 0.}
  \item{\code{c0} (specified model)}{the normal state is the most common one, not the only one, so
    a ratio of genome totals is biased by every gain and loss. Given a window's total, its sample
    count is binomial with success probability \eqn{c_0 K_k / (1 + c_0 K_k)} in state \eqn{k}
    whatever the window's depth, so \code{c0} and each state's share are fitted together by
    maximum likelihood over the multipliers \code{K}. The tallest peak of the per-window log
    ratios (median of the 0.2-wide interval of natural-log ratios holding most windows, then the
    ratio of totals within 0.1 of it) may belong to any state, so the fit starts once for each
    state, taking the peak's windows to be in it; of the fits whose commonest state is the normal
    one, the likeliest wins. On simulated genomes with a quarter or a third gained, or a quarter
    gained and a sixth lost, it is within about 1\% at 100 reads per window and 3\% at 30; with 15
    reads per window and the normal state barely the commonest it can take another state as
    normal. The estimate is reported in \code{$c0}.}
  \item{\code{alpha}, \code{beta} (specified model)}{the moments of the control counts: with mean
    \eqn{m} and variance \eqn{v}, \eqn{\alpha = m^2 / (v - m)} and \eqn{\beta = \alpha / m}, the
    Gamma-Poisson mixture that matches them, kept inside the library's search brackets
    (\code{alpha} in [0.01, 100], \code{beta} in [0.001, 99]). The first rounds of the fit refine
    both.}
  \item{Coordinates}{each chromosome restarts at 0; a window's coordinate is its midpoint less
    the first window's, divided by the coordinate unit \code{$unit}: ten times the median gap
    between neighbouring midpoints within chromosomes. A gap of \eqn{d} units opens a change of
    state with probability \eqn{1 - e^{-r d}}. The fit searches \code{r} in [0, 1] with absolute
    tolerance 0.001. Where the data tell the decay apart (changes fall more often on longer gaps)
    the fit ends near \eqn{r = 10 f} for \eqn{f} changes per typical gap, inside [0.01, 0.7] for
    segments of 15 to 1000 windows; a unit of one gap put it at the search's resolution for long
    segments, a unit of a hundred gaps against 1 for segments shorter than 100 windows. On evenly
    spaced windows only the product of the decay and the leaving rates is seen, so the fit keeps
    \code{r} near its start; where no change falls on a longer gap the likelihood grows with
    \code{r} and the fit ends at the top of its search, without effect on the states.}
  \item{\code{r}}{0.5, the middle of the search: a change opportunity at 4.9\% of typical
    gaps.}
  \item{\code{p_mat}}{zero diagonal, every other rate \eqn{0.2 / (S - 1)}: each state leaves with
    total rate 0.2, spread evenly over the others, so no state is favoured before the data speak
    and the first pass expects a change about every 100 windows.}
  \item{\code{weights}}{0 for every state: no penalty on leaving a state beyond the likelihood.
    A positive weight gives fewer, longer segments of that state.}
  \item{Windows without reads}{the model excludes the pair of counts (0, 0), so such windows
    carry no information: they are dropped before the call, reported, and get no state.}
  \item{Log2 ratios and \code{seg.mean}}{a window's log2 ratio is
    \eqn{\log_2((sample + 0.5) / (c_0 (control + 0.5)))}, the half counts keeping windows with one
    zero count finite; a segment's \code{seg.mean} is the mean of its windows' log2 ratios.}
  \item{Segments' levels}{the ratio model's states give each segment a whole copy number; its
    own mean, read at the purity, tells a level between two of them (a change in part of the
    tumour's cells) or below the ladder (a deep loss at low purity) apart. A segment of at least
    10 windows gets \code{copy_estimate} \eqn{n (2^{seg.mean} - (1 - p)) / p}; it is
    \code{subclonal} when that lies at least 0.25 from the nearest whole number (a quarter of
    the step: noise and a small bias in the level stay below it) and more than 4 of its standard
    errors from it (\eqn{n 2^{seg.mean} \ln 2 \, sd / (p \sqrt{m})} over its \eqn{m} windows),
    with \code{cellular_fraction} the share of the step from the whole number on the normal
    side to the next. The states, the purity and the copy numbers are not changed by it. When
    the genome-wide mixture shows such levels (states at 1.5 and 2.5 copies raise the
    likelihood of its interior runs by more than 3 times ln of their number, the dispersion
    refitted on both sides so that waves of the noise do not count), the fits get those two
    states (after the defaults' ladder, before the high states and the deletion; never with
    \code{c0} or \code{purity} given), reported as 1 and 3 copies, a loss or a gain in part of
    the cells, with their segments \code{subclonal}.}
}
}
\value{
\code{copyhmm_defaults()}: a list with \code{model}, \code{K}, \code{c0}, \code{purity},
\code{dispersion}, \code{alpha}, \code{beta}, \code{r}, \code{p_mat}, \code{weights} and
\code{unit}, computed from the windows with reads.
\code{default_multipliers()}: a numeric vector of \code{n_states} multipliers, the specified
model's ladder (its default states are \code{default_multipliers(4)}).
}
\examples{
default_multipliers()
g <- simulate_genome(data.frame(chrom = "chr1", windows = c(300L, 100L), state = c(1L, 2L)))
copyhmm_defaults(g)$c0
}
