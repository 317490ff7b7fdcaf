#pragma once
// A process-wide setting that a test changes: the value it had comes back when the test ends,
// on every path out of it.
template <typename T>
class ScopedValue {
public:
    explicit ScopedValue(T& place) : m_place(place), m_saved(place) {}
    ~ScopedValue() { m_place = m_saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_place;
    T m_saved;
};
