library(testthat)
library(copyhmm)
test_check("copyhmm")
