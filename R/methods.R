# print(), summary() and plot() of a segmentation.

#' @export
print.copyhmm_segmentation <- function(x, ...) {
  # Values near 0 beside larger ones in fixed notation, not as 0e+00.
  op <- options(scipen = 6L)
  on.exit(options(op))
  w <- x$windows
  cat(sprintf("copyhmm segmentation of '%s': %s on %s, %s\n", x$id, counted(nrow(w), "window"),
              counted(length(unique(w$chrom)), "chromosome"), counted(nrow(x$segments), "segment")))
  cat(sprintf("model %s; %s\n", x$model, levels_text(x)))
  cat(sprintf("%s without reads dropped; trace log %s\n", counted(x$dropped, "window"),
              x$log_file))
  if (!is.null(x$gc_curve)) {
    cat(gc_text(x$gc_curve, "gc" %in% names(w)),
        if (isTRUE(x$masked > 0)) sprintf("; %s masked", counted(x$masked, "window")), "\n",
        sep = "")
  }
  if (isTRUE(x$sex$present)) cat(sexes_text(x$sex$libraries), "\n", sep = "")
  print_solutions(x$solutions)
  shown <- utils::head(x$segments, 10L)
  for (name in c("loc.start", "loc.end")) shown[[name]] <- coordinates_text(shown[[name]])
  print(shown, row.names = FALSE)
  if (nrow(x$segments) > nrow(shown)) {
    cat(sprintf("... %s more\n", counted(nrow(x$segments) - nrow(shown), "segment")))
  }
  invisible(x)
}

# "sexes: sample female (read: chrX 1.01, chrY 0.002), control male (given)"; a control pooled
# from females and males adds "; a pool with males: chrX 1.75 copies".
sexes_text <- function(libraries) {
  one <- function(i) {
    l <- libraries[i, ]
    how <- if (!l$inferred) "given" else
      sprintf("read: chrX %s, chrY %s", format(signif(l$x_depth, 3)), format(signif(l$y_depth, 3)))
    if (isTRUE(l$mixed)) {
      how <- sprintf("%s; a pool with males: chrX %s copies", how, format(signif(l$x_copies, 3)))
    }
    sprintf("%s %s (%s)", l$library, l$sex, how)
  }
  paste0("sexes: ", one(1L), ", ", one(2L))
}

# "c0 1.23 (estimated), purity 0.8 (given), dispersion 0.01"; a segmentation read from the
# program's tables does not know how its levels came about (NA), nor its dispersion.
levels_text <- function(x) {
  how <- function(estimated) {
    if (is.na(estimated)) "" else if (estimated) " (estimated)" else " (given)"
  }
  ploidy <- if (is.null(x$ploidy) || is.na(x$ploidy)) "" else sprintf(", ploidy %.3g", x$ploidy)
  sprintf("c0 %.6g%s, purity %.4g%s%s, dispersion %.4g", x$c0, how(x$c0_estimated),
          x$purity, how(x$purity_estimated), ploidy, x$dispersion)
}

# The first solutions, the chosen one marked, and how many more there are.
print_solutions <- function(solutions, most = 5L) {
  if (is.null(solutions) || nrow(solutions) == 0L) return(invisible())
  shown <- utils::head(solutions, most)
  table <- data.frame(c0 = signif(shown$c0, 5), purity = signif(shown$purity, 3),
                      ploidy = round(shown$ploidy, 2), zero_share = round(shown$zero_share, 3),
                      log_likelihood = round(shown$log_likelihood, 1),
                      plausible = shown$plausible, chosen = ifelse(shown$chosen, "*", ""))
  cat("solutions (readings of c0, purity and ploidy, the chosen first):\n")
  print(table, row.names = FALSE)
  if (nrow(solutions) > most) {
    cat(sprintf("... %s more in $solutions\n", counted(nrow(solutions) - most, "solution")))
  }
}

# Coordinates as whole numbers, never in scientific notation.
coordinates_text <- function(v) formatC(v, format = "f", digits = 0, big.mark = "")

#' @export
summary.copyhmm_segmentation <- function(object, ...) {
  w <- object$windows
  fitted <- !is.na(w$state)
  S <- length(object$K)
  by_state <- data.frame(state = seq_len(S) - 1L, multiplier = object$K,
                         copy_number = object$copy_numbers,
                         windows = tabulate(w$state[fitted] + 1L, S),
                         segments = tabulate(object$segments$state + 1L, S))
  structure(c(object[c("id", "model", "dropped", "c0", "c0_estimated", "purity",
                       "purity_estimated", "dispersion", "fits")],
               list(windows = nrow(w), segments = nrow(object$segments), by_state = by_state)),
            class = "summary.copyhmm_segmentation")
}

#' @export
print.summary.copyhmm_segmentation <- function(x, ...) {
  op <- options(scipen = 6L)
  on.exit(options(op))
  cat(sprintf("copyhmm segmentation of '%s', model %s\n", x$id, x$model))
  cat(sprintf("  %s (%s without reads dropped), %s\n  %s\n", counted(x$windows, "window"),
              whole(x$dropped), counted(x$segments, "segment"), levels_text(x)))
  cat("\nWindows and segments by state:\n")
  print(x$by_state, row.names = FALSE)
  cat("\nFitted parameters by chromosome:\n")
  print(x$fits, row.names = FALSE, digits = 5)
  capped <- x$fits$chrom[x$fits$at_cap %in% TRUE]
  if (length(capped) > 0L) {
    cat(sprintf("\nThe fit stopped at its iteration cap, before converging, on: %s\n",
                paste(capped, collapse = ", ")))
  }
  invisible(x)
}

# ---- plot(): log2 ratios along the genome, one chromosome or a region of one ----

#' @export
plot.copyhmm_segmentation <- function(x, chrom = NULL, from = NULL, to = NULL, ylim = NULL,
                                      main = NULL, ...) {
  view <- plot_view(x$windows$chrom, x$windows$end, chrom, from, to, "the segmentation")
  if (!is.null(ylim) && !(is.numeric(ylim) && length(ylim) == 2L && all(is.finite(ylim)) &&
                          ylim[1] < ylim[2])) {
    fail("'ylim' must be two finite numbers, the lower first")
  }
  w <- in_view(x$windows[!is.na(x$windows$state), ], view, "start", "end")
  s <- in_view(x$segments, view, "loc.start", "loc.end")
  if (is.null(ylim)) {
    ylim <- if (nrow(w) == 0L) c(-1, 1)
            else range(stats::quantile(w$log2_ratio, c(0.001, 0.999)), -1, 1)
  }
  colours <- state_colours(x$K)
  levels <- state_log2_levels(x)
  op <- graphics::par(mar = c(4.2, 4.1, 4.6, 4.1))
  on.exit(graphics::par(op))
  graphics::plot(NA, xlim = view$xlim, ylim = ylim, xaxs = "i", xaxt = "n", yaxt = "n",
                 xlab = "", ylab = "log2 ratio", ...)
  graphics::axis(2, las = 1, cex.axis = 0.85)
  shown <- sort(unique(w$state)) + 1L
  shown <- shown[order(x$K[shown])]
  graphics::abline(h = levels[shown], col = "grey85", lty = 3)
  graphics::abline(h = 0, col = "grey70")
  draw_position_axis(view)
  clipped <- draw_windows(w, view, ylim, colours)
  doubtful <- doubtful_segments(x$segments, s)
  graphics::segments(view$offset[s$chrom] + pmax(s$loc.start, view$xlim[1]),
                     into_ylim(s$seg.mean, ylim),
                     view$offset[s$chrom] + pmin(s$loc.end, view$xlim[2]),
                     into_ylim(s$seg.mean, ylim), lwd = 2.5,
                     col = ifelse(doubtful, "grey45", "black"), lty = ifelse(doubtful, 2L, 1L))
  copy_number_axis(levels, x$copy_numbers, ylim, x$purity)
  key <- state_key(x, shown, colours, clipped, any(doubtful))
  height <- top_legend(key$legend, col = key$col, pt.bg = key$col, pch = key$pch, lty = key$lty,
                       lwd = key$lwd)
  if (is.null(main)) main <- sprintf("copyhmm segmentation of %s%s", x$id, view$title)
  graphics::title(main, line = height + 0.6)
  invisible(x)
}

into_ylim <- function(y, ylim) pmin(pmax(y, ylim[1]), ylim[2])

# The rows of a table of ranges that overlap the view.
in_view <- function(t, view, start, end) {
  if (view$genome) return(t)
  t[t$chrom == view$chrom & t[[end]] > view$from & t[[start]] < view$to, , drop = FALSE]
}

# Windows at their midpoints; those beyond ylim at its edge, as triangles pointing the way
# they lie. Returns which of the two kinds there are.
draw_windows <- function(w, view, ylim, colours) {
  # In doubles: the sum of two integer coordinates past 2^30 would overflow.
  x <- view$offset[w$chrom] + (as.double(w$start) + w$end) / 2
  col <- colours[w$state + 1L]
  y <- w$log2_ratio
  cex <- if (nrow(w) > 400L) 0.6 else 0.9
  high <- y > ylim[2]
  low <- y < ylim[1]
  inside <- !high & !low
  graphics::points(x[inside], y[inside], pch = 20, cex = cex, col = col[inside])
  graphics::points(x[high], rep(ylim[2], sum(high)), pch = 24, cex = cex * 0.8, col = col[high],
                   bg = col[high])
  graphics::points(x[low], rep(ylim[1], sum(low)), pch = 25, cex = cex * 0.8, col = col[low],
                   bg = col[low])
  c(above = any(high), below = any(low))
}

# The log2 ratio each state's windows lie at: log2 of its level c0-free, purity K + 1 - purity,
# the ratio model's homozygous deletion at its fitted residual level. NA where it has none.
state_log2_levels <- function(x) {
  K <- x$K
  if (x$model == "ratio") {
    K[K == 0] <- if (is.null(x$deletion_level)) NA_real_ else x$deletion_level
  }
  level <- x$purity * K + 1 - x$purity
  ifelse(!is.na(level) & level > 0, log2(level), NA_real_)
}

# The copy numbers of the states on the right, at their levels.
copy_number_axis <- function(levels, copy_numbers, ylim, purity) {
  on <- !is.na(levels) & levels >= ylim[1] & levels <= ylim[2]
  graphics::axis(4, at = levels[on], labels = copy_numbers[on], las = 1, cex.axis = 0.8,
                 tcl = -0.3, mgp = c(3, 0.5, 0))
  label <- if (purity < 1) sprintf("copy number (purity %.2g)", purity) else "copy number"
  graphics::mtext(label, side = 4, line = 2.2)
}

# The confidence (mean posterior of its windows' states) below which a segment is drawn dashed.
low_confidence <- 0.9

# Which segments of s are drawn as doubtful: confidence below low_confidence, or not known where
# the segmentation has confidences at all; a model without posteriors (the specified one) marks
# none.
doubtful_segments <- function(all, s) {
  if (is.null(all$confidence) || all(is.na(all$confidence))) return(rep(FALSE, nrow(s)))
  !((s$confidence >= low_confidence) %in% TRUE)
}

# "0 copies", "1 copy", "3 copies".
copies_text <- function(n) sprintf("%d %s", n, ifelse(n == 1, "copy", "copies"))

# The legend of the states shown, by copy ratio, of the triangles when there are some, and of
# the dashed line when a segment is drawn so.
state_key <- function(x, shown, colours, clipped, doubtful = FALSE) {
  marks <- c(above = "above the scale", below = "below the scale")[clipped]
  dashed <- if (doubtful) sprintf("confidence < %g", low_confidence)
  n <- length(shown) + length(marks)
  list(legend = unname(c(sprintf("%s (ratio %g)", copies_text(x$copy_numbers[shown]),
                                 x$K[shown]), marks, dashed)),
       col = c(colours[shown], rep("grey40", length(marks)), if (doubtful) "grey45"),
       pch = unname(c(rep(20L, length(shown)), c(above = 24L, below = 25L)[names(marks)],
                      if (doubtful) NA_integer_)),
       lty = c(rep(0L, n), if (doubtful) 2L), lwd = c(rep(1, n), if (doubtful) 2.5))
}

# A legend centred in the top margin, on one row if it fits and on two otherwise, read row by
# row. The arguments in ... are legend()'s, one value or one per entry. Returns its height in
# margin lines.
top_legend <- function(legend, ...) {
  usr <- graphics::par("usr")
  args <- list(x = mean(usr[1:2]), y = usr[4], legend = legend, xjust = 0.5, yjust = 0,
               xpd = NA, bty = "n", cex = 0.8, horiz = TRUE, ...)
  if (do.call(graphics::legend, c(args, plot = FALSE))$rect$w > diff(usr[1:2])) {
    # legend() fills its columns first: the entries are put in the order that reads across.
    n <- length(legend)
    k <- ceiling(n / 2)
    order <- c(rbind(seq_len(k), k + seq_len(k)))
    order <- order[order <= n]
    per_entry <- vapply(args, function(a) length(a) == n, logical(1))
    args[per_entry] <- lapply(args[per_entry], `[`, order)
    args$horiz <- FALSE
    args$ncol <- k
  }
  box <- do.call(graphics::legend, args)$rect
  inches <- diff(graphics::grconvertY(c(usr[4], box$top), "user", "inches"))
  inches / (graphics::par("mex") * graphics::par("csi"))
}

# Colours by copy ratio, whatever the order of the states: a homozygous deletion navy, other
# losses blue, normal grey, gains in hues that stay apart, in order of their copy ratio.
state_colours <- function(K) {
  colours <- rep("grey55", length(K))
  loss <- K > 0 & K < 1
  colours[K == 0] <- deletion_colour
  colours[loss] <- grDevices::colorRampPalette(c(loss_colour, "#9ecae1"))(
    max(1L, sum(loss)))[rank(-K[loss], ties.method = "first")]
  gain <- K > 1
  colours[gain] <- gain_colours[(rank(K[gain], ties.method = "first") - 1L) %%
                                  length(gain_colours) + 1L]
  colours
}

deletion_colour <- "#08306b"
loss_colour <- "#4292c6"
gain_colours <- c("#e69f00", "#d7301f", "#7a0177", "#e7298a", "#8c510a", "#4d9221", "#000000")

# ---- Positions along the genome: shared by the plots of a segmentation and of a cohort ----

# Where each chromosome starts on one axis for the whole genome: chromosomes in the order they
# first appear, each as long as its furthest end.
genome_axis <- function(chrom, end) {
  chroms <- unique(chrom)
  lengths <- vapply(split(as.double(end), factor(chrom, levels = chroms)), max, double(1))
  list(chroms = chroms, lengths = lengths,
       offset = stats::setNames(c(0, cumsum(lengths))[seq_along(chroms)], chroms),
       total = sum(lengths))
}

# What a plot shows along x: the whole genome, chromosome after chromosome, or one chromosome
# from 'from' to 'to' (by default all of it), positions on it as they are.
plot_view <- function(chrom_of, end_of, chrom, from, to, what) {
  axis <- genome_axis(chrom_of, end_of)
  if (is.null(chrom)) {
    if (!is.null(from) || !is.null(to)) {
      fail("'from' and 'to' select part of one chromosome: give 'chrom' as well")
    }
    return(c(axis, list(genome = TRUE, xlim = c(0, axis$total), title = "")))
  }
  if (is.factor(chrom)) chrom <- as.character(chrom)
  if (!is.character(chrom) || length(chrom) != 1L || is.na(chrom)) {
    fail("'chrom' must be a single chromosome name")
  }
  if (!chrom %in% axis$chroms) {
    listed <- if (length(axis$chroms) > 8L) c(axis$chroms[1:7], "...") else axis$chroms
    fail("'chrom' is '%s', not a chromosome of %s (%s)", chrom, what,
         paste(listed, collapse = ", "))
  }
  chrom_end <- axis$lengths[[chrom]]
  from <- if (is.null(from)) 0 else checked_position(from, "from")
  to <- if (is.null(to)) chrom_end else checked_position(to, "to")
  if (from >= chrom_end) {
    fail("'from' (%s) is not before the end of %s (%s)", coordinates_text(from), chrom,
         coordinates_text(chrom_end))
  }
  if (from >= to) {
    fail("'from' (%s) must be below 'to' (%s)", coordinates_text(from), coordinates_text(to))
  }
  whole <- from == 0 && to == chrom_end
  list(genome = FALSE, chrom = chrom, from = from, to = to, xlim = c(from, to),
       offset = stats::setNames(0, chrom),
       title = if (whole) sprintf(", %s", chrom)
               else sprintf(", %s from %s to %s Mb", chrom, mb_text(from), mb_text(to)))
}

checked_position <- function(v, name) {
  if (!is.numeric(v) || length(v) != 1L || !is.finite(v) || v < 0) {
    fail("'%s' must be a single non-negative position", name)
  }
  as.double(v)
}

# Positions in Mb, as short as they can be: "0", "2.5", "120".
mb_text <- function(p) trimws(formatC(round(p / 1e6, 6), format = "fg", digits = 7))

# A round step of 1, 2 or 5 times a power of ten, at least 'least'.
round_step <- function(least) {
  base <- 10^floor(log10(least))
  base * c(1, 2, 5, 10)[which(c(1, 2, 5, 10) * base >= least)[1]]
}

# The x axis: Mb ticks; over the genome they restart on each chromosome, whose names stand below
# at their middles (on two rows where one would crowd them), with lines between them.
draw_position_axis <- function(view, col = "grey40", lty = 3) {
  if (!view$genome) {
    ticks <- pretty(view$xlim, n = 8)
    ticks <- ticks[ticks >= view$xlim[1] & ticks <= view$xlim[2]]
    graphics::axis(1, at = ticks, labels = mb_text(ticks), cex.axis = 0.8, tcl = -0.3,
                   mgp = c(3, 0.4, 0))
    graphics::title(xlab = sprintf("position on %s (Mb)", view$chrom), line = 2)
    return(invisible())
  }
  graphics::abline(v = view$offset[-1L], col = col, lty = lty)
  step <- round_step(view$total / 40)
  within <- lapply(view$lengths, function(len) {
    p <- seq(0, len, by = step)
    p[p == 0 | p < len - 0.3 * step]
  })
  at <- unlist(within, use.names = FALSE)
  starts <- rep(view$offset, lengths(within))
  # The starts are marked by the lines between the chromosomes; 0 is not written out.
  graphics::axis(1, at = starts + at, labels = ifelse(at == 0, "", mb_text(at)),
                 cex.axis = 0.65, tcl = -0.25, mgp = c(3, 0.25, 0))
  mids <- view$offset + view$lengths / 2
  cex <- 0.8
  crowded <- length(mids) > 1L &&
    any(diff(mids) < graphics::strwidth(view$chroms, cex = cex)[-1L] * 1.2)
  rows <- if (crowded) rep_len(c(1.1, 1.8), length(mids)) else rep(1.1, length(mids))
  for (line in unique(rows)) {
    graphics::axis(1, at = mids[rows == line], labels = view$chroms[rows == line], tick = FALSE,
                   cex.axis = cex, mgp = c(3, line, 0), font = 2)
  }
  graphics::title(xlab = "chromosome; position on it (Mb)", line = if (crowded) 3 else 2.4)
}
