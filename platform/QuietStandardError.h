// Standard error sent nowhere for a while: what a library prints itself does not reach the user,
// whose message the program words instead.
#pragma once

namespace pelmar41 {

// While it lives, standard error (file descriptor 2) goes to /dev/null; it is given back, with
// what was buffered before written where it went, when this goes.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

} // namespace pelmar41
