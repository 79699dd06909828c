#pragma once
// The codes a failed load is worded by. The web layer maps the engine's errors to them in one
// table; the error pages choose their sentence by them.

namespace vesk::failure_code {

inline constexpr int cancelled = -999;
inline constexpr int interruptedByPolicy = 102;  // a navigation answered with download or cancel
inline constexpr int unknown = -1;
inline constexpr int timedOut = -1001;
inline constexpr int cannotFindHost = -1003;
inline constexpr int cannotConnect = -1004;
inline constexpr int connectionLost = -1005;
inline constexpr int dnsLookupFailed = -1006;
inline constexpr int offline = -1009;
inline constexpr int internationalRoamingOff = -1018;
inline constexpr int dataNotAllowed = -1020;
inline constexpr int secureConnectionFailed = -1200;
inline constexpr int certificateBadDate = -1201;
inline constexpr int certificateUntrusted = -1202;
inline constexpr int certificateUnknownRoot = -1203;
inline constexpr int certificateNotYetValid = -1204;
inline constexpr int clientCertificateRejected = -1205;
inline constexpr int clientCertificateRequired = -1206;
// A restored page that came from a form, not sent again until the user asks.
inline constexpr int formNotResent = -2001;
// HTTPS-Only Mode found no secure connection to an http address, so nothing went over http.
inline constexpr int httpsUnavailable = -2002;
// A content filter list blocked the page itself.
inline constexpr int blockedByContentFilter = -2003;

}  // namespace vesk::failure_code
