#pragma once
// A window with the details of a refused certificate: its chain, names, fingerprints and issues.

#include <gtk/gtk.h>

#include "core/trust/certificate_problem.h"

namespace vesk::web {

// Shows the problem in a modal window titled with its host, over `parent` when there is one; "Done" closes it.
GtkWindow* showCertificatePanel(const CertificateProblem& problem, GtkWindow* parent);

}  // namespace vesk::web
