#pragma once
// Every hardware seam of the tree is a free function kqSetXxx(replacement) that installs a
// replacement (null: the library's own) and returns the one in force before. A test installs its
// fake through HookGuard, which puts the previous one back when the test ends, on every path out
// of it.
template <typename Hook>
class HookGuard {
public:
    using Setter = Hook (*)(Hook);
    HookGuard(Setter setter, Hook replacement)
        : m_setter(setter), m_previous(setter(replacement)) {}
    ~HookGuard() { m_setter(m_previous); }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;

private:
    Setter m_setter;
    Hook m_previous;
};
