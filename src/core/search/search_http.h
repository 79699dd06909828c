#pragma once
// The one HTTP session of the search features: no cookie jar, cache or credentials, 3 s for any I/O.

typedef struct _SoupSession SoupSession;

namespace vesk::search_http {

SoupSession* session();

}  // namespace vesk::search_http
