# Simulated genomes with known copy-number states, for examples, tests and benchmarks.
#
# Every feature is off by default, and a feature that is off draws no random numbers, so the
# default genome is the plain Gamma-Poisson one, draw for draw.

#' @export
simulate_genome <- function(layout, window = 10000, depth = 100, c0 = 1.2,
                            K = default_multipliers(4L), shape = 20, empty = 0, seed = 1L,
                            bias = 0, noisy = 0, low_mappability = 0, size = Inf, purity = 1,
                            outliers = 0, homdel = 0, male = FALSE, background = 1L,
                            event_share = 0.3, event_windows = c(20, 1000),
                            start_aberrant = FALSE, gc_slope = NULL, control_wave = 0,
                            sample_noise = NULL) {
  check_multipliers(K)
  check_positive(window, "window")
  check_positive(depth, "depth")
  check_positive(c0, "c0")
  check_positive(shape, "shape")
  if (!is.numeric(size) || length(size) != 1L || is.na(size) || size <= 0) {
    fail("'size' must be a single positive number (Inf for Poisson counts)")
  }
  if (!is_number(bias) || bias < 0) fail("'bias' must be a single non-negative finite number")
  if (!is.null(gc_slope) && (!is.numeric(gc_slope) || length(gc_slope) != 2L || any(!is.finite(gc_slope)))) {
    fail("'gc_slope' must be NULL or two finite numbers, the sample's and the control's slope")
  }
  if (!is_number(control_wave) || control_wave < 0) {
    fail("'control_wave' must be a single non-negative finite number")
  }
  if (!is.null(sample_noise) && (!is.numeric(sample_noise) || length(sample_noise) != 2L ||
                                 any(!is.finite(sample_noise)) || sample_noise[1] < 0 ||
                                 abs(sample_noise[2]) >= 1)) {
    fail("'sample_noise' must be NULL or two numbers, a non-negative sd and a lag-1 correlation in (-1, 1)")
  }
  fractions <- list(empty = empty, noisy = noisy, low_mappability = low_mappability,
                    purity = purity, outliers = outliers, homdel = homdel,
                    event_share = event_share)
  for (name in names(fractions)) check_fraction(fractions[[name]], name)
  if (!is_number(seed)) fail("'seed' must be a single finite number")
  if (!is.logical(male) || length(male) != 1L || is.na(male)) fail("'male' must be TRUE or FALSE")

  if (exists(".Random.seed", envir = globalenv())) {
    saved <- get(".Random.seed", envir = globalenv())
    on.exit(assign(".Random.seed", saved, envir = globalenv()))
  } else {
    on.exit(rm(".Random.seed", envir = globalenv()))
  }
  set.seed(seed)
  if (!is.data.frame(layout)) {
    layout <- random_layout(layout, K, background, event_share, event_windows, start_aberrant)
  }
  check_layout(layout, K)
  chrom <- rep(as.character(layout$chrom), layout$windows)
  state <- rep(as.integer(layout$state), layout$windows)
  index <- stats::ave(seq_along(chrom), chrom, FUN = seq_along)
  n <- length(chrom)
  on_x <- male & chrom %in% c("chrX", "X")
  on_y <- male & chrom %in% c("chrY", "Y")
  if (male && !any(on_x)) fail("'male' needs a chromosome named chrX (or X) in 'layout'")

  # Depth shared by sample and control: the Gamma draw of the model, then the smooth wave, the
  # noisy and the low-mappability windows.
  lambda <- stats::rgamma(n, shape = shape, rate = shape / depth)
  if (bias > 0) lambda <- lambda * depth_wave(chrom, bias)
  if (noisy > 0) {
    hit <- stats::runif(n) < noisy
    lambda[hit] <- lambda[hit] * exp(stats::rnorm(sum(hit), 0, noisy_sdlog))
  }
  if (low_mappability > 0) {
    hit <- stats::runif(n) < low_mappability
    lambda[hit] <- lambda[hit] * low_mappability_depth
  }
  # What each library has of its own: a depth that follows GC by its own slope, and the
  # control's batch wave.
  gc <- if (!is.null(gc_slope)) gc_track(n) else NULL
  sample_own <- if (!is.null(gc)) gc_factor(gc, gc_slope[1]) else 1
  control_own <- if (!is.null(gc)) gc_factor(gc, gc_slope[2]) else 1
  if (control_wave > 0) control_own <- control_own * batch_wave(chrom, control_wave)
  if (!is.null(sample_noise)) sample_own <- sample_own * ar1_depth(chrom, sample_noise[1], sample_noise[2])

  # The tumour's copy ratio against the control's genome, and what the sample shows of it
  # after mixing with normal cells.
  tumour <- K[state + 1L] * ifelse(on_x | on_y, 0.5, 1)
  deleted <- if (homdel > 0) deletion_runs(chrom, homdel) else logical(n)
  tumour[deleted] <- 0
  seen <- pmax(purity * tumour + (1 - purity) * ifelse(on_x | on_y, 0.5, 1), 0)
  seen[deleted] <- pmax(seen[deleted], mismapped)
  control_mean <- ifelse(on_y, mismapped, 1) * lambda * control_own
  sample_mean <- c0 * seen * lambda * sample_own
  if (outliers > 0) {
    hit <- stats::runif(n) < outliers
    up <- stats::runif(sum(hit)) < 0.5
    log2_factor <- stats::runif(sum(hit), 1.5, 3) * ifelse(up, 1, -1)
    sample_mean[hit] <- sample_mean[hit] * 2^log2_factor
  }
  control <- draw_counts(control_mean, size)
  sample <- draw_counts(sample_mean, size)
  no_reads <- stats::runif(n) < empty
  control[no_reads] <- 0L
  sample[no_reads] <- 0L

  ratio <- tumour
  ratio[on_y] <- NA_real_
  true_state <- state
  moved <- deleted | on_x | on_y
  true_state[moved] <- match(round(ratio[moved], 12), round(K, 12)) - 1L
  out <- data.frame(chrom = chrom, start = (index - 1) * window, end = index * window,
                    sample = as.integer(sample), control = as.integer(control),
                    true_state = true_state, true_copy_ratio = ratio,
                    true_copy_number = 2 * tumour, stringsAsFactors = FALSE)
  if (!is.null(gc)) out <- cbind(out[1:5], gc = gc, out[-(1:5)])
  attr(out, "c0") <- c0
  attr(out, "purity") <- purity
  out
}

# Shares of a window's depth: a noisy window's extra lognormal factor (sd of its natural log),
# a low-mappability window's depth, and the reads mismapped into a region without copies.
noisy_sdlog <- 0.8
low_mappability_depth <- 0.05
mismapped <- 0.02

check_positive <- function(value, name) {
  if (!is_number(value) || value <= 0) fail("'%s' must be a single positive finite number", name)
}

# The simulation's states: at least two non-negative copy ratios, the second the normal one.
check_multipliers <- function(K) {
  if (!is.numeric(K) || length(K) < 2L || any(!is.finite(K)) || any(K < 0)) {
    fail("'K' must hold a non-negative finite copy ratio for each of at least 2 states")
  }
  if (K[2] != 1) fail("'K'[2] is state 1, the normal state: its copy ratio must be 1, got %s", format(K[2]))
}

check_fraction <- function(value, name) {
  if (!is_number(value) || value < 0 || value > 1) {
    fail("'%s' must be a single number from 0 to 1", name)
  }
}

check_layout <- function(layout, K) {
  if (!is.data.frame(layout) || !all(c("chrom", "windows", "state") %in% names(layout))) {
    fail("'layout' must be a data frame with columns 'chrom', 'windows' and 'state'")
  }
  if (any(layout$windows < 1) || any(!layout$state %in% (seq_along(K) - 1L))) {
    fail("'layout' must give at least 1 window per run and states from 0 to %d", length(K) - 1L)
  }
}

draw_counts <- function(mu, size) {
  if (is.finite(size)) stats::rnbinom(length(mu), size = size, mu = mu) else stats::rpois(length(mu), mu)
}

# A multiplicative depth wave along each chromosome, like the GC-content bias of real
# libraries: white noise smoothed over about 10 and about 100 windows (Gaussian kernels),
# standardised, scaled to 'bias' on the log scale and normalised to mean 1 over the genome.
depth_wave <- function(chrom, bias) {
  z <- numeric(length(chrom))
  for (ch in unique(chrom)) {
    at <- which(chrom == ch)
    wave <- smoothed_noise(length(at), 10) + smoothed_noise(length(at), 100)
    z[at] <- if (length(at) > 1L && stats::sd(wave) > 0) (wave - mean(wave)) / stats::sd(wave) else 0
  }
  factor <- exp(bias * z)
  factor / mean(factor)
}

smoothed_noise <- function(n, sd) {
  half <- ceiling(3 * sd)
  kernel <- stats::dnorm(-half:half, sd = sd)
  noise <- stats::rnorm(n + 2 * half)
  as.numeric(stats::filter(noise, kernel / sum(kernel), sides = 2))[half + seq_len(n)]
}

# A GC fraction per window, autocorrelated along the genome as real GC content is: the sum of a
# long-range AR(1) (isochores over about 100 windows) and a short-range one (a few windows),
# each of unit variance, made right-skewed by a lognormal transform, scaled to mean 'gc_mean'
# and standard deviation 'gc_sd' and clipped to 'gc_range'.
gc_mean <- 0.41
gc_sd <- 0.06
gc_skew <- 0.3
gc_range <- c(0.25, 0.7)

gc_track <- function(n) {
  z <- (unit_ar1(n, 0.99) + unit_ar1(n, 0.7)) / sqrt(2)
  skewed <- (exp(gc_skew * z) - exp(gc_skew^2 / 2)) / sqrt((exp(gc_skew^2) - 1) * exp(gc_skew^2))
  pmin(pmax(gc_mean + gc_sd * skewed, gc_range[1]), gc_range[2])
}

unit_ar1 <- function(n, phi) {
  start <- stats::rnorm(1)
  innovations <- stats::rnorm(n, sd = sqrt(1 - phi^2))
  as.numeric(stats::filter(innovations, phi, method = "recursive", init = start))
}

# A library's depth against GC: log-linear with the given slope (natural log per unit of GC
# fraction), normalised to mean 1 over the genome.
gc_factor <- function(gc, slope) {
  factor <- exp(slope * (gc - gc_mean))
  factor / mean(factor)
}

# A batch wave of the control alone: on each chromosome the sum of three sinusoids with periods
# log-uniform from 300 to 3000 windows and random phases, scaled so that its largest excursion
# is 'amplitude' on the log2 scale; normalised to mean 1 over the genome.
batch_wave <- function(chrom, amplitude) {
  log2_wave <- numeric(length(chrom))
  for (at in split(seq_along(chrom), factor(chrom, unique(chrom)))) {
    period <- exp(stats::runif(3, log(300), log(3000)))
    phase <- stats::runif(3, 0, 2 * pi)
    wave <- colSums(sin(outer(2 * pi / period, seq_along(at)) + phase))
    peak <- max(abs(wave))
    log2_wave[at] <- if (peak > 0) amplitude * wave / peak else 0
  }
  factor <- 2^log2_wave
  factor / mean(factor)
}

# Correlated noise of one library's depth, as real libraries carry beyond their GC bias: on each
# chromosome an AR(1) of lag-1 correlation 'phi' whose log2 has standard deviation 'sd',
# normalised to mean 1 over the genome.
ar1_depth <- function(chrom, sd, phi) {
  log2_noise <- numeric(length(chrom))
  for (at in split(seq_along(chrom), factor(chrom, unique(chrom)))) {
    log2_noise[at] <- sd * unit_ar1(length(at), phi)
  }
  factor <- 2^log2_noise
  factor / mean(factor)
}

# Homozygous deletions: runs of 1 to 30 windows, placed at random within chromosomes, until
# about a share 'homdel' of the windows is covered.
deletion_runs <- function(chrom, homdel) {
  n <- length(chrom)
  hit <- logical(n)
  target <- round(homdel * n)
  covered <- 0L
  last <- n + 1L - match(chrom, rev(chrom))
  for (try in seq_len(100L * max(1L, target))) {
    if (covered >= target) break
    at <- sample.int(n, 1L)
    run <- at:min(at + sample.int(30L, 1L) - 1L, last[at])
    covered <- covered + sum(!hit[run])
    hit[run] <- TRUE
  }
  hit
}

# A random layout on chromosomes given as a named vector of window counts: runs of the
# background state alternate with events of the other states (chosen at random), events
# log-uniform in length over 'event_windows', background runs (at least as long as the shortest
# event, exponential beyond) as long as needed for events to cover about a share 'event_share'
# of each chromosome. With 'start_aberrant', every
# chromosome begins with an event.
random_layout <- function(sizes, K, background, event_share, event_windows, start_aberrant) {
  if (!is.numeric(sizes) || is.null(names(sizes)) || anyNA(names(sizes)) ||
      any(!is.finite(sizes)) || any(sizes < 1)) {
    fail("'layout' must be a data frame of runs or a named vector of chromosome window counts")
  }
  if (!is_number(background) || !background %in% (seq_along(K) - 1L)) {
    fail("'background' must be a state from 0 to %d", length(K) - 1L)
  }
  if (!is.numeric(event_windows) || length(event_windows) != 2L || any(!is.finite(event_windows)) ||
      event_windows[1] < 1 || event_windows[2] < event_windows[1]) {
    fail("'event_windows' must give the shortest and longest event, at least 1 window")
  }
  if (!is.logical(start_aberrant) || length(start_aberrant) != 1L || is.na(start_aberrant)) {
    fail("'start_aberrant' must be TRUE or FALSE")
  }
  others <- setdiff(seq_along(K) - 1L, background)
  log_range <- log(event_windows)
  mean_event <- if (diff(log_range) > 0) diff(event_windows) / diff(log_range) else event_windows[1]
  mean_background <- if (event_share > 0) mean_event * (1 - event_share) / event_share else Inf
  rows <- lapply(names(sizes), function(ch) {
    n <- as.integer(sizes[[ch]])
    lens <- integer(0)
    states <- integer(0)
    in_event <- start_aberrant
    while (sum(lens) < n) {
      if (in_event) {
        len <- round(exp(stats::runif(1, log_range[1], log_range[2])))
        prev <- if (length(states)) states[length(states)] else background
        choices <- setdiff(others, prev)
        st <- if (length(choices)) choices[sample.int(length(choices), 1L)] else background
      } else {
        shortest <- min(event_windows[1], mean_background)
        len <- if (is.finite(mean_background)) {
          round(shortest + stats::rexp(1, 1 / max(mean_background - shortest, 1e-9)))
        } else n
        st <- background
      }
      len <- min(max(len, 1L), n - sum(lens))
      lens <- c(lens, len)
      states <- c(states, st)
      in_event <- !in_event || event_share == 1
    }
    data.frame(chrom = ch, windows = lens, state = states, stringsAsFactors = FALSE)
  })
  do.call(rbind, rows)
}
