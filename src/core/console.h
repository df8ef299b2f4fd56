// Text for the user's console. The shared library writes to standard output and standard
// error; the R build links a version that writes through R's console instead.
#ifndef COPYHMM_CORE_CONSOLE_H
#define COPYHMM_CORE_CONSOLE_H

namespace copyhmm {

// Writes text as it stands (no line end is added) and flushes it.
void console_print(const char *text);

// Writes an error message as it stands to the error stream.
void console_error(const char *text);

}  // namespace copyhmm

#endif
