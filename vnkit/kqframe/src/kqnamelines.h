#pragma once
// What becomes of each test's parameter-name line (-q, -q+, -Q). The keys set it through the
// session, which derives from this and keeps every name; the test's run and its outputs read it
// here, below the session.
class kqNameLines {
public:
    // Bits of m_nameMode.
    static constexpr int kNamesInResults = 1; // -q+: the name lines go into the result table
    static constexpr int kNameTable = 2;      // -q<file>: the name lines have a table of their own

    static inline int m_nameMode = 0;      // kNamesInResults | kNameTable
    static inline bool m_nameExit = false; // -Q: the tests stop after the parameter-name table
};
