// The median of sorted values: the middle one, or the mean of the two middle ones.
#ifndef COPYHMM_MODELS_MEDIAN_H
#define COPYHMM_MODELS_MEDIAN_H

namespace copyhmm {

// v[0 .. n-1] sorted, n >= 1.
inline double sorted_median(const double *v, int n) {
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace copyhmm

#endif
