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
  shown <- utils::head(x$segments, 10L)
  for (name in c("loc.start", "loc.end")) shown[[name]] <- coordinates_text(shown[[name]])
  print(shown, row.names = FALSE)
  if (nrow(x$segments) > nrow(shown)) {
    cat(sprintf("... %s more\n", counted(nrow(x$segments) - nrow(shown), "segment")))
  }
  invisible(x)
}

# "c0 1.23 (estimated), purity 0.8 (given), dispersion 0.01"
levels_text <- function(x) {
  how <- function(estimated) if (estimated) "estimated" else "given"
  sprintf("c0 %.6g (%s), purity %.4g (%s), dispersion %.4g", x$c0, how(x$c0_estimated),
          x$purity, how(x$purity_estimated), x$dispersion)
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

# Colours by copy ratio: losses blue, normal grey, gains from orange to dark red.
# A colour per state: losses in blues (deeper for fewer copies), normal grey, gains from orange
# to dark red in order of their copy ratio, whatever the order of the states.
state_colours <- function(K) {
  ranked <- function(palette, v) {
    grDevices::colorRampPalette(palette)(max(2L, length(v)))[rank(v, ties.method = "first")]
  }
  colours <- rep("grey55", length(K))
  loss <- K < 1
  gain <- K > 1
  colours[loss] <- ranked(c("#053061", "#4393c3"), K[loss])
  colours[gain] <- ranked(c("#f1a340", "#d7301f", "#7f0000"), K[gain])
  colours
}

#' @export
plot.copyhmm_segmentation <- function(x, ylim = NULL, main = NULL, ...) {
  w <- x$windows[!is.na(x$windows$state), ]
  chroms <- unique(x$windows$chrom)
  lengths <- vapply(chroms, function(ch) max(x$windows$end[x$windows$chrom == ch]), double(1))
  offset <- stats::setNames(c(0, cumsum(lengths))[seq_along(chroms)], chroms)
  at <- function(chrom, pos) offset[chrom] + pos
  mid <- at(w$chrom, (w$start + w$end) / 2)
  if (is.null(ylim)) ylim <- range(stats::quantile(w$log2_ratio, c(0.001, 0.999)), -1, 1)
  colours <- state_colours(x$K)
  graphics::plot(mid, pmin(pmax(w$log2_ratio, ylim[1]), ylim[2]), pch = 20, cex = 0.6,
                 col = colours[w$state + 1L], ylim = ylim, xaxt = "n", xaxs = "i",
                 xlim = c(0, sum(lengths)), xlab = "chromosome", ylab = "log2 ratio",
                 main = if (is.null(main)) sprintf("copyhmm segmentation of %s", x$id) else main,
                 ...)
  graphics::abline(h = 0, col = "grey80")
  graphics::abline(v = offset[-1L], col = "grey40", lty = 3)
  s <- x$segments
  graphics::segments(at(s$chrom, s$loc.start), s$seg.mean, at(s$chrom, s$loc.end), s$seg.mean,
                     lwd = 2.5, col = "black")
  graphics::axis(1, at = offset + lengths / 2, labels = chroms, tick = FALSE, cex.axis = 0.8)
  shown <- sort(unique(w$state)) + 1L
  shown <- shown[order(x$K[shown])]
  graphics::legend("topright", legend = sprintf("copy ratio %g (%d copies)", x$K[shown],
                                                x$copy_numbers[shown]),
                   col = colours[shown], pch = 20, bg = "white", box.col = "grey80",
                   cex = 0.75, horiz = TRUE)
  invisible(x)
}
