#pragma once
// A stand-in for the desktop's polkit authority: a private bus given to this process (and the
// processes it starts) as the system bus, on which the test answers every authorization check.
// As polkitd does for an ordinary caller, it refuses a check that passes details.

#include <string>

namespace vesk::testing {

struct FakeAuthority {
    bool grants = true;  // the answer to the next checks
    bool agent = true;   // false: no agent takes the challenge, which stays standing
    int checks = 0;      // checks answered so far
    std::string address;
    std::string failure;  // why the bus could not be started; empty when it runs
};

// Starts the bus on first call, before anything else connects to the system bus, and answers
// checks on the main context.
FakeAuthority& fakeAuthority();

}  // namespace vesk::testing
