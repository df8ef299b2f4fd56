# The caller's settings as the library's plan takes them. The library judges their values and
# names the argument it refuses; R checks what it cannot see: R types, lengths, matrix shapes
# and NA, which would cross as "not given".

is_number <- function(v) is.numeric(v) && length(v) == 1L && is.finite(v)

check_single_number <- function(value, name) {
  if (!is.null(value) && (!is.numeric(value) || length(value) != 1L || is.na(value))) {
    fail("'%s' must be a single number", name)
  }
}

check_model <- function(model) {
  if (!is.character(model) || length(model) != 1L || is.na(model)) {
    fail("'model' must be \"ratio\" or \"specified\"")
  }
}

# The settings of a plan: K given or the model's default states, the rest NULL or given.
plan_settings <- function(model, K, c0 = NULL, purity = NULL, alpha = NULL, beta = NULL,
                          r = NULL, p_mat = NULL, weights = NULL, ploidy = NULL) {
  if (identical(model, c("ratio", "specified"))) model <- "ratio"
  check_model(model)
  default_states <- is.null(K) && is.null(p_mat) && is.null(weights)
  if (is.null(K)) {
    K <- native_model_states(model)
  } else if (!is.numeric(K) || length(K) == 0L || anyNA(K)) {
    fail("'K' must be a numeric vector of copy-ratio multipliers, one per state, without NA")
  }
  S <- length(K)
  for (name in c("c0", "purity", "alpha", "beta", "r", "ploidy")) check_single_number(get(name), name)
  if (!is.null(p_mat) &&
      (!is.numeric(p_mat) || !is.matrix(p_mat) || any(dim(p_mat) != S) || anyNA(p_mat))) {
    fail("'p_mat' must be a %d x %d numeric matrix without NA, one row and column per state",
         S, S)
  }
  if (!is.null(weights) && (!is.numeric(weights) || length(weights) != S || anyNA(weights))) {
    fail("'weights' must hold %d numbers, one per state", S)
  }
  list(model = model, K = as.double(K), c0 = c0, purity = purity, alpha = alpha, beta = beta,
       r = r, p_mat = p_mat, weights = weights, ploidy = ploidy, default_states = default_states)
}

# A sex setting as the library's code: 0 read from the counts ("auto"), 1 female, 2 male.
sex_code <- function(value, name) {
  choices <- c("auto", "female", "male")
  if (!is.character(value) || length(value) != 1L || is.na(value) || !(value %in% choices)) {
    fail("'%s' must be \"female\", \"male\" or \"auto\"", name)
  }
  match(value, choices) - 1L
}

# A row of a segmentation's solutions taken as its c0 and purity; none given, the settings as
# they are. Giving c0, purity or ploidy beside it is refused.
solution_settings <- function(solution, c0, purity, ploidy) {
  if (is.null(solution)) return(list(c0 = c0, purity = purity))
  if (!is.data.frame(solution) || nrow(solution) != 1L ||
      !all(c("c0", "purity") %in% names(solution))) {
    fail("'solution' must be one row of a segmentation's solutions, such as fit$solutions[2, ]")
  }
  given <- c(c0 = !is.null(c0), purity = !is.null(purity), ploidy = !is.null(ploidy))
  if (any(given)) {
    fail("'solution' gives c0 and purity; do not give '%s' beside it", names(given)[given][1])
  }
  list(c0 = as.double(solution$c0), purity = as.double(solution$purity))
}

# A trace-log path that can be appended to, checked without creating anything.
check_log_file <- function(log_file) {
  if (!is.character(log_file) || length(log_file) != 1L || is.na(log_file) || !nzchar(log_file)) {
    fail("'log_file' must be a single file path")
  }
  dir <- dirname(log_file)
  if (!dir.exists(dir)) fail("'log_file' cannot be written: folder %s does not exist", dir)
  if (dir.exists(log_file)) fail("'log_file' cannot be written: %s is a folder", log_file)
  target <- if (file.exists(log_file)) log_file else dir
  if (file.access(target, 2L) != 0L) {
    fail("'log_file' cannot be written: no permission to write %s", target)
  }
}

check_id <- function(id) {
  if (!is.character(id) || length(id) != 1L || is.na(id)) fail("'id' must be a single name")
  native_check_id(id)
}

check_progress <- function(progress) {
  if (!isTRUE(progress) && !isFALSE(progress)) fail("'progress' must be TRUE or FALSE")
}

check_merge_weak <- function(merge_weak) {
  if (!isTRUE(merge_weak) && !isFALSE(merge_weak)) fail("'merge_weak' must be TRUE or FALSE")
}

check_backend <- function(cores, BPPARAM) {
  if (!is_number(cores) || cores < 1 || cores != round(cores)) {
    fail("'cores' must be a whole number of at least 1")
  }
  if (!is.null(BPPARAM)) {
    if (!requireNamespace("BiocParallel", quietly = TRUE)) {
      fail("'BPPARAM' needs the BiocParallel package, which is not installed")
    }
    if (!methods::is(BPPARAM, "BiocParallelParam")) {
      fail("'BPPARAM' must be a BiocParallel backend such as BiocParallel::MulticoreParam()")
    }
  }
}
