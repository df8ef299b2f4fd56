// Sole ownership of an object from the library's allocators, released by its releaser when the
// owner goes, also while an allocation failure unwinds the stack. Converts to the plain pointer,
// so that owners are used where the pointers are.
#ifndef COPYHMM_CORE_OWNED_H
#define COPYHMM_CORE_OWNED_H

namespace copyhmm {

template <typename P, void (*Release)(P)>
class Owned {
public:
    explicit Owned(P p) : p_(p) {}
    ~Owned() { Release(p_); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;

    operator P() const { return p_; }

private:
    P p_;
};

}  // namespace copyhmm

#endif
