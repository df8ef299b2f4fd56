// The sizes of the buffers the pipeline's routines take, for R, which allocates them.
#include "copyhmm_segment.h"

extern "C" void copyhmm_buffer_sizes(int *error_bytes, int *setting_bytes, int *max_states) {
    error_bytes[0] = COPYHMM_ERROR_BYTES;
    setting_bytes[0] = COPYHMM_SETTING_BYTES;
    max_states[0] = COPYHMM_MAX_STATES;
}

extern "C" void copyhmm_solution_sizes(int *max_solutions, int *solution_values,
                                       int *warning_bytes) {
    max_solutions[0] = COPYHMM_MAX_SOLUTIONS;
    solution_values[0] = COPYHMM_SOLUTION_VALUES;
    warning_bytes[0] = COPYHMM_WARNING_BYTES;
}
