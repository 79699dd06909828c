#pragma once
// How a refused certificate is worded to the user.

#include <string>
#include <vector>

#include "core/trust/certificate_problem.h"
#include "core/wording/calendar.h"

namespace vesk {

struct CertificateErrorCopy {
    // "Vesk can’t confirm this is the real <host>."
    static std::string headline(const CertificateProblem& problem);
    // The sentence under the reasons: what a strict host accepts, or the risk of visiting anyway.
    static std::string closing(const CertificateProblem& problem);
    // One sentence per issue, in the problem's order; dates in the long style, in `calendar`'s zone.
    static std::vector<std::string> reasons(const CertificateProblem& problem, const Calendar& calendar);
};

}  // namespace vesk
