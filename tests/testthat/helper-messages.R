# The messages of a call, trailing line ends dropped, and its value or error.
messages_of <- function(expr) {
  messages <- character(0)
  value <- withCallingHandlers(tryCatch(expr, error = function(e) e), message = function(m) {
    messages <<- c(messages, sub("\n$", "", conditionMessage(m)))
    invokeRestart("muffleMessage")
  })
  list(messages = messages, value = value)
}
