// How a .C routine of the pipeline reports a refusal: no exception leaves it; the message goes
// into the caller's error buffer (COPYHMM_ERROR_BYTES) and, for a refused setting, the setting's
// name into error_setting (COPYHMM_SETTING_BYTES).
#ifndef COPYHMM_CAPI_GUARDED_H
#define COPYHMM_CAPI_GUARDED_H

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "copyhmm_segment.h"
#include "core/out_of_memory.h"
#include "models/model.h"

namespace copyhmm {

inline void copy_text(unsigned char *buf, int size, const std::string &text) {
    const std::size_t n = text.size() < static_cast<std::size_t>(size - 1) ? text.size()
                                                                          : size - 1;
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
}

// Runs step; a refusal goes into error (COPYHMM_ERROR_BYTES) and setting (COPYHMM_SETTING_BYTES).
template <typename Step>
void guarded(unsigned char *error, unsigned char *setting, Step step) {
    error[0] = 0;
    if (setting) setting[0] = 0;
    try {
        step();
    } catch (const SettingsError &e) {
        copy_text(error, COPYHMM_ERROR_BYTES, e.what());
        if (setting) copy_text(setting, COPYHMM_SETTING_BYTES, e.setting());
    } catch (const copyhmm::AllocationFailure &e) {
        copy_text(error, COPYHMM_ERROR_BYTES, e.what());
    } catch (const std::bad_alloc &) {
        copy_text(error, COPYHMM_ERROR_BYTES, "out of memory");
    } catch (const std::exception &e) {
        copy_text(error, COPYHMM_ERROR_BYTES, e.what());
    }
}

}  // namespace copyhmm

#endif
