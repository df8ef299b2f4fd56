// The chain's starting decay rate, transition rates and weights, shared by the models.
#ifndef COPYHMM_MODELS_START_TRANSITIONS_H
#define COPYHMM_MODELS_START_TRANSITIONS_H

#include <vector>

namespace copyhmm {

struct StartTransitions {
    double r;
    std::vector<double> p_mat;    // S x S, column by column, diagonal 0
    std::vector<double> weights;  // S
};

// COPYHMM_START_R, and COPYHMM_START_LEAVE shared equally among the other states, for S states.
StartTransitions start_transitions(int S);

}  // namespace copyhmm

#endif
