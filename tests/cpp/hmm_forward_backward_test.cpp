// The forward and backward passes' fixed start, their exact sums across an identity gap, the
// unread third argument, and the calls that must write nothing.
#include <gtest/gtest.h>

#include <vector>

#include "hmm_model.h"

namespace {

using copyhmm_test::is_log_zero;
using copyhmm_test::kLogZero;
using copyhmm_test::same_eln;
using copyhmm_test::TinyModel;

// A logind of 5 does not occur in the results expected here, so an entry that still equals this
// value was not written.
constexpr eln_value kSentinel{-42.0, 5};

// Sets the first T rows and S columns; neither may exceed the size the matrix was made with.
void fill(copyhmm_test::ElnMatrix &m, int T, int S, eln_value v) {
    for (int t = 0; t < T; ++t)
        for (int k = 0; k < S; ++k) m[t][k] = v;
}

// Three states, four observations, an identity gap between observations 1 and 2.
void build(TinyModel &m) {
    // Observations 1 and 2 share position 2, so the gap with index 1 has length 0 and its matrix
    // is the identity. Gap t always lies between observations t and t + 1.
    m.set_transitions({0, 0.2, 0.1, 0.3, 0, 0.15, 0.05, 0.25, 0}, 0.4, {0, 2, 2, 5});
    const double e[4][3] = {{-1.0, -2.0, -0.5}, {-0.7, -1.9, -2.6}, {-0.3, -0.4, -1.1}, {-3.0, -0.2, -0.9}};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) m.emis[t][k] = eln_value{e[t][k], 0};
}

TEST(ForwardPass, StartsInStateOneWhateverTheData) {
    TinyModel m(3, 4);
    build(m);
    // State 1 is made impossible at observation 0; a pass that used this emission would turn
    // fwd[0][1] into log-zero.
    m.emis[0][1] = kLogZero;  // observation 0's emission does not enter
    m.infer();
    EXPECT_TRUE(is_log_zero(m.fwd[0][0]));
    EXPECT_TRUE(same_eln(m.fwd[0][1], eln_value{0.0, 0}));
    EXPECT_TRUE(is_log_zero(m.fwd[0][2]));
}

TEST(ForwardBackward, OfASingleObservationWriteOnlyTheirStartRow) {
    TinyModel m(3, 4);
    build(m);
    fill(m.fwd, 4, 3, kSentinel);
    fill(m.bwd, 4, 3, kSentinel);
    // The passes are called directly because infer() would use the model's own T of 4. With T = 1
    // the other three rows exist but must keep the sentinel.
    EXPECT_EQ(elnfwd_mat_func(1, 3, nullptr, m.emis.m, m.trans.a, m.fwd.m), 0);
    EXPECT_EQ(elnbwd_mat_func(1, 3, nullptr, m.emis.m, m.trans.a, m.bwd.m), 0);
    EXPECT_TRUE(is_log_zero(m.fwd[0][0]));
    EXPECT_TRUE(same_eln(m.fwd[0][1], eln_value{0.0, 0}));
    EXPECT_TRUE(is_log_zero(m.fwd[0][2]));
    // The backward start row is ln 1 in every state, unlike the forward one, which is ln 1 in
    // state 1 only.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(same_eln(m.bwd[0][k], eln_value{0.0, 0}));
        EXPECT_TRUE(same_eln(m.fwd[1][k], kSentinel));
        EXPECT_TRUE(same_eln(m.bwd[1][k], kSentinel));
    }
}

TEST(ForwardBackward, AddExactlyAcrossAnIdentityGap) {
    // The moves of an identity gap are log-zero terms and its stays are ln 1 = 0, so nothing but
    // one addition remains.
    TinyModel m(3, 4);
    build(m);
    m.infer();
    for (int j = 0; j < 3; ++j) {
        // The plain sum of numvals holds only for finite terms, so a log-zero forward value is
        // left out.
        if (m.fwd[1][j].logind == 0)
            EXPECT_TRUE(same_eln(m.fwd[2][j],
                                 eln_value{m.fwd[1][j].numval + m.emis[2][j].numval, 0}))
                << j;
        // The backward step takes the emission at the later end of the gap, observation 2, not
        // that of the row it fills.
        EXPECT_TRUE(same_eln(m.bwd[1][j], eln_value{m.emis[2][j].numval + m.bwd[2][j].numval, 0}))
            << j;
    }
}

TEST(ForwardBackward, ALogZeroEmissionRemovesTheStateFromBothSums) {
    TinyModel with(3, 4), without(3, 4);
    build(with);
    build(without);
    with.emis[3][2] = kLogZero;
    with.infer();
    // Without: the same model in which the transitions into state 2 at the last gap are 0.
    for (int j = 0; j < 3; ++j) {
        // The indices are gap, from, to. This must come after build, which fills the matrices, and
        // before infer, which reads them. Zeroing the transition removes the same term from
        // bwd[2][j] as the log-zero emission does, so the two results can be compared exactly.
        without.trans[2][j][2] = 0.0;
    }
    without.infer();
    EXPECT_TRUE(is_log_zero(with.fwd[3][2]));
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_eln(with.bwd[2][j], without.bwd[2][j])) << j;
}

TEST(ForwardBackward, DoNotReadTheirThirdArgument) {
    TinyModel a(3, 4), b(3, 4);
    build(a);
    build(b);
    a.infer();
    // The model a passes a null pointer through infer(); here the argument is readable but huge,
    // so using it would change the sums.
    std::vector<double> garbage(3, 1e300);
    elnfwd_mat_func(4, 3, garbage.data(), b.emis.m, b.trans.a, b.fwd.m);
    elnbwd_mat_func(4, 3, garbage.data(), b.emis.m, b.trans.a, b.bwd.m);
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(same_eln(a.fwd[t][k], b.fwd[t][k]));
            EXPECT_TRUE(same_eln(a.bwd[t][k], b.bwd[t][k]));
        }
}

TEST(ForwardBackward, WriteNothingOutsideTheModelsLimits) {
    TinyModel m(2, 2);
    m.set_transitions({0, 0.5, 0.5, 0}, 1.0, {0, 1});
    fill(m.emis, 2, 2, eln_value{-1.0, 0});
    // With one state the forward pass has no state 1 to start in and writes nothing, while the
    // backward pass needs no particular state and still runs.
    const struct {
        int T, S;
        bool forward_writes, backward_writes;
    } cases[] = {
        {2, 1, false, true}, {2, 0, false, false}, {2, -1, false, false},
        {0, 2, false, false}, {-3, 2, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "T " << c.T << " S " << c.S);
        fill(m.fwd, 2, 2, kSentinel);
        fill(m.bwd, 2, 2, kSentinel);
        elnfwd_mat_func(c.T, c.S, nullptr, m.emis.m, m.trans.a, m.fwd.m);
        elnbwd_mat_func(c.T, c.S, nullptr, m.emis.m, m.trans.a, m.bwd.m);
        // Each pass is checked at its own start row: observation 0 for the forward pass,
        // observation T - 1 = 1 for the backward one.
        EXPECT_EQ(!same_eln(m.fwd[0][0], kSentinel), c.forward_writes);
        EXPECT_EQ(!same_eln(m.bwd[1][0], kSentinel), c.backward_writes);
        // Column 1 lies outside every S below 2, and the rows with S = 2 have no observations, so
        // these entries stay untouched in all cases.
        EXPECT_TRUE(same_eln(m.fwd[1][1], kSentinel));
        EXPECT_TRUE(same_eln(m.bwd[0][1], kSentinel));
    }
}

}  // namespace
