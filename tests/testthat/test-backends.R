test_that("chromosomes fitted in parallel give bit-identical results under each model", {
  skip_on_os("windows")
  expect_identical(comparable(cached_fit("cores", cores = 2L)), comparable(cached_fit("serial")))
  expect_identical(comparable(cached_fit("ratio_cores", model = "ratio", cores = 2L)),
                   comparable(cached_fit("ratio", model = "ratio")))
})

test_that("every BiocParallel backend gives bit-identical results", {
  skip_if_not_installed("BiocParallel")
  serial <- comparable(cached_fit("serial"))
  backends <- list(serial = BiocParallel::SerialParam(),
                   multicore = BiocParallel::MulticoreParam(workers = 2L),
                   snow = BiocParallel::SnowParam(workers = 2L))
  for (name in names(backends)) {
    fit <- cached_fit(paste0("bp_", name), BPPARAM = backends[[name]])
    expect_identical(comparable(fit), serial, label = name)
  }
})
